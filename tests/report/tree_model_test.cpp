// The object tree's arithmetic against small independent models written in
// Python from the descriptions alone (tests/report/independent/): the
// alignment of views among their siblings, the attribute text that turns one
// object into another (read back with expat), and the rounding to eight
// decimals. The inputs are random but seeded; each test runs its model once
// for all of them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/format.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassShape.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace report_test {
namespace {

using namespace report;

std::string Model(const std::string& script) { return std::string(REPORT_TEST_DATA) + "/../independent/" + script; }

// Each byte becomes two lowercase hex digits, high nibble first; for example, byte 200 gives "c8"
// (200>>4 is 12, 200&15 is 8). This lets texts with blanks, line breaks or non-ASCII bytes travel
// to the model as one blank-free field.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string Exact(double v) {
  char buffer[40];
  // "%.17g" prints enough significant digits to bring back the same double, so the model reads
  // exactly the value the program used.
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// Runs a model over the input, one output line per vector entry.
std::vector<std::string> RunModel(const std::string& script, const std::string& input, const char* folderPrefix) {
  // An empty result makes every caller see an empty model output; the fixture has already skipped
  // the test when python3 is absent.
  const std::string python = support::FindTool("python3");
  if (python.empty()) return {};
  support::ScratchFolder scratch(folderPrefix);
  // The input goes through a file in a scratch folder and reaches the script as standard input
  // through the shell redirection.
  support::WriteFile(scratch.Folder() / "in.txt", input);
  const std::string out =
      support::CommandOutput(python + " " + Model(script) + " < " + (scratch.Folder() / "in.txt").string());
  std::vector<std::string> lines;
  std::istringstream in(out);
  // One entry per line of output; a final line break adds no empty entry.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class TreeModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The classes are started before the skip check, so the shutdown in TearDown always has a
    // matching startup.
    ReportClassesStartup();
    if (support::FindTool("python3").empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  }
  void TearDown() override { ReportClassesShutdown(); }
};

// ---- alignment

struct AlignChild {
  // A false value makes a null band, which gets no alignment; a true value makes a view that uses
  // align.
  bool view;
  int align;
  double left, top, width, height;
  int fixed;  // while designing: 1 rfDontMove, 2 rfDontSize, 3 both
};

struct AlignLayout {
  double width, height;
  // The last entry is the page's top. Entries before it become nested bands, and the first entry
  // is the band that holds the children.
  std::vector<double> chain;  // the tops of the parent, its parent, ... the page
  std::vector<AlignChild> children;
};

AlignLayout RandomLayout(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Positions on a grid of 1/8 pixel, so that sums are exact in any float
  // width and "%9.2f" meets its halves (x.125); tops and heights carry
  // small offsets around the 0.0001 tolerance of the overlap test, chosen
  // so that no comparison falls within 1e-6 of it.
  auto grid = [&](int lo, int hi) { return pick(lo * 8, hi * 8) / 8.0; };
  // Each offset, added to a top or height on the 1/8 grid, keeps the tested comparisons more than
  // 1e-6 away from the 0.0001 tolerance.
  static const double topOffsets[] = {0, 2.1e-5, -3.3e-5, 7.7e-5, -1.37e-4};
  static const double heightOffsets[] = {0, 4.3e-5, -6.1e-5, 1.19e-4};
  static const double rows[] = {0, 4, 8, 10, 20, 30};
  AlignLayout l;
  l.width = grid(40, 400);
  l.height = grid(10, 200);
  // A depth of 2 gives page and parent only; 4 adds two bands between them.
  const int depth = pick(2, 4);  // parent band, 0..2 bands between, page
  // About one top in four is exactly zero.
  for (int i = 0; i < depth; ++i) l.chain.push_back(pick(0, 3) == 0 ? 0.0 : grid(0, 300) + topOffsets[pick(0, 4)]);
  const int n = pick(1, 7);
  for (int i = 0; i < n; ++i) {
    AlignChild c{};
    c.view = pick(0, 9) != 0;
    // The repeated entries make none, left, right and width alignments appear two or three times
    // as often as center, bottom and client.
    static const int aligns[] = {baNone,  baNone,  baLeft,  baLeft,  baLeft,   baRight,  baRight,
                                 baRight, baWidth, baWidth, baWidth, baCenter, baBottom, baClient};
    c.align = aligns[pick(0, 13)];
    // About one width in 21 is zero.
    c.width = pick(0, 20) == 0 ? 0.0 : grid(1, 150);
    // Values 0–1 copy an earlier child's left, 2–3 place the child at an earlier child's right
    // edge, 4 picks a far-off left, and the rest are grid values. The first child always gets a
    // grid value unless it picks 4.
    const int how = pick(0, 19);
    if (how < 2 && i > 0)
      c.left = l.children[pick(0, i - 1)].left;  // an equal key
    else if (how < 4 && i > 0) {
      const AlignChild& o = l.children[pick(0, i - 1)];
      c.left = o.left + o.width;  // touching
    } else if (how == 4) {
      static const double far[] = {999999.875, 1000000.5, 12345678.25, -1000000.125};
      c.left = far[pick(0, 3)];  // keys compared as text beyond six digits
    } else
      c.left = grid(-60, 420);
    // Two tops in three come from the fixed rows, so children often share a row.
    c.top = (pick(0, 2) ? rows[pick(0, 5)] : grid(0, 200)) + topOffsets[pick(0, 4)];
    c.height = (pick(0, 30) == 0 ? 0.0 : grid(1, 40)) + heightOffsets[pick(0, 3)];
    // About one child in ten is restricted, with 1, 2 or 3 chosen evenly.
    c.fixed = pick(0, 9) == 0 ? pick(1, 3) : 0;
    l.children.push_back(c);
  }
  return l;
}

TEST_F(TreeModel, AlignChildrenAgreesWithAnIndependentModelOnRandomLayouts) {
  // The fixed seed makes every run build the same 4000 layouts.
  std::mt19937 rng(4104);
  std::vector<AlignLayout> layouts;
  std::string input;
  // All layouts go into one input so that Python starts only once.
  for (int i = 0; i < 4000; ++i) {
    layouts.push_back(RandomLayout(rng));
    const AlignLayout& l = layouts.back();
    // The header line has width, height, chain length, the chain tops, and then the child count;
    // one line per child follows.
    input += "layout " + Exact(l.width) + " " + Exact(l.height) + " " + std::to_string(l.chain.size());
    for (double t : l.chain) input += " " + Exact(t);
    input += " " + std::to_string(l.children.size()) + "\n";
    for (const AlignChild& c : l.children)
      input += std::string(c.view ? "1 " : "0 ") + std::to_string(c.align) + " " + Exact(c.left) + " " + Exact(c.top) +
               " " + Exact(c.width) + " " + Exact(c.height) + " " + std::to_string(c.fixed) + "\n";
  }
  const std::vector<std::string> expected = RunModel("align_model.py", input, "zarnik-align-model-");
  // Index into the model output across all layouts, one line per child in creation order.
  std::size_t line = 0;
  int mismatches = 0, moved = 0;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const AlignLayout& l = layouts[i];
    TfrxReport report;
    auto* page = new TfrxReportPage(&report);
    page->SetTop(l.chain.back());
    TfrxComponent* parent = page;
    // Runs k from size-2 down to 0. For a chain of 3, k=1 makes a TfrxChild under the page and k=0
    // makes the TfrxMasterData that will hold the children.
    for (std::size_t k = l.chain.size() - 1; k-- > 0;) {
      TfrxComponent* band = k == 0 ? static_cast<TfrxComponent*>(new TfrxMasterData(parent)) : new TfrxChild(parent);
      band->SetTop(l.chain[k]);
      parent = band;
    }
    // Only the innermost band gets the layout's size; the other bands contribute only their tops.
    parent->SetWidth(l.width);
    parent->SetHeight(l.height);
    std::vector<TfrxComponent*> made;
    for (std::size_t k = 0; k < l.children.size(); ++k) {
      const AlignChild& c = l.children[k];
      TfrxComponent* child;
      if (c.view) {
        // Views alternate between memo (even index) and shape (odd index).
        TfrxView* v = k % 2 ? static_cast<TfrxView*>(new TfrxShapeView(parent)) : new TfrxMemoView(parent);
        v->SetAlign(static_cast<TfrxAlign>(c.align));
        child = v;
      } else {
        child = new TfrxNullBand(parent);
      }
      child->SetBounds(c.left, c.top, c.width, c.height);
      if (c.fixed) {
        child->SetIsDesigning(true);
        // Restrictions are set only on objects marked as designing, with bit rfDontMove for 1 and
        // bit rfDontSize for 2.
        child->SetRestrictions((c.fixed & 1 ? 1u << rfDontMove : 0u) | (c.fixed & 2 ? 1u << rfDontSize : 0u));
      }
      made.push_back(child);
    }
    // One alignment pass runs over all children, and then each child's bounds are compared with
    // the model's line.
    parent->AlignChildren();
    for (std::size_t k = 0; k < made.size(); ++k, ++line) {
      ASSERT_LT(line, expected.size()) << "the model ended early";
      double e[4] = {0, 0, 0, 0};
      // The model line is left, top, width, height; a field it lacks stays 0.
      std::istringstream(expected[line]) >> e[0] >> e[1] >> e[2] >> e[3];
      const long double got[4] = {made[k]->Left(), made[k]->Top(), made[k]->Width(), made[k]->Height()};
      const double given[4] = {l.children[k].left, l.children[k].top, l.children[k].width, l.children[k].height};
      bool same = true;
      for (int f = 0; f < 4; ++f) {
        // The tolerance is relative: for an expected 1000 it allows about 1.0e-6, and near 0 it
        // allows 1e-9.
        same = same && std::fabs(static_cast<double>(got[f]) - e[f]) <= 1e-9 * (1 + std::fabs(e[f]));
        // This counts fields where the model's answer differs from the given value, so the later
        // check shows that alignment really changed layouts.
        moved += e[f] != given[f];
      }
      // Only the first ten mismatches are reported, together with the whole layout; any mismatch
      // already fails the test through these reports.
      if (!same && ++mismatches <= 10) {
        std::string what;
        for (const AlignChild& c : l.children)
          what += " [" + std::to_string(c.view) + " " + std::to_string(c.align) + " " + Exact(c.left) + " " +
                  Exact(c.top) + " " + Exact(c.width) + " " + Exact(c.height) + "]";
        ADD_FAILURE() << "layout " << i << " child " << k << ": program " << Exact(static_cast<double>(got[0])) << " "
                      << Exact(static_cast<double>(got[1])) << " " << Exact(static_cast<double>(got[2])) << " "
                      << Exact(static_cast<double>(got[3])) << ", model " << expected[line] << "; parent " << l.width
                      << "x" << l.height << ";" << what;
      }
    }
  }
  // The model must not produce more lines than there are children.
  EXPECT_EQ(line, expected.size());
  EXPECT_GT(moved, 3000);  // the layouts did make the views move
}

