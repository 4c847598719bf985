// The GUI side of the report classes' start-up (hidden parent form, the
// engine's cursors), the designer base, the repaint helper and the finder of
// the application's forms.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/stringlists.h"
#include "report/gui/vuzClass_gui.h"
#include "report/gui/vuzDesigner_gui.h"
#include "report/gui/vuzUtils_gui.h"
#include "report/vuzClass.h"
#include "report/vuzClassReport.h"
#include "report/vuzUtils.h"
#include "tests/platform/gui/gui_test_util.h"
#include "tests/support/external_tools.h"
#include "tests/support/x_input.h"

namespace report_test {
namespace {

using namespace report;

TEST(ReportGuiStartup, InstallsTheEnginesCursorsAndTheHiddenParentForm) {
  ASSERT_FALSE(gui::Screen->HasCursorImage(crHand));
  ReportClassesGuiStartup();
  ReportClassesGuiStartup();  // counted: the second does nothing
  for (int cursor : {crHand, crZoom, crFormat}) EXPECT_TRUE(gui::Screen->HasCursorImage(cursor)) << cursor;
  ASSERT_TRUE(vuzParentFormExists());
  gui::TForm* parent = vuzParentForm();
  EXPECT_EQ(parent, vuzParentForm());  // one form
  EXPECT_FALSE(parent->Visible());
  EXPECT_EQ(parent->Owner(), nullptr);

  // A control parked on the form is taken off it, not freed with it.
  auto* edit = new gui::TEdit(nullptr);
  edit->SetParent(parent);
  ReportClassesGuiShutdown();
  EXPECT_TRUE(vuzParentFormExists());  // the first start-up still holds
  ReportClassesGuiShutdown();
  EXPECT_FALSE(vuzParentFormExists());
  EXPECT_EQ(edit->Parent(), nullptr);
  delete edit;
  for (int cursor : {crHand, crZoom, crFormat}) EXPECT_FALSE(gui::Screen->HasCursorImage(cursor)) << cursor;
}

TEST(ReportGuiStartup, CursorPicturesAreBlackAndWhiteWithTheirHotSpots) {
  struct Case {
    int cursor, hotX, hotY;
  };
  for (const Case& c : {Case{crHand, 8, 8}, Case{crZoom, 6, 5}, Case{crFormat, 0, 0}}) {
    const TfrxCursorPicture p = vuzCursorPicture(c.cursor);
    ASSERT_EQ(p.Image->Width(), 32);
    ASSERT_EQ(p.Image->Height(), 32);
    EXPECT_EQ(p.HotX, c.hotX);
    EXPECT_EQ(p.HotY, c.hotY);
    std::set<std::uint32_t> colours;
    for (std::uint32_t px : p.Image->ToRGB32()) colours.insert(px & 0xFFFFFFu);
    // Black, white and the transparent colour (olive), nothing in between.
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0x000000u, 0xFFFFFFu, 0x808000u})) << c.cursor;
  }
  EXPECT_TRUE(vuzCursorPicture(0).Image->Empty());
}

TEST(ReportGuiStartup, AControlShowsAnEngineCursorFromTheTable) {
  ReportClassesGuiStartup();
  gui::TForm form(nullptr);
  form.SetCursor(crZoom);
  EXPECT_EQ(form.Cursor(), crZoom);
  gui::Screen->SetCursor(crHand);
  EXPECT_EQ(gui::Screen->Cursor(), crHand);
  gui::Screen->SetCursor(gui::crDefault);
  ReportClassesGuiShutdown();
}

