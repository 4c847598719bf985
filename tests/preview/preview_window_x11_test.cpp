// The preview window on an X server with a window manager (ctest runs it as
// preview_window_xvfb), driven by the server's own pointer and keyboard and
// read back from the server's pixels: the room pages get at page width, a
// right click on a page, the message panel during a save, the outline tree,
// the edit and PDF buttons, the zoom list, full screen and the close
// button. Elsewhere (the offscreen platform) the tests skip.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/colors.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/rtl/files.h"
#include "preview/vuzCtrls_gui.h"
#include "preview/vuzDock_gui.h"
#include "preview/vuzPreviewForm_gui.h"
#include "preview/vuzPreviewPages.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "tests/preview/log_report.h"
#include "tests/preview/preview_window_support.h"
#include "tests/preview/x_input.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_frame.h"
#include "tests/support/x_input.h"

namespace preview_test {

using rtl::operator""_cp;

namespace {

QWidget& Native(gui::TControl& c) { return *c.Handle(); }
QPoint Global(gui::TControl& c, int x, int y) { return Native(c).mapToGlobal(QPoint(x, y)); }

// The server's pixels of a rectangle of the screen (what a user sees).
QImage ScreenPixels(const QRect& r) {
  return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

gui::TControl* Named(gui::TForm& window, const char* name) {
  return dynamic_cast<gui::TControl*>(window.FindComponent(name));
}

template <class T>
T* ChildOf(gui::TControl& parent, bool (*which)(T&)) {
  for (int i = 0; i < parent.ControlCount(); ++i)
    if (auto* c = dynamic_cast<T*>(parent.Controls(i)); c && which(*c)) return c;
  return nullptr;
}

class PreviewOnX : public OnXServer {
 protected:
  void SetUp() override {
    OnXServer::SetUp();
    if (IsSkipped()) return;
    started = std::make_unique<PreviewWindowStarted>();
  }
  void TearDown() override {
    if (form) preview::vuzPreviewFormWindow(*form).Close();
    if (started) Pump();
    log.reset();
    started.reset();
  }
  // A modeless preview of a log report, shown and settled.
  preview::TfrxPreviewForm& Open(int rows, bool maximized, report::TfrxPreviewButtons extra = 0,
                                 const std::function<void(report::TfrxReport&)>& prepare = nullptr) {
    log = std::make_unique<LogReport>(rows);
    report::TfrxReport& r = log->Report();
    r.PreviewOptions()->Modal = false;
    r.PreviewOptions()->Maximized = maximized;
    r.PreviewOptions()->Buttons |= extra;
    if (prepare) prepare(r);
    EXPECT_TRUE(r.PrepareReport(true));
    r.ShowPreparedReport();
    form = OpenPreview();
    EXPECT_NE(form, nullptr);
    x.Settle(800);  // mapped, framed and (maximised) sized by the window manager
    return *form;
  }
  gui::TForm& Window() { return preview::vuzPreviewFormWindow(*form); }
  preview::TfrxPreview& Control() { return preview::vuzPreviewFormControl(*form); }

  std::unique_ptr<PreviewWindowStarted> started;
  std::unique_ptr<LogReport> log;
  preview::TfrxPreviewForm* form = nullptr;
};

// The first and last pixel of a row that is not the page area's grey.
std::pair<int, int> NonGreyRun(const QImage& image, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    if ((image.pixel(x, y) & 0xFFFFFF) != 0x808080) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

}  // namespace

// Maximised, "По ширине" chosen from the zoom list with the mouse: the zoom
// and the page's place are those of the workspace with its scroll bar
// (room = workspace - bar - 26, page centred in that room), reckoned here
// from the window's sizes.
TEST_F(PreviewOnX, PageWidthUsesTheWholeWorkspace) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  preview::TfrxPreviewForm& f = Open(200, true);
  gui::TControl& pages = preview::vuzPreviewFormPages(f);
  auto* zoom = dynamic_cast<preview::TfrxComboBox*>(Named(Window(), "ZoomCB"));
  ASSERT_NE(zoom, nullptr);
  x.Click(Global(*zoom, zoom->Width() - 4, zoom->Height() / 2));
  QMenu* list = zoom->List().NativeMenu();
  ASSERT_TRUE(list->isVisible());
  const QRect item = list->actionGeometry(list->actions().at(6));
  x.Click(list->mapToGlobal(item.center()));
  x.Settle(300);

  const int bar = 17;
  const int workspace = pages.Width() + bar;
  const int pageWidth = static_cast<int>(Control().PreviewPages->GetPageSize(0).X);
  const double zoomWanted = (workspace - bar - 26.0) / pageWidth;
  EXPECT_EQ(preview::vuzPreviewFormZoomText(f), std::to_string(std::lround(zoomWanted * 100)) + "%");
  const int shown = static_cast<int>(std::lround(pageWidth * zoomWanted));
  const int room = workspace - bar - 26;
  const int left = std::max(0, (room - (shown + 10) + 10) / 2) + 10;
  const QImage image = ScreenPixels(QRect(Global(pages, 0, 0), QSize(pages.Width(), pages.Height())));
  // A row through the page, below the current page's frame at its top.
  const auto [first, last] = NonGreyRun(image, 40);
  // The current page's 2-pixel frame lies around the page's edges.
  EXPECT_NEAR(first, left - 1, 2);
  EXPECT_NEAR(last, left + shown, 2);
}

// A right click on a page makes it current before the menu opens.
TEST_F(PreviewOnX, RightClickMakesThePageCurrent) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  preview::TfrxPreviewForm& f = Open(2'000, true);
  preview::vuzPreviewFormEnterZoom(f, "50");
  x.Settle(200);
  const int pages = Control().PageCount();
  ASSERT_GT(pages, 2);
  ASSERT_EQ(preview::vuzPreviewFormStatus(f), "Страница 1 из "_cp + std::to_string(pages));
  preview::TfrxPreviewWorkspace& w = Control().MainWorkspace();
  const gfx::TRect second = w.Pages.GetPageBounds(1, w.Horz.Page(), false, w.Zoom);
  gui::TControl& area = preview::vuzPreviewFormPages(f);
  const int y = second.Top - w.Vert.Position() + 40;
  ASSERT_LT(y, area.Height());
  x.Click(Global(area, (second.Left + second.Right) / 2 - w.Horz.Position(), y), XInput::kRight);
  EXPECT_EQ(preview::vuzPreviewFormStatus(f), "Страница 2 из "_cp + std::to_string(pages));
  EXPECT_TRUE(preview::vuzPreviewFormRightMenu(f).IsShown());
  x.Press(XInput::kEscape);
  EXPECT_FALSE(preview::vuzPreviewFormRightMenu(f).IsShown());
}

// While a prepared report is written, a panel says so over the pages: it is
// on the screen (painted before the writing starts) at its place, and gone
// afterwards; the status bar keeps its texts.
TEST_F(PreviewOnX, SavingShowsTheMessagePanel) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  support::ScratchFolder folder("preview-x-save-");
  preview::TfrxPreviewForm& f = Open(200, false);
  gui::TControl& pages = preview::vuzPreviewFormPages(f);
  gui::TControl& panel = preview::vuzPreviewFormMessagePanel(f);
  // The preview's area: from the toolbar's foot to the status bar, the
  // page area's scroll bar included.
  const int top = pages.Top(), height = pages.Height() + 17;
  const QRect wanted((Window().ClientWidth() - 260) / 2, top + (height - 75) / 3, 260, 75);
  const QRect around = wanted.adjusted(-6, -6, 6, 6);
  const QPoint origin = Global(Window(), 0, 0);