// ---- attribute differences

// The state InternalDiff reads, as the model reads it.
std::string FontText(const gfx::TFont& f) {
  // Name as hex, size, color, style bits and charset number, separated by commas.
  return Hex(f.Name()) + "," + std::to_string(f.Size()) + "," + std::to_string(f.Color()) + "," +
         std::to_string(f.Style().Bits()) + "," + std::to_string(int(f.Charset()));
}

std::string StateText(const TfrxComponent& c) {
  // Bounds use %.17g and flags use 0/1, so the model sees the exact state.
  return Exact(static_cast<double>(c.Left())) + "," + Exact(static_cast<double>(c.Top())) + "," +
         Exact(static_cast<double>(c.Width())) + "," + Exact(static_cast<double>(c.Height())) + "," +
         (c.Visible() ? "1" : "0") + "," + (c.ParentFont() ? "1" : "0") + "," + std::to_string(c.Tag) + "," +
         FontText(*c.Font());
}

struct DiffRandom {
  // A fixed seed gives the same 3000 cases every run.
  std::mt19937 rng{20260104};
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  double Number() {
    // Cases 4 and 5 both fall to the default, so multiples of 1/8 make up a third of the values.
    switch (Pick(0, 5)) {
      case 0: return Pick(-2000 * 64, 2000 * 64) / 64.0;
      case 1: return Pick(-10000000, 10000000) / std::pow(10.0, Pick(0, 6));
      case 2: return Pick(1, 99) * 1e-6;  // the exponent form
      // The largest value is 9e15+999, which is still below 2^53, so the sum is an exact integer.
      case 3: return Pick(-9, 9) * 1e15 + Pick(0, 999);
      default: return Pick(0, 2000 * 8) / 8.0;
    }
  }
  // Differences near the 0.0001 threshold on both sides, never on it.
  double Near(double v) {
    // Two entries in eleven leave the value unchanged, and 3.5 is far beyond the threshold.
    static const double deltas[] = {0, 0, 0, 5e-5, -5e-5, 9.9e-5, -9.9e-5, 1.01e-4, -1.01e-4, 2e-4, 3.5};
    return v + deltas[Pick(0, 10)];
  }
  AnsiString FontName() {
    static const char* const names[] = {
        "Arial",
        "arial",
        "Times New Roman",
        "Courier \"New\"",
        "A<B>C",
        "line\nbreak\r",
        "\xd8\xf0\xe8\xf4\xf2",  // a Russian name in 1251
        "&quot;quoted&quot;",
        "A font name long enough to escape & too",
        "",
    };
    return names[Pick(0, 9)];
  }
  void Font(gfx::TFont& f) {
    f.SetName(FontName());
    // Four sizes in five fall in 6..30; the rest include zero and negative sizes.
    f.SetSize(Pick(0, 4) ? Pick(6, 30) : Pick(-20, 5));
    // One color in four has the high byte set, with a small index below it.
    f.SetColor(Pick(0, 3) ? Pick(0, 0xFFFFFF) : static_cast<gfx::TColor>(0xFF000000u | unsigned(Pick(0, 30))));
    f.SetStyle(gfx::TFontStyles::FromBits(unsigned(Pick(0, 15))));
    // Three charsets in four are 1; the rest are any byte.
    f.SetCharset(static_cast<gfx::TFontCharset>(Pick(0, 3) ? 1 : Pick(0, 255)));
  }
  // Another font that differs in some fields.
  void Vary(const gfx::TFont& from, gfx::TFont& f) {
    // The copy starts equal to from. Each field is then replaced from an independent random font,
    // with a chance of 1/3 for the name, 1/4 for size, color and style, and 1/5 for charset.
    f.Assign(from);
    gfx::TFont other;
    Font(other);
    if (Pick(0, 2) == 0) f.SetName(other.Name());
    if (Pick(0, 3) == 0) f.SetSize(other.Size());
    if (Pick(0, 3) == 0) f.SetColor(other.Color());
    if (Pick(0, 3) == 0) f.SetStyle(other.Style());
    if (Pick(0, 4) == 0) f.SetCharset(other.Charset());
  }
};

