// Heights of stretched text objects in the prepared pages against a few
// lines of Python that work them out afresh: the inner rectangle of the
// object at scale 1 (device edges rounded from the absolute position, frame
// sides and gaps taken off), the text wrapped to its width with the fixed
// metrics (12 points: 50 layout pixels a letter, 6.25 layout pixels a report
// pixel, 16 report pixels a line), and the height of the lines plus the
// gaps, frame and shadow, rounded to whole pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine_fixture.h"
#include "tests/support/external_tools.h"

namespace engine_test {

TEST(MemoHeights, StretchedHeightsAgreeWithAnIndependentModel) {
  const char* python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "needs python3";
  EngineScope scope;
  ReportBuilder b;
  auto* page = b.AddPage();
  auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, 20, "Title");
  std::mt19937 random(20261213);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::ostringstream cases;
  // Objects are measured where they stand in the page's printable area (the
  // margin is the drawing offset of the prepared page, not part of their
  // place): on a band at its left edge their device edges are their own
  // left and right rounded.
  cases.precision(17);
  for (int k = 0; k < 300; ++k) {
    std::string text;
    for (int n = pick(40); n >= 0; --n) text += pick(4) == 0 ? ' ' : static_cast<char>('a' + pick(26));
    const double left = pick(4000) / 8.0 / 1.37, width = 4 + pick(1500) / 10.0;
    MemoSetup setup;
    setup.stretch = report::smActualHeight;
    setup.shift = report::smDontShift;
    report::TfrxMemoView* m = b.AddMemo(band, left, 0, width, 1, text, setup, "M" + std::to_string(k));
    m->Font()->SetSize(12);
    const int typ = pick(16);
    const double fw = std::array{1.0, 2.0, 3.0, 0.5}[static_cast<std::size_t>(pick(4))];
    const double gapX = std::array{0.0, 2.0, 1.5}[static_cast<std::size_t>(pick(3))];
    const double gapY = std::array{0.0, 1.0, 2.5}[static_cast<std::size_t>(pick(3))];
    const double lineSpacing = std::array{0.0, 2.0}[static_cast<std::size_t>(pick(2))];
    const bool shadow = pick(4) == 0;
    m->Frame()->SetTyp(static_cast<unsigned>(typ));
    m->Frame()->SetWidth(fw);
    m->Frame()->SetDropShadow(shadow);
    m->SetGapX(gapX);
    m->SetGapY(gapY);
    m->SetLineSpacing(lineSpacing);
    cases << k << '|' << left << '|' << width << '|' << typ << '|' << fw << '|' << gapX << '|' << gapY << '|'
          << lineSpacing << '|' << shadow << '|' << text << '\n';
  }
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  const auto dir = std::filesystem::temp_directory_path() / ("zarnik-heights-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream((dir / "cases.txt").string()) << cases.str();
  std::ofstream((dir / "pages.txt").string()) << DumpPages(b.Store());
  std::ofstream((dir / "model.py").string()) << R"PY(
import sys, re
rows = open(sys.argv[1]).read().split("\n")
heights = {}
for line in open(sys.argv[2]):
    m = re.match(r'\s*TfrxMemoView M(\d+) \S+ \S+ \S+ (\S+) ', line)
    if m: heights[int(m.group(1))] = float(m.group(2))

def wrap(s, W, first, adv):
    s = s if s else " "
    if len(s) < 2 or adv * len(s) < first:
        return [s]
    out, start, wp, offset, limit, i = [], 1, 1, 0, first, 1
    while i <= len(s):
        if s[i - 1] == " ": wp = i
        if adv * i - offset <= limit:
            i += 1; continue
        if wp != start: out.append(s[start - 1:wp - 1])
        elif i == start: out.append(s[start - 1]); wp = start
        else: out.append(s[start - 1:i - 1]); wp = i - 1
        offset = adv * wp; start = wp + 1; i = start; wp = start; limit = W
    if start <= len(s): out.append(s[start - 1:])
    return out

bad = 0
for row in rows:
    if not row: continue
    f = row.split("|")
    k, left, width, typ, fw, gx, gy, ls, shadow = int(f[0]), float(f[1]), float(f[2]), int(f[3]), float(f[4]), float(f[5]), float(f[6]), float(f[7]), f[8] == "1"
    text = f[9]
    X, X1 = round(left), round(left + width)
    if shadow: X1 -= round(4)
    l = X + (round((fw - 1) / 2) if typ & 1 else 0)
    r = X1 - (round(fw / 2) if typ & 2 else 0)
    W = (r - round(gx) + 1) - (l + round(gx))
    lines = wrap(text, round(W * 6.25), round(W * 6.25), 50)
    h = 16 * len(lines) + ls * len(lines)
    h += 2 * gy + ((fw - 1) / 2 if typ & 4 else 0) + (fw / 2 if typ & 8 else 0) + (4 if shadow else 0)
    want = max(1, round(h))
    if heights.get(k) != want:
        bad += 1
        if bad <= 5: print("M%d %r left %r width %g typ %d fw %g gx %g gy %g: %r, model %d %r" % (k, text, left, width, typ, fw, gx, gy, heights.get(k), want, lines))
print("mismatches", bad)
)PY";
  const std::string out =
      support::CommandOutput(std::string(python) + " " + (dir / "model.py").string() + " " +
                             (dir / "cases.txt").string() + " " + (dir / "pages.txt").string() + " 2>&1");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(out, "mismatches 0\n");
}

}  // namespace engine_test