  QImage during;
  bool shown = false;
  AnsiString text;
  rtl::SetSaveFaultForTests([&](std::string_view) {
    shown = panel.Visible();
    text = preview::vuzPreviewFormMessageText(f);
    during = ScreenPixels(around.translated(origin));
  });
  Control().SaveToFile(folder.File("saved.fp3"));
  rtl::SetSaveFaultForTests(nullptr);
  x.Settle(300);
  const QImage after = ScreenPixels(around.translated(origin));

  EXPECT_TRUE(shown);
  EXPECT_EQ(text, "Сохраняется файл..."_cp);
  EXPECT_FALSE(panel.Visible());
  EXPECT_EQ(preview::vuzPreviewFormStatus(f), "Страница 1 из "_cp + std::to_string(Control().PageCount()));
  // Where the screen differed during the save is the panel's rectangle.
  ASSERT_EQ(during.size(), after.size());
  int left = during.width(), right = -1, upper = during.height(), lower = -1;
  for (int yy = 0; yy < during.height(); ++yy)
    for (int xx = 0; xx < during.width(); ++xx)
      if (during.pixel(xx, yy) != after.pixel(xx, yy)) {
        left = std::min(left, xx);
        right = std::max(right, xx);
        upper = std::min(upper, yy);
        lower = std::max(lower, yy);
      }
  EXPECT_NEAR(left, 6, 1);
  EXPECT_NEAR(upper, 6, 1);
  EXPECT_NEAR(right, 6 + 259, 1);
  EXPECT_NEAR(lower, 6 + 74, 1);
}

// The outline tree: a click on a node goes to its place also when the node
// was chosen already, the keys then scroll the pages (the tree keeps its
// choice), and its menu collapses and expands the tree.
TEST_F(PreviewOnX, OutlineClicksGoToTheirPlaceAndGiveTheKeysToThePages) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  preview::TfrxPreviewForm& f = Open(5'000, false, 1u << report::pbOutline, [](report::TfrxReport& r) {
    static_cast<report::TfrxGroupHeader*>(r.FindObject("GroupHeader1"))->SetOutlineText("<Rows.\"Time\">");
    r.PreviewOptions()->OutlineVisible = true;
  });
  gui::TTreeView& tree = preview::vuzPreviewFormOutline(f);
  ASSERT_TRUE(tree.Visible());
  ASSERT_GE(tree.TopCount(), 3);
  gui::TTreeNode* node = tree.TopItem(2);
  const QRect row =
      static_cast<QTreeWidget&>(Native(tree)).visualItemRect(static_cast<QTreeWidget&>(Native(tree)).topLevelItem(2));
  const QPoint at = static_cast<QTreeWidget&>(Native(tree)).viewport()->mapToGlobal(row.center());
  x.Click(at);
  const int page = Control().PageNo();
  const int position = Control().MainWorkspace().Vert.Position();
  EXPECT_GT(page, 1);
  EXPECT_EQ(tree.Selected(), node);
  x.Press(XInput::kDown);
  EXPECT_EQ(Control().MainWorkspace().Vert.Position(), position + 8);
  EXPECT_EQ(tree.Selected(), node);
  Control().First();
  x.Settle(100);
  x.Click(at);  // the node chosen already
  EXPECT_EQ(Control().PageNo(), page);
  EXPECT_EQ(Control().MainWorkspace().Vert.Position(), position);

  x.Click(at, XInput::kRight);
  gui::TPopupMenu& menu = preview::vuzPreviewFormOutlineMenu(f);
  ASSERT_TRUE(menu.IsShown());
  ASSERT_EQ(menu.Items()->Count(), 2);
  EXPECT_EQ(menu.Items()->Items(0)->Caption(), "Свернуть все"_cp);
  EXPECT_EQ(menu.Items()->Items(1)->Caption(), "Раскрыть все"_cp);
  QMenu* native = menu.NativeMenu();
  x.Click(native->mapToGlobal(native->actionGeometry(native->actions().at(0)).center()));
  EXPECT_FALSE(menu.IsShown());
  EXPECT_TRUE(preview::vuzPreviewFormPages(f).Focused());
}

