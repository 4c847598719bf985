// The preview control without a window, over the store of the tests: page
// number and zoom, layout, keys, painting, search across pages, deleting
// pages and the actions refused while a report is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx/recording_canvas.h"
#include "platform/rtl/files.h"
#include "preview/vuzPreviewControl.h"
#include "preview/vuzPreviewObjects.h"
#include "report/res/vuzRes.h"
#include "store_fixture.h"
#include "tests/support/scratch_folder.h"

using rtl::operator""_cp;

namespace preview_test {

namespace {

class TestView : public preview::TfrxPreviewView {
 public:
  int WorkspaceWidth() const override { return width; }
  int WorkspaceHeight() const override { return height; }
  int ThumbnailWidth() const override { return 120; }
  int ThumbnailHeight() const override { return height; }
  void Repaint() override { ++repaints; }
  void StateChanged() override { ++changes; }
  void ErrorMessage(const AnsiString& text) override { messages.push_back(text); }
  bool AskSearch(rtl::WideString& text, bool& fromTop, bool& matchCase) override {
    if (!answer) return false;
    text = searchText;
    fromTop = true;
    matchCase = false;
    return true;
  }
  bool AskPageSettings(report::TfrxComponent* page, bool& applyToAll) override {
    ++pageSettingsAsked;
    if (!pageSettings) return false;
    pageSettings(page);
    applyToAll = false;
    return true;
  }
  void OutlineChanged() override { ++outlineChanges; }
  bool AskSaveFileName(AnsiString& name) override { return AskFile(name); }
  bool AskOpenFileName(AnsiString& name) override { return AskFile(name); }
  bool AskFile(AnsiString& name) {
    ++filesAsked;
    name = fileAnswer;
    return !fileAnswer.empty();
  }
  AnsiString fileAnswer;  // "" cancels
  int filesAsked = 0;
  int width = 1000, height = 700, repaints = 0, changes = 0, pageSettingsAsked = 0, outlineChanges = 0;
  std::function<void(report::TfrxComponent*)> pageSettings;
  bool answer = true;
  rtl::WideString searchText;
  std::vector<AnsiString> messages;
};

struct PreviewFixture {
  explicit PreviewFixture(int pages, std::function<std::uint32_t()> clock = nullptr) : preview(view, clock) {
    f.store->AddPageAction = report::apAdd;
    f.store->AddSourcePage(t.page.get());
    for (int p = 0; p < pages; ++p) {
      t.title->Text = "Page" + std::to_string(p + 1);
      f.store->AddPage(t.page.get());
      f.store->AddObject(t.header);
    }
    f.store->Finish();
    preview.PreviewPages = f.store.get();
    preview.Init();
  }
  StoreFixture f;
  TemplatePage t;
  TestView view;
  preview::TfrxPreview preview;
};

}  // namespace

TEST(PreviewControl, PageNumbersAndDeleting) {
  PreviewFixture p(5);
  EXPECT_EQ(p.preview.PageNo(), 1);
  struct Case {
    int set, shown;
  } cases[] = {{0, 1}, {-3, 1}, {15, 5}, {3, 3}};
  for (const Case& c : cases) {
    p.preview.SetPageNo(c.set);
    EXPECT_EQ(p.preview.PageNo(), c.shown) << c.set;
  }
  // Going to a page scrolls its top 10 pixels below the view's top.
  const gfx::TRect third = p.preview.MainWorkspace().Pages.GetPageBounds(2, 1000, false, 1);
  EXPECT_EQ(p.preview.MainWorkspace().Vert.Position(), third.Top - 10);
  p.preview.SetPageNo(4);
  p.preview.DeletePage();
  EXPECT_EQ(p.preview.PageCount(), 4);
  EXPECT_EQ(p.preview.PageNo(), 3);
  p.preview.SetPageNo(4);
  p.preview.DeletePage();
  EXPECT_EQ(p.preview.PageNo(), 3);
  EXPECT_EQ(p.preview.MainWorkspace().Pages.Count(), 3);
}

TEST(PreviewControl, ZoomLimitsModesAndScrollSync) {
  PreviewFixture p(3);
  p.preview.SetZoomMode(report::zmPageWidth);
  const int width = static_cast<int>(p.f.store->GetPageSize(0).X);
  // The view's 1000 pixels leave its scroll bar out already: the page takes
  // all but the 26 pixels around it.
  EXPECT_NEAR(static_cast<double>(p.preview.Zoom()), (1000.0 - 26) / static_cast<double>(width), 1e-9);
  p.preview.SetZoom(0.1L);
  EXPECT_EQ(p.preview.Zoom(), 0.25L);
  EXPECT_EQ(p.preview.ZoomMode(), report::zmDefault);
  p.preview.MouseWheel(120, false, true);
  EXPECT_NEAR(static_cast<double>(p.preview.Zoom()), 0.35, 1e-12);
  // Scrolling the view makes the page at its top current.
  p.preview.SetZoom(1);
  const gfx::TRect second = p.preview.MainWorkspace().Pages.GetPageBounds(1, 1000, false, 1);
  p.preview.ScrollTo(0, second.Top);
  EXPECT_EQ(p.preview.PageNo(), 2);
  p.preview.KeyDown(36, false);  // Home
  EXPECT_EQ(p.preview.PageNo(), 1);
  p.preview.KeyDown(34, true);  // Ctrl+Page Down
  EXPECT_EQ(p.preview.PageNo(), 2);
  p.preview.KeyDown(35, false);  // End
  EXPECT_EQ(p.preview.PageNo(), 3);
}

TEST(PreviewControl, PaintsThePagesAroundTheView) {
  PreviewFixture p(3);
  gfx::TRecordingCanvas canvas;
  DrawLog().clear();
  p.preview.PaintPages(canvas);
  // The pages in view are drawn, each with its title.
  std::vector<std::string> titles;
  for (const auto& t : canvas.Texts()) titles.push_back(rtl::WideToAnsi(t));
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), "Page1");
  // The thumbnails show every page with its number.
  gfx::TRecordingCanvas thumbs;
  p.preview.SetThumbnailVisible(true);
  p.preview.PaintThumbnails(thumbs);
  std::vector<std::string> numbers;
  for (const auto& t : thumbs.Texts()) numbers.push_back(rtl::WideToAnsi(t));
  EXPECT_NE(std::find(numbers.begin(), numbers.end(), " 3 "), numbers.end());
}

