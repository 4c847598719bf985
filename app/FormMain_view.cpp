// Laying out the window and the list's handlers. Showing the selected
// process (ShowProcess, ClearDataView) lives in FormMain_display.cpp.
#include <algorithm>
#include <cmath>

#include "app/FormMain.h"
#include "platform/gui/application.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"

namespace app {

using namespace rtl::literals;
using namespace gui;

void TForm1::ClearStatusPanels() {
  SetPanelText(0, "");
  SetPanelText(1, "");
  ProcessMessages();
}

void TForm1::ClearGridSelection(TStringGrid* grid) { grid->SetSelection({-1, -1, -1, -1}); }

void TForm1::StringGridProcessListClick(TObject*) {
  ClearStatusPanels();
  for (TAction* a : {ADeleteGaugeProcess, ADeleteProgProcess, ADeleteProcessTotal}) a->SetEnabled(true);
  ShowProcess();
}

void TForm1::KeepWindowWithinScreen() {
  // The window's outer size, with the frame and title bar the window manager
  // draws around it, is what must fit: compared by the inner size alone, a
  // window as high as the screen loses its status bar below the bottom edge.
  if (WindowState() != wsNormal) return;
  const int overWidth = OuterWidth() - Screen->Width();
  const int overHeight = OuterHeight() - Screen->Height();
  if (overWidth > 0) SetWidth(Width() - overWidth);
  if (overHeight > 0) SetHeight(Height() - overHeight);
}

void TForm1::FormActivate(TObject*) { PlaceFramedWindow(); }

void TForm1::PlaceFramedWindow() {
  // Start-up placed the window by its inner size, as nothing had framed it
  // yet; once the frame is known the stored bounds are brought within the
  // screen by the outer size, as start-up would have had it known then.
  if (framePlaced_ || WindowState() != wsNormal) return;
  if (OuterWidth() == Width() && OuterHeight() == Height()) return;
  framePlaced_ = true;
  KeepWindowWithinScreen();
  const int left = std::max(0, std::min(Left(), Screen->Width() - OuterWidth()));
  const int top = std::max(0, std::min(Top(), Screen->Height() - OuterHeight()));
  if (left != Left() || top != Top()) SetBounds(left, top, Width(), Height());
}

void TForm1::FormResize(TObject*) {
  LayoutStatusPanels();
  // The list's columns: date and time fixed, the rest shared 1:1:1:2:2 in whole pixels.
  TStringGrid* g = StringGridProcessList;
  g->SetColWidths(0, 56);
  g->SetColWidths(1, 48);
  const int w = g->ClientWidth() - 56 - 48 - 5;
  const float share = static_cast<float>(w) / 7.0f;
  const int base = static_cast<int>(share);
  float sum = 0;
  int total = 0;
  int widths[7];
  for (int i = 0; i < 7; ++i) {
    sum += share;
    total += base;
    if (static_cast<int>(std::trunc(sum)) != total) {
      widths[i] = base + 1;
      ++total;
    } else {
      widths[i] = base;
    }
  }
  g->SetColWidths(2, widths[0]);
  g->SetColWidths(3, widths[1]);
  g->SetColWidths(4, widths[2]);
  g->SetColWidths(5, widths[3] + widths[4]);
  g->SetColWidths(6, widths[5] + widths[6]);
  LayoutDataViews();
}

}  // namespace app