namespace {
// A PDF filter as the quick-export button finds it: by its class name.
class QuickPdf : public report::TfrxCustomExportFilter {
 public:
  QuickPdf() : report::TfrxCustomExportFilter(nullptr) {
    ShowDialog = false;
    ShowProgress = false;
  }
  AnsiString ClassName() const override { return "TfrxPDFExport"; }
  AnsiString GetDescription() const override { return "Quick PDF"; }
  void StartPage(report::TfrxComponent*, int) override { ++pages; }
  void ExportObject(report::TfrxComponent*) override {}
  int pages = 0;
};
}  // namespace

// The PDF button (quick export with a PDF filter registered) exports with
// that filter and hides the message panel afterwards; the edit button hands
// the current page to the designer as a page of its own, and its right
// button offers the template, whose pages the designer gets lent.
TEST_F(PreviewOnX, EditAndPdfButtons) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  QuickPdf pdf;
  int designedObjects = -1, designedBands = -1, boundViews = -1;
  preview::vuzPreviewDesigner().DesignPreviewPage = [&](report::TfrxReport& designed) {
    report::TfrxComponent* page = designed.Pages(0);
    designedObjects = designedBands = boundViews = 0;
    for (report::TfrxComponent* c : page->GetAllObjects()) {
      ++designedObjects;
      designedBands += c->IsA("TfrxBand");
      if (auto* memo = dynamic_cast<report::TfrxMemoView*>(c)) {
        boundViews += !memo->DataField().empty() || memo->Parent() != page;
        memo->SetText(rtl::Utf8ToWide(""));
      }
    }
    return true;
  };
  std::vector<report::TfrxComponent*> lent;
  preview::vuzPreviewDesigner().DesignReport = [&](report::TfrxReport&,
                                                   const std::vector<report::TfrxComponent*>& pages) { lent = pages; };
  preview::TfrxPreviewForm& f = Open(200, false, (1u << report::pbEdit) | (1u << report::pbExportQuick),
                                     [](report::TfrxReport& r) { r.PreviewOptions()->AllowEdit = true; });
  gui::TControl* pdfButton = Named(Window(), "PdfB");
  gui::TControl* editButton = Named(Window(), "DesignerB");
  ASSERT_TRUE(pdfButton && editButton);
  ASSERT_TRUE(pdfButton->Visible());
  ASSERT_TRUE(editButton->Visible() && editButton->Enabled());

  Control().ShowMessage("...");
  x.Click(Global(*pdfButton, pdfButton->Width() / 2, pdfButton->Height() / 2));
  EXPECT_EQ(pdf.pages, Control().PageCount()) << log->Report().Errors().Text();
  EXPECT_FALSE(preview::vuzPreviewFormMessagePanel(f).Visible());

  gui::TControl& area = preview::vuzPreviewFormPages(f);
  const gui::TGrabbedImage before = gui::GrabImage(area);
  x.Click(Global(*editButton, editButton->Width() / 2, editButton->Height() / 2));
  EXPECT_GT(designedObjects, 0);
  EXPECT_EQ(designedBands, 0);
  EXPECT_EQ(boundViews, 0);
  // The designer emptied every text: the page shown changed.
  EXPECT_GT(Differing(before, gui::GrabImage(area)), 100);

  x.Click(Global(*editButton, editButton->Width() / 2, editButton->Height() / 2), XInput::kRight);
  gui::TPopupMenu& templates = preview::vuzPreviewFormTemplateMenu(f);
  ASSERT_TRUE(templates.IsShown());
  const QPoint corner = Global(*editButton, 0, 0);
  EXPECT_EQ(templates.PopupPoint().X, corner.x());
  EXPECT_EQ(templates.PopupPoint().Y, corner.y());
  QMenu* native = templates.NativeMenu();
  x.Click(native->mapToGlobal(native->actionGeometry(native->actions().at(0)).center()));
  auto* store = dynamic_cast<preview::TfrxPreviewPages*>(Control().PreviewPages);
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(static_cast<int>(lent.size()), store->SourcePageCount());
  ASSERT_GT(store->SourcePageCount(), 0);
  EXPECT_EQ(lent[0], store->SourcePage(0));
  // Lent, not given: the store still draws its pages from them.
  Control().Last();
  x.Settle(200);
  EXPECT_EQ(store->SourcePage(0)->Name(), lent[0]->Name());
  preview::vuzPreviewDesigner().DesignPreviewPage = nullptr;
  preview::vuzPreviewDesigner().DesignReport = nullptr;
}

