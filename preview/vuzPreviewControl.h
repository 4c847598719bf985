// The preview control without a window: it implements the engine's preview
// (pages appear while the report is built), keeps the page number, zoom and
// the scroll positions of its two workspaces (the pages and the thumbnail
// strip), paints them on any canvas, answers keys, wheel and mouse, searches
// text, and runs the preview's actions, refusing them while a report is
// built. A window (a *_gui companion) hands it sizes and input and shows
// what it paints; tests drive it directly.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/canvas.h"
#include "preview/vuzPageList.h"
#include "preview/vuzPreviewHost.h"
#include "preview/vuzPreviewModel.h"
#include "preview/vuzTextSearch.h"
#include "report/vuzClassReport.h"

namespace preview {

// What the window around the control offers it.
class TfrxPreviewView {
 public:
  virtual ~TfrxPreviewView() = default;
  // The page area's client size: its vertical scroll bar is not part of it.
  virtual int WorkspaceWidth() const = 0;
  virtual int WorkspaceHeight() const = 0;
  // The thumbnail strip's size, its own scroll bar included.
  virtual int ThumbnailWidth() const { return 0; }
  virtual int ThumbnailHeight() const { return 0; }
  virtual int ScrollBarWidth() const { return 17; }
  // Paint again (what changed: the pages, the thumbnails, or both).
  virtual void Repaint() {}
  // The page number, page count, zoom or building state changed.
  virtual void StateChanged() {}
  // The message panel over the pages (saving, loading): shown and painted
  // at once, since the work that follows keeps the window from painting.
  virtual void ShowMessage(const AnsiString& /*text*/) {}
  virtual void HideMessage() {}
  virtual void SetCursor(int /*cursor*/) {}
  // The hint of the report object under the mouse: shown over the pages
  // while show is on ("short|long": the short part).
  virtual void ShowObjectHint(bool /*show*/, const AnsiString& /*hint*/) {}
  virtual void ErrorMessage(const AnsiString& /*text*/) {}
  // The search dialog; false when cancelled.
  virtual bool AskSearch(rtl::WideString& /*text*/, bool& /*fromTop*/, bool& /*matchCase*/) { return false; }
  virtual void ProcessMessages() {}
  // The page settings dialog on a prepared page (edited in place); false when
  // cancelled. applyToAll: the change is for every page of the template.
  virtual bool AskPageSettings(report::TfrxComponent* /*page*/, bool& /*applyToAll*/) { return false; }
  // The report's outline changed (rebuilt after a build or a load).
  virtual void OutlineChanged() {}
  // The file to save the prepared report into, or to load one from; false
  // when cancelled. Without a window nothing asks, so nothing waits.
  virtual bool AskSaveFileName(AnsiString& /*fileName*/) { return false; }
  virtual bool AskOpenFileName(AnsiString& /*fileName*/) { return false; }
  // Two clicks this close (milliseconds) make a double click on a report object.
  virtual int DoubleClickTime() const { return 500; }
};

// One entry of the report's outline, as the outline tree shows it.
struct TfrxOutlineNode {
  AnsiString Text;
  int PageNo = 1;  // 1-based
  int Top = 0;     // pixels from the page's top margin
  std::vector<TfrxOutlineNode> Children;
};
// The outline of prepared pages as a tree (depth bounded, so a crafted file
// cannot exhaust the stack).
std::vector<TfrxOutlineNode> vuzOutlineTree(report::TfrxCustomOutline& outline);

// The report's designer, which the edit actions hand pages to. This
// program has none: without these hooks nothing is designed and no page
// changes (tests install them).
struct TfrxPreviewDesigner {
  // The designed report's first page shown as a prepared page; true when changed.
  std::function<bool(report::TfrxReport& designed)> DesignPreviewPage;
  // lentPages: the pages to show, which the designer does not own.
  std::function<void(report::TfrxReport& designed, const std::vector<report::TfrxComponent*>& lentPages)> DesignReport;
};
TfrxPreviewDesigner& vuzPreviewDesigner();

// One page area: the main workspace or the thumbnail strip.
struct TfrxPreviewWorkspace {
  TfrxPageList Pages;
  TfrxScrollAxis Horz, Vert;
  long double Zoom = 1;
  bool Thumbnails = false;
  bool Locked = false;
  gfx::TColor BackColor = 0x808080, FrameColor = 0, ActiveFrameColor = 0x804020;
  gfx::TPoint ViewOffset() const { return {Horz.Position(), Vert.Position()}; }
  void UpdateScrollBars() {
    const gfx::TPoint m = Pages.GetMaxBounds();
    Horz.SetRange(m.X + 10);
    Vert.SetRange(m.Y + 10);
  }
};

class TfrxPreview : public report::TfrxCustomPreview, public TfrxPreviewCommands {
 public:
  explicit TfrxPreview(TfrxPreviewView& view, std::function<std::uint32_t()> clock = nullptr);
  ~TfrxPreview() override;

  // ---- the engine's side
  void Init() override;
  void Lock() override;
  void Unlock() override;
  void RefreshReport() override;
  void InternalOnProgressStart(report::TfrxReport* report, report::TfrxProgressType type, int progress) override;
  void InternalOnProgress(report::TfrxReport* report, report::TfrxProgressType type, int progress) override;
  void InternalOnProgressStop(report::TfrxReport* report, report::TfrxProgressType type, int progress) override;