// Objects are made without an owner, so the caller's unique_ptr frees them; any other kind gives a
// shape.
TfrxComponent* Make(const std::string& kind) {
  if (kind == "band") return new TfrxMasterData(nullptr);
  if (kind == "nullband") return new TfrxNullBand(nullptr);
  if (kind == "memo") return new TfrxMemoView(nullptr);
  return new TfrxShapeView(nullptr);
}

TEST_F(TreeModel, AttributeDifferencesAgreeWithAnIndependentModelAndReadBackWithExpat) {
  DiffRandom r;
  // The current decimal separator goes to the model first, as hex, so the model formats numbers
  // the same way.
  const char separator = rtl::CurrentFormatSettings().DecimalSeparator;
  std::string input = "sep " + Hex(std::string(1, separator)) + "\n";
  std::vector<std::string> mine;  // the program's texts, for the failure messages
  static const char* const kinds[] = {"band", "nullband", "memo", "view"};
  // Each case adds three lines (diff, font, all) and three entries to mine, in the same order.
  for (int i = 0; i < 3000; ++i) {
    const std::string kind = kinds[r.Pick(0, 3)];
    std::unique_ptr<TfrxComponent> self(Make(kind)), other(Make(kind));
    const double l = r.Number(), t = r.Number(), w = r.Number(), h = r.Number();
    other->SetBounds(l, t, w, h);
    self->SetBounds(r.Near(l), r.Near(t), r.Near(w), r.Near(h));
    other->SetVisible(r.Pick(0, 3) != 0);
    // Two cases in three keep the same visibility.
    self->SetVisible(r.Pick(0, 2) ? other->Visible() : !other->Visible());
    other->Tag = r.Pick(-3, 3);
    self->Tag = r.Pick(0, 2) ? other->Tag : r.Pick(-100000, 100000);
    r.Font(*other->Font());
    r.Vary(*other->Font(), *self->Font());
    other->SetParentFont(r.Pick(0, 1) == 0);
    self->SetParentFont(r.Pick(0, 1) == 0);
    bool autoWidth = false;
    // Only custom memos have AutoWidth; its value is sent as a flag because the model needs it.
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(self.get())) {
      autoWidth = r.Pick(0, 2) == 0;
      memo->SetAutoWidth(autoWidth);
    }
    const AnsiString diff = self->InternalDiff(other.get());
    input += "diff " + kind + " " + (autoWidth ? "1 " : "0 ") + StateText(*self) + " " + StateText(*other) + " " +
             Hex(diff) + "\n";
    mine.push_back(diff);
    static const char* const separators[] = {" ", " ", "; ", "\n", "|"};
    const std::string sep = separators[r.Pick(0, 4)];
    const AnsiString fonts = TfrxComponent::DiffFont(*self->Font(), *other->Font(), sep);
    input +=
        "font " + Hex(sep) + " " + FontText(*self->Font()) + " " + FontText(*other->Font()) + " " + Hex(fonts) + "\n";
    mine.push_back(fonts);
    const AnsiString all = self->AllDiff(nullptr);
    // There is no other object here, so "-" stands in its state field.
    input += "all " + kind + " " + StateText(*self) + " - " + Hex(all) + "\n";
    mine.push_back(all);
  }
  const std::vector<std::string> expected = RunModel("diff_model.py", input, "zarnik-diff-model-");
  ASSERT_EQ(expected.size(), mine.size()) << "the model ended early";
  int mismatches = 0;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const std::string& e = expected[i];
    // Each model line is "hex verdict". "-" accepts any text, but the verdict must still be "ok".
    const std::string wanted = e.substr(0, e.find(' ')), verdict = e.substr(e.find(' ') + 1);
    const bool same = (wanted == "-" || wanted == Hex(mine[i])) && verdict == "ok";
    if (!same && ++mismatches <= 10)
      ADD_FAILURE() << "case " << i / 3
                    << (i % 3 == 0   ? " InternalDiff"
                        : i % 3 == 1 ? " DiffFont"
                                     : " AllDiff")
                    << ": program \"" << mine[i] << "\", model " << e;
  }
}