// Each zoom item shows whole in the list's 100 pixels: the ink of its row
// is as wide as the text drawn in the list's font.
TEST_F(PreviewOnX, TheZoomListShowsEveryItemWhole) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  Open(200, false);
  auto* zoom = dynamic_cast<preview::TfrxComboBox*>(Named(Window(), "ZoomCB"));
  ASSERT_NE(zoom, nullptr);
  x.Click(Global(*zoom, zoom->Width() - 4, zoom->Height() / 2));
  QMenu* list = zoom->List().NativeMenu();
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(list->width(), 100);
  const QImage shown = ScreenPixels(list->geometry());
  const QFontMetrics metrics(list->font());
  for (int i = 0; i < list->actions().size(); ++i) {
    QAction* a = list->actions().at(i);
    const QRect row = list->actionGeometry(a);
    // Ink: pixels clearly darker than the row's background, which the
    // row's first column shows.
    // The row ends inside the list's one-pixel frame, which is no ink of
    // the text.
    int first = -1, last = -1;
    const int right = std::min(row.right(), shown.width() - 2);
    for (int yy = row.top() + 2; yy < row.bottom() - 1; ++yy) {
      const int background = qGray(shown.pixel(row.left() + 1, yy));
      for (int xx = row.left(); xx <= right; ++xx)
        if (background - qGray(shown.pixel(xx, yy)) > 60) {
          first = first < 0 ? xx : std::min(first, xx);
          last = std::max(last, xx);
        }
    }
    const int ink = metrics.boundingRect(a->text()).width();
    EXPECT_GE(last - first + 1, ink - 2) << a->text().toStdString();
    // Ink ending before the list's frame: nothing cut at its right edge.
    EXPECT_LT(last, right) << a->text().toStdString();
  }
  x.Press(XInput::kEscape);
}

