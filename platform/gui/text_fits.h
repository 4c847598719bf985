// Whether a window shows every text whole: the rules over a plain list of
// the window's widgets (what each one shows and how much room it has), so
// they are tested without a toolkit; DescribeWindow fills the list from a
// real window. A check over every window of the program runs both.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/controls.h"

namespace gui {

// One visible widget of a window.
struct TWidgetFit {
  std::string Kind;  // "label", "check box", "group box", "tabs"... for the report
  std::string Text;  // what it shows (UTF-8), for the report
  TRect Bounds;      // in the window's coordinates
  // The room its text needs and the room the widget gives it (0 need: no
  // text to fit).
  int NeedWidth = 0, NeedHeight = 0;
  int RoomWidth = 0, RoomHeight = 0;
  // The nearest listed widget it lies in (its index), -1 for the window.
  int Parent = -1;
  // Whether it may cover other widgets by design (a bevel's frame drawn
  // around controls): such widgets take no part in the overlap rule.
  bool Decoration = false;
};

struct TFitProblem {
  enum TKind { kTooWide, kTooTall, kOutsideParent, kOverlap } Kind;
  int Widget;      // index into the list
  int Other = -1;  // the other widget of an overlap
};

// Every text wider or taller than its room, every widget with a text that
// reaches beyond the widget it lies in, and every two visible widgets that
// overlap while neither lies in the other.
std::vector<TFitProblem> FindFitProblems(const std::vector<TWidgetFit>& widgets);

// One line for a report: "check box "Открыть после экспорта": needs 170 px
// wide, has 130".
std::string DescribeFitProblem(const std::vector<TWidgetFit>& widgets, const TFitProblem& problem);

class TForm;

// The visible widgets of a shown window, texts measured in their fonts.
// Widgets made of parts (lists, edits, combo boxes) count as one; a page
// control's hidden pages are not seen (show each page to check it).
std::vector<TWidgetFit> DescribeWindow(TControl& window);

}  // namespace gui
