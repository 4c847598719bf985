#include "preview/vuzPreviewForm_gui.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/gui/menus.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzCtrls_gui.h"
#include "preview/vuzDock_gui.h"
#include "preview/vuzPageSettingsModel.h"
#include "preview/vuzPageSettings_gui.h"
#include "preview/vuzPreviewFormModel.h"
#include "preview/vuzPreviewObjects.h"
#include "preview/vuzPrintDialog_gui.h"
#include "preview/vuzPrinterProperties_gui.h"
#include "preview/vuzScriptPrintDialogs_gui.h"
#include "preview/vuzSearchDialog_gui.h"
#include "report/res/vuzGraphicUtils.h"
#include "report/res/vuzRes.h"
#include "report/vuzDsgnIntf.h"

namespace preview {

namespace {
using report::TfrxTextId;
using report::vuzGet;
AnsiString Res(const char* name) { return report::vuzResources().Get(name); }
constexpr int kThumbnailWidth = 150;
// The least room the window leaves the status bar's message and hint
// panels each, and the page area in height.
constexpr int kLeastStatusPanel = 100;
constexpr int kLeastPagesHeight = 100;

// A control that shows what the preview paints and hands it the mouse.
class TPageArea : public gui::TCustomControl {
 public:
  TPageArea(gui::TComponent* owner, TfrxPreview*& preview, bool thumbnails)
      : TCustomControl(owner), preview_(preview), thumbnails_(thumbnails) {}
  // The menu a right click opens on the release, once the page under the
  // mouse is current (the desktop opens context menus on the press, and the
  // release would then never reach the pages). The menu key opens it as
  // any control's menu.
  void SetRightMenu(gui::TPopupMenu* menu) {
    rightMenu_ = menu;
    SetPopupMenu(menu);
  }

 protected:
  void Paint() override {
    if (!preview_) return;
    if (thumbnails_)
      preview_->PaintThumbnails(Canvas());
    else
      preview_->PaintPages(Canvas());
  }
  void MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override {
    TCustomControl::MouseDown(button, shift, x, y);
    // The desktop's menu on this press would come before the release.
    if (button == gui::mbRight && rightMenu_) rightMenu_->SetAutoPopup(false);
    if (preview_ && !thumbnails_) preview_->MouseDown(x, y, button == gui::mbLeft ? 0 : 1);
  }
  void MouseMove(gui::TShiftState shift, int x, int y) override {
    TCustomControl::MouseMove(shift, x, y);
    if (preview_ && !thumbnails_) preview_->MouseMove(x, y);
  }
  void MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == gui::mbRight && rightMenu_) rightMenu_->SetAutoPopup(true);
    if (!preview_) return;
    if (thumbnails_)
      preview_->ThumbnailClick(x, y);
    else
      preview_->MouseUp(x, y, button == gui::mbLeft ? 0 : 1, shift.Bits());
    // The menu's actions (print, export) work on the page just made current.
    if (!thumbnails_ && button == gui::mbRight && rightMenu_) {
      const auto at = ClientToScreen({x, y});
      rightMenu_->SetPopupComponent(this);
      rightMenu_->Popup(at.X, at.Y);
    }
  }

 private:
  TfrxPreview*& preview_;
  bool thumbnails_;
  gui::TPopupMenu* rightMenu_ = nullptr;
};
}  // namespace

class TfrxPreviewForm : public gui::TForm, public report::TfrxCustomPreviewForm, private TfrxPreviewView {
 public:
  explicit TfrxPreviewForm(report::TfrxReport& report);
  ~TfrxPreviewForm() override;

  report::TfrxCustomPreview* Preview() override { return control_.get(); }
  void Init() override;
  void SetPositionDesigned() override { SetWindowState(gui::wsMaximized); }
  // Where the program's start-up has the windows answer for nobody (no
  // display), the form's ShowModal opens nothing and says so on the error
  // output, as every modal form of the program does; tests that drive the
  // preview offscreen themselves still see it.
  void ShowModal() override { gui::TForm::ShowModal(); }
  void ShowModeless(bool) override {
    freeOnClose_ = true;
    Show();
  }
  void SetMessageText(const AnsiString& text, bool hint) override;
  void Close() override { gui::TForm::Close(); }

  TfrxPreview& Control() { return *control_; }
  gui::TControl& Pages() { return *pages_; }
  gui::TControl& Thumbnails() { return *thumbs_; }
  gui::TControl& MessagePanel() { return *messagePanel_; }
  AnsiString MessageText() const { return messageLabel_->Caption(); }
  gui::TPopupMenu& OutlineMenu() { return *outlineMenu_; }
  gui::TPopupMenu& TemplateMenu() { return *hiddenMenu_; }
  AnsiString Status() const { return status_->PanelText(0); }
  AnsiString ZoomText() const { return zoomBox_->Caption(); }
  AnsiString PageText() const { return pageBox_->Caption(); }
  void ZoomEntered(int itemIndex);
  void PageEntered();
  void ShowThumbnails(bool show) {
    if (thumbs_->Visible() != show) tools_[tbThumbnails]->Click();
  }
  void ShowOutline(bool show) {
    if (outline_->Visible() != show) tools_[tbOutline]->Click();
  }
  gui::TTreeView& Outline() { return *outline_; }
  TfrxComboBox& ZoomBox() { return *zoomBox_; }
  gui::TPopupMenu& RightMenu() { return *rightMenu_; }
  bool FullScreen() const { return fullScreen_; }
  void SwitchToFullScreen();
  void EnterZoom(const AnsiString& text) {
    zoomBox_->SetCaption(text);
    ZoomEntered(-1);
  }
  void EnterPage(const AnsiString& text) {
    pageBox_->SetCaption(text);
    PageEntered();
  }

