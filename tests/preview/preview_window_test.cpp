// The preview window on a built report, offscreen: the first page, page
// width, the thumbnail strip and a found word, each grabbed into a PNG in the
// test's scratch folder (checked here for what changed between them), the
// zoom and page boxes as a user types into them, the toolbar at the window's
// default size with each button's picture, and Ctrl+S / Ctrl+O asking for
// the prepared report's file.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/colors.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/files.h"
#include "preview/vuzCtrls_gui.h"
#include "preview/vuzPreviewFormModel.h"
#include "preview/vuzPreviewForm_gui.h"
#include "preview/vuzPreviewStartup.h"
#include "report/res/vuzRes.h"
#include "report/vuzClass.h"
#include "report/vuzClassRTTI.h"
#include "tests/preview/log_report.h"
#include "tests/preview/preview_window_support.h"
#include "tests/support/scratch_folder.h"

namespace preview_test {

using rtl::operator""_cp;

namespace {
using Started = PreviewWindowStarted;
}  // namespace

TEST(PreviewWindow, ShowsBrowsesZoomsAndFinds) {
  Started started;
  support::ScratchFolder folder("preview-window-");
  LogReport log(2'000);  // about 33 pages
  report::TfrxReport& report = log.Report();
  report.PreviewOptions()->Modal = false;
  report.PreviewOptions()->Maximized = false;
  ASSERT_TRUE(report.PrepareReport(true));
  report.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
  Pump();
  const int pages = control.PageCount();
  ASSERT_GT(pages, 20);
  EXPECT_EQ(preview::vuzPreviewFormStatus(*form), "Страница 1 из "_cp + std::to_string(pages));

  gui::TControl& area = preview::vuzPreviewFormPages(*form);
  ASSERT_TRUE(gui::GrabToPng(window, folder.File("preview_first_page.png")));
  const gui::TGrabbedImage first = gui::GrabImage(area);

  control.SetZoomMode(report::zmPageWidth);
  Pump();
  EXPECT_NE(preview::vuzPreviewFormZoomText(*form), "100%");
  ASSERT_TRUE(gui::GrabToPng(window, folder.File("preview_page_width.png")));
  EXPECT_GT(Differing(first, gui::GrabImage(area)), 1000);

  preview::vuzPreviewFormShowThumbnails(*form, true);
  Pump();
  EXPECT_TRUE(preview::vuzPreviewFormThumbnails(*form).Visible());
  ASSERT_TRUE(gui::GrabToPng(window, folder.File("preview_thumbnails.png")));

  // Searching from the first page for the last page's footer.
  const AnsiString last = "Страница "_cp + std::to_string(pages) + " из "_cp;
  control.First();
  const auto before = gui::GrabImage(area);
  ASSERT_TRUE(control.FindText(last, true, false));
  EXPECT_EQ(control.SearchPage(), pages - 1);
  Pump();
  ASSERT_TRUE(gui::GrabToPng(window, folder.File("preview_found.png")));
  EXPECT_GT(Differing(before, gui::GrabImage(area)), 100);

  // Text that is no number leaves both boxes as they were.
  control.SetZoom(1.5L);
  preview::vuzPreviewFormEnterZoom(*form, "abc");
  EXPECT_EQ(preview::vuzPreviewFormZoomText(*form), "150%");
  preview::vuzPreviewFormEnterZoom(*form, "50%");
  EXPECT_EQ(control.Zoom(), 0.5L);
  control.SetPageNo(3);
  preview::vuzPreviewFormEnterPage(*form, "");
  EXPECT_EQ(preview::vuzPreviewFormPageText(*form), "3");
  preview::vuzPreviewFormEnterPage(*form, "7");
  EXPECT_EQ(control.PageNo(), 7);

  window.Close();  // a modeless preview frees itself
  Pump();
  EXPECT_EQ(OpenPreview(), nullptr);
}

// Every zoom the box can be given, typed or set by code, is shown whole in
// the box: "100000%" used to scroll in its edit and read "0000%". A text
// that is no usable zoom leaves the zoom in force; the largest zoom is the
// box's largest.
TEST(PreviewWindow, TheZoomBoxShowsEveryZoomWhole) {
  Started started;
  LogReport log(200);
  report::TfrxReport& report = log.Report();
  report.PreviewOptions()->Modal = false;
  report.PreviewOptions()->Maximized = false;
  ASSERT_TRUE(report.PrepareReport(true));
  report.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
  Pump();
  auto* box = dynamic_cast<preview::TfrxComboBox*>(window.FindComponent("ZoomCB"));
  ASSERT_NE(box, nullptr);
  const struct {
    const char* typed;
    const char* shown;
  } typed[] = {{"100000", "100000%"},
               {"99999", "99999%"},
               {"1e40", "150%"},
               {"-1e40", "150%"},
               {"1e-50", "25%"},
               {"-0", "150%"},
               {"0", "150%"},
               {"NaN", "150%"},
               {"inf", "150%"},
               {"", "150%"},
               {"2147483648", "150%"},
               {"-2147483649", "150%"},
               {"12345678901234567890", "150%"},
               {"100001", "150%"},
               {"24", "25%"}};
  for (const auto& c : typed) {
    SCOPED_TRACE(c.typed);
    control.SetZoom(1.5L);
    Pump();
    preview::vuzPreviewFormEnterZoom(*form, c.typed);
    Pump();
    EXPECT_EQ(preview::vuzPreviewFormZoomText(*form), c.shown);
    EXPECT_LE(box->Edit().TextWidth(), box->Edit().TextRoom()) << preview::vuzPreviewFormZoomText(*form);
  }
  // Set by code (a script, the wheel, the buttons): within the box's range.
  for (long double zoom : {5000.0L, 1000.25L, 1e40L, 0.0L, -5.0L, std::numeric_limits<long double>::quiet_NaN(),
                           std::numeric_limits<long double>::infinity()}) {
    SCOPED_TRACE(static_cast<double>(zoom));
    control.SetZoom(zoom);
    Pump();
    EXPECT_GE(control.Zoom(), 0.25L);
    EXPECT_LE(control.Zoom(), 1000.0L);
    EXPECT_LE(box->Edit().TextWidth(), box->Edit().TextRoom()) << preview::vuzPreviewFormZoomText(*form);
  }
  window.Close();
  Pump();
}

namespace {
class FailingFilter : public report::TfrxCustomExportFilter {
 public:
  FailingFilter() : report::TfrxCustomExportFilter(nullptr) { ShowDialog = false; }
  AnsiString GetDescription() const override { return "Failing"; }
  bool Start() override { throw rtl::Exception("disk full"); }
};
}  // namespace

// An export that fails raises to the application, and the window is usable
// again: nothing locked, the actions enabled.
TEST(PreviewWindow, AFailedExportLeavesTheWindowUsable) {
  Started started;
  FailingFilter filter;
  LogReport log(200);
  report::TfrxReport& report = log.Report();
  report.PreviewOptions()->Modal = false;
  report.EngineOptions()->NewSilentMode = report::simReThrow;
  ASSERT_TRUE(report.PrepareReport(true));
  report.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  ASSERT_NE(form, nullptr);
  Pump();
  gui::TPopupMenu& menu = preview::vuzPreviewFormRightMenu(*form);
  gui::TMenuItem* exportItem = nullptr;
  gui::TMenuItem* printItem = nullptr;
  for (int i = 0; i < menu.Items()->Count(); ++i) {
    gui::TMenuItem* item = menu.Items()->Items(i);
    if (item->Caption() == report::vuzGet(report::TfrxTextId::PreviewExportHint)) exportItem = item;
    if (item->Caption() == report::vuzGet(report::TfrxTextId::PreviewPrintHint)) printItem = item;
  }
  ASSERT_NE(exportItem, nullptr);
  ASSERT_NE(printItem, nullptr);
  gui::TMenuItem* failing = nullptr;
  for (int i = 0; i < exportItem->Count(); ++i)
    if (exportItem->Items(i)->Caption() == "Failing...") failing = exportItem->Items(i);
  ASSERT_NE(failing, nullptr);
  EXPECT_THROW(failing->Click(), rtl::Exception);
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
  EXPECT_FALSE(control.MainWorkspace().Locked);
  EXPECT_TRUE(printItem->Enabled());
  preview::vuzPreviewFormWindow(*form).Close();
  Pump();
}

// A report named beyond 1251, its name read back from the template the
// program saved, is the preview window's caption as itself.
TEST(PreviewWindow, TheCaptionIsAReportsNameBeyond1251AsItself) {
  Started started;
  support::ScratchFolder folder("preview-named-");
  const std::string name = "B\xC3\xBCro \xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
  AnsiString held;
  {
    report::TfrxReport saved;
    saved.ReportOptions()->Name = rtl::FromNativeText(name);
    saved.SaveToFile(folder.File("named.fr3"));
    report::TfrxReport loaded;
    ASSERT_TRUE(loaded.LoadFromFile(folder.File("named.fr3")));
    held = loaded.ReportOptions()->Name;
  }
  LogReport log(20);
  report::TfrxReport& report = log.Report();
  report.ReportOptions()->Name = held;
  report.PreviewOptions()->Modal = false;
  ASSERT_TRUE(report.PrepareReport(true));
  report.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  ASSERT_NE(form, nullptr);
  Pump();
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  EXPECT_EQ(window.Handle()->windowTitle().toStdString(), name);
  window.Close();
  Pump();
}

// F11 enters and leaves full screen; the outline tree and the thumbnail
// strip share the left side, one at a time.
TEST(PreviewWindow, FullScreenAndTheLeftSide) {
  Started started;
  LogReport log(200);
  report::TfrxReport& report = log.Report();
  report.PreviewOptions()->Modal = false;
  ASSERT_TRUE(report.PrepareReport(true));
  report.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  Pump();
  gui::simulate::PressKey(preview::vuzPreviewFormPages(*form), gui::VK_F11);
  Pump();
  EXPECT_TRUE(preview::vuzPreviewFormFullScreen(*form));
  EXPECT_EQ(window.BorderStyle(), gui::bsNone);
  gui::simulate::PressKey(preview::vuzPreviewFormPages(*form), gui::VK_F11);
  Pump();
  EXPECT_FALSE(preview::vuzPreviewFormFullScreen(*form));
  EXPECT_NE(window.BorderStyle(), gui::bsNone);

  preview::vuzPreviewFormShowOutline(*form, true);
  EXPECT_TRUE(preview::vuzPreviewFormOutline(*form).Visible());
  preview::vuzPreviewFormShowThumbnails(*form, true);
  EXPECT_TRUE(preview::vuzPreviewFormThumbnails(*form).Visible());
  EXPECT_FALSE(preview::vuzPreviewFormOutline(*form).Visible());
  window.Close();
  Pump();
}

}  // namespace preview_test

namespace preview_test {

namespace {
// The buttons of this program's report templates.
constexpr report::TfrxPreviewButtons kProgramButtons =
    (1u << report::pbPrint) | (1u << report::pbLoad) | (1u << report::pbSave) | (1u << report::pbExport) |
    (1u << report::pbZoom) | (1u << report::pbFind) | (1u << report::pbPageSetup) | (1u << report::pbTools) |
    (1u << report::pbNavigator);

// A modeless preview of a small log report at the stored default size.
preview::TfrxPreviewForm* ShowAtDefaultSize(report::TfrxReport& report) {
  report.PreviewOptions()->Modal = false;
  report.PreviewOptions()->Maximized = false;
  if (!report.PrepareReport(true)) return nullptr;
  report.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  if (!form) return nullptr;
  preview::vuzPreviewFormWindow(*form).SetClientWidth(803);
  preview::vuzPreviewFormWindow(*form).SetClientHeight(584);
  Pump();
  return form;
}

gui::TControl* Named(gui::TForm& window, const char* name) {
  return dynamic_cast<gui::TControl*>(window.FindComponent(name));
}

// How many colours a grab has: a button with no picture and no caption is
// one flat square.
std::size_t Colours(const gui::TGrabbedImage& image) {
  return std::set<std::uint32_t>(image.Pixels.begin(), image.Pixels.end()).size();
}
}  // namespace

// At the stored default size every button of the program's templates is on
// the toolbar and inside the window, with captions as the report stores them
// or without; each shows its own picture (the full-screen button too), and
// the buttons the templates leave out (thumbnails among them) are not there.
TEST(PreviewWindow, ToolbarAtTheDefaultSizeShowsEveryButtonOfTheTemplates) {
  Started started;
  FailingFilter filter;  // the Export button shows when a filter is registered
  const char* const shown[] = {"PrintB", "OpenB",      "SaveB",         "ExportB",       "FindB",  "ZoomPlusB",
                               "Sep3",   "ZoomMinusB", "FullScreenBtn", "PageSettingsB", "FirstB", "PriorB",
                               "Sep4",   "NextB",      "LastB",         "CancelB"};
  const char* const pictured[] = {"PrintB",    "OpenB",      "SaveB",         "ExportB",       "FindB",
                                  "ZoomPlusB", "ZoomMinusB", "FullScreenBtn", "PageSettingsB", "FirstB",
                                  "PriorB",    "NextB",      "LastB"};
  for (const bool captions : {false, true}) {
    SCOPED_TRACE(captions ? "captions" : "pictures only");
    LogReport log(200);
    report::TfrxReport& report = log.Report();
    report.PreviewOptions()->Buttons = kProgramButtons;
    report.PreviewOptions()->ShowCaptions = captions;
    preview::TfrxPreviewForm* form = ShowAtDefaultSize(report);
    ASSERT_NE(form, nullptr);
    gui::TForm& window = preview::vuzPreviewFormWindow(*form);
    ASSERT_EQ(window.ClientWidth(), 803);
    gui::TControl* bar = Named(window, "PrintB")->Parent();
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(bar->Width(), window.ClientWidth());
    for (const char* name : shown) {
      gui::TControl* c = Named(window, name);
      ASSERT_NE(c, nullptr) << name;
      EXPECT_TRUE(c->Visible()) << name;
      EXPECT_GE(c->Left(), 0) << name;
      EXPECT_LE(c->Left() + c->Width(), bar->Width()) << name << " runs past the bar's right edge";
      EXPECT_LE(c->Top() + c->Height(), bar->Height()) << name << " lies below the bar";
    }
    for (const char* name : {"PdfB", "EmailB", "OutlineB", "ThumbB", "DesignerB"}) {
      ASSERT_NE(Named(window, name), nullptr) << name;
      EXPECT_FALSE(Named(window, name)->Visible()) << name;
    }
    EXPECT_EQ(Named(window, "CancelB")->Caption(), report::vuzResources().Get("clClose"));
    // The page area starts below the whole bar.
    EXPECT_GE(preview::vuzPreviewFormPages(*form).Top(), bar->Top() + bar->Height());

    std::vector<gui::TGrabbedImage> faces;
    for (const char* name : pictured) {
      faces.push_back(gui::GrabImage(*Named(window, name)));
      EXPECT_GE(Colours(faces.back()), 2u) << name << " shows no picture";
    }
    if (!captions) {
      for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j)
          EXPECT_NE(faces[i].Pixels, faces[j].Pixels) << pictured[i] << " looks like " << pictured[j];
    }
    window.Close();
    Pump();
  }
}

// What a user types into the zoom box counts when Enter is pressed: "150 %"
// is 150 %, "10" the smallest zoom 25 %, text that is no number keeps the
// zoom; "Увеличить" then goes on from the zoom entered.
TEST(PreviewWindow, ZoomBoxTakesWhatIsTypedOnEnter) {
  Started started;
  LogReport log(200);
  preview::TfrxPreviewForm* form = ShowAtDefaultSize(log.Report());
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
  auto* box = dynamic_cast<preview::TfrxComboBox*>(window.FindComponent("ZoomCB"));
  ASSERT_NE(box, nullptr);
  const struct {
    const char* typed;
    long double zoom;
    const char* shown;
  } cases[] = {{"150 %", 1.5L, "150%"},
               {"10", 0.25L, "25%"},
               {"abc", 0.25L, "25%"},
               {"80%", 0.8L, "80%"},
               {"150 %", 1.5L, "150%"}};
  for (const auto& c : cases) {
    box->SetCaption("");
    box->Edit().SetFocus();
    gui::simulate::TypeText(box->Edit(), c.typed);
    gui::simulate::PressKey(box->Edit(), gui::VK_RETURN);
    Pump();
    EXPECT_EQ(control.Zoom(), c.zoom) << c.typed;
    EXPECT_EQ(preview::vuzPreviewFormZoomText(*form), c.shown) << c.typed;
  }
  Named(window, "ZoomPlusB")->Click();
  EXPECT_EQ(control.Zoom(), 1.75L);
  EXPECT_EQ(preview::vuzPreviewFormZoomText(*form), "175%");
  Named(window, "ZoomMinusB")->Click();
  Named(window, "ZoomMinusB")->Click();
  EXPECT_EQ(control.Zoom(), 1.25L);
  // With no page Ctrl+wheel zooms too, and the box shows the zoom in use.
  control.Clear();
  Pump();
  gui::simulate::Wheel(preview::vuzPreviewFormPages(*form), 10, 10, 120, gui::ssCtrl);
  Pump();
  EXPECT_EQ(control.PageCount(), 0);
  EXPECT_EQ(preview::vuzPreviewFormZoomText(*form), "135%");
  window.Close();
  Pump();
}

// The edit fields of the toolbar have the window colour, as the zoom box
// has on a plain form: the zoom box's edit part and the page number took
// their toolbar panel's button face (EFEFEF, inside the zoom box's white
// frames). Read from the pixels beyond each field's text.
TEST(PreviewWindow, TheToolbarsEditFieldsHaveTheWindowColour) {
  Started started;
  LogReport log(20);
  preview::TfrxPreviewForm* form = ShowAtDefaultSize(log.Report());
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  auto* zoom = dynamic_cast<preview::TfrxComboBox*>(window.FindComponent("ZoomCB"));
  auto* page = dynamic_cast<gui::TEdit*>(window.FindComponent("PageE"));
  ASSERT_NE(zoom, nullptr);
  ASSERT_NE(page, nullptr);
  gui::TForm plain(nullptr);
  plain.SetBounds(40, 40, 200, 80);
  auto* onForm = new preview::TfrxComboBox(&plain);
  onForm->SetParent(&plain);
  onForm->SetBounds(10, 10, 59, 19);
  onForm->SetCaption("100%");
  plain.Show();
  Pump();
  const std::uint32_t bgr = gfx::ColorToRGB(gfx::clWindow);
  const std::uint32_t windowColour = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  const gfx::TRect zoomEdit = preview::TfrxFlatComboGeometry{zoom->Width(), zoom->Height(), 0}.EditRect();
  // Each box's own edit part: the toolbar's box is wider than the plain one.
  const gfx::TRect plainEdit = preview::TfrxFlatComboGeometry{onForm->Width(), onForm->Height(), 0}.EditRect();
  struct Field {
    const char* what;
    gui::TControl* control;
    gui::TEdit* edit;
    gfx::TRect area;  // in the control, from the text's end on
  } fields[] = {
      {"the zoom box on a plain form",
       onForm,
       &onForm->Edit(),
       {plainEdit.Left, 1, plainEdit.Right, onForm->Height() - 1}},
      {"the zoom box in the toolbar", zoom, &zoom->Edit(), {zoomEdit.Left, 1, zoomEdit.Right, zoom->Height() - 1}},
      {"the page number", page, page, {0, 0, page->Width(), page->Height()}},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.what);
    const gui::TGrabbedImage shown = gui::GrabImage(*f.control);
    const int textEnd =
        f.area.Left + QFontMetrics(f.edit->Handle()->font()).horizontalAdvance(QString::fromStdString(f.edit->Text())) +
        4;
    int other = 0;
    std::uint32_t seen = windowColour;
    for (int y = f.area.Top; y < f.area.Bottom; ++y)
      for (int x = textEnd; x < f.area.Right; ++x)
        if ((shown.Pixel(x, y) & 0xFFFFFF) != windowColour) {
          ++other;
          seen = shown.Pixel(x, y) & 0xFFFFFF;
        }
    EXPECT_EQ(other, 0) << std::hex << "e.g. " << seen;
  }
  window.Close();
  Pump();
}