// ---- rounding to eight decimals

// A long double as "M E" with value M * 2^E exactly (M odd or 0).
std::string ExactParts(long double v) {
  if (v == 0) return "0 0";
  int e = 0;
  // For example, 0.75 gives m=0.75 and e=0; with 64 bits this becomes m=0.75·2^64 and e=-64.
  long double m = std::frexp(v, &e);  // |m| in [0.5, 1)
  const int bits = std::numeric_limits<long double>::digits;
  m = std::ldexp(m, bits);
  e -= bits;
  const std::string sign = m < 0 ? "-" : "";
  // The whole number |m| taken 32 bits at a time (it fits 128 bits).
  long double rest = std::fabs(m);
  unsigned __int128 whole = 0;
  // The shift starts at the highest multiple of 32 below bits (32 for both 53 and 64), so each
  // part is under 2^32.
  for (int shift = ((bits + 31) / 32 - 1) * 32; shift >= 0; shift -= 32) {
    const long double part = std::floor(std::ldexp(rest, -shift));
    whole = (whole << 32) | static_cast<unsigned __int128>(static_cast<std::uint64_t>(part));
    rest -= std::ldexp(part, shift);
  }
  // Dropping trailing zero bits makes the form unique: 3·2^62 with e=-64 becomes 3 with e=-2,
  // written "3 -2". The loop stops because whole is nonzero.
  while (whole % 2 == 0) {
    whole /= 2;
    ++e;
  }
  std::string digits;
  for (unsigned __int128 x = whole; x > 0; x /= 10) digits.insert(digits.begin(), char('0' + int(x % 10)));
  return sign + digits + " " + std::to_string(e);
}