 private:
  // ---- TfrxPreviewView
  int WorkspaceWidth() const override { return std::max(0, pages_->Width()); }
  int WorkspaceHeight() const override { return std::max(0, pages_->Height()); }
  int ThumbnailWidth() const override { return thumbs_->Visible() ? thumbs_->Width() : 0; }
  int ThumbnailHeight() const override { return thumbs_->Height(); }
  void Repaint() override;
  void StateChanged() override;
  void ShowMessage(const AnsiString& text) override;
  void HideMessage() override;
  void SetCursor(int cursor) override { pages_->SetCursor(static_cast<gui::TCursor>(cursor)); }
  void ShowObjectHint(bool show, const AnsiString& hint) override {
    pages_->SetHint(show ? hint : AnsiString());
    pages_->SetShowHint(show);
  }
  void ErrorMessage(const AnsiString& text) override { gui::Application->MessageBox(text, Caption(), 0x40); }
  bool AskSearch(rtl::WideString& text, bool& fromTop, bool& matchCase) override {
    return vuzShowSearchDialog(text, fromTop, matchCase);
  }
  bool AskPageSettings(report::TfrxComponent* page, bool& applyToAll) override {
    return vuzShowPageSettings(&report_, page, applyToAll);
  }
  void OutlineChanged() override;
  void ProcessMessages() override {
    gui::Application->ProcessMessages();
    // The program is ending (a termination signal): a build in progress
    // stops, so the window can close and the program exit.
    if (gui::Application->Terminated()) control_->Cancel();
  }
  bool AskSaveFileName(AnsiString& fileName) override { return AskFile(true, fileName); }
  bool AskOpenFileName(AnsiString& fileName) override { return AskFile(false, fileName); }
  bool AskFile(bool save, AnsiString& fileName);

  gui::TToolButton* AddButton(const AnsiString& caption, const AnsiString& hint, std::function<void()> click);
  gui::TToolButton* AddSeparator();
  TfrxTBPanel* AddPanel(const char* name, int width);
  void BuildToolbar();
  void NameTools();
  void BuildStatusBar();
  void BuildPageAreas();
  void BuildDrillMenu();
  void BuildMessagePanel();
  void BuildOutlineMenu();
  void OutlineNodeClicked(gui::TTreeNode* node);
  void FocusPages();
  report::TfrxCustomExportFilter* RegisteredFilter(const char* className) const;
  void HandleKeysAndClosing();
  void BuildRightMenu(const TfrxToolbarState& visible);
  void SideChanged();
  void Guarded(const std::function<void()>& action);
  void SyncScrollBars();
  void FitStatusPanels();
  void FitLeastSize();

  report::TfrxReport& report_;
  TfrxPreview* preview_ = nullptr;  // what the page areas paint
  std::unique_ptr<TfrxPreview> control_;
  gui::TToolBar* toolbar_ = nullptr;
  gui::TImageList* images_ = nullptr;
  gui::TToolButton* tools_[tbToolCount] = {};
  TfrxTBPanel *zoomPanel_ = nullptr, *pagePanel_ = nullptr;
  TfrxComboBox* zoomBox_ = nullptr;
  gui::TEdit* pageBox_ = nullptr;
  gui::TPopupMenu* exportMenu_ = nullptr;
  gui::TPopupMenu* rightMenu_ = nullptr;
  gui::TMenuItem *collapseItem_ = nullptr, *expandItem_ = nullptr, *drillLine_ = nullptr;
  std::vector<std::pair<int, gui::TMenuItem*>> rightItems_;  // tool, its menu item
  gui::TTreeView* outline_ = nullptr;
  gui::TSplitter* splitter_ = nullptr;
  std::vector<TfrxOutlineNode> outlineNodes_;  // what the tree's nodes point at
  gui::TStatusBar* status_ = nullptr;
  gui::TSpeedButton* closeButton_ = nullptr;
  gui::TPanel* messagePanel_ = nullptr;
  gui::TLabel* messageLabel_ = nullptr;
  gui::TButton* messageCancel_ = nullptr;
  gui::TPopupMenu* outlineMenu_ = nullptr;
  gui::TPopupMenu* hiddenMenu_ = nullptr;  // the edit button's right click: the template
  report::TfrxCustomExportFilter* pdfFilter_ = nullptr;
  report::TfrxCustomExportFilter* emailFilter_ = nullptr;
  TPageArea* pages_ = nullptr;
  TPageArea* thumbs_ = nullptr;
  gui::TScrollBar* vbar_ = nullptr;
  gui::TScrollBar* hbar_ = nullptr;
  gui::TScrollBar* thumbBar_ = nullptr;
  bool freeOnClose_ = false, syncing_ = false;
  bool fullScreen_ = false;
  bool wasBuilding_ = false;
  gui::TFormBorderStyle savedBorder_ = gui::bsSizeable;
  gui::TWindowState savedState_ = gui::wsNormal;
};

TfrxPreviewForm::TfrxPreviewForm(report::TfrxReport& report) : gui::TForm(nullptr), report_(report) {
  SetCaption(vuzGet(TfrxTextId::PreviewCaption));
  SetClientWidth(803);
  SetClientHeight(584);
  SetKeyPreview(true);
  SetPosition(gui::poScreenCenter);
  Font().SetName("Tahoma");
  Font().SetHeight(-11);

  // The controls in the order the stored form makes them: the order of
  // the aligned ones decides where each one sits.
  BuildToolbar();
  NameTools();
  BuildStatusBar();
  BuildPageAreas();
  BuildDrillMenu();
  BuildOutlineMenu();
  BuildMessagePanel();
  HandleKeysAndClosing();

  TfrxPreviewView& view = *this;
  control_ = std::make_unique<TfrxPreview>(view);
  preview_ = control_.get();
  // The window had its size before its resize handler was there.
  FitStatusPanels();
  FitLeastSize();
}

