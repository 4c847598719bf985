// Docking helpers as widgets: the toolbar panel that holds a non-button
// control in a toolbar (the preview's zoom and page boxes), the dock site
// with its splitter over the model's rules (vuzDock), and the faces through
// which the layout routines of vuzDock save and restore the GUI's forms and
// toolbars.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzDock.h"

namespace preview {

// A small opaque panel in a toolbar; in a vertical tool area (a panel whose
// parent is aligned left or right) it stacks from the top.
class TfrxTBPanel : public gui::TCustomControl {
 public:
  explicit TfrxTBPanel(gui::TComponent* owner);
  void SetParent(gui::TControl* parent) override;

 protected:
  void Paint() override;
};

class TDockSplitter;

// A dock site as a window: a panel along one edge of its parent that takes
// docked controls (tool bars, panels), grows with what docks and shrinks when
// it leaves, with a splitter beside it from the first docked control on. A
// docked control lies along the site (side by side in a top or bottom site,
// stacked in a left or right one) and takes the site's height or width. The
// rules are the model's, Site(), whose bounds follow the panel's.
class TfrxDockSitePanel : public gui::TPanel {
 public:
  TfrxDockSitePanel(gui::TComponent* owner, const AnsiString& name, TfrxDockAlign align);
  TfrxDockSite& Site() { return site_; }
  const TfrxDockSite& Site() const { return site_; }
  TDockSplitter& Splitter() { return *splitter_; }
  // Only controls owned by this component may dock or leave for another
  // owner (nullptr: any).
  void SetOwnerForm(gui::TComponent* form);
  // The splitter goes with the site; beside it, aligned as the site is.
  void SetParent(gui::TControl* parent) override;
  void SetBounds(int left, int top, int width, int height) override;
  void DoResize() override;

  // A control dragged over the site and dropped: false, and nothing done,
  // when its owner is not the site's owner form.
  bool Dock(gui::TControl& control);
  // The control leaves for newParent (nullptr: none); false when that
  // belongs to another form than the site's owner form (a form belongs to
  // itself, any other control to its owner).
  bool UnDock(gui::TControl& control, gui::TControl* newParent);
  int DockClientCount() const { return static_cast<int>(docked_.size()); }
  gui::TControl* DockClients(int index) const { return docked_.at(static_cast<std::size_t>(index)); }
  // The owner form's first component whose name contains name, as a control.
  gui::TControl* ReloadDockedControl(const AnsiString& name) const;

  // The docked controls' names, a line each: the site's layout in "Data".
  std::vector<std::uint8_t> LayoutBytes() const;
  // The height of a top or bottom site, the width of a left or right one,
  // on the panel and its docked controls.
  void SetSiteSize(int size);

 private:
  TfrxDockSite site_;
  TDockSplitter* splitter_;
  gui::TComponent* ownerForm_ = nullptr;
  std::vector<gui::TControl*> docked_;
};

// The splitter of a dock site: dragging it sizes the site; a click on its
// grip (20 pixels either way of its middle) collapses the site or brings
// its size back.
class TDockSplitter : public gui::TCustomControl {
 public:
  explicit TDockSplitter(TfrxDockSitePanel& site);
  bool Dragging() const { return dragging_; }
  void MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;
  void MouseMove(gui::TShiftState shift, int x, int y) override;
  void MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y) override;

 protected:
  void Paint() override;

 private:
  bool OnGrip(int x, int y) const;
  TfrxDockSitePanel& site_;
  bool dragging_ = false;
  int pressX_ = 0, pressY_ = 0;
};

// The site's layout, size and saved size into the settings store and back
// (vuzSaveDock / vuzRestoreDock of the model): restoring docks again the
// owner form's controls the layout names and gives the panel its size.
void vuzSaveDock(rtl::TCustomIniFile& ini, TfrxDockSitePanel& site);
void vuzRestoreDock(rtl::TCustomIniFile& ini, TfrxDockSitePanel& site);

// A form as the layout routines see it, saved under its class name.
class TfrxGuiFormFace : public TfrxFormFace {
 public:
  TfrxGuiFormFace(gui::TForm& form, AnsiString className) : form_(form), class_(std::move(className)) {}
  AnsiString ClassName() const override { return class_; }
  gfx::TRect Bounds() const override;
  bool Maximized() const override { return form_.WindowState() == gui::wsMaximized; }
  void Maximize() override { form_.SetWindowState(gui::wsMaximized); }
  bool Visible() const override { return form_.Visible(); }
  void SetVisible(bool visible) override { form_.SetVisible(visible); }
  bool MDIChild() const override { return form_.FormStyle() == gui::fsMDIChild; }
  // The dock site the form sits in; docking looks the site up among the
  // form's owner's components (a dock site takes it as a docked control,
  // another windowed control as its child).
  AnsiString HostDockSite() const override;
  bool DockInto(const AnsiString& siteName) override;
  void SetBounds(int left, int top, int width, int height) override { form_.SetBounds(left, top, width, height); }
  gfx::TRect ScreenArea() const override { return gui::Screen->WorkAreaRect(); }

 private:
  gui::TForm& form_;
  AnsiString class_;
};

// The tool window a toolbar floats in: owned by the toolbar's form (freed
// with it) and kept in front of it, the toolbar filling it. It remembers
// the control the toolbar came from and the toolbar's alignment there.
class TfrxToolbarFloatWindow : public gui::TForm {
 public:
  TfrxToolbarFloatWindow(gui::TForm& owner, gui::TControl* home, gui::TAlign homeAlign);
  gui::TControl* Home() const { return home_; }
  gui::TAlign HomeAlign() const { return homeAlign_; }

 private:
  gui::TControl* home_;
  gui::TAlign homeAlign_;
};

// A toolbar on a form, or floating in its own tool window (the GUI has no
// control bars, so it never moves to one). Floating, its parent's name is
// still that of the control it came from, and docking into that name takes
// it back there.
class TfrxGuiToolbarFace : public TfrxToolbarFace {
 public:
  explicit TfrxGuiToolbarFace(gui::TToolBar& toolbar) : toolbar_(toolbar) {}
  AnsiString Name() const override { return toolbar_.Name(); }
  gfx::TRect Bounds() const override;
  bool Floating() const override { return Window() != nullptr; }
  // The floating window's frame (its place as the desktop gives it).
  gfx::TRect FloatingBounds() const override;
  bool Visible() const override;
  void SetVisible(bool visible) override;
  AnsiString ParentName() const override;
  bool ParentIsControlBar() const override { return false; }
  // Puts the toolbar into a tool window at r (made the first time), shown
  // when the toolbar is visible. A toolbar on no form does not float.
  void FloatIn(const gfx::TRect& r) override;
  // Only a floating toolbar docks: back into the control it came from,
  // when that is the name; the tool window goes.
  bool DockInto(const AnsiString& name) override;
  void SetBounds(int left, int top, int width, int height) override;
  gfx::TRect ScreenArea() const override { return gui::Screen->WorkAreaRect(); }

 private:
  TfrxToolbarFloatWindow* Window() const { return dynamic_cast<TfrxToolbarFloatWindow*>(toolbar_.Parent()); }
  gui::TToolBar& toolbar_;
};

}  // namespace preview