// A zoom chosen from the list with the real pointer, clicked or dragged
// to: the list is the font's text height a row, eight rows and a one-pixel
// frame high; after the choice the keys go to the pages and the box goes
// dark again: its outer frame, read from the screen, is the button face
// all round, with no pixel of the lit frame's highlight (308CC6) left,
// though the pointer never left it through the box (it kept its lit frame
// until the pointer passed over it again). Here the toolkit tells the box
// the pointer left as the list takes it; the last way has the box miss
// that, as it did, so the box must judge by where the pointer is when the
// list closes. Back over the box, the whole frame lights up.
TEST_F(PreviewOnX, TheZoomBoxGoesDarkAfterAChoiceFromItsList) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  preview::TfrxPreviewForm& f = Open(200, false);
  auto* zoom = dynamic_cast<preview::TfrxComboBox*>(Named(Window(), "ZoomCB"));
  ASSERT_NE(zoom, nullptr);
  auto rgb = [](gfx::TColor c) {
    const std::uint32_t bgr = gfx::ColorToRGB(c);
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  };
  const std::uint32_t face = rgb(gfx::clBtnFace), lit = rgb(gfx::clHighlight);
  ASSERT_NE(face, lit);
  // The pixels of the box's outer one-pixel frame, as the screen shows them,
  // that have the colour.
  const auto frameOf = [&](std::uint32_t colour) {
    const QImage shown = ScreenPixels(QRect(Global(*zoom, 0, 0), QSize(zoom->Width(), zoom->Height())));
    int n = 0;
    for (int px = 0; px < shown.width(); ++px)
      for (int py : {0, shown.height() - 1}) n += (shown.pixel(px, py) & 0xFFFFFFu) == colour;
    for (int py = 1; py < shown.height() - 1; ++py)
      for (int px : {0, shown.width() - 1}) n += (shown.pixel(px, py) & 0xFFFFFFu) == colour;
    return n;
  };
  const int framePixels = 2 * zoom->Width() + 2 * (zoom->Height() - 2);
  const int row = preview::vuzGetFontHeight(gfx::TFont());  // the box keeps the default font
  struct Way {
    const char* what;
    int item;
    const char* zoom;
    bool drag, steps, leaveMissed;
  } ways[] = {
      {"clicked", 1, "50%", false, false, false},
      {"reached in small steps and clicked", 4, "150%", false, true, false},
      {"dragged to from the arrow", 0, "25%", true, true, false},
      {"clicked, the box never told the pointer left", 2, "75%", false, true, true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const QPoint arrow = Global(*zoom, zoom->Width() - 4, zoom->Height() / 2);
    x.MoveTo(arrow);
    if (way.drag)
      x.Down();
    else
      x.Click(arrow);
    x.Settle(300);
    QMenu* list = zoom->List().NativeMenu();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->height(), row * 8 + 2);
    EXPECT_EQ(list->actionGeometry(list->actions().at(way.item)).height(), row);
    const QPoint item = list->mapToGlobal(list->actionGeometry(list->actions().at(way.item)).center());
    if (way.steps)
      for (int i = 1; i <= 8; ++i) x.MoveTo(arrow + (item - arrow) * i / 8);
    // The box believes the pointer is still over it, as when the pointer's
    // leave is not passed on while the list holds the pointer.
    if (way.leaveMissed) static_cast<gui::TControl&>(*zoom).MouseEnter();
    if (way.drag)
      x.Up();
    else
      x.Click(item);
    x.Settle(300);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(preview::vuzPreviewFormZoomText(f), way.zoom);
    EXPECT_FALSE(zoom->Focused());
    EXPECT_EQ(zoom->PaintState(), preview::cpsNormal);
    EXPECT_EQ(frameOf(lit), 0) << "pixels of the lit frame after the choice";
    EXPECT_EQ(frameOf(face), framePixels);
    x.MoveTo(Global(*zoom, zoom->Width() / 2, zoom->Height() / 2));
    x.Settle(200);
    EXPECT_EQ(zoom->PaintState(), preview::cpsHot);
    EXPECT_EQ(frameOf(lit), framePixels) << "the lit frame, read where it was looked for";
    x.MoveTo(Global(*zoom, zoom->Width() / 2, 200));
    x.Settle(200);
  }
}