// The least size the user can give the window: the status bar's page
// panel whole with some room for the two beside it, every shown control of
// the toolbar whole in the rows the bar wraps into at that width, and some
// room for the pages between the toolbar and the status bar.
void TfrxPreviewForm::FitLeastSize() {
  int width = status_->Panels(0).Width + 2 * kLeastStatusPanel;
  for (int i = 0; i < toolbar_->ControlCount(); ++i)
    if (gui::TControl* c = toolbar_->Controls(i); c->Visible()) width = std::max(width, c->Width() + 4);
  const int height = toolbar_->HeightAt(width) + kLeastPagesHeight + hbar_->Height() + status_->Height();
  SetConstraints({width + Width() - ClientWidth(), height + Height() - ClientHeight(), 0, 0});
}

// Panels 1 and 2 share what panel 0 leaves of the width (halves to even,
// as the program rounds).
void TfrxPreviewForm::FitStatusPanels() {
  const int half = static_cast<int>(std::nearbyint((ClientWidth() - status_->Panels(0).Width) / 2.0));
  status_->SetPanelWidth(1, std::max(0, half));
  status_->SetPanelWidth(2, std::max(0, half));
}

// The toolbar: the buttons in their fixed order, the zoom and page boxes in panels.
void TfrxPreviewForm::BuildToolbar() {
  toolbar_ = new gui::TToolBar(this);
  toolbar_->SetParent(this);
  toolbar_->SetAlign(gui::alTop);
  toolbar_->SetButtonHeight(23);
  toolbar_->SetWrapable(true);  // every button stays reachable in a narrow window
  images_ = new gui::TImageList(this, 16, 16);
  const report::TfrxImageList& pictures = report::vuzResources().GetPreviewButtonImages();
  for (int i = 0; i < pictures.Count(); ++i) images_->AddMasked(pictures.Image(i), pictures.MaskColor(i));
  toolbar_->SetImages(images_);
  tools_[tbPrint] =
      AddButton(vuzGet(TfrxTextId::PreviewPrint), vuzGet(TfrxTextId::PreviewPrintHint), [this] { control_->Print(); });
  tools_[tbOpen] = AddButton(vuzGet(TfrxTextId::PreviewOpen), vuzGet(TfrxTextId::PreviewOpenHint), [this] {
    control_->LoadFromFile();
    SetCaption(report_.ReportOptions()->Name.empty() ? vuzGet(TfrxTextId::PreviewCaption)
                                                     : report_.ReportOptions()->Name);
  });
  tools_[tbSave] = AddButton(vuzGet(TfrxTextId::PreviewSave), vuzGet(TfrxTextId::PreviewSaveHint),
                             [this] { control_->SaveToFile(); });
  tools_[tbExport] = AddButton(vuzGet(TfrxTextId::Export), vuzGet(TfrxTextId::PreviewExportHint), nullptr);
  exportMenu_ = new gui::TPopupMenu(this);
  tools_[tbExport]->SetStyle(gui::tbsDropDown);
  tools_[tbExport]->SetDropdownMenu(exportMenu_);
  tools_[tbPdf] = AddButton("", vuzGet(TfrxTextId::PreviewPdfHint), [this] {
    if (pdfFilter_) control_->Export(pdfFilter_);
  });
  tools_[tbEmail] = AddButton("", vuzGet(TfrxTextId::PreviewEmailHint), [this] {
    if (emailFilter_) control_->Export(emailFilter_);
  });
  tools_[tbFind] =
      AddButton(vuzGet(TfrxTextId::PreviewFind), vuzGet(TfrxTextId::PreviewFindHint), [this] { control_->Find(); });
  tools_[tbSep1] = AddSeparator();
  tools_[tbZoomPlus] = AddButton(vuzGet(TfrxTextId::PreviewZoomIn), vuzGet(TfrxTextId::PreviewZoomInHint),
                                 [this] { control_->SetZoom(control_->Zoom() + 0.25L); });
  // Wider than the stored form's 56 and 49 pixels: the desktop's font for
  // Tahoma is wider, and the largest zoom, "100000%", must show whole (it
  // scrolled and read "0000%").
  zoomPanel_ = AddPanel("Sep3", 85);
  zoomBox_ = new TfrxComboBox(this);
  zoomBox_->SetName("ZoomCB");
  zoomBox_->SetParent(zoomPanel_);
  zoomBox_->SetBounds(4, 2, 78, 19);
  zoomBox_->ListWidth = 100;
  zoomBox_->SetItems(vuzZoomItems());
  zoomBox_->SetCaption("100%");
  zoomBox_->SetHint(vuzGet(TfrxTextId::PreviewZoomHint));
  zoomBox_->SetShowHint(true);
  zoomBox_->OnSelect = [this](gui::TObject*) { Guarded([this] { ZoomEntered(zoomBox_->ItemIndex()); }); };
  tools_[tbZoomMinus] = AddButton(vuzGet(TfrxTextId::PreviewZoomOut), vuzGet(TfrxTextId::PreviewZoomOutHint),
                                  [this] { control_->SetZoom(control_->Zoom() - 0.25L); });
  tools_[tbFullScreen] = AddButton("", vuzGet(TfrxTextId::PreviewFullScreenHint), [this] { SwitchToFullScreen(); });
  tools_[tbSep2] = AddSeparator();
  tools_[tbOutline] = AddButton(vuzGet(TfrxTextId::PreviewOutline), vuzGet(TfrxTextId::PreviewOutlineHint), [this] {
    outline_->SetVisible(!outline_->Visible());
    if (outline_->Visible()) thumbs_->SetVisible(false);
    SideChanged();
  });
  tools_[tbThumbnails] =
      AddButton(vuzGet(TfrxTextId::PreviewThumbnails), vuzGet(TfrxTextId::PreviewThumbnailsHint), [this] {
        thumbs_->SetVisible(!thumbs_->Visible());
        if (thumbs_->Visible()) outline_->SetVisible(false);
        SideChanged();
      });
  for (TfrxPreviewTool t : {tbOutline, tbThumbnails}) {
    tools_[t]->SetStyle(gui::tbsCheck);
    tools_[t]->SetGrouped(true);
    tools_[t]->SetAllowAllUp(true);
  }
  tools_[tbPageSettings] = AddButton(vuzGet(TfrxTextId::PreviewPageSettings),
                                     vuzGet(TfrxTextId::PreviewPageSettingsHint), [this] { control_->PageSetupDlg(); });
  tools_[tbDesigner] =
      AddButton(vuzGet(TfrxTextId::PreviewEdit), vuzGet(TfrxTextId::PreviewEditHint), [this] { control_->Edit(); });
  // Its right button offers the report's template.
  hiddenMenu_ = new gui::TPopupMenu(this);
  gui::TMenuItem* showTemplate = new gui::TMenuItem(hiddenMenu_);
  showTemplate->SetName("Showtemplate1");
  showTemplate->SetCaption("Show template");
  showTemplate->OnClick = [this](gui::TObject*) { Guarded([this] { control_->EditTemplate(); }); };
  hiddenMenu_->Items()->Add(showTemplate);
  tools_[tbDesigner]->OnMouseUp = [this](gui::TObject*, gui::TMouseButton button, gui::TShiftState, int, int) {
    if (button != gui::mbRight) return;
    const auto at = tools_[tbDesigner]->ClientToScreen({0, 0});
    hiddenMenu_->Popup(at.X, at.Y);
  };
  tools_[tbSep5] = AddSeparator();
  tools_[tbFirst] =
      AddButton(vuzGet(TfrxTextId::PreviewFirst), vuzGet(TfrxTextId::PreviewFirstHint), [this] { control_->First(); });
  tools_[tbPrior] =
      AddButton(vuzGet(TfrxTextId::PreviewPrior), vuzGet(TfrxTextId::PreviewPriorHint), [this] { control_->Prior(); });
  pagePanel_ = AddPanel("Sep4", 47);
  pageBox_ = new gui::TEdit(this);
  pageBox_->SetName("PageE");
  pageBox_->SetParent(pagePanel_);
  pageBox_->SetBounds(4, 4, 37, 15);
  pageBox_->SetBorderStyle(gui::bsNone);
  // A field in the window colour, as the zoom box's; left to itself it
  // took its panel's button face.
  pageBox_->SetColor(gfx::clWindow);
  pageBox_->SetNumbersOnly(true);
  pageBox_->SetHint(vuzGet(TfrxTextId::PreviewPageNumberHint));
  pageBox_->SetShowHint(true);
  pageBox_->SetCaption("1");
  tools_[tbNext] =
      AddButton(vuzGet(TfrxTextId::PreviewNext), vuzGet(TfrxTextId::PreviewNextHint), [this] { control_->Next(); });
  tools_[tbLast] =
      AddButton(vuzGet(TfrxTextId::PreviewLast), vuzGet(TfrxTextId::PreviewLastHint), [this] { control_->Last(); });
  AddPanel("frTBPanel1", 35);
  // A speed button of its own width, not a tool button sized to its caption.
  closeButton_ = new gui::TSpeedButton(this);
  closeButton_->SetName("CancelB");
  closeButton_->SetParent(toolbar_);
  closeButton_->SetFlat(true);
  closeButton_->SetBounds(0, 0, 68, 23);
  closeButton_->SetCaption(Res("clClose"));
  closeButton_->OnClick = [this](gui::TObject*) {
    if (control_->Building())
      control_->Cancel();
    else
      gui::TForm::Close();
  };
}