// The X server's own picture of the pointer (XFixes), loaded at run time.
class XCursorReader {
 public:
  struct Image {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<std::uint32_t> argb;
  };
  XCursorReader() {
    const char* name = std::getenv("DISPLAY");
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    fixes_ = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!name || !*name || !x11_ || !fixes_) return;
    open_ = reinterpret_cast<OpenFn>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<CloseFn>(dlsym(x11_, "XCloseDisplay"));
    free_ = reinterpret_cast<FreeFn>(dlsym(x11_, "XFree"));
    auto query = reinterpret_cast<QueryFn>(dlsym(fixes_, "XFixesQueryExtension"));
    auto version = reinterpret_cast<QueryFn>(dlsym(fixes_, "XFixesQueryVersion"));
    get_ = reinterpret_cast<GetFn>(dlsym(fixes_, "XFixesGetCursorImage"));
    if (!open_ || !close_ || !free_ || !query || !version || !get_) return;
    display_ = open_(name);
    int a = 0, b = 0;
    if (display_ && !query(display_, &a, &b)) {
      close_(display_);
      display_ = nullptr;
    }
    a = 5;
    b = 0;
    if (display_) version(display_, &a, &b);  // the version must be asked before any request
  }
  ~XCursorReader() {
    if (display_) close_(display_);
    if (fixes_) dlclose(fixes_);
    if (x11_) dlclose(x11_);
  }
  bool Available() const { return display_ != nullptr; }
  Image Current() {
    Image image;
    // The library's cursor image record (X11/extensions/Xfixes.h).
    struct Record {
      short x, y;
      unsigned short width, height, xhot, yhot;
      unsigned long serial;
      unsigned long* pixels;
    };
    auto* r = static_cast<Record*>(get_(display_));
    if (!r) return image;
    image.width = r->width;
    image.height = r->height;
    image.hotX = r->xhot;
    image.hotY = r->yhot;
    for (int i = 0; i < r->width * r->height; ++i) image.argb.push_back(static_cast<std::uint32_t>(r->pixels[i]));
    free_(r);
    return image;
  }

 private:
  using OpenFn = void* (*)(const char*);
  using CloseFn = int (*)(void*);
  using FreeFn = int (*)(void*);
  using QueryFn = int (*)(void*, int*, int*);
  using GetFn = void* (*)(void*);
  void* x11_ = nullptr;
  void* fixes_ = nullptr;
  void* display_ = nullptr;
  OpenFn open_ = nullptr;
  CloseFn close_ = nullptr;
  FreeFn free_ = nullptr;
  GetFn get_ = nullptr;
};

