// The dock site and its splitter as windows, offscreen: a bar of a real form
// docked into a site along each edge, the splitter dragged and its grip
// clicked with the mouse, the sizes and places read back from the widgets
// and the splitter's pixels; and the site's layout kept in a settings store
// and put back on a new form.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/inifiles.h"
#include "preview/vuzDock_gui.h"
#include "report/vuzUtils.h"
#include "tests/preview/x_input.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace preview_test {

using preview::TfrxDockSitePanel;

namespace {

// A form with a site along one edge, the rest filled by a client panel, and
// a bar of 120 x 30 not yet docked.
struct DockForm {
  explicit DockForm(preview::TfrxDockAlign align, const char* formName = "DockForm") {
    form.SetName(formName);
    form.SetBounds(0, 0, 600, 400);
    site = new TfrxDockSitePanel(&form, "Site", align);
    site->SetParent(&form);
    site->SetOwnerForm(&form);
    client = new gui::TPanel(&form);
    client->SetName("Client");
    client->SetParent(&form);
    client->SetAlign(gui::alClient);
    bar = new gui::TPanel(&form);
    bar->SetName("ToolBar1");
    bar->SetParent(&form);
    bar->SetBounds(300, 200, 120, 30);
    form.Show();
  }
  // The site's height or width, its bar's, the splitter's place against it.
  int SiteSize() const { return site->Site().Horizontal() ? site->Height() : site->Width(); }
  int BarSize() const { return site->Site().Horizontal() ? bar->Height() : bar->Width(); }
  bool SplitterBeside() const {
    const gui::TControl& s = site->Splitter();
    switch (site->Site().Align()) {
      case preview::daTop:
        return s.Top() == site->Top() + site->Height() && s.Height() == 6 && s.Width() == site->Width();
      case preview::daBottom: return s.Top() + 6 == site->Top() && s.Height() == 6 && s.Width() == site->Width();
      case preview::daLeft:
        return s.Left() == site->Left() + site->Width() && s.Width() == 6 && s.Height() == site->Height();
      case preview::daRight: break;
    }
    return s.Left() + 6 == site->Left() && s.Width() == 6 && s.Height() == site->Height();
  }
  // The client area left beside the site and its splitter.
  int ClientSize() const { return site->Site().Horizontal() ? client->Height() : client->Width(); }
  int FormSize() const { return site->Site().Horizontal() ? form.ClientHeight() : form.ClientWidth(); }

  gui::TForm form{nullptr};
  TfrxDockSitePanel* site;
  gui::TPanel* client;
  gui::TPanel* bar;
};

// A point of the splitter `along` pixels along it, in its middle across.
gui::TPoint At(const TfrxDockSitePanel& site, int along) {
  return site.Site().Horizontal() ? gui::TPoint{along, 3} : gui::TPoint{3, along};
}
int Length(TfrxDockSitePanel& site) {
  return site.Site().Horizontal() ? site.Splitter().Width() : site.Splitter().Height();
}

}  // namespace

