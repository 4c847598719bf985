/*
 * Saves and restores the places of toolbars, dock sites and forms in an ini file, one section per
 * name, and keeps a dock site's size and splitter state. Restored rectangles pass through
 * vuzPlaceWithin, so a stored layout cannot put a window off its screen area. A dock site's size
 * is measured across its docking edge; SetSize moves only the inner edge. DockOver records the
 * size a control arriving over the site would need, and DockDrop hands that size back when the
 * control is dropped.
 */
#include "preview/vuzDock.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/rtl/streams.h"
#include "report/vuzUtils.h"

namespace preview {

namespace {
int Width(const gfx::TRect& r) { return r.Right - r.Left; }
int Height(const gfx::TRect& r) { return r.Bottom - r.Top; }
void Pixel(gfx::TCanvas& canvas, gfx::TPoint p, gfx::TColor color) {
  canvas.Brush().SetColor(color);
  canvas.FillRect({p.X, p.Y, p.X + 1, p.Y + 1});
}
}  // namespace

gfx::TRect vuzPlaceWithin(long long left, long long top, long long width, long long height, const gfx::TRect& current,
                          const gfx::TRect& area) {
  // A stored size below kMinRestoredSize is treated as unusable and the current size is kept.
  if (width < kMinRestoredSize) width = Width(current);
  if (height < kMinRestoredSize) height = Height(current);
  if (area.Right > area.Left && area.Bottom > area.Top) {
    const long long areaWidth = static_cast<long long>(area.Right) - area.Left;
    const long long areaHeight = static_cast<long long>(area.Bottom) - area.Top;
    // Size is clamped before position, so the window fits first and then slides inside. For an
    // area of 0,0,1920,1080, a width of 3000 becomes 1920 and a left of 500 becomes 0.
    width = std::clamp<long long>(width, std::min<long long>(kMinRestoredSize, areaWidth), areaWidth);
    height = std::clamp<long long>(height, std::min<long long>(kMinRestoredSize, areaHeight), areaHeight);
    left = std::clamp<long long>(left, area.Left, area.Right - width);
    top = std::clamp<long long>(top, area.Top, area.Bottom - height);
  }
  // Without an area only the int range bounds the place.
  auto fit = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2)); };
  // Clamping to half the int range keeps l + width from overflowing.
  const int l = fit(left), t = fit(top);
  return {l, t, l + fit(width), t + fit(height)};
}

// ---- toolbars

void vuzSaveToolbarPosition(rtl::TCustomIniFile& ini, const TfrxToolbarFace& toolbar) {
  const AnsiString section = "ToolBar4." + toolbar.Name();
  const gfx::TRect r = toolbar.Bounds();
  // A floating toolbar stores the position of its floating window but the size of the toolbar
  // itself.
  const gfx::TRect at = toolbar.Floating() ? toolbar.FloatingBounds() : r;
  ini.WriteBool(section, "Float", toolbar.Floating());
  ini.WriteBool(section, "Visible", toolbar.Visible());
  ini.WriteInteger(section, "Left", at.Left);
  ini.WriteInteger(section, "Top", at.Top);
  ini.WriteInteger(section, "Width", Width(r));
  ini.WriteInteger(section, "Height", Height(r));
  if (toolbar.ParentIsControlBar()) ini.WriteString(section, "Dock4", toolbar.ParentName());
}

void vuzRestoreToolbarPosition(rtl::TCustomIniFile& ini, TfrxToolbarFace& toolbar) {
  const AnsiString section = "ToolBar4." + toolbar.Name();
  const gfx::TRect r = toolbar.Bounds();
  const int left = ini.ReadInteger(section, "Left", r.Left);
  const int top = ini.ReadInteger(section, "Top", r.Top);
  const int width = ini.ReadInteger(section, "Width", Width(r));
  const int height = ini.ReadInteger(section, "Height", Height(r));
  // The toolbar stays hidden while it moves; the stored visibility, true by default, is applied at
  // the end.
  toolbar.SetVisible(false);
  if (ini.ReadBool(section, "Float", false)) {
    toolbar.FloatIn(vuzPlaceWithin(left, top, width, height, r, toolbar.ScreenArea()));
  } else {
    const AnsiString parent = toolbar.ParentName();
    const AnsiString dock = ini.ReadString(section, "Dock4", parent);
    // Only another control bar of the owner takes it; anything else (a
    // component of another kind, a name nobody has) leaves it where it is.
    // A floating toolbar docks again, into the place it came from when the
    // layout names none.
    if (dock != parent || toolbar.Floating()) toolbar.DockInto(dock);
    // A docked toolbar takes its stored bounds unclamped; only floating places are fitted to the
    // screen.
    toolbar.SetBounds(left, top, width, height);
  }
  toolbar.SetVisible(ini.ReadBool(section, "Visible", true));
}