// On a real X server the pointer over a control with one of the engine's
// cursors shows that picture, as the server itself reports it: black where
// the picture is black, white where white, nothing where transparent, and
// the hot spot where the engine put it. (Run on Xvfb by
// report_engines_with_display_xvfb.)
TEST(ReportGuiStartup, TheXServerShowsTheEnginesCursors) {
  if (!gui::UserCanAnswer()) GTEST_SKIP() << "needs an X display (report_engines_with_display_xvfb runs it on Xvfb)";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  XCursorReader reader;
  if (!reader.Available()) GTEST_SKIP() << support::Missing("libXfixes.so.3", "libxfixes3");
  ReportClassesGuiStartup();
  {
    gui::TForm form(nullptr);
    form.SetBounds(40, 40, 200, 160);
    form.Show();
    auto settle = [] {
      for (int i = 0; i < 20; ++i) {
        gui::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
    settle();
    const gui::TPoint centre = form.ClientToScreen({100, 80});
    struct Case {
      int cursor, hotX, hotY;
    };
    for (const Case& c : {Case{crHand, 8, 8}, Case{crZoom, 6, 5}, Case{crFormat, 0, 0}}) {
      SCOPED_TRACE(c.cursor);
      form.SetCursor(c.cursor);
      input.MoveTo(centre.X + c.cursor % 3, centre.Y);  // a move makes the server take the window's cursor
      settle();
      const XCursorReader::Image shown = reader.Current();
      const TfrxCursorPicture p = vuzCursorPicture(c.cursor);
      ASSERT_EQ(shown.width, p.Image->Width());
      ASSERT_EQ(shown.height, p.Image->Height());
      EXPECT_EQ(shown.hotX, c.hotX);
      EXPECT_EQ(shown.hotY, c.hotY);
      const std::vector<std::uint32_t> drawn = p.Image->ToRGB32();
      int wrong = 0;
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        const std::uint32_t rgb = drawn[i] & 0xFFFFFFu;
        const std::uint32_t expected = rgb == 0x808000u ? 0u : 0xFF000000u | rgb;
        wrong += shown.argb[i] != expected;
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  ReportClassesGuiShutdown();
}

TEST(ReportDesigner, TheBaseMarksTheReportModifiedAndLeavesTheRestToADesigner) {
  ReportClassesStartup();
  {
    TfrxReport report;
    TfrxCustomDesigner designer(nullptr, &report);
    EXPECT_EQ(designer.Report(), &report);
    EXPECT_FALSE(designer.IsPreviewDesigner());
    designer.SetModified(false);
    EXPECT_FALSE(report.Modified);
    designer.SetModified(true);
    EXPECT_TRUE(designer.Modified());
    EXPECT_TRUE(report.Modified);
    designer.SetModified(false);
    EXPECT_TRUE(report.Modified);  // only a designer's "modified" is passed on
    EXPECT_THROW(designer.GetCode(), rtl::EAbstractError);
    EXPECT_THROW(designer.InsertExpression("[A]"), rtl::EAbstractError);
    EXPECT_THROW(designer.ReloadReport(), rtl::EAbstractError);
    EXPECT_THROW(designer.UpdatePage(), rtl::EAbstractError);
  }
  ReportClassesShutdown();
}

TEST(FormComponentFinder, DottedNamesReachTheComponentsOfTheApplicationsForms) {
  gui::TForm form(nullptr);
  form.SetName("Form1");
  auto* owned = new rtl::TComponent(&form);
  owned->SetName("vuzReport1");
  auto* nested = new rtl::TComponent(owned);
  nested->SetName("Inner");
  vuzInstallFormComponentFinder();
  EXPECT_EQ(vuzFindComponent(nullptr, "Form1.vuzReport1"), owned);
  EXPECT_EQ(vuzFindComponent(nullptr, "form1.VUZREPORT1"), owned);  // names ignore case
  EXPECT_EQ(vuzFindComponent(nullptr, "Form1.vuzReport1.Inner"), nested);
  EXPECT_EQ(vuzFindComponent(nullptr, "Form2.vuzReport1"), nullptr);
  EXPECT_EQ(vuzFindComponent(nullptr, ".vuzReport1"), nullptr);  // an unnamed form is no global
  EXPECT_EQ(vuzGetFullName(nullptr, owned), "Form1.vuzReport1");

  rtl::TStringList list;
  vuzGetComponents(nullptr, rtl::TComponent::StaticClass(), list, nullptr);
  bool listed = false;
  for (int i = 0; i < list.Count(); ++i) listed |= list[i] == "Form1.vuzReport1" && list.Objects(i) == owned;
  EXPECT_TRUE(listed) << list.Text();
  vuzSetGlobalComponentFinder(nullptr);
  vuzSetGlobalComponentLister(nullptr);
}

TEST(UpdateControl, RepaintPaintsAtOnce) {
  gui::TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* box = new gui::TPaintBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 100, 50);
  int paints = 0;
  box->OnPaint = [&](rtl::TObject*) { ++paints; };
  form.Show();
  // On an X server the window paints once it is mapped, which may take
  // longer than one round of messages; only then can a repaint show.
  ASSERT_TRUE(gui_test::PumpUntil([&] { return paints > 0; }));
  gui::Application->ProcessMessages();
  const int before = paints;
  vuzUpdateControl(box, true);
  EXPECT_GT(paints, before);
  vuzUpdateControl(box, false);  // paints what is pending; nothing to check but that it runs
  vuzUpdateControl(nullptr, true);
  form.Hide();
}

}  // namespace
}  // namespace report_test