// The stored form's names, which tests and the layout routines go by, and the pictures.
void TfrxPreviewForm::NameTools() {
  static const char* const kToolNames[tbToolCount] = {
      "PrintB",    "OpenB", "SaveB",      "ExportB",       "PdfB", "EmailB",   "FindB",  "Sep1",
      "ZoomPlusB", "",      "ZoomMinusB", "FullScreenBtn", "Sep2", "OutlineB", "ThumbB", "PageSettingsB",
      "DesignerB", "Sep5",  "FirstB",     "PriorB",        "",     "NextB",    "LastB",  ""};
  for (int t = 0; t < tbToolCount; ++t) {
    if (!tools_[t]) continue;
    tools_[t]->SetName(kToolNames[t]);
    if (vuzToolImage(static_cast<TfrxPreviewTool>(t)) >= 0)
      tools_[t]->SetImageIndex(vuzToolImage(static_cast<TfrxPreviewTool>(t)));
  }
}

// The status bar and its three panels.
void TfrxPreviewForm::BuildStatusBar() {
  status_ = new gui::TStatusBar(this);
  status_->SetParent(this);
  status_->SetAlign(gui::alBottom);
  status_->AddPanel(200);
  status_->AddPanel(50);
  status_->AddPanel(50);
}

// The outline tree and the thumbnail strip with their splitter, the scroll bars and the page area, and how scrolling,
// the wheel and resizing move the pages.
void TfrxPreviewForm::BuildPageAreas() {
  outline_ = new gui::TTreeView(this);
  outline_->SetName("OutlineTree");
  outline_->SetParent(this);
  outline_->SetAlign(gui::alLeft);
  outline_->SetWidth(kThumbnailWidth);
  outline_->SetVisible(false);
  // A click on a node goes to its place, also when the node was already
  // chosen; the keys then go to the pages again.
  outline_->OnMouseUp = [this](gui::TObject*, gui::TMouseButton button, gui::TShiftState, int x, int y) {
    if (button == gui::mbLeft) OutlineNodeClicked(outline_->GetNodeAt(x, y));
  };
  thumbs_ = new TPageArea(this, preview_, true);
  thumbs_->SetParent(this);
  thumbs_->SetAlign(gui::alLeft);
  thumbs_->SetWidth(kThumbnailWidth);
  thumbs_->SetVisible(false);
  // The strip scrolls on its own: a bar at its right edge (shown when the
  // pages do not fit) and the wheel over it.
  thumbBar_ = new gui::TScrollBar(this);
  thumbBar_->SetParent(thumbs_);
  thumbBar_->SetKind(gui::sbVertical);
  thumbBar_->SetAlign(gui::alRight);
  thumbBar_->SetWidth(17);
  thumbBar_->SetVisible(false);
  thumbBar_->OnChange = [this](gui::TObject*) {
    if (!syncing_) control_->ScrollThumbnailsTo(thumbBar_->Position());
  };
  thumbs_->OnMouseWheel = [this](gui::TObject*, gui::TShiftState, int delta, gui::TPoint, bool& handled) {
    control_->ThumbnailWheel(delta);
    handled = true;
  };
  splitter_ = new gui::TSplitter(this);
  splitter_->SetParent(this);
  splitter_->SetAlign(gui::alLeft);
  splitter_->SetWidth(4);
  splitter_->SetVisible(false);
  splitter_->OnMoved = [this](gui::TObject*) {
    thumbs_->SetWidth(outline_->Visible() ? outline_->Width() : thumbs_->Width());
    outline_->SetWidth(thumbs_->Width());
    if (control_->PreviewPages) control_->UpdatePages();
  };
  vbar_ = new gui::TScrollBar(this);
  vbar_->SetParent(this);
  vbar_->SetKind(gui::sbVertical);
  vbar_->SetAlign(gui::alRight);
  vbar_->SetWidth(17);
  hbar_ = new gui::TScrollBar(this);
  hbar_->SetParent(this);
  hbar_->SetAlign(gui::alBottom);
  hbar_->SetHeight(17);
  pages_ = new TPageArea(this, preview_, false);
  pages_->SetParent(this);
  pages_->SetAlign(gui::alClient);
  // A double click on the pages leaves full screen.
  pages_->OnDblClick = [this](gui::TObject*) {
    if (fullScreen_) SwitchToFullScreen();
  };
  auto scrolled = [this](gui::TObject*) {
    if (!syncing_) control_->ScrollTo(hbar_->Position(), vbar_->Position());
  };
  vbar_->OnChange = scrolled;
  hbar_->OnChange = scrolled;
  pages_->OnMouseWheel = [this](gui::TObject*, gui::TShiftState shift, int delta, gui::TPoint, bool& handled) {
    control_->MouseWheel(delta, shift.Contains(gui::TShiftState::ssShift), shift.Contains(gui::TShiftState::ssCtrl));
    handled = true;
  };
  OnResize = [this](gui::TObject*) {
    FitStatusPanels();
    if (control_->PreviewPages) control_->UpdatePages();
  };
}