// Ctrl+S and Ctrl+O in the window ask for the file in the prepared
// report's file dialog, then save or load; a cancelled dialog does nothing.
TEST(PreviewWindow, CtrlSAndCtrlOAskForThePreparedReportFile) {
  Started started;
  support::ScratchFolder folder("preview-keys-");
  LogReport log(200);
  preview::TfrxPreviewForm* form = ShowAtDefaultSize(log.Report());
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
  gui::TControl& area = preview::vuzPreviewFormPages(*form);
  const int pages = control.PageCount();
  ASSERT_GT(pages, 1);
  const gui::TShiftState ctrl{gui::TShiftState::ssCtrl};

  gui::DialogScript script;
  script.ChooseFile(rtl::FromNativePath(folder.File("log.txt")));
  gui::simulate::PressKey(area, 'S', ctrl);
  Pump();
  EXPECT_EQ(script.PendingAnswers(), 0);
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  EXPECT_TRUE(script.FileDialogs()[0].Save);
  EXPECT_EQ(script.FileDialogs()[0].Filter, report::vuzResources().Get("clFP3files") + " (*.fp3)|*.fp3");
  const std::string saved = folder.File("log.fp3");
  ASSERT_TRUE(std::filesystem::exists(saved));

  control.Clear();
  ASSERT_EQ(control.PageCount(), 0);
  script.ChooseFile(rtl::FromNativePath(saved));
  gui::simulate::PressKey(area, 'O', ctrl);
  Pump();
  ASSERT_EQ(script.FileDialogs().size(), 2u);
  EXPECT_FALSE(script.FileDialogs()[1].Save);
  EXPECT_EQ(control.PageCount(), pages);

  std::filesystem::remove(saved);
  script.CancelFileDialog();
  gui::simulate::PressKey(area, 'S', ctrl);
  Pump();
  EXPECT_EQ(script.PendingAnswers(), 0);
  EXPECT_FALSE(std::filesystem::exists(saved));
  window.Close();
  Pump();
}

}  // namespace preview_test