// A second click on an object within the double-click time is a double
// click; the one after it starts again, as does a click after a pause.
TEST(PreviewControl, ClicksCloseInTimeMakeADoubleClickOnTheObject) {
  std::uint32_t now = 100'000;
  PreviewFixture p(1, [&] { return now; });
  const preview::TfrxPreviewWorkspace& w = p.preview.MainWorkspace();
  const gfx::TRect page = w.Pages.GetPageBounds(0, w.Horz.Page(), false, w.Zoom);
  // Into the title memo: the page's 10 mm margin, then (10, 5) in the header.
  const int x = page.Left + 38 + 60 - w.Horz.Position(), y = page.Top + 38 + 12 - w.Vert.Position();
  std::vector<std::string> clicks;
  const std::pair<std::uint32_t, int> steps[] = {{0, 0}, {200, 0}, {200, 0}, {1'000, 0}, {499, 0}, {10, 1}};
  for (const auto& [after, button] : steps) {
    now += after;
    p.f.host->log.clear();
    p.preview.MouseUp(x, y, button);
    for (const std::string& entry : p.f.host->log)
      if (entry.find("click") != std::string::npos) clicks.push_back(entry);
  }
  // The right button clicks nothing.
  EXPECT_EQ(clicks, (std::vector<std::string>{"click Memo1", "dblclick Memo1", "click Memo1", "click Memo1",
                                              "dblclick Memo1"}));
}

TEST(PreviewControl, SearchWalksThePagesAndF3Continues) {
  PreviewFixture p(4);
  EXPECT_TRUE(p.preview.FindText("page3", true, false));
  EXPECT_EQ(p.preview.SearchPage(), 2);
  // The match is highlighted where the page is painted.
  gfx::TRecordingCanvas canvas;
  p.preview.PaintPages(canvas);
  EXPECT_FALSE(canvas.CallsOf(gfx::TCanvasOp::LineTo).empty());
  // F3 continues; nothing more matches.
  p.preview.KeyDown(114, false);
  EXPECT_FALSE(p.preview.FindTextFound());
  ASSERT_EQ(p.view.messages.size(), 1u);
  EXPECT_EQ(p.view.messages[0], report::vuzResources().Get("clStrNotFound"));
  // After a zoom change F3 waits for a new search.
  p.preview.SetZoom(2);
  p.preview.KeyDown(114, false);
  EXPECT_EQ(p.view.messages.size(), 1u);
  // A cancelled search dialog still arms F3, which repeats the last search.
  p.view.answer = false;
  p.preview.Find();
  p.preview.KeyDown(114, false);
  EXPECT_EQ(p.view.messages.size(), 2u);
}

// Ctrl+S and Ctrl+O ask the window for the file and save or load the
// prepared report; a cancelled question, a build in progress and a view
// that asks nobody (no window) do nothing and never wait.
TEST(PreviewControl, CtrlSAndCtrlOSaveAndLoadThroughTheView) {
  constexpr int kKeyS = 'S', kKeyO = 'O';
  support::ScratchFolder folder("preview-keys-");
  PreviewFixture p(3);
  p.view.fileAnswer = rtl::FromNativePath(folder.File("pages.pdf"));
  p.preview.KeyDown(kKeyS, true);
  EXPECT_EQ(p.view.filesAsked, 1);
  const std::string saved = folder.File("pages.fp3");  // the extension of prepared reports
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_FALSE(std::filesystem::exists(folder.File("pages.pdf")));

  PreviewFixture other(1);
  other.view.fileAnswer = rtl::FromNativePath(saved);
  other.preview.KeyDown(kKeyO, true);
  EXPECT_EQ(other.view.filesAsked, 1);
  EXPECT_EQ(other.preview.PageCount(), 3);

  // Cancelled: nothing saved, nothing loaded.
  std::filesystem::remove(saved);
  p.view.fileAnswer = "";
  p.preview.KeyDown(kKeyS, true);
  other.view.fileAnswer = "";
  other.preview.KeyDown(kKeyO, true);
  EXPECT_FALSE(std::filesystem::exists(saved));
  EXPECT_EQ(other.preview.PageCount(), 3);

  // While a report is built nobody is asked.
  report::TfrxReport* none = nullptr;
  p.view.filesAsked = 0;
  p.view.fileAnswer = rtl::FromNativePath(saved);
  p.preview.InternalOnProgressStart(none, report::ptRunning, 0);
  p.preview.KeyDown(kKeyS, true);
  p.preview.KeyDown(kKeyO, true);
  EXPECT_EQ(p.view.filesAsked, 0);
  p.preview.InternalOnProgressStop(none, report::ptRunning, 0);

  // The base view (no window) answers at once that nothing was chosen.
  preview::TfrxPreviewView& headless = other.view;
  AnsiString name;
  EXPECT_FALSE(headless.preview::TfrxPreviewView::AskSaveFileName(name));
  EXPECT_FALSE(headless.preview::TfrxPreviewView::AskOpenFileName(name));
}

TEST(PreviewControl, SavedNamesTakeThePreparedReportExtension) {
  const struct {
    const char* chosen;
    const char* saved;
  } cases[] = {{"/tmp/report.pdf", "/tmp/report.fp3"},
               {"/tmp/report", "/tmp/report.fp3"},
               {"/tmp/report.fp3", "/tmp/report.fp3"},
               {"/tmp/a.b/report", "/tmp/a.b/report.fp3"},
               {"/tmp/x.tar.gz", "/tmp/x.tar.fp3"}};
  for (const auto& c : cases) EXPECT_EQ(preview::vuzPreparedReportFileName(c.chosen), c.saved) << c.chosen;
}

TEST(PreviewControl, ActionsWaitForTheBuild) {
  PreviewFixture p(2);
  report::TfrxReport* none = nullptr;
  p.preview.InternalOnProgressStart(none, report::ptRunning, 0);
  EXPECT_TRUE(p.preview.Building());
  EXPECT_FALSE(p.preview.Print());
  p.preview.DeletePage();
  EXPECT_EQ(p.preview.PageCount(), 0);  // the build cleared the pages; nothing else touched them
  p.preview.InternalOnProgressStop(none, report::ptRunning, 0);
  EXPECT_FALSE(p.preview.Building());
}

// The page settings change the current prepared page only; a cancelled
// dialog and a running build change nothing.
TEST(PreviewControl, PageSetupChangesTheCurrentPage) {
  PreviewFixture p(3);
  const report::TfrxPoint before = p.f.store->GetPageSize(0);
  p.view.pageSettings = [](report::TfrxComponent* page) { preview::vuzSetFloatProp(page, "PaperWidth", 100); };
  p.preview.SetPageNo(2);
  p.preview.PageSetupDlg();
  EXPECT_EQ(p.view.pageSettingsAsked, 1);
  p.f.store->ClearPageCache();
  EXPECT_NEAR(static_cast<double>(p.f.store->GetPageSize(1).X), 100 * report::fr01cm, 1);
  EXPECT_EQ(p.f.store->GetPageSize(0).X, before.X);
  EXPECT_EQ(p.f.store->GetPageSize(2).X, before.X);
  // The layout follows the narrower page.
  EXPECT_LT(p.preview.MainWorkspace().Pages.GetItems(1).Width, p.preview.MainWorkspace().Pages.GetItems(0).Width);

  p.view.pageSettings = nullptr;  // cancelled
  p.preview.SetPageNo(3);
  p.preview.PageSetupDlg();
  p.f.store->ClearPageCache();
  EXPECT_EQ(p.f.store->GetPageSize(2).X, before.X);

  p.preview.InternalOnProgressStart(nullptr, report::ptRunning, 0);
  p.preview.PageSetupDlg();
  EXPECT_EQ(p.view.pageSettingsAsked, 2);  // not asked while building
}

// The outline as a tree: entries with their pages (1-based) and places,
// children under their entry; the window is told after every layout from
// scratch.
TEST(PreviewControl, OutlineTree) {
  PreviewFixture p(3);
  const int changes = p.view.outlineChanges;
  report::TfrxCustomOutline& o = *p.f.store->Outline();
  o.LevelRoot();
  p.f.store->CurPage = 0;
  o.AddItem("Day 1", 0);
  p.f.store->CurPage = 1;
  o.AddItem("Hour 1", 40);
  o.LevelRoot();
  p.f.store->CurPage = 2;
  o.AddItem("Day 2", 120);
  const std::vector<preview::TfrxOutlineNode> tree = p.preview.OutlineTree();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].Text, "Day 1");
  EXPECT_EQ(tree[0].PageNo, 1);
  ASSERT_EQ(tree[0].Children.size(), 1u);
  EXPECT_EQ(tree[0].Children[0].Text, "Hour 1");
  EXPECT_EQ(tree[0].Children[0].PageNo, 2);
  EXPECT_EQ(tree[0].Children[0].Top, 40);
  EXPECT_EQ(tree[1].PageNo, 3);
  EXPECT_EQ(tree[1].Top, 120);
  p.preview.OutlineClick(tree[1]);
  EXPECT_EQ(p.preview.PageNo(), 3);
  p.preview.Init();
  EXPECT_GT(p.view.outlineChanges, changes);
}