// Along every edge: the bar docks and the site takes its size, the splitter
// shows beside it; dragging the splitter sizes the site and the bar with it;
// the grip collapses the site and brings the size back; leaving hides the
// splitter and the empty site shrinks away.
TEST(DockSiteWindow, ABarDocksAndTheSplitterSizesTheSite) {
  support::Watchdog watchdog(std::chrono::seconds(30));
  struct Case {
    preview::TfrxDockAlign align;
    int docked;  // the bar's height or width
    int dx, dy;  // a drag that grows the site by 40
    gui::TCursor resize;
  } cases[] = {{preview::daTop, 30, 0, 40, gui::crVSplit},
               {preview::daBottom, 30, 0, -40, gui::crVSplit},
               {preview::daLeft, 120, 40, 0, gui::crHSplit},
               {preview::daRight, 120, -40, 0, gui::crHSplit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    DockForm f(c.align);
    gui::TControl& splitter = f.site->Splitter();
    EXPECT_FALSE(splitter.Visible());
    EXPECT_EQ(f.client->Parent(), &f.form);

    ASSERT_TRUE(f.site->Dock(*f.bar));
    EXPECT_EQ(f.bar->Parent(), f.site);
    EXPECT_EQ(f.site->DockClientCount(), 1);
    EXPECT_EQ(f.SiteSize(), c.docked);
    EXPECT_EQ(f.BarSize(), c.docked);
    EXPECT_TRUE(splitter.Showing());
    EXPECT_TRUE(f.SplitterBeside());
    EXPECT_EQ(f.ClientSize(), f.FormSize() - c.docked - 6);
    EXPECT_EQ(f.site->Site().Size(), c.docked);  // the model follows the window

    // The pointer over the splitter: the grip in its middle, resizing elsewhere.
    const int mid = Length(*f.site) / 2;
    gui::TPoint p = At(*f.site, mid + 20);
    gui::simulate::MoveMouse(splitter, p.X, p.Y);
    EXPECT_EQ(splitter.Cursor(), gui::crHandPoint);
    p = At(*f.site, mid + 21);
    gui::simulate::MoveMouse(splitter, p.X, p.Y);
    EXPECT_EQ(splitter.Cursor(), c.resize);

    // Dragged away from the grip: the site and the bar grow by 40.
    p = At(*f.site, 8);
    gui::simulate::Drag(splitter, p.X, p.Y, p.X + c.dx, p.Y + c.dy);
    EXPECT_EQ(f.SiteSize(), c.docked + 40);
    EXPECT_EQ(f.BarSize(), c.docked + 40);
    EXPECT_TRUE(f.SplitterBeside());
    EXPECT_EQ(f.ClientSize(), f.FormSize() - c.docked - 40 - 6);
    EXPECT_FALSE(static_cast<preview::TDockSplitter&>(splitter).Dragging());

    // The grip: collapsed to nothing, then back at its size.
    p = At(*f.site, Length(*f.site) / 2);
    gui::simulate::Click(splitter, p.X, p.Y);
    EXPECT_EQ(f.SiteSize(), 0);
    EXPECT_EQ(f.site->Site().SavedSize(), c.docked + 40);
    EXPECT_TRUE(f.SplitterBeside());
    EXPECT_EQ(f.ClientSize(), f.FormSize() - 6);
    gui::simulate::Click(splitter, p.X, p.Y);
    EXPECT_EQ(f.SiteSize(), c.docked + 40);
    EXPECT_TRUE(f.SplitterBeside());

    // The bar leaves: the splitter goes, the empty site shrinks away.
    ASSERT_TRUE(f.site->UnDock(*f.bar, &f.form));
    EXPECT_EQ(f.bar->Parent(), &f.form);
    EXPECT_FALSE(splitter.Visible());
    EXPECT_EQ(f.SiteSize(), 0);
    EXPECT_EQ(f.ClientSize(), f.FormSize());
  }
}

// Only the owner form's controls dock; they leave only for a place of that
// owner (or none).
TEST(DockSiteWindow, ControlsOfAnotherFormStayOut) {
  DockForm f(preview::daLeft);
  gui::TForm other(nullptr);
  other.SetName("OtherForm");
  auto* stranger = new gui::TPanel(&other);
  stranger->SetParent(&other);
  stranger->SetBounds(0, 0, 80, 80);
  EXPECT_FALSE(f.site->Dock(*stranger));
  EXPECT_EQ(stranger->Parent(), &other);
  EXPECT_EQ(f.site->DockClientCount(), 0);
  EXPECT_FALSE(f.site->Splitter().Visible());

  ASSERT_TRUE(f.site->Dock(*f.bar));
  EXPECT_FALSE(f.site->UnDock(*f.bar, &other));
  EXPECT_EQ(f.bar->Parent(), f.site);
  EXPECT_TRUE(f.site->Splitter().Visible());
}

// A site without an owner form finds a docked control's name among the
// application's global components (its windows), by the whole name; with
// an owner form, among that form's components by a part of the name.
TEST(DockSiteWindow, WithoutAnOwnerFormANameIsAGlobalComponent) {
  gui::TForm host(nullptr);
  auto* site = new TfrxDockSitePanel(&host, "Site", preview::daLeft);
  site->SetParent(&host);
  gui::TForm tool(nullptr);
  tool.SetName("ToolWindow1");
  report::vuzSetGlobalComponentFinder(
      [&tool](const rtl::AnsiString& name) -> rtl::TComponent* { return name == tool.Name() ? &tool : nullptr; });
  EXPECT_EQ(site->ReloadDockedControl("ToolWindow1"), &tool);
  EXPECT_EQ(site->ReloadDockedControl("ToolWindow"), nullptr);
  EXPECT_EQ(site->ReloadDockedControl("Missing"), nullptr);

  DockForm f(preview::daLeft);
  EXPECT_EQ(f.site->ReloadDockedControl("Bar1"), f.bar);
  EXPECT_EQ(f.site->ReloadDockedControl("ToolWindow1"), nullptr);
  report::vuzSetGlobalComponentFinder(nullptr);
}

// The splitter as drawn: its grip, 29 x 6 in the middle, in 0xC0D0D0 with
// seven white dots shaded grey.
TEST(DockSiteWindow, TheSplitterShowsItsGrip) {
  DockForm f(preview::daTop);
  ASSERT_TRUE(f.site->Dock(*f.bar));
  gui::TControl& splitter = f.site->Splitter();
  const gui::TGrabbedImage img = gui::GrabImage(splitter);
  ASSERT_EQ(img.Height, 6);
  const int mid = img.Width / 2;
  auto rgb = [&](int x, int y) { return img.Pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(mid - 14, 0), 0xD0D0C0u);  // red 0xD0, green 0xD0, blue 0xC0
  EXPECT_EQ(rgb(mid + 14, 5), 0xD0D0C0u);
  EXPECT_NE(rgb(mid - 15, 0), 0xD0D0C0u);
  EXPECT_NE(rgb(mid + 15, 0), 0xD0D0C0u);
  for (int i = 0; i < 7; ++i) {
    const int x = mid - 9 + 3 * i;
    EXPECT_EQ(rgb(x, 2), 0xFFFFFFu) << i;
    EXPECT_EQ(rgb(x + 1, 3), 0x808080u) << i;
  }
}

// The site's docked bar, size and saved size through the settings store: a
// new form gets the bar docked again at the stored size, and a collapsed
// site comes back collapsed with its size for the grip.
TEST(DockSiteWindow, TheLayoutComesBackThroughTheSettingsStore) {
  support::ScratchFolder folder("dock-window-");
  rtl::TMemIniFile ini(folder.File("layout.ini"));
  {
    DockForm f(preview::daLeft);
    ASSERT_TRUE(f.site->Dock(*f.bar));
    gui::simulate::Drag(f.site->Splitter(), 3, 8, 33, 8);
    ASSERT_EQ(f.site->Width(), 150);
    preview::vuzSaveDock(ini, *f.site);
  }
  EXPECT_EQ(ini.ReadInteger("Dock4.Site", "Width", 0), 150);
  EXPECT_EQ(ini.ReadInteger("Dock4.Site", "Size", 0), 100);
  EXPECT_EQ(ini.ReadString("Dock4.Site", "Data", ""), "546F6F6C426172310D0A");  // "ToolBar1" CR LF
  {
    DockForm f(preview::daLeft);
    preview::vuzRestoreDock(ini, *f.site);
    EXPECT_EQ(f.bar->Parent(), f.site);
    EXPECT_EQ(f.site->Width(), 150);
    EXPECT_EQ(f.bar->Width(), 150);
    EXPECT_TRUE(f.site->Splitter().Showing());
    EXPECT_TRUE(f.SplitterBeside());

    // Collapsed with the grip and saved so.
    gui::simulate::Click(f.site->Splitter(), 3, f.site->Splitter().Height() / 2);
    ASSERT_EQ(f.site->Width(), 0);
    preview::vuzSaveDock(ini, *f.site);
  }
  DockForm f(preview::daLeft);
  preview::vuzRestoreDock(ini, *f.site);
  EXPECT_EQ(f.bar->Parent(), f.site);
  EXPECT_EQ(f.site->Width(), 0);
  EXPECT_EQ(f.site->Site().SavedSize(), 150);
  gui::simulate::Click(f.site->Splitter(), 3, f.site->Splitter().Height() / 2);
  EXPECT_EQ(f.site->Width(), 150);
}

// A tool form docked into a site of its owner form keeps the site's name in
// the settings store ("Dock4") and docks there again when restored.
TEST(DockSiteWindow, AFormDockedInASiteComesBackThere) {
  support::ScratchFolder folder("dock-form-");
  rtl::TMemIniFile ini(folder.File("layout.ini"));
  auto toolOf = [](DockForm& f) {
    auto* tool = new gui::TForm(&f.form);
    tool->SetName("ToolForm");
    tool->SetBounds(0, 0, 160, 200);
    return tool;
  };
  {
    DockForm f(preview::daRight);
    gui::TForm* tool = toolOf(f);
    preview::TfrxGuiFormFace face(*tool, "TfrxToolForm");
    EXPECT_EQ(face.HostDockSite(), "");
    ASSERT_TRUE(face.DockInto("Site"));
    EXPECT_EQ(tool->Parent(), f.site);
    EXPECT_EQ(f.site->Width(), 160);
    EXPECT_EQ(face.HostDockSite(), "Site");
    preview::vuzSaveFormPosition(ini, face);
  }
  EXPECT_EQ(ini.ReadString("Form4.TfrxToolForm", "Dock4", ""), "Site");
  DockForm f(preview::daRight);
  gui::TForm* tool = toolOf(f);
  preview::TfrxGuiFormFace face(*tool, "TfrxToolForm");
  preview::vuzRestoreFormPosition(ini, face);
  EXPECT_EQ(tool->Parent(), f.site);
  EXPECT_EQ(f.site->Width(), 160);
  EXPECT_TRUE(f.site->Splitter().Visible());
  // A name the owner does not have, or names no control, docks nowhere.
  gui::TForm loose(nullptr);
  preview::TfrxGuiFormFace looseFace(loose, "TfrxToolForm");
  EXPECT_FALSE(looseFace.DockInto("Site"));
  EXPECT_FALSE(face.DockInto("Nobody"));
  EXPECT_EQ(loose.Parent(), nullptr);
}

// A toolbar's layout with "Float" set puts the toolbar into a tool window
// of its own, owned by its form, at the stored rectangle; saving writes it
// floating there. A layout that is docked puts it back on its form and the
// tool window goes; a floating place off the screen comes back on it.
// Fault mended: the toolbar could not float (Float was ignored on restore,
// the stored bounds dropped, and a toolbar was always saved as docked).
TEST(DockSiteWindow, AFloatingToolbarLayoutFloatsTheToolbar) {
  // A place near the screen's bottom right corner, on the screen.
  const gui::TRect area = gui::Screen->WorkAreaRect();
  ASSERT_GT(area.Width(), 300);
  ASSERT_GT(area.Height(), 100);
  const int left = area.Right - 250, top = area.Bottom - 80;
  rtl::TMemIniFile ini("");
  ini.WriteBool("ToolBar4.Bar", "Float", true);
  ini.WriteBool("ToolBar4.Bar", "Visible", true);
  ini.WriteInteger("ToolBar4.Bar", "Left", left);
  ini.WriteInteger("ToolBar4.Bar", "Top", top);
  ini.WriteInteger("ToolBar4.Bar", "Width", 200);
  ini.WriteInteger("ToolBar4.Bar", "Height", 30);
  gui::TForm form(nullptr);
  form.SetName("BarForm");
  form.SetBounds(0, 0, 600, 400);
  auto* bar = new gui::TToolBar(&form);
  bar->SetName("Bar");
  bar->SetParent(&form);
  bar->SetAlign(gui::alTop);
  form.Show();
  const int components = form.ComponentCount();
  preview::TfrxGuiToolbarFace face(*bar);
  preview::vuzRestoreToolbarPosition(ini, face);
  gui::Application->ProcessMessages();
  EXPECT_TRUE(bar->Visible());
  EXPECT_TRUE(face.Floating());
  const QWidget* window = bar->Handle()->window();
  EXPECT_NE(window, form.Handle());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(form.ComponentCount(), components + 1);  // the tool window, freed with the form
  EXPECT_EQ(face.ParentName(), "BarForm");
  const gfx::TRect at = face.FloatingBounds();
  EXPECT_EQ(at.Left, left);
  EXPECT_EQ(at.Top, top);
  EXPECT_EQ(bar->Width(), 200);
  rtl::TMemIniFile saved("");
  preview::vuzSaveToolbarPosition(saved, face);
  EXPECT_TRUE(saved.ReadBool("ToolBar4.Bar", "Float", false));
  EXPECT_EQ(saved.ReadInteger("ToolBar4.Bar", "Left", 0), left);
  EXPECT_EQ(saved.ReadInteger("ToolBar4.Bar", "Top", 0), top);
  EXPECT_EQ(saved.ReadInteger("ToolBar4.Bar", "Width", 0), 200);

  // Hidden while floating: the tool window hides with it, and comes back.
  face.SetVisible(false);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(face.Visible());
  face.SetVisible(true);
  EXPECT_TRUE(window->isVisible());

  // Off the screen: the tool window comes back whole within its free area.
  ini.WriteInteger("ToolBar4.Bar", "Left", -2147483647);
  ini.WriteInteger("ToolBar4.Bar", "Top", 2147483647);
  preview::vuzRestoreToolbarPosition(ini, face);
  EXPECT_EQ(face.FloatingBounds().Left, area.Left);
  EXPECT_EQ(face.FloatingBounds().Top + 30, area.Bottom);

  // Docked again: on its form at the top, the tool window gone.
  ini.WriteBool("ToolBar4.Bar", "Float", false);
  preview::vuzRestoreToolbarPosition(ini, face);
  gui::Application->ProcessMessages();
  EXPECT_FALSE(face.Floating());
  EXPECT_EQ(bar->Parent(), &form);
  EXPECT_EQ(bar->Align(), gui::alTop);
  EXPECT_EQ(bar->Handle()->window(), form.Handle());
  EXPECT_EQ(form.ComponentCount(), components);
  EXPECT_TRUE(bar->Visible());
  preview::vuzSaveToolbarPosition(saved, face);
  EXPECT_FALSE(saved.ReadBool("ToolBar4.Bar", "Float", true));
}

// ---- on an X server with a window manager, driven by its pointer

namespace {

class DockOnX : public OnXServer {};

QPoint Global(gui::TControl& c, int px, int py) { return c.Handle()->mapToGlobal(QPoint(px, py)); }

// The server's own pixels of a control (what a user sees).
QImage ScreenPixels(gui::TControl& c) {
  const QPoint at = Global(c, 0, 0);
  return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), c.Width(), c.Height()).toImage();
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Along every edge, on the real server: the splitter drawn with its grip
// (29 x 6 of 0xC0D0D0, seven white dots shaded grey, transposed on a
// vertical splitter); the pointer's shape over the grip and off it; a drag
// with the button held grows the site by the pointer's offset; two clicks
// on the grip collapse the site and bring its size back.
TEST_F(DockOnX, TheSplitterIsDrawnAndDrivenWithThePointer) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  struct Case {
    preview::TfrxDockAlign align;
    int docked;
    int dx, dy;  // a drag that grows the site by 40
    Qt::CursorShape resize;
  } cases[] = {{preview::daTop, 30, 0, 40, Qt::SplitVCursor},
               {preview::daBottom, 30, 0, -40, Qt::SplitVCursor},
               {preview::daLeft, 120, 40, 0, Qt::SplitHCursor},
               {preview::daRight, 120, -40, 0, Qt::SplitHCursor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    DockForm f(c.align);
    ASSERT_TRUE(f.site->Dock(*f.bar));
    x.Settle(600);  // mapped and framed by the window manager
    gui::TControl& splitter = f.site->Splitter();
    const bool horizontal = f.site->Site().Horizontal();
    ASSERT_TRUE(f.SplitterBeside());

    const QImage img = ScreenPixels(splitter);
    const int mid = Length(*f.site) / 2;
    // (along, across) of the splitter to the image's pixel.
    auto rgb = [&](int along, int across) {
      return (horizontal ? img.pixel(along, across) : img.pixel(across, along)) & 0xFFFFFFu;
    };
    for (int across = 0; across < 6; ++across) {
      EXPECT_NE(rgb(mid - 15, across), 0xD0D0C0u) << across;
      EXPECT_NE(rgb(mid + 15, across), 0xD0D0C0u) << across;
    }
    EXPECT_EQ(rgb(mid - 14, 0), 0xD0D0C0u);
    EXPECT_EQ(rgb(mid + 14, 5), 0xD0D0C0u);
    EXPECT_EQ(rgb(mid - 11, 2), 0xD0D0C0u);  // between the dots
    for (int i = 0; i < 7; ++i) {
      const int along = mid - 9 + 3 * i;
      EXPECT_EQ(rgb(along, 2), 0xFFFFFFu) << i;
      EXPECT_EQ(rgb(along + 1, 2), 0x808080u) << i;
      EXPECT_EQ(rgb(along, 3), 0x808080u) << i;
      EXPECT_EQ(rgb(along + 1, 3), 0x808080u) << i;
      EXPECT_EQ(rgb(along + 2, 2), 0xD0D0C0u) << i;
    }

    // The pointer's shape: a hand within 20 pixels of the middle.
    auto point = [&](int along) {
      const gui::TPoint p = At(*f.site, along);
      return Global(splitter, p.X, p.Y);
    };
    x.MoveTo(point(mid - 20));
    EXPECT_EQ(splitter.Handle()->cursor().shape(), Qt::PointingHandCursor);
    x.MoveTo(point(mid + 21));
    EXPECT_EQ(splitter.Handle()->cursor().shape(), c.resize);

    // Held and moved away from the grip, in steps as a hand moves.
    const QPoint from = point(8);
    x.MoveTo(from);
    x.Down();
    for (int step = 1; step <= 4; ++step) x.MoveTo(from + QPoint(c.dx, c.dy) * step / 4);
    x.Up();
    EXPECT_EQ(f.SiteSize(), c.docked + 40);
    EXPECT_EQ(f.BarSize(), c.docked + 40);
    EXPECT_TRUE(f.SplitterBeside());

    // The grip, clicked where the splitter is now: collapsed, then restored.
    x.Click(point(Length(*f.site) / 2));
    EXPECT_EQ(f.SiteSize(), 0);
    EXPECT_TRUE(f.SplitterBeside());
    x.Click(point(Length(*f.site) / 2));
    EXPECT_EQ(f.SiteSize(), c.docked + 40);
    EXPECT_TRUE(f.SplitterBeside());
  }
}

// A framed window's place and size through the settings file on the real
// server: what is stored is what comes back (no drift by the frame), the
// file reads as the sections and keys of the layout, and a maximised
// window restores maximised over the stored bounds.
TEST_F(DockOnX, AFormsPlaceSurvivesTheSettingsFile) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  support::ScratchFolder folder("dock-x-");
  const std::string path = folder.File("layout.ini");
  {
    rtl::TMemIniFile ini(path);
    DockForm f(preview::daTop);
    f.form.SetBounds(120, 90, 500, 360);
    x.Settle(600);
    preview::TfrxGuiFormFace face(f.form, "TfrxDockForm");
    preview::vuzSaveFormPosition(ini, face);
    ini.UpdateFile();
  }
  const std::string text = FileText(path);
  for (const char* line :
       {"[Form4.TfrxDockForm]", "Left=120", "Top=90", "Width=500", "Height=360", "Maximized=0", "Visible=1", "Dock4="})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  {
    rtl::TMemIniFile ini(path);
    DockForm f(preview::daTop);
    x.Settle(400);
    preview::TfrxGuiFormFace face(f.form, "TfrxDockForm");
    preview::vuzRestoreFormPosition(ini, face);
    x.Settle(600);
    EXPECT_EQ(f.form.Left(), 120);
    EXPECT_EQ(f.form.Top(), 90);
    EXPECT_EQ(f.form.Width(), 500);
    EXPECT_EQ(f.form.Height(), 360);
    EXPECT_TRUE(f.form.Visible());
    // Saved again unchanged: the round trip does not creep.
    preview::vuzSaveFormPosition(ini, face);
    EXPECT_EQ(ini.ReadInteger("Form4.TfrxDockForm", "Left", 0), 120);
    EXPECT_EQ(ini.ReadInteger("Form4.TfrxDockForm", "Top", 0), 90);
    EXPECT_EQ(ini.ReadInteger("Form4.TfrxDockForm", "Width", 0), 500);
    EXPECT_EQ(ini.ReadInteger("Form4.TfrxDockForm", "Height", 0), 360);

    ini.WriteBool("Form4.TfrxDockForm", "Maximized", true);
    ini.UpdateFile();
  }
  rtl::TMemIniFile ini(path);
  DockForm f(preview::daTop);
  x.Settle(400);
  preview::TfrxGuiFormFace face(f.form, "TfrxDockForm");
  preview::vuzRestoreFormPosition(ini, face);
  x.Settle(800);
  EXPECT_EQ(f.form.WindowState(), gui::wsMaximized);
  EXPECT_GT(f.form.Width(), 500);
  EXPECT_GT(f.form.Height(), 360);
}

}  // namespace preview_test
