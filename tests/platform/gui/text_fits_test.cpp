// The text-fits rules over plain widget lists, and the same rules over real
// windows: a cut check box, a label too narrow, a group title longer than
// its frame, tabs that do not fit their page control, two controls on top
// of each other, a control reaching out of its group.
#include "platform/gui/text_fits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/comctrls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"

using namespace gui;
using namespace rtl::literals;

namespace {

// Builds a plain widget from left, top, width and height: Bounds stores right and bottom, so
// Box(50, 0, 50, 20) spans x 50 to 100, and its room equals its size. Parent is an index into the
// same list, and -1 marks a top-level widget.
TWidgetFit Box(int l, int t, int w, int h, int parent = -1) {
  TWidgetFit f;
  f.Kind = "widget";
  f.Bounds = {l, t, l + w, t + h};
  f.RoomWidth = w;
  f.RoomHeight = h;
  f.Parent = parent;
  return f;
}

// A widget with text: NeedWidth and NeedHeight are what the text asks for, checked against the
// room of w by h. Text(0, 0, 100, 17, 101, 13) is one pixel too wide and nothing else.
TWidgetFit Text(int l, int t, int w, int h, int needW, int needH, int parent = -1) {
  TWidgetFit f = Box(l, t, w, h, parent);
  f.Kind = "label";
  f.NeedWidth = needW;
  f.NeedHeight = needH;
  return f;
}

// Turns each problem into "kind widget" or "kind widget,other", for example "overlap 0,1", so each
// case compares against short strings.
std::vector<std::string> Problems(const std::vector<TWidgetFit>& widgets) {
  std::vector<std::string> out;
  for (const TFitProblem& p : FindFitProblems(widgets)) {
    // Indexed by the problem's kind, so this order has to follow the kinds' order: width, height,
    // outside, overlap.
    static const char* kinds[] = {"wide", "tall", "outside", "overlap"};
    out.push_back(std::string(kinds[p.Kind]) + " " + std::to_string(p.Widget) +
                  (p.Other >= 0 ? "," + std::to_string(p.Other) : ""));
  }
  return out;
}

}  // namespace

TEST(TextFitsRules, EachRuleOnItsOwn) {
  const struct {
    const char* name;
    std::vector<TWidgetFit> widgets;
    std::vector<std::string> expected;
  } cases[] = {
      {"a text that fits exactly", {Text(0, 0, 100, 17, 100, 17)}, {}},
      {"one pixel too wide", {Text(0, 0, 100, 17, 101, 13)}, {"wide 0"}},
      {"one pixel too tall", {Text(0, 0, 100, 17, 50, 18)}, {"tall 0"}},
      {"side by side, touching", {Box(0, 0, 50, 20), Box(50, 0, 50, 20)}, {}},
      {"one pixel over its neighbour", {Box(0, 0, 51, 20), Box(50, 0, 50, 20)}, {"overlap 0,1"}},
      {"a child inside its group", {Box(0, 0, 200, 100), Text(8, 20, 100, 17, 90, 13, 0)}, {}},
      {"a text reaching out of its group", {Box(0, 0, 200, 100), Text(150, 20, 100, 17, 90, 13, 0)}, {"outside 1"}},
      {"a grandchild lies in its grandparent, not over it",
       {Box(0, 0, 200, 100), Box(4, 4, 190, 90, 0), Box(8, 8, 20, 20, 1)},
       {}},
      {"controls of two groups that overlap each other",
       {Box(0, 0, 100, 100), Box(90, 0, 100, 100), Box(5, 5, 10, 10, 0)},
       {"overlap 0,1"}},
      {"a bevel drawn around other controls", {Box(0, 0, 100, 100), Box(10, 10, 20, 20)}, {"overlap 0,1"}},
  };
  // The touching boxes end and start at x 50 and pass, so a right edge is exclusive, while a width
  // of 51 reaches x 51 and overlaps. A grandchild is compared only within its own parent. The
  // child of one group is not checked against the other group, so the two groups give one overlap.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Problems(c.widgets), c.expected);
  }
  // The same box with Decoration set may surround the other without being reported.
  std::vector<TWidgetFit> bevel = {Box(0, 0, 100, 100), Box(10, 10, 20, 20)};
  bevel[0].Decoration = true;
  EXPECT_EQ(Problems(bevel), std::vector<std::string>{});
}

TEST(TextFitsRules, TheReportNamesTheWidgetAndTheRoom) {
  // A check box whose text needs 171 px but has 130; the report line gives its kind, text, place,
  // size and both widths.
  std::vector<TWidgetFit> widgets = {Text(8, 20, 130, 17, 171, 13)};
  widgets[0].Kind = "check box";
  widgets[0].Text = "Открыть после экспорта";
  const auto problems = FindFitProblems(widgets);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(DescribeFitProblem(widgets, problems[0]),
            "check box \"Открыть после экспорта\" at 8,20 130x17: the text needs 171 px wide, has 130");
}

namespace {

// Owns a shown 400 by 300 form. Add puts a control on the form or on any control in it. Faults
// runs DescribeWindow over the live form and then the same rules as above, giving one readable
// line per problem.
struct Window {
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  Window() {
    form->SetBounds(0, 0, 400, 300);
    form->Show();
  }
  template <class C>
  C* Add(TControl* parent, int l, int t, int w, int h, const char* caption = nullptr) {
    auto* c = new C(form.get());
    c->SetParent(parent);
    // The caption first: a label sizes itself to it, the bounds given win.
    if (caption) c->SetCaption(rtl::Utf8ToAnsi(caption));
    c->SetBounds(l, t, w, h);
    return c;
  }
  std::vector<std::string> Faults() {
    std::vector<std::string> out;
    const std::vector<TWidgetFit> widgets = DescribeWindow(*form);
    for (const TFitProblem& p : FindFitProblems(widgets)) out.push_back(DescribeFitProblem(widgets, p));
    return out;
  }
};

// True when any line contains the text, so a check does not depend on the order of the faults.
bool Mentions(const std::vector<std::string>& faults, const std::string& what) {
  for (const std::string& f : faults)
    if (f.find(what) != std::string::npos) return true;
  return false;
}

}  // namespace