TEST_F(TreeModel, RoundingToEightDecimalsAgreesWithExactArithmetic) {
  // The fixed seed gives the same 20000 values every run.
  std::mt19937_64 rng(8);
  auto pick = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); };
  // These hand-picked values cover zero, ±1, and exact half-units at the eighth decimal.
  std::vector<long double> values = {0.0L, 1.0L, -1.0L, 0.5e-8L, 1.5e-8L, 2.5e-8L, -2.5e-8L, 210 * 3.7795275590551181L};
  for (int i = 0; i < 20000; ++i) {
    switch (i % 4) {
      // The long double division rarely lands exactly on the half, so these values straddle it
      // closely.
      case 0: values.push_back((pick(-1000000000000LL, 1000000000000LL) + 0.5L) / 1e8L); break;  // near halves
      // Offsets of a few 1e-17 sit just around values with eight decimals.
      case 1: values.push_back(pick(-1000000, 1000000) / 1e8L + pick(-3, 3) * 1e-17L); break;
      // Integers divided by powers of two are exact binary fractions, and some of them fall
      // exactly on a half at 1e8 scale.
      case 2: values.push_back(static_cast<long double>(pick(-(1LL << 62), 1LL << 62)) / (1LL << pick(0, 62))); break;
      default: values.push_back(pick(1, 5000) * 3.7795275590551181L / pick(1, 7)); break;  // millimetres as pixels
    }
  }
  // The model is told the long double precision so that it can work with the same mantissa width.
  std::string input = "bits " + std::to_string(std::numeric_limits<long double>::digits) + "\n";
  for (long double v : values) input += ExactParts(v) + "\n";
  const std::vector<std::string> expected = RunModel("round_model.py", input, "zarnik-round-model-");
  ASSERT_EQ(expected.size(), values.size()) << "the model ended early";
  int mismatches = 0, halves = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const long double scaled = values[i] * 1e8L;
    // This counts values whose scaled fraction is exactly 0.5 in long double.
    halves += scaled - std::floor(scaled) == 0.5L;
    // Both sides are compared as exact mantissa and exponent, so the result must match to the last
    // bit.
    if (ExactParts(vuzRound8(values[i])) != expected[i] && ++mismatches <= 10)
      ADD_FAILURE() << "value " << ExactParts(values[i]) << ": program " << ExactParts(vuzRound8(values[i]))
                    << ", model " << expected[i];
  }
  EXPECT_GT(halves, 100);  // the halves to even were met
}

}  // namespace
}  // namespace report_test