// The right-click menu's collapse and expand items of drill-down groups.
void TfrxPreviewForm::BuildDrillMenu() {
  rightMenu_ = new gui::TPopupMenu(this);
  collapseItem_ = new gui::TMenuItem(rightMenu_);
  collapseItem_->SetCaption(vuzGet(TfrxTextId::OutlineCollapseAll));
  collapseItem_->SetImageIndex(13);
  expandItem_ = new gui::TMenuItem(rightMenu_);
  expandItem_->SetCaption(vuzGet(TfrxTextId::OutlineExpandAll));
  expandItem_->SetImageIndex(14);
  drillLine_ = new gui::TMenuItem(rightMenu_);
  drillLine_->SetCaption("-");
  for (gui::TMenuItem* item : {collapseItem_, expandItem_, drillLine_}) {
    item->SetVisible(false);
    rightMenu_->Items()->Add(item);
  }
  auto drill = [this](bool expand) {
    Guarded([this, expand] {
      control_->Lock();
      for (report::TfrxComponent* c : report_.GetAllObjects())
        if (c->IsA("TfrxGroupHeader") && vuzOrdProp(c, "DrillDown")) vuzSetProp(c, "ExpandDrillDown", expand);
      if (report_.DrillState()) report_.DrillState()->Clear();
      control_->RefreshReport();
      if (!expand) control_->SetPosition(1, 0);
    });
  };
  collapseItem_->OnClick = [drill](gui::TObject*) { drill(false); };
  expandItem_->OnClick = [drill](gui::TObject*) { drill(true); };
  pages_->SetRightMenu(rightMenu_);
}

// The window's keys (Enter in the boxes, Esc, F11, F1, the pages' keys) and its closing: no closing while a report is
// built.
void TfrxPreviewForm::HandleKeysAndClosing() {
  // No closing while a report is built: Esc and the close button cancel
  // the build instead.
  OnCloseQuery = [this](gui::TObject*, bool& canClose) { canClose = canClose && !control_->Building(); };
  OnKeyDown = [this](gui::TObject*, gui::Word& key, gui::TShiftState shift) {
    if (key == gui::VK_RETURN && (zoomBox_->Focused() || zoomBox_->EditFocused())) {
      ZoomEntered(-1);
      key = 0;
    } else if (key == gui::VK_RETURN && pageBox_->Focused()) {
      PageEntered();
      key = 0;
    } else if (key == gui::VK_ESCAPE) {
      closeButton_->Click();
      key = 0;
    } else if (key == gui::VK_F11) {
      SwitchToFullScreen();
      key = 0;
    } else if (key == gui::VK_F1) {
      report::vuzResources().Help("TfrxPreviewForm");
      key = 0;
    } else if (!zoomBox_->Focused() && !zoomBox_->EditFocused() && !pageBox_->Focused()) {
      control_->KeyDown(key, shift.Contains(gui::TShiftState::ssCtrl));
    }
  };
  OnClose = [this](gui::TObject*, gui::TCloseAction& action) {
    if (control_->Building()) control_->Cancel();
    if (freeOnClose_) action = gui::caFree;
  };
}

TfrxPreviewForm::~TfrxPreviewForm() {
  preview_ = nullptr;
  control_.reset();  // detaches from the report before the controls go
}

gui::TToolButton* TfrxPreviewForm::AddButton(const AnsiString& caption, const AnsiString& hint,
                                             std::function<void()> click) {
  auto* b = new gui::TToolButton(this);
  b->SetParent(toolbar_);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  if (click) b->OnClick = [this, click](gui::TObject*) { Guarded(click); };
  return b;
}