// A stored outline can hold any place: one at the far end of the last page
// (or past it) scrolls to the end, never wraps back to the first page.
TEST(PreviewControl, AnOutlinePlaceBeyondThePageScrollsToTheEnd) {
  const int places[] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max() / 2, 1'000'000'000};
  for (int top : places) {
    PreviewFixture p(3);
    p.preview.SetZoom(4);
    p.preview.SetPosition(3, top);
    EXPECT_EQ(p.preview.PageNo(), 3) << top;
    EXPECT_GT(p.preview.MainWorkspace().Vert.Position(), 0) << top;
  }
}

// The user sees the old report's pages still drawn after opening a prepared
// report that has no page.
TEST(PreviewControl, OpeningAReportOfNoPagesEmptiesTheView) {
  support::ScratchFolder folder("preview-nopages-");
  const AnsiString empty = rtl::FromNativePath(folder.File("empty.fp3"));
  {
    PreviewFixture none(1);
    none.f.store->Clear();
    none.f.store->SaveToFile(empty);
  }
  PreviewFixture p(3);
  p.preview.LoadFromFile(empty);
  ASSERT_EQ(p.preview.PageCount(), 0);
  EXPECT_EQ(p.preview.MainWorkspace().Pages.Count(), 0);
  EXPECT_EQ(p.preview.ThumbnailWorkspace().Pages.Count(), 0);
}