// F11 twice: the window is back as it was, the horizontal scroll bar above
// the status bar; the close button is 68 x 23.
TEST_F(PreviewOnX, FullScreenTwiceAndTheCloseButton) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  preview::TfrxPreviewForm& f = Open(200, false);
  gui::TControl& pages = preview::vuzPreviewFormPages(f);
  x.Click(Global(pages, 300, 200));
  x.Press(XInput::kF11);
  x.Settle(500);
  EXPECT_TRUE(preview::vuzPreviewFormFullScreen(f));
  x.Press(XInput::kF11);
  x.Settle(800);
  EXPECT_FALSE(preview::vuzPreviewFormFullScreen(f));
  auto* status = ChildOf<gui::TStatusBar>(Window(), [](gui::TStatusBar& s) { return s.Visible(); });
  auto* hbar = ChildOf<gui::TScrollBar>(
      Window(), [](gui::TScrollBar& b) { return b.Visible() && b.Kind() == gui::sbHorizontal; });
  ASSERT_TRUE(status && hbar);
  const QRect s = Native(*status).geometry(), h = Native(*hbar).geometry();
  EXPECT_EQ(s.bottom() + 1, Window().ClientHeight());
  EXPECT_EQ(h.bottom() + 1, s.top());
  EXPECT_EQ(pages.Top() + pages.Height(), h.top());

  gui::TControl* close = Named(Window(), "CancelB");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Native(*close).width(), 68);
  EXPECT_EQ(Native(*close).height(), 23);
}

}  // namespace preview_test

namespace preview_test {

// The toolbar's panels as the server shows them: the zoom box's, the page
// box's and the empty spacer's, each of its width and 23 high, and the
// spacer opaque in the button face over its whole area.
TEST_F(PreviewOnX, TheToolbarPanelsAreOpaqueInTheButtonFace) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  Open(20, false);
  const std::uint32_t bgr = gfx::ColorToRGB(gfx::clBtnFace);
  const std::uint32_t face = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  for (const auto& [name, width] : {std::pair{"Sep3", 85}, {"Sep4", 47}, {"frTBPanel1", 35}}) {
    SCOPED_TRACE(name);
    gui::TControl* panel = Named(Window(), name);
    ASSERT_NE(dynamic_cast<preview::TfrxTBPanel*>(panel), nullptr);
    EXPECT_EQ(panel->Width(), width);
    EXPECT_EQ(panel->Height(), 23);
    EXPECT_TRUE(panel->Showing());
  }
  gui::TControl& spacer = *Named(Window(), "frTBPanel1");
  const QImage shown = ScreenPixels(QRect(Global(spacer, 0, 0), QSize(spacer.Width(), spacer.Height())));
  int other = 0;
  for (int py = 0; py < shown.height(); ++py)
    for (int px = 0; px < shown.width(); ++px) other += (shown.pixel(px, py) & 0xFFFFFFu) != face;
  EXPECT_EQ(other, 0);
}

}  // namespace preview_test