bool TfrxPreviewForm::AskFile(bool save, AnsiString& fileName) {
  std::unique_ptr<gui::TOpenDialog> dialog =
      save ? std::make_unique<gui::TSaveDialog>(nullptr) : std::make_unique<gui::TOpenDialog>(nullptr);
  dialog->Filter = Res("clFP3files") + " (*.fp3)|*.fp3";
  dialog->Options = save ? dialog->Options | gui::ofNoChangeDir : gui::ofHideReadOnly | gui::ofNoChangeDir;
  if (!dialog->Execute()) return false;
  fileName = dialog->FileName;
  return true;
}

gui::TToolButton* TfrxPreviewForm::AddSeparator() {
  auto* b = new gui::TToolButton(this);
  b->SetParent(toolbar_);
  b->SetStyle(gui::tbsSeparator);
  b->SetWidth(8);
  return b;
}

TfrxTBPanel* TfrxPreviewForm::AddPanel(const char* name, int width) {
  auto* p = new TfrxTBPanel(this);
  p->SetName(name);
  p->SetParent(toolbar_);
  p->SetBounds(0, 0, width, 23);
  return p;
}

void TfrxPreviewForm::SideChanged() {
  tools_[tbOutline]->SetDown(outline_->Visible());
  tools_[tbThumbnails]->SetDown(thumbs_->Visible());
  splitter_->SetVisible(outline_->Visible() || thumbs_->Visible());
  Realign();
  control_->SetThumbnailVisible(thumbs_->Visible());
  if (control_->PreviewPages) control_->UpdatePages();
}

void TfrxPreviewForm::SetMessageText(const AnsiString& text, bool hint) {
  if (!hint)
    status_->SetPanelText(1, text);
  else if (!text.empty() || !status_->PanelText(2).empty())
    status_->SetPanelText(2, text);
  gui::Application->ProcessMessages();
}

void TfrxPreviewForm::SwitchToFullScreen() {
  fullScreen_ = !fullScreen_;
  if (fullScreen_) {
    status_->SetVisible(false);
    toolbar_->SetVisible(false);
    savedBorder_ = BorderStyle();
    savedState_ = WindowState();
    SetBorderStyle(gui::bsNone);
    SetWindowState(gui::wsMaximized);
  } else {
    SetWindowState(savedState_);
    SetBorderStyle(savedBorder_);
    // Below everything else at the bottom again, whatever size the window
    // has yet: the scroll bar moved down while the status bar was hidden.
    status_->SetTop(std::max(ClientHeight(), hbar_->Top() + hbar_->Height()) + 1);
    status_->SetVisible(true);
    toolbar_->SetVisible(true);
  }
  Realign();
}

void TfrxPreviewForm::OutlineChanged() {
  outline_->Clear();
  outlineNodes_ = control_->OutlineTree();
  // Nodes point at the entries kept in outlineNodes_, which stay put until
  // the next rebuild clears the tree first.
  std::function<void(gui::TTreeNode*, std::vector<TfrxOutlineNode>&)> add = [&](gui::TTreeNode* parent,
                                                                                std::vector<TfrxOutlineNode>& nodes) {
    for (TfrxOutlineNode& n : nodes) {
      gui::TTreeNode* node = outline_->AddChild(parent, n.Text);
      node->SetData(&n);
      add(node, n.Children);
    }
  };
  add(nullptr, outlineNodes_);
  if (report_.PreviewOptions()->OutlineExpand) outline_->FullExpand();
}

void TfrxPreviewForm::BuildRightMenu(const TfrxToolbarState& visible) {
  for (auto& [tool, item] : rightItems_) delete item;
  rightItems_.clear();
  rightMenu_->SetImages(images_);
  for (const int t : vuzRightMenuTools(visible)) {
    auto* item = new gui::TMenuItem(rightMenu_);
    if (t == kMenuSeparator) {
      item->SetCaption("-");
    } else {
      gui::TToolButton* button = tools_[t];
      item->SetCaption(button->Hint());
      item->SetImageIndex(button->ImageIndex());
      item->OnClick = [button](gui::TObject*) { button->Click(); };
      if (gui::TPopupMenu* drop = button->DropdownMenu())
        for (int i = 0; i < drop->Items()->Count(); ++i) {
          gui::TMenuItem* entry = drop->Items()->Items(i);
          auto* copy = new gui::TMenuItem(rightMenu_);
          copy->SetCaption(entry->Caption());
          copy->OnClick = [entry](gui::TObject*) { entry->Click(); };
          item->Add(copy);
        }
    }
    rightMenu_->Items()->Add(item);
    rightItems_.emplace_back(t, item);
  }
}

// A failed action leaves the window usable and tells the user.
void TfrxPreviewForm::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    control_->Unlock();
    StateChanged();
    throw;
  }
}

void TfrxPreviewForm::Init() {
  const report::TfrxPreviewOptions& o = *report_.PreviewOptions();
  // The toolbar first: its height decides the room the pages get.
  const std::vector<TfrxExportMenuItem> menu = vuzExportMenu();
  pdfFilter_ = RegisteredFilter("TfrxPDFExport");
  emailFilter_ = (o.Buttons >> report::pbNoEmail) & 1u ? nullptr : RegisteredFilter("TfrxMailExport");
  const TfrxToolbarState visible = vuzToolbarVisibility(o.Buttons, !menu.empty(), pdfFilter_, emailFilter_);
  for (int t = 0; t < tbToolCount; ++t)
    if (tools_[t]) tools_[t]->SetVisible(visible.Visible[t]);
  closeButton_->SetVisible(visible.Visible[tbClose]);
  zoomPanel_->SetVisible(visible.Visible[tbZoomBox]);
  pagePanel_->SetVisible(visible.Visible[tbPageBox]);
  toolbar_->SetShowCaptions(o.ShowCaptions);
  FitLeastSize();  // the shown buttons and their captions decide it
  control_->Init();
  control_->SetZoom(o.Zoom);
  control_->SetZoomMode(o.ZoomMode);
  outline_->SetWidth(o.OutlineWidth > 0 ? o.OutlineWidth : kThumbnailWidth);
  thumbs_->SetWidth(outline_->Width());
  if (o.OutlineVisible) ShowOutline(true);
  if (o.ThumbnailVisible) ShowThumbnails(true);
  for (const TfrxExportMenuItem& m : menu) {
    auto* item = new gui::TMenuItem(exportMenu_);
    item->SetCaption(m.Caption);
    const int index = m.Index;
    item->OnClick = [this, index](gui::TObject*) {
      Guarded([this, index] {
        report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
        if (index < filters.Count()) control_->Export(filters.GetExportFilterItem(index)->Filter);
      });
    };
    exportMenu_->Items()->Add(item);
  }
  if (!report_.ReportOptions()->Name.empty()) SetCaption(report_.ReportOptions()->Name);
  BuildRightMenu(visible);
  StateChanged();
}