// A name chosen in the open dialog that is no file of a report (a folder of
// the kernel's, a link loop, a name too long, a file gone) says why in
// Russian, through the error the command's handler shows, at once, and the
// pages shown stay.
TEST(PreviewControl, OpeningANameThatIsNoFileSaysWhyAndKeepsThePages) {
  support::ScratchFolder folder("preview-nofile-");
  std::filesystem::create_symlink(folder.Folder() / "loop", folder.Folder() / "loop");
  const std::string names[] = {"/proc/", "/sys/", folder.File("loop"), folder.File(std::string(5000, 'x')),
                               folder.File("gone.fp3")};
  PreviewFixture p(3);
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 60));
    std::string said;
    try {
      p.preview.LoadFromFile(rtl::FromNativePath(name));
    } catch (const rtl::Exception& e) {
      said = e.Message();
    }
    EXPECT_EQ(said.rfind("Не могу открыть файл"_cp, 0), 0u) << said;
    EXPECT_EQ(p.preview.PageCount(), 3);
  }
}

// Clear called while a report is built empties the pages the engine is
// still adding to (the user sees the build's first pages vanish).
TEST(PreviewControl, ClearWaitsForTheBuild) {
  PreviewFixture p(2);
  p.preview.InternalOnProgressStart(nullptr, report::ptRunning, 0);
  p.f.store->AddPage(p.t.page.get());
  p.f.store->AddObject(p.t.header);
  ASSERT_EQ(p.preview.PageCount(), 1);
  p.preview.Clear();
  EXPECT_EQ(p.preview.PageCount(), 1);
  p.preview.InternalOnProgressStop(nullptr, report::ptRunning, 0);
}