namespace preview_test {

namespace {
// The shown controls of the window that do not lie whole inside its client
// area, with where they are.
void CollectCut(gui::TControl& parent, const QRect& client, std::string& cut) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    gui::TControl& c = *parent.Controls(i);
    if (!c.Showing()) continue;
    const QRect r(Global(c, 0, 0), Native(c).size());
    if (!client.contains(r))
      cut += (c.Name().empty() ? c.ClassName() : c.Name()) + " at " + std::to_string(r.x() - client.x()) + "," +
             std::to_string(r.y() - client.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height()) +
             "; ";
    CollectCut(c, client, cut);
  }
}
}  // namespace

// The user drags the frame's lower right corner up to its upper left, on
// the window as it opens and on the window opened maximised and restored by
// the window manager: the window stops at a size where every control of
// the toolbar and the status bar lies whole inside it, the status bar's page
// text fits its panel and the pages keep some room. Measured from the frame
// the window manager draws.
TEST_F(PreviewOnX, DraggedSmallItKeepsTheToolbarAndTheStatusBarWhole) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  support::XInput server;
  if (support::FindTool("xwininfo").empty()) GTEST_SKIP() << support::Missing("xwininfo and xprop", "x11-utils");
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "opened maximised, then restored" : "opened normal");
    preview::TfrxPreviewForm& f = Open(200, maximised);
    QWidget& w = *Window().Handle();
    if (maximised) {
      server.RequestState(w.winId(), false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
      x.Settle(800);
    }
    const support::XFrame opened = support::MeasureFrame(w);
    ASSERT_TRUE(opened.Known) << opened.Error;
    const int fromX = opened.Right() - 2, fromY = opened.Bottom() - 2;
    x.MoveTo(QPoint(fromX, fromY));
    x.Down();
    for (int step = 1; step <= 10; ++step)
      x.MoveTo(QPoint(fromX - (fromX - opened.Left) * step / 10, fromY - (fromY - opened.Top) * step / 10));
    x.Up();
    const support::XFrame shrunk = support::MeasureFrameWhen(
        w, [&](const support::XFrame& fr) { return fr.Width < opened.Width && fr.Height < opened.Height; });
    x.Settle(300);
    ASSERT_LT(shrunk.Width, opened.Width) << "the drag did not resize the window";
    ASSERT_LT(shrunk.Height, opened.Height) << "the drag did not resize the window";
    const QSize client(shrunk.Width - shrunk.LeftEdge - shrunk.RightEdge,
                       shrunk.Height - shrunk.TopEdge - shrunk.BottomEdge);
    EXPECT_EQ(client, QSize(Window().Width(), Window().Height()));

    std::string cut;
    CollectCut(Window(), QRect(Global(Window(), 0, 0), client), cut);
    EXPECT_EQ(cut, "") << "cut at " << client.width() << "x" << client.height();
    auto* status = ChildOf<gui::TStatusBar>(Window(), [](gui::TStatusBar& s) { return s.Visible(); });
    ASSERT_NE(status, nullptr);
    const int pageText =
        QFontMetrics(Native(*status).font())
            .horizontalAdvance(QString::fromStdString(rtl::AnsiToUtf8(preview::vuzPreviewFormStatus(f))));
    EXPECT_LE(pageText + 6, std::min(status->Panels(0).Width, status->Width()));  // 3 pixels each side
    gui::TControl& pages = preview::vuzPreviewFormPages(f);
    EXPECT_GE(pages.Width(), 100);
    EXPECT_GE(pages.Height(), 100);
    Window().Close();
    Pump();
    form = nullptr;
  }
}

}  // namespace preview_test