// ---- dock sites

void vuzSaveDock(rtl::TCustomIniFile& ini, const TfrxDockSite& site) {
  const AnsiString section = "Dock4." + site.Name();
  rtl::TMemoryStream layout;
  if (!site.Layout.empty()) layout.Write(site.Layout.data(), static_cast<long long>(site.Layout.size()));
  layout.SetPosition(0);
  ini.WriteString(section, "Data", report::vuzStreamToString(layout));
  ini.WriteInteger(section, "Width", Width(site.Bounds()));
  ini.WriteInteger(section, "Height", Height(site.Bounds()));
  ini.WriteInteger(section, "Size", site.SavedSize());
}

void vuzRestoreDock(rtl::TCustomIniFile& ini, TfrxDockSite& site) {
  const AnsiString section = "Dock4." + site.Name();
  const AnsiString data = ini.ReadString(section, "Data", "");
  rtl::TMemoryStream bytes;
  report::vuzStringToStream(data, bytes);
  // An empty or undecodable Data value leaves the current Layout untouched.
  if (bytes.Size() > 0) {
    site.Layout.resize(static_cast<std::size_t>(bytes.Size()));
    bytes.SetPosition(0);
    bytes.Read(site.Layout.data(), bytes.Size());
  }
  const gfx::TRect r = site.Bounds();
  const int width = ini.ReadInteger(section, "Width", Width(r));
  const int height = ini.ReadInteger(section, "Height", Height(r));
  // Only the size is restored; the site keeps its current left and top.
  site.SetBounds({r.Left, r.Top, r.Left + width, r.Top + height});
  site.SetSavedSize(ini.ReadInteger(section, "Size", 100));
}

// ---- forms

void vuzSaveFormPosition(rtl::TCustomIniFile& ini, const TfrxFormFace& form) {
  const AnsiString section = "Form4." + form.ClassName();
  const gfx::TRect r = form.Bounds();
  ini.WriteInteger(section, "Left", r.Left);
  ini.WriteInteger(section, "Top", r.Top);
  ini.WriteInteger(section, "Width", Width(r));
  ini.WriteInteger(section, "Height", Height(r));
  ini.WriteBool(section, "Maximized", form.Maximized());
  ini.WriteBool(section, "Visible", form.Visible());
  ini.WriteString(section, "Dock4", form.HostDockSite());
}

void vuzRestoreFormPosition(rtl::TCustomIniFile& ini, TfrxFormFace& form) {
  const AnsiString section = "Form4." + form.ClassName();
  // MDI children keep their place, and a maximized form ignores the stored rectangle.
  if (!form.MDIChild()) {
    if (ini.ReadBool(section, "Maximized", false)) {
      form.Maximize();
    } else {
      const gfx::TRect r = form.Bounds();
      const gfx::TRect at =
          vuzPlaceWithin(ini.ReadInteger(section, "Left", r.Left), ini.ReadInteger(section, "Top", r.Top),
                         ini.ReadInteger(section, "Width", Width(r)), ini.ReadInteger(section, "Height", Height(r)), r,
                         form.ScreenArea());
      form.SetBounds(at.Left, at.Top, Width(at), Height(at));
    }
  }
  const AnsiString dock = ini.ReadString(section, "Dock4", "");
  if (!dock.empty()) form.DockInto(dock);
  // A designer form's visibility is left as it is.
  if (!form.IsDesigner()) form.SetVisible(ini.ReadBool(section, "Visible", true));
}

// ---- the dock site

int TfrxDockSite::Size() const { return Horizontal() ? Height(bounds_) : Width(bounds_); }

// The outer edge stays fixed and the inner edge moves: for a daBottom site with Bottom 600 and
// size 150, Top becomes 450. Negative sizes become 0.
void TfrxDockSite::SetSize(int size) {
  size = std::max(0, size);
  switch (align_) {
    case daTop: bounds_.Bottom = bounds_.Top + size; break;
    case daBottom: bounds_.Top = bounds_.Bottom - size; break;
    case daLeft: bounds_.Right = bounds_.Left + size; break;
    case daRight: bounds_.Left = bounds_.Right - size; break;
  }
}