  // ---- the store's side
  void RefreshPages() override { view_.Repaint(); }
  void ShowMessage(const AnsiString& text) { view_.ShowMessage(text); }
  void HideMessage() override { view_.HideMessage(); }
  void SetPageNo(int page) override;
  void SetPosition(int page, int top) override;
  bool ShowHint() const override { return showHint_; }
  void SetShowHint(bool value) override;
  void SetHint(const AnsiString& text) override;
  void Invalidate() override { view_.Repaint(); }

  // ---- navigation and view
  int PageNo() const { return pageNo_; }
  int PageCount() const;
  void First() { SetPageNo(1); }
  void Prior() { SetPageNo(pageNo_ - 1); }
  void Next() { SetPageNo(pageNo_ + 1); }
  void Last() { SetPageNo(PageCount()); }
  long double Zoom() const { return main_.Zoom; }
  void SetZoom(long double zoom);
  report::TfrxZoomMode ZoomMode() const { return zoomMode_; }
  void SetZoomMode(report::TfrxZoomMode mode);
  bool ThumbnailVisible() const { return thumbnailVisible_; }
  void SetThumbnailVisible(bool value);
  int GetTopPosition() const;
  void UpdatePages();
  bool Building() const { return building_; }
  const AnsiString& Hint() const { return hint_; }

  // ---- input (client coordinates of the main workspace)
  void KeyDown(int key, bool ctrl);
  void MouseWheel(int delta, bool horizontal, bool zoom);
  void MouseDown(int x, int y, int button);
  void MouseMove(int x, int y);
  // A second left click within the double-click time of the first is a
  // double click on the object under it (the clock decides, as the
  // desktop's tick count did). shift: the modifier keys held (gui::TShiftState
  // bits), handed to the object's click events.
  void MouseUp(int x, int y, int button, unsigned shift = 0);
  void ScrollTo(int horizontal, int vertical);
  // A click in the thumbnail strip: its page becomes current, the strip
  // stays where it is.
  void ThumbnailClick(int x, int y);
  // The thumbnail strip scrolled by its scroll bar or the wheel over it.
  void ScrollThumbnailsTo(int vertical);
  void ThumbnailWheel(int delta);

  // ---- painting
  void PaintPages(gfx::TCanvas& canvas) { Paint(main_, canvas, false); }
  void PaintThumbnails(gfx::TCanvas& canvas) { Paint(thumbs_, canvas, false); }
  TfrxPreviewWorkspace& MainWorkspace() { return main_; }
  TfrxPreviewWorkspace& ThumbnailWorkspace() { return thumbs_; }

  // ---- search
  bool FindText(const AnsiString& text, bool fromTop, bool matchCase);
  void Find();
  void FindNext();
  bool FindTextFound() const { return vuzSearchState().Found; }
  void FindTextClear();
  int SearchPage() const { return searchPage_; }

  // ---- actions (nothing while a report is built)
  bool Print();
  bool Export(report::TfrxCustomExportFilter* filter);
  // Without a name the view asks for the file (Ctrl+S, Ctrl+O, the buttons);
  // the name chosen for saving gets the prepared report's extension.
  void SaveToFile();
  void SaveToFile(const AnsiString& fileName);
  void LoadFromFile();
  void LoadFromFile(const AnsiString& fileName);
  void Clear();
  void AddPage();
  void DeletePage();
  void Cancel();
  // The page settings of the current page: the page alone, or every page of
  // the template and the report built again.
  void PageSetupDlg();
  // The outline of the pages shown; a click on an entry goes to its place.
  std::vector<TfrxOutlineNode> OutlineTree() const;
  void OutlineClick(const TfrxOutlineNode& node) { SetPosition(node.PageNo, node.Top); }
  // The current page handed to the designer (vuzPreviewDesigner) as a
  // free-standing page (data bindings and bands gone, every object on the
  // page itself); a page the designer changed replaces the prepared one.
  // Nothing the designer raises reaches the caller.
  void Edit();
  // The report's source pages handed to the designer, which gets them
  // lent: they stay the store's.
  void EditTemplate();

 private:
  void Paint(TfrxPreviewWorkspace& w, gfx::TCanvas& canvas, bool frameOnly);
  // The pages' boxes at the zoom asked for, or at the zoom that fits
  // (FittingZoom) when the pages are added.
  void LayOut(TfrxPreviewWorkspace& w, int width, bool addPages, long double zoom);
  // vuzFitZoom over the pages of the store.
  long double FittingZoom(long double zoom) const;
  // No page boxes and nothing to scroll in either workspace.
  void EmptyWorkspaces();
  int MainLayoutWidth() const;
  void ScrollToPage(TfrxPreviewWorkspace& w, int pageNo);
  void VertChanged();
  void RunSearch();
  // Runs an action between Lock and Unlock, unlocking also on failure.
  template <class F>
  auto Locked(F&& action);

  TfrxPreviewView& view_;
  std::function<std::uint32_t()> clock_;
  std::uint32_t lastClick_ = 0;
  TfrxPreviewWorkspace main_, thumbs_;
  TfrxBuildDisplay buildDisplay_;
  TfrxPageTextSearch search_;
  int pageNo_ = 1;
  report::TfrxZoomMode zoomMode_ = report::zmDefault;
  bool locked_ = false, refreshing_ = false, building_ = false, findArmed_ = false;
  bool thumbnailVisible_ = false, showHint_ = false;
  // The workspace whose own scrolling or click is changing the page number:
  // it is not scrolled back to the page; the other one follows.
  const TfrxPreviewWorkspace* syncing_ = nullptr;
  bool dragging_ = false;
  gfx::TPoint dragOrigin_;
  int searchPage_ = 0;
  AnsiString hint_;
};

}  // namespace preview