void TfrxPreviewForm::Repaint() {
  SyncScrollBars();
  pages_->Invalidate();
  if (thumbs_->Visible()) thumbs_->Invalidate();
}

void TfrxPreviewForm::SyncScrollBars() {
  syncing_ = true;
  const TfrxPreviewWorkspace& w = control_->MainWorkspace();
  vbar_->SetMax(std::max(0, w.Vert.Range()));
  vbar_->SetPageSize(std::max(1, w.Vert.Page()));
  vbar_->SetLargeChange(300);
  vbar_->SetSmallChange(8);
  vbar_->SetPosition(w.Vert.Position());
  hbar_->SetMax(std::max(0, w.Horz.Range()));
  hbar_->SetPageSize(std::max(1, w.Horz.Page()));
  hbar_->SetPosition(w.Horz.Position());
  const TfrxPreviewWorkspace& t = control_->ThumbnailWorkspace();
  thumbBar_->SetVisible(t.Vert.Range() > t.Vert.Page());
  thumbBar_->SetMax(std::max(0, t.Vert.Range()));
  thumbBar_->SetPageSize(std::max(1, t.Vert.Page()));
  thumbBar_->SetLargeChange(300);
  thumbBar_->SetSmallChange(8);
  thumbBar_->SetPosition(t.Vert.Position());
  syncing_ = false;
}

void TfrxPreviewForm::StateChanged() {
  if (!control_) return;
  // A modal window closed during the build (its frame's close) was asked
  // to end its loop; closing is refused while building, so that request
  // goes once the build has ended. A program that is ending still ends.
  const bool building = control_->Building();
  if (wasBuilding_ && !building && ModalResult() != gui::mrNone && !gui::Application->Terminated())
    SetModalResult(gui::mrNone);
  wasBuilding_ = building;
  const bool firstPass = control_->Building() && control_->PreviewPages && control_->PreviewPages->Engine &&
                         !control_->PreviewPages->Engine->FinalPass;
  status_->SetPanelText(0, vuzPageStatusText(control_->PageNo(), control_->PageCount(), firstPass));
  pageBox_->SetCaption(std::to_string(control_->PageNo()));
  zoomBox_->SetCaption(vuzZoomText(control_->Zoom()));
  TfrxToolbarState state;
  vuzToolbarEnabling(state, control_->Building(), control_->PageCount(), report_.PreviewOptions()->AllowEdit);
  for (TfrxPreviewTool t : {tbPrint, tbOpen, tbSave, tbExport, tbPdf, tbEmail, tbFind, tbPageSettings, tbDesigner})
    tools_[t]->SetEnabled(state.Enabled[t]);
  for (auto& [tool, item] : rightItems_)
    if (tool != kMenuSeparator) item->SetEnabled(tools_[tool]->Enabled());
  bool drillDown = false;
  if (!control_->Building())
    for (report::TfrxComponent* c : report_.GetAllObjects())
      drillDown = drillDown || (c->IsA("TfrxGroupHeader") && vuzOrdProp(c, "DrillDown"));
  for (gui::TMenuItem* item : {collapseItem_, expandItem_, drillLine_}) item->SetVisible(drillDown);
  closeButton_->SetCaption(control_->Building() ? Res("clCancel") : Res("clClose"));
  SyncScrollBars();
}

// The zoom or page entered, the pages take the keys again (arrows scroll).
void TfrxPreviewForm::ZoomEntered(int itemIndex) {
  if (pages_->CanFocus()) pages_->SetFocus();
  if (const auto choice = vuzZoomBoxChoice(itemIndex, zoomBox_->Caption())) {
    if (choice->IsMode)
      control_->SetZoomMode(choice->Mode);
    else
      control_->SetZoom(choice->Zoom);
  }
  zoomBox_->SetCaption(vuzZoomText(control_->Zoom()));
}

void TfrxPreviewForm::PageEntered() {
  if (const auto n = vuzPageBoxNumber(pageBox_->Caption())) {
    control_->SetPageNo(*n);
    if (pages_->CanFocus()) pages_->SetFocus();
  }
  pageBox_->SetCaption(std::to_string(control_->PageNo()));
}

// The message panel over the preview's pages, hidden until a save or a
// load shows it; its Cancel button stops a report being built.
void TfrxPreviewForm::BuildMessagePanel() {
  messagePanel_ = new gui::TPanel(this);
  messagePanel_->SetName("MessagePanel");
  messagePanel_->SetParent(this);
  messagePanel_->SetVisible(false);
  messagePanel_->SetBounds(0, 0, 260, 75);
  messageLabel_ = new gui::TLabel(this);
  messageLabel_->SetParent(messagePanel_);
  messageLabel_->SetAutoSize(false);
  messageLabel_->SetAlignment(gui::taCenter);
  messageLabel_->SetBounds(4, 20, 255, 20);
  messageCancel_ = new gui::TButton(this);
  messageCancel_->SetParent(messagePanel_);
  messageCancel_->SetBounds(92, 44, 75, 25);
  messageCancel_->SetCaption(Res("clCancel"));
  messageCancel_->SetVisible(false);
  messageCancel_->OnClick = [this](gui::TObject*) { report_.SetTerminated(true); };
}