bool TfrxDockSite::DockOver(const AnsiString& owner, int width, int height) {
  // A site bound to an owner form accepts only controls coming from that form.
  if (!OwnerForm.empty() && owner != OwnerForm) return false;
  clientSize_ = Horizontal() ? height : width;
  return true;
}

bool TfrxDockSite::DockDrop(const AnsiString& owner, int& controlSize) {
  if (!OwnerForm.empty() && owner != OwnerForm) return false;
  // This only enlarges the size handed back for the control; the site's own bounds are not changed
  // here.
  if (Size() < clientSize_) controlSize = clientSize_;
  ++docked_;
  splitterVisible_ = true;
  return true;
}

bool TfrxDockSite::UnDock(const AnsiString& targetOwner) {
  // An empty target owner is always accepted.
  if (!OwnerForm.empty() && !targetOwner.empty() && targetOwner != OwnerForm) return false;
  // The docked count never drops below zero, even on an unmatched undock.
  docked_ = std::max(0, docked_ - 1);
  // The splitter goes with the last docked control.
  if (docked_ == 0) splitterVisible_ = false;
  return true;
}

gfx::TRect TfrxDockSite::SplitterBounds() const {
  // Alignment packs the splitter against the site's inner edge.
  const gfx::TRect& b = bounds_;
  switch (align_) {
    case daTop: return {b.Left, b.Bottom, b.Right, b.Bottom + SplitterThickness};
    case daBottom: return {b.Left, b.Top - SplitterThickness, b.Right, b.Top};
    case daLeft: return {b.Right, b.Top, b.Right + SplitterThickness, b.Bottom};
    case daRight: break;
  }
  // daRight falls through to this: the splitter sits left of the site.
  return {b.Left - SplitterThickness, b.Top, b.Left, b.Bottom};
}

// The grip spans 20 pixels either side of the splitter's middle: for a length of 200, along 80 to
// 120 hits it.
bool TfrxDockSite::OnGrip(int along, int splitterLength) const { return std::abs(along - splitterLength / 2) <= 20; }

// Toggles between collapsed and open; collapsing remembers the current size in savedSize_ so the
// next click restores it.
void TfrxDockSite::GripClick() {
  const int size = Size();
  if (size != 0) {
    savedSize_ = size;
    SetSize(0);
  } else {
    SetSize(savedSize_);
  }
}

void TfrxDockSite::Drag(int dx, int dy) {
  switch (align_) {
    // The splitter follows the pointer, so a bottom or right site grows when the pointer moves up
    // or left (negative dy or dx).
    case daTop: SetSize(Size() + dy); break;
    case daBottom: SetSize(Size() - dy); break;
    case daLeft: SetSize(Size() + dx); break;
    case daRight: SetSize(Size() - dx); break;
  }
}

void TfrxDockSite::PaintGrip(gfx::TCanvas& canvas, int splitterWidth, int splitterHeight, bool horizontal) {
  const int mid = (horizontal ? splitterWidth : splitterHeight) / 2;
  // (along, across) to canvas coordinates.
  auto at = [horizontal](int along, int across) {
    return horizontal ? gfx::TPoint{along, across} : gfx::TPoint{across, along};
  };
  // The grip's background is a 29-pixel strip from mid-14 to mid+15 across the full splitter
  // thickness.
  const gfx::TPoint a = at(mid - 14, 0), b = at(mid + 15, SplitterThickness);
  canvas.Brush().SetStyle(gfx::bsSolid);
  canvas.Brush().SetColor(0xC0D0D0);
  canvas.FillRect({a.X, a.Y, b.X, b.Y});
  for (int i = 0; i < 7; ++i) {
    // Seven dots 3 pixels apart, centred on mid: for mid 100, at 91, 94, … 109. Each is one
    // highlight pixel with three shaded pixels to its right and below it.
    const int along = mid - 9 + 3 * i;
    const gfx::TPoint dot = at(along, 2);
    Pixel(canvas, dot, 0xFFFFFF);
    for (const gfx::TPoint d : {at(along + 1, 2), at(along, 3), at(along + 1, 3)}) Pixel(canvas, d, 0x808080);
  }
}

}  // namespace preview