// Each kind of widget that shows a text, measured in its own font: a roomy
// one passes, a cramped one is reported.
TEST(TextFitsWindow, MeasuresEachKindOfText) {
  const char* text = "Открыть после экспорта";
  {
    // Every kind sits inside one roomy group, 300 px wide: the text fits and nothing overlaps, so
    // there is no fault at all.
    Window w;
    auto* group = w.Add<TGroupBox>(w.form.get(), 4, 4, 380, 200, text);
    w.Add<TCheckBox>(group, 8, 20, 300, 17, text);
    w.Add<TRadioButton>(group, 8, 40, 300, 17, text);
    w.Add<TLabel>(group, 8, 60, 300, 17, text);
    w.Add<TButton>(group, 8, 80, 300, 25, text);
    EXPECT_EQ(w.Faults(), std::vector<std::string>{});
  }
  const struct {
    const char* kind;
    std::function<void(Window&)> make;
  } cramped[] = {
      {"check box", [&](Window& w) { w.Add<TCheckBox>(w.form.get(), 8, 8, 90, 17, text); }},
      {"radio button", [&](Window& w) { w.Add<TRadioButton>(w.form.get(), 8, 8, 90, 17, text); }},
      {"label", [&](Window& w) { w.Add<TLabel>(w.form.get(), 8, 8, 90, 17, text); }},
      {"label", [&](Window& w) { w.Add<TLabel>(w.form.get(), 8, 8, 300, 6, text); }},
      {"button", [&](Window& w) { w.Add<TButton>(w.form.get(), 8, 8, 60, 25, text); }},
      {"group box", [&](Window& w) { w.Add<TGroupBox>(w.form.get(), 8, 8, 60, 60, text); }},
  };
  // Each cramped control stands alone on a fresh form and must give exactly one fault, whose line
  // starts with its kind. The second label is wide enough but only 6 px tall.
  for (const auto& c : cramped) {
    SCOPED_TRACE(c.kind);
    Window w;
    c.make(w);
    const std::vector<std::string> faults = w.Faults();
    ASSERT_EQ(faults.size(), 1u) << testing::PrintToString(faults);
    // rfind from position 0 tests whether the line starts with the kind.
    EXPECT_EQ(faults[0].rfind(c.kind, 0), 0u) << faults[0];
  }
}

// Tabs wider than their page control are reported; only the page shown is
// looked at, so two pages never count as overlapping.
TEST(TextFitsWindow, TabsAndPages) {
  Window w;
  // 120 px holds each check box (8 + 100) but not four tab captions side by side.
  auto* pages = w.Add<TPageControl>(w.form.get(), 4, 4, 120, 200);
  for (const char* caption : {"Экспорт", "Информация", "Защита", "Просмотр"}) {
    auto* sheet = new TTabSheet(pages);
    sheet->SetPageControl(pages);
    sheet->SetCaption(rtl::Utf8ToAnsi(caption));
    // Every sheet has a check box at the same spot; if hidden pages were measured, these would
    // overlap.
    w.Add<TCheckBox>(sheet, 8, 8, 100, 17, "A");
  }
  std::vector<std::string> faults = w.Faults();
  ASSERT_EQ(faults.size(), 1u) << testing::PrintToString(faults);
  EXPECT_TRUE(Mentions(faults, "tabs \"Экспорт | Информация | Защита | Просмотр\"")) << faults[0];
  // Once the control is widened to 380, the tabs fit and no fault is left.
  pages->SetWidth(380);
  EXPECT_EQ(w.Faults(), std::vector<std::string>{});
}

TEST(TextFitsWindow, OverlapsAndControlsOutsideTheirGroup) {
  Window w;
  // OK spans x 8 to 83 and Cancel starts at 80: a 3-pixel overlap.
  w.Add<TButton>(w.form.get(), 8, 8, 75, 25, "OK");
  w.Add<TButton>(w.form.get(), 80, 8, 75, 25, "Cancel");
  auto* group = w.Add<TGroupBox>(w.form.get(), 8, 60, 150, 60, "G");
  // 100 + 80 reaches x 180 inside a group 150 wide, so it reaches beyond the group.
  w.Add<TCheckBox>(group, 100, 20, 80, 17, "Far");
  // A bevel around controls and a panel's own caption are decorations.
  w.Add<TBevel>(w.form.get(), 0, 0, 200, 140);
  auto* panel = w.Add<TPanel>(w.form.get(), 200, 0, 180, 60, "Panel");
  // The button lies over the panel's own caption, which counts as a decoration and is not
  // reported.
  w.Add<TButton>(panel, 4, 4, 60, 25, "In");
  const std::vector<std::string> faults = w.Faults();
  // Exactly the two faults above; the bevel drawn over the buttons and the group adds none.
  ASSERT_EQ(faults.size(), 2u) << testing::PrintToString(faults);
  EXPECT_TRUE(Mentions(faults, "button \"OK\" at 8,8 75x25: overlaps button \"Cancel\"")) << faults[0];
  EXPECT_TRUE(Mentions(faults, "check box \"Far\"")) << faults[1];
  EXPECT_TRUE(Mentions(faults, "reaches beyond group box \"G\"")) << faults[1];
}