// Centred across the preview's area (between the toolbar and the status
// bar), a third of the way down.
void TfrxPreviewForm::ShowMessage(const AnsiString& text) {
  const int top = toolbar_->Visible() ? toolbar_->Top() + toolbar_->Height() : 0;
  const int bottom = status_->Visible() ? status_->Top() : ClientHeight();
  const int width = ClientWidth(), height = bottom - top;
  messagePanel_->SetBounds((width - 260) / 2, top + (height - 75) / 3, 260, 75);
  messageLabel_->SetCaption(text);
  messagePanel_->SetVisible(true);
  messagePanel_->BringToFront();
  // What follows (writing the file) keeps the window from painting.
  messagePanel_->Repaint();
}

void TfrxPreviewForm::HideMessage() {
  messagePanel_->SetVisible(false);
  messageCancel_->SetVisible(false);
}

// The outline tree's menu: collapse or expand the whole tree.
void TfrxPreviewForm::BuildOutlineMenu() {
  outlineMenu_ = new gui::TPopupMenu(this);
  outlineMenu_->SetImages(images_);
  gui::TMenuItem* collapse = new gui::TMenuItem(outlineMenu_);
  collapse->SetCaption(vuzGet(TfrxTextId::OutlineCollapseAll));
  collapse->SetImageIndex(13);
  collapse->OnClick = [this](gui::TObject*) {
    outline_->FullCollapse();
    FocusPages();
  };
  gui::TMenuItem* expand = new gui::TMenuItem(outlineMenu_);
  expand->SetCaption(vuzGet(TfrxTextId::OutlineExpandAll));
  expand->SetImageIndex(14);
  expand->OnClick = [this](gui::TObject*) {
    outline_->FullExpand();
    if (outline_->TopCount() > 0) outline_->MakeVisible(outline_->TopItem(0));
    FocusPages();
  };
  outlineMenu_->Items()->Add(collapse);
  outlineMenu_->Items()->Add(expand);
  outline_->SetPopupMenu(outlineMenu_);
}

void TfrxPreviewForm::OutlineNodeClicked(gui::TTreeNode* node) {
  if (!node || !node->Data()) return;
  control_->OutlineClick(*static_cast<const TfrxOutlineNode*>(node->Data()));
  FocusPages();
}

void TfrxPreviewForm::FocusPages() {
  if (pages_->CanFocus()) pages_->SetFocus();
}

report::TfrxCustomExportFilter* TfrxPreviewForm::RegisteredFilter(const char* className) const {
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  for (int i = 0; i < filters.Count(); ++i)
    if (report::TfrxCustomExportFilter* f = filters.GetExportFilterItem(i)->Filter; f && f->ClassName() == className)
      return f;
  return nullptr;
}

std::unique_ptr<TfrxPreviewForm> vuzCreatePreviewForm(report::TfrxReport& report) {
  return std::make_unique<TfrxPreviewForm>(report);
}

void vuzPreviewGuiStartup() {
  vuzPrintDialogHandler() = [](TfrxComponent* report, TfrxPrintSettings& settings) {
    // Where nobody can answer, the settings hold, as without a GUI.
    if (!gui::UserCanAnswer()) return true;
    return vuzShowPrintDialog(report, settings);
  };
  // "Свойства..." of the print dialog and "Настройки..." of the text
  // export's printer dialog open the printer's own properties.
  vuzPrinterPropertiesHandler() = [](TfrxPrinter& printer) { return vuzShowPrinterProperties(printer); };
  // Scripts' print dialogs are the report's print dialog too.
  vuzUseScriptPrintDialogs();
  report::vuzReportHooks().CreatePreviewForm =
      [](report::TfrxReport& report) -> std::unique_ptr<report::TfrxCustomPreviewForm> {
    return vuzCreatePreviewForm(report);
  };
}

gui::TForm& vuzPreviewFormWindow(TfrxPreviewForm& form) { return form; }
TfrxPreviewForm* vuzPreviewFormOf(gui::TForm* window) { return dynamic_cast<TfrxPreviewForm*>(window); }
void vuzPreviewFormShowThumbnails(TfrxPreviewForm& form, bool show) { form.ShowThumbnails(show); }
void vuzPreviewFormShowOutline(TfrxPreviewForm& form, bool show) { form.ShowOutline(show); }
gui::TTreeView& vuzPreviewFormOutline(TfrxPreviewForm& form) { return form.Outline(); }
gui::TPopupMenu& vuzPreviewFormRightMenu(TfrxPreviewForm& form) { return form.RightMenu(); }
bool vuzPreviewFormFullScreen(TfrxPreviewForm& form) { return form.FullScreen(); }
TfrxPreview& vuzPreviewFormControl(TfrxPreviewForm& form) { return form.Control(); }
gui::TControl& vuzPreviewFormPages(TfrxPreviewForm& form) { return form.Pages(); }
gui::TControl& vuzPreviewFormThumbnails(TfrxPreviewForm& form) { return form.Thumbnails(); }
gui::TControl& vuzPreviewFormMessagePanel(TfrxPreviewForm& form) { return form.MessagePanel(); }
AnsiString vuzPreviewFormMessageText(TfrxPreviewForm& form) { return form.MessageText(); }
gui::TPopupMenu& vuzPreviewFormOutlineMenu(TfrxPreviewForm& form) { return form.OutlineMenu(); }
gui::TPopupMenu& vuzPreviewFormTemplateMenu(TfrxPreviewForm& form) { return form.TemplateMenu(); }
AnsiString vuzPreviewFormStatus(TfrxPreviewForm& form) { return form.Status(); }
AnsiString vuzPreviewFormZoomText(TfrxPreviewForm& form) { return form.ZoomText(); }
AnsiString vuzPreviewFormPageText(TfrxPreviewForm& form) { return form.PageText(); }
void vuzPreviewFormEnterZoom(TfrxPreviewForm& form, const AnsiString& text) { form.EnterZoom(text); }
void vuzPreviewFormEnterPage(TfrxPreviewForm& form, const AnsiString& text) { form.EnterPage(text); }

}  // namespace preview