// At the zoom box's largest zoom (100000%) the tops of a 2000-page
// report's pages passed the 32-bit range: pages vanished and the scroll bar
// jumped back. The zoom in use is then the largest at which every page fits
// the scroll range, and the last page can be reached.
TEST(PreviewControl, HugeZoomKeepsEveryPageWithinTheScrollRange) {
  PreviewFixture p(2000);
  p.preview.SetZoom(1000);
  const preview::TfrxPageList& pages = p.preview.MainWorkspace().Pages;
  ASSERT_EQ(pages.Count(), 2000);
  for (int i = 1; i < pages.Count(); ++i) ASSERT_GT(pages.GetItems(i).Y, pages.GetItems(i - 1).Y) << i;
  EXPECT_LT(p.preview.Zoom(), 1000);
  EXPECT_GT(p.preview.Zoom(), 900);
  const preview::TfrxPageItem& last = pages.GetItems(1999);
  EXPECT_GE(p.preview.MainWorkspace().Vert.Range(), last.Y + last.Height);
  p.preview.Last();
  EXPECT_EQ(p.preview.MainWorkspace().Vert.Position(), last.Y - 10);
  // A report that fits keeps the zoom asked for.
  PreviewFixture few(3);
  few.preview.SetZoom(1000);
  EXPECT_EQ(few.preview.Zoom(), 1000);
}

// The first pages of a build are laid out one by one: pages 20 metres tall
// at 100000% are laid out again at a zoom that fits once they would not.
TEST(PreviewControl, PagesShownDuringTheBuildStayWithinTheScrollRange) {
  PreviewFixture p(1);
  p.preview.SetZoom(1000);
  p.t.page->SetPaperHeight(20000);
  p.preview.InternalOnProgressStart(nullptr, report::ptRunning, 0);
  p.f.store->AddSourcePage(p.t.page.get());
  for (int i = 0; i < 40; ++i) {
    p.f.store->AddPage(p.t.page.get());
    p.f.store->AddObject(p.t.header);
    p.preview.InternalOnProgress(nullptr, report::ptRunning, i);
  }
  const preview::TfrxPageList& pages = p.preview.MainWorkspace().Pages;
  ASSERT_EQ(pages.Count(), 40);
  for (int i = 1; i < pages.Count(); ++i) ASSERT_GT(pages.GetItems(i).Y, pages.GetItems(i - 1).Y) << i;
  EXPECT_LT(p.preview.Zoom(), 1000);
  p.preview.InternalOnProgressStop(nullptr, report::ptRunning, 0);
  EXPECT_EQ(pages.Count(), 40);
}

// With no page, Ctrl+wheel changed the zoom but the zoom box kept the old
// value: the window is told of the zoom in use.
TEST(PreviewControl, ZoomWithoutPagesIsShown) {
  PreviewFixture p(2);
  p.preview.Clear();
  const int changes = p.view.changes;
  p.preview.MouseWheel(120, false, true);
  EXPECT_NEAR(static_cast<double>(p.preview.Zoom()), 1.1, 1e-12);
  EXPECT_GT(p.view.changes, changes);
}

}  // namespace preview_test
