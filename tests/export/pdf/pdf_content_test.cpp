// Page content: operator text per object kind, numbers and colours, dash
// styles, arrows, text placement over alignments and rotations, and the glyph
// codes and names of the document fonts. The expected operator texts were
// worked out by hand from the coordinate rules (a page of 794 x 1123 pixels
// without margins: X(v) = 0.75 v, Y(v) = 842.25 - 0.75 v); the whole pages
// are drawn by independent readers in pdf_readers_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "pdf_fixture.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/jpeg_codec.h"
#include "report/text/vuzDrawText.h"
#include "report/vuzChBox.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassShape.h"
#include "tests/support/watchdog.h"

namespace export_test {

namespace {

using namespace report;
using namespace rtl::literals;

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

// A filter with one open page of 794 x 1123 pixels and no margins.
class PdfContent : public ::testing::Test {
 public:
  PdfContent() {
    FixFilter(filter);
    filter.Stream = &out;
    page.SetBounds(0, 0, 794, 1123);
    page.SetLeftMargin(0);
    page.SetTopMargin(0);
    page.SetRightMargin(0);
    page.SetBottomMargin(0);
    filter.Start();
    filter.StartPage(&page, 0);
  }
  ~PdfContent() override {
    filter.FinishPage(&page, 0, /*completed=*/true);
    filter.Finish(true);
  }
  // The operators one object adds.
  std::string Add(TfrxView& view) {
    filter.Content().clear();
    filter.AddObject(&view);
    return filter.Content();
  }
  template <class T>
  T& Make(long double l, long double t, long double w, long double h) {
    views.push_back(std::make_unique<T>(nullptr));
    T& v = static_cast<T&>(*views.back());
    v.SetBounds(l, t, w, h);
    return v;
  }
  TfrxMemoView& Memo(const char* utf8, long double l = 0, long double t = 0, long double w = 200, long double h = 20) {
    auto& m = Make<TfrxMemoView>(l, t, w, h);
    m.SetText(rtl::Utf8ToWide(utf8));
    m.Font()->SetName("DejaVu Sans");
    return m;
  }

  PdfScope scope;
  TfrxPDFExport filter;
  rtl::TMemoryStream out;
  TfrxReportPage page{nullptr};
  std::vector<std::unique_ptr<TfrxView>> views;
};

TEST(PdfNumbers, NumbersColoursAndDashes) {
  struct Num {
    double v;
    const char* text;
  } nums[] = {{12, "12"}, {12.5, "12.50"}, {-0.75, "-0.75"}, {0, "0"}, {595.5, "595.50"}, {1e-17, "0.00"}};
  for (const Num& n : nums) EXPECT_EQ(PdfNum(n.v), n.text) << n.v;
  // PdfColor: two digits of (c x 100) div 256
  EXPECT_EQ(PdfColor(10), "0.03 0 0");
  EXPECT_EQ(PdfColor(0xFF00FF), "1 0 1");
  EXPECT_EQ(PdfFillRect(0, 0, 10, 5, 0xFFFFFF),
            "0 w\r\n1 1 1 RG\r\n1 1 1 rg\r\n0 0 m\r\n10 0 l\r\n10 5 l\r\n0 5 l\r\nB\r\n");
  struct Dash {
    TfrxFrameStyle style;
    double width;
    const char* line;
  } dashes[] = {
      {fsSolid, 1, "[] 0 d\r\n"},
      {fsDash, 1, "[6 ] 0 d\r\n"},
      {fsDot, 1, "[2 6 ] 0 d\r\n"},
      {fsDashDot, 1, "[6 6 2 6 ] 0 d\r\n"},
      {fsDashDotDot, 0.5, "[3 3 1 3 1 3 ] 0 d\r\n"},
      {fsDouble, 2, "[] 0 d\r\n"},
      {fsAltDot, 2, "[] 0 d\r\n"},
      {fsSquare, 2, "[] 0 d\r\n"},
  };
  for (const Dash& d : dashes) EXPECT_EQ(PdfDash(d.style, d.width), d.line) << d.style;
  EXPECT_EQ(EscapeSpecialChar("a(b)c\\\r\n"), "a\\(b\\)c\\\\\\r\\n");
  EXPECT_EQ(StrToUTF16H(u"Aя"), "FEFF0041044F");
  EXPECT_EQ(PdfURI(u"http://x.org/a b/я"), "http://x.org/a%20b/%D1%8F");
}

// Numbers at and beyond the bound readers accept: held to it with their
// sign, whole (no text cut short), NaN as 0; within it, as before.
TEST(PdfNumbers, ExtremesAreHeldToTheBound) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  ASSERT_EQ(kPdfNumLimit, 2147483647.0);
  struct Num {
    double v;
    const char* text;
  } nums[] = {
      {2147483647.0, "2147483647"},
      {-2147483647.0, "-2147483647"},
      {2147483646.5, "2147483646.50"},
      {-2147483646.995, "-2147483647.00"},
      {2147483647.5, "2147483647"},
      {2147483648.0, "2147483647"},
      {-2147483648.0, "-2147483647"},
      {9e13 + 0.5, "2147483647"},
      {9e15, "2147483647"},
      {9e15 + 1, "2147483647"},
      {1e16, "2147483647"},
      {1e300, "2147483647"},
      {-1e300, "-2147483647"},
      {std::numeric_limits<double>::max(), "2147483647"},
      {std::numeric_limits<double>::lowest(), "-2147483647"},
      {inf, "2147483647"},
      {-inf, "-2147483647"},
      {std::nan(""), "0"},
      {-std::nan(""), "0"},
      {1e-300, "0.00"},
      {-1e-300, "-0.00"},
      {std::numeric_limits<double>::denorm_min(), "0.00"},
      {0.005, "0.01"},
      {123456789.125, "123456789.13"},
  };
  for (const Num& n : nums) {
    EXPECT_EQ(PdfNum(n.v), n.text) << n.v;
    std::string appended;
    AppendPdfNum(appended, n.v);
    EXPECT_EQ(appended, n.text) << n.v;
  }
}

// Appended numbers are PdfNum's texts, and both are two-decimal texts of
// values with whole cents, over many random values.
TEST(PdfNumbers, AppendedTextsOverRandomValues) {
  std::mt19937_64 random(42);
  std::string appended = "x";
  std::string expected = "x";
  const double special[] = {0.005,       -0.005,   0.015, 1e-300, -0.0,
                            9e13,        9e15 + 2, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                            std::nan("")};
  for (double v : special) {
    AppendPdfNum(appended, v);
    expected += PdfNum(v);
  }
  for (int i = 0; i < 100000; ++i) {
    // Whole cents: exact as "%.2f" writes them, whole values without decimals.
    const long long cents = static_cast<long long>(random() % 2'000'000'001) - 1'000'000'000;
    const double v = static_cast<double>(cents) / 100;
    char text[64];
    if (cents % 100 == 0)
      std::snprintf(text, sizeof text, "%lld", cents / 100);
    else
      std::snprintf(text, sizeof text, "%.2f", v);
    ASSERT_EQ(PdfNum(v), text) << cents;
    // Any double, through both ways.
    const double any = std::ldexp(static_cast<double>(random() % 2'000'001) - 1'000'000.0, int(random() % 80) - 40);
    if (any != std::trunc(any) && std::fabs(any) < 9e13) {
      // Cents rounded halves away from zero.
      const long long c = std::llround(std::fabs(any) * 100);
      std::snprintf(text, sizeof text, "%s%lld.%02lld", any < 0 ? "-" : "", c / 100, c % 100);
      ASSERT_EQ(PdfNum(any), text) << any;
      // A tie of a half cent, exact in binary (an odd number of eighths).
      const double tie = (2 * std::floor(any) + 1) / 8;
      const long long t = std::llround(std::fabs(tie) * 100);
      std::snprintf(text, sizeof text, "%s%lld.%02lld", tie < 0 ? "-" : "", t / 100, t % 100);
      ASSERT_EQ(PdfNum(tie), text) << tie;
    }
    AppendPdfNum(appended, any);
    appended += ' ';
    expected += PdfNum(any) + " ";
  }
  EXPECT_EQ(appended, expected);
}

// PdfRoundEven is the engine's rounding of a double, over random values,
// halves, the ends of int and what is not finite.
TEST(PdfNumbers, RoundEvenAsTheEngine) {
  std::vector<double> values = {0.5,
                                1.5,
                                2.5,
                                -0.5,
                                -1.5,
                                -2.5,
                                0.49999999999999994,
                                -0.0,
                                2147483647.5,
                                2147483646.5,
                                2147483648.0,
                                -2147483648.5,
                                -2147483647.5,
                                -2147483649.0,
                                1e300,
                                -1e300,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::nan("")};
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const double whole = static_cast<double>(static_cast<long long>(random() % 6'000'000'001) - 3'000'000'000);
    values.push_back(whole + 0.5);
    values.push_back(std::ldexp(static_cast<double>(random() % 2'000'001) - 1'000'000.0, int(random() % 50) - 25));
  }
  for (double v : values) ASSERT_EQ(PdfRoundEven(v), vuzRoundEven(v)) << v;
}

TEST_F(PdfContent, PdfColorCacheAndTexts) {
  EXPECT_EQ(filter.GetPDFColor(0), "0 0 0");
  EXPECT_EQ(filter.GetPDFColor(0xFFFFFF), "1 1 1");
  EXPECT_EQ(filter.GetPDFColor(128), "0.50 0 0");
  EXPECT_EQ(filter.GetPDFColor(128), "0.50 0 0");
  EXPECT_EQ(filter.GetPDFColor(0xFF0000), "0 0 1");
}

TEST_F(PdfContent, ShapesLinesAndChecks) {
  struct Case {
    const char* what;
    std::function<TfrxView&(PdfContent&)> make;
    const char* ops;
  } cases[] = {
      {"rectangle, clear", [](PdfContent& t) -> TfrxView& { return t.Make<TfrxShapeView>(10, 20, 40, 30); },
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1 1 1 rg\r\n7.50 804.75 30 22.50 re\r\nS\r\n"},
      {"rectangle, filled, dashed",
       [](PdfContent& t) -> TfrxView& {
         auto& s = t.Make<TfrxShapeView>(10, 20, 40, 30);
         s.SetColor(0x00FF00);
         s.Frame()->SetStyle(fsDash);
         return s;
       },
       "[6 ] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0 1 0 rg\r\n7.50 804.75 30 22.50 re\r\nB\r\n"},
      {"triangle",
       [](PdfContent& t) -> TfrxView& {
         auto& s = t.Make<TfrxShapeView>(10, 20, 40, 30);
         s.SetShape(skTriangle);
         return s;
       },
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1 1 1 rg\r\n22.50 827.25 m 37.50 804.75 l 7.50 804.75 l 22.50 827.25 "
       "l\r\nS\r\n"},
      {"diamond",
       [](PdfContent& t) -> TfrxView& {
         auto& s = t.Make<TfrxShapeView>(10, 20, 40, 30);
         s.SetShape(skDiamond);
         return s;
       },
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1 1 1 rg\r\n22.50 827.25 m 37.50 816 l 22.50 804.75 l 7.50 816 l 22.50 827.25 "
       "l\r\nS\r\n"},
      {"diagonal 1",
       [](PdfContent& t) -> TfrxView& {
         auto& s = t.Make<TfrxShapeView>(10, 20, 40, 30);
         s.SetShape(skDiagonal1);
         return s;
       },
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n7.50 804.75 m\r\n37.50 827.25 l\r\nS\r\n"},
      {"diagonal 2",
       [](PdfContent& t) -> TfrxView& {
         auto& s = t.Make<TfrxShapeView>(10, 20, 40, 30);
         s.SetShape(skDiagonal2);
         return s;
       },
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n7.50 827.25 m\r\n37.50 804.75 l\r\nS\r\n"},
      {"round rectangle, Curve 0: radius 7.48",
       [](PdfContent& t) -> TfrxView& {
         auto& s = t.Make<TfrxShapeView>(0, 0, 40, 20);
         s.SetShape(skRoundRectangle);
         s.SetCurve(0);
         return s;
       },
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1 1 1 rg\r\n5.61 827.25 m\r\n24.39 827.25 l\r\n27.20 827.25 30 830.06 30 "
       "832.86 "
       "c\r\n30 836.64 l\r\n30 839.45 27.20 842.25 24.39 842.25 c\r\n5.61 842.25 l\r\n2.81 842.25 0 839.45 0 836.64 "
       "c\r\n0 832.86 l\r\n0 830.06 2.81 827.25 5.61 827.25 c\r\nS\r\n"},
      {"horizontal line with a solid arrow at its end",
       [](PdfContent& t) -> TfrxView& {
         auto& l = t.Make<TfrxLineView>(0, 0, 100, 0);
         l.SetArrowEnd(true);
         l.SetArrowSolid(true);
         l.SetArrowLength(20);
         l.SetArrowWidth(5);
         return l;
       },
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0 842.25 m\r\n75 842.25 l\r\nS\r\n[] 0 d\r\n60 838.50 m\r\n75 842.25 l\r\n60 "
       "846 "
       "l\r\n1 j\r\n0 0 0 rg\r\nb\r\n"},
      {"vertical line, arrow longer than the line",
       [](PdfContent& t) -> TfrxView& {
         auto& l = t.Make<TfrxLineView>(0, 0, 0, 10);
         l.SetArrowEnd(true);
         l.SetArrowLength(20);
         l.SetArrowWidth(5);
         return l;
       },
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0 842.25 m\r\n0 834.75 l\r\nS\r\n[] 0 d\r\n-3.75 849.75 m\r\n0 834.75 "
       "l\r\n3.75 "
       "849.75 l\r\nS\r\n"},
      {"unchecked check box: nothing",
       [](PdfContent& t) -> TfrxView& {
         auto& c = t.Make<TfrxCheckBoxView>(0, 0, 16, 16);
         c.SetChecked(false);
         return c;
       },
       ""},
      {"checked, no full frame: the mark only",
       [](PdfContent& t) -> TfrxView& {
         auto& c = t.Make<TfrxCheckBoxView>(0, 0, 16, 16);
         c.SetChecked(true);
         return c;
       },
       "[] 0 d\r\n0 0 0 RG\r\n1.50 w\r\n1 1 1 rg\r\n1.50 836.25 m 4 833.25 l 9 840.54 l\r\nS\r\n"},
      {"checked with a frame: mark and box",
       [](PdfContent& t) -> TfrxView& {
         auto& c = t.Make<TfrxCheckBoxView>(0, 0, 16, 16);
         c.SetChecked(true);
         c.Frame()->SetTyp(15);
         return c;
       },
       "[] 0 d\r\n0 0 0 RG\r\n1.50 w\r\n1 1 1 rg\r\n1.50 836.25 m 4 833.25 l 9 840.54 l\r\n0 842.25 m 12 842.25 l 12 "
       "832.50 l 0 832.50 l 0 842.25 l\r\nS\r\n"},
      {"checked, pen and fill of two colours: each its own",
       [](PdfContent& t) -> TfrxView& {
         auto& c = t.Make<TfrxCheckBoxView>(0, 0, 16, 16);
         c.SetChecked(true);
         c.Frame()->SetColor(0x0000FF);
         c.SetColor(0x00FF00);
         return c;
       },
       "[] 0 d\r\n1 0 0 RG\r\n1.50 w\r\n0 1 0 rg\r\n1.50 836.25 m 4 833.25 l 9 840.54 l\r\nB\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Add(c.make(*this)), c.ops) << c.what;
}

TEST_F(PdfContent, DispatchOfViews) {
  struct Case {
    const char* what;
    std::function<TfrxView&(PdfContent&)> make;
    bool text, picture;
  } cases[] = {
      {"plain memo", [](PdfContent& t) -> TfrxView& { return t.Memo("Text"); }, true, false},
      {"hatched memo",
       [](PdfContent& t) -> TfrxView& {
         auto& m = t.Memo("Text");
         m.SetBrushStyle(gfx::bsCross);
         return m;
       },
       false, true},
      {"tagged memo",
       [](PdfContent& t) -> TfrxView& {
         auto& m = t.Memo("<b>Text</b>");
         m.SetAllowHTMLTags(true);
         return m;
       },
       false, true},
      {"picture", [](PdfContent& t) -> TfrxView& { return t.Make<TfrxPictureView>(0, 0, 30, 30); }, false, true},
      {"page background",
       [](PdfContent& t) -> TfrxView& {
         auto& p = t.Make<TfrxPictureView>(0, 0, 30, 30);
         p.SetName("_pagebackground");
         return p;
       },
       false, false},
      {"zero width", [](PdfContent& t) -> TfrxView& { return t.Make<TfrxPictureView>(0, 0, 0, 30); }, false, false},
  };
  for (const Case& c : cases) {
    const std::string ops = Add(c.make(*this));
    EXPECT_EQ(ops.find("> Tj") != std::string::npos, c.text) << c.what << "\n" << ops.substr(0, 300);
    EXPECT_EQ(ops.find("\r\nBI\r\n") != std::string::npos, c.picture) << c.what;
    EXPECT_EQ(Count(ops, "q\r\n"), Count(ops, "Q\r\n")) << c.what;
    if (c.picture) {
      // a 3-component JPEG right after "ID" and one white-space byte
      EXPECT_NE(ops.find("/CS /RGB\r\n/BPC 8\r\n/I true\r\n/F [/DCT]\r\nID\n\xFF\xD8"), std::string::npos) << c.what;
    }
  }
  filter.HTMLTags = false;
  auto& tagged = Memo("<b>Text</b>");
  tagged.SetAllowHTMLTags(true);
  EXPECT_NE(Add(tagged).find("> Tj"), std::string::npos);
  filter.Background = true;
  auto& back = Make<TfrxPictureView>(0, 0, 30, 30);
  back.SetName("_pagebackground");
  EXPECT_NE(Add(back).find("BI"), std::string::npos);
}

// The "x y Td" of each line.
std::vector<std::pair<double, double>> Positions(const std::string& ops) {
  std::vector<std::pair<double, double>> v;
  const std::regex td(R"(BT\r\n(-?[\d.]+) (-?[\d.]+) Td)");
  for (std::sregex_iterator it(ops.begin(), ops.end(), td), end; it != end; ++it)
    v.emplace_back(std::stod((*it)[1].str()), std::stod((*it)[2].str()));
  return v;
}

// A raster fallback is drawn at three pixels per report pixel; one wider
// or taller than a canvas draws on (11,000 report pixels at that scale is
// 33,003) came out as a blank JPEG. The scale is lowered to fit instead,
// and the picture holds what the object draws.
TEST_F(PdfContent, RasterFallbacksBeyondACanvasAreDrawnAtALowerScale) {
  filter.PrintOptimized = true;
  gfx::TBitmap black(8, 8);
  for (int y = 0; y < black.Height(); ++y) std::fill_n(black.ScanLine(y), black.RowStride(), 0);
  const struct {
    double w, h;
    int bw, bh;  // the JPEG's size
  } cases[] = {
      {100, 20, 303, 63},          // three pixels per report pixel and three more
      {11000, 20, 32765, 63},      // lowered to fit
      {20, 11000, 63, 32765},      // and so for the height
      {2000000, 2000, 32766, 34},  // far beyond: a strip
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    auto& view = Make<TfrxPictureView>(0, 0, c.w, c.h);
    view.SetStretched(true);
    view.SetKeepAspectRatio(false);
    view.Picture()->SetGraphic(&black);
    const std::string ops = Add(view);
    const std::size_t id = ops.find("ID\n");
    ASSERT_NE(id, std::string::npos);
    EXPECT_NE(ops.find("/W " + std::to_string(c.bw) + "\r\n/H " + std::to_string(c.bh) + "\r\n"), std::string::npos)
        << ops.substr(0, id);
    const gfx::jpeg::Image image =
        gfx::jpeg::Decode(std::string_view(ops).substr(id + 3, ops.find("\r\nEI", id) - id - 3));
    ASSERT_EQ(image.width, c.bw);
    ASSERT_EQ(image.height, c.bh);
    std::size_t dark = 0;
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
      dark += image.pixels[i] < 64 && image.pixels[i + 1] < 64 && image.pixels[i + 2] < 64;
    EXPECT_GT(dark, image.pixels.size() / 3 / 2) << "mostly the black picture, not blank";
  }
}

// Underlines are ruled one line height apart down the text's height, but
// only where they fall on the page, and at most 100,000 of them: a text
// 1e300 high, one starting far above the page, or a line height of a
// millionth of a pixel wrote a line for each (or an int count overflowed).
TEST_F(PdfContent, UnderlinesAreRuledOnlyOnThePage) {
  auto& probe = Memo("u");
  TfrxDrawText& dt = *vuzDrawText();
  dt.SetFont(*probe.Font());
  dt.SetGaps(0, 0, 0);
  const double lh = dt.LineHeight();
  ASSERT_GT(lh, 5);
  const int onPage = static_cast<int>((1123 - 1) / lh);  // below a memo at the page's top
  const struct {
    const char* what;
    long double top, height, lineSpacing;
    int lines;
  } cases[] = {
      // Ruled as the preview rules: the last line above the box's bottom.
      {"five lines", 0, 5 * lh + probe.GapY() + 2, 0, 5},
      {"four lines in five line heights", 0, 5 * lh + probe.GapY() + 1, 0, 4},
      {"1e300 high", 0, 1e300L, 0, onPage},
      {"from 1e9 above the page to 1e9 below", -1e9L, 2e9L, 0, onPage},
      {"below the page", 2000, 1e6L, 0, 0},
      {"a millionth of a pixel apart", 0, 100, -lh + 1e-6, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    support::Watchdog watchdog;
    auto& m = Memo("u", 0, c.top, 200, c.height);
    m.SetUnderlines(true);
    m.SetLineSpacing(c.lineSpacing);
    const std::string ops = Add(m);
    const int lines = Count(ops, " l\r\nS\r\n");
    if (c.lines == onPage) {
      EXPECT_NEAR(lines, onPage, 1);
    } else {
      EXPECT_EQ(lines, c.lines);
    }
  }
}

// A text with a drop shadow is framed and ruled inside the shadow, where the
// preview draws it and where its fill ends: the frame's right side and bottom
// and the ruled lines' right ends stop at the box less the shadow's width.
// A memo at (100, 100) of 200 x 120 pixels, framed on all sides.
TEST_F(PdfContent, AShadowedTextIsFramedAndRuledInsideItsShadow) {
  const struct {
    const char* what;
    bool shadow;
    long double shadowWidth;
    double right, bottom;  // X(100 + 200 - s), Y(100 + 120 - s)
  } cases[] = {
      {"no shadow", false, 16, 225, 677.25},
      {"a shadow of 16", true, 16, 213, 689.25},
      {"a shadow of 4", true, 4, 222, 680.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& m = Memo("u", 100, 100, 200, 120);
    m.Frame()->SetTyp(15);
    m.Frame()->SetDropShadow(c.shadow);
    m.Frame()->SetShadowWidth(c.shadowWidth);
    m.SetUnderlines(true);
    const std::string ops = Add(m);
    // Every line drawn: "x y m" then "x y l". The sides run up and down.
    const std::regex line(R"(([-0-9.]+) ([-0-9.]+) m\r\n([-0-9.]+) ([-0-9.]+) l\r\n)");
    double maxX = -1e9, sideBottom = 1e9;
    int lines = 0;
    for (auto it = std::sregex_iterator(ops.begin(), ops.end(), line); it != std::sregex_iterator(); ++it) {
      const double x1 = std::stod((*it)[1]), y1 = std::stod((*it)[2]), x2 = std::stod((*it)[3]),
                   y2 = std::stod((*it)[4]);
      maxX = std::max({maxX, x1, x2});
      if (x1 == x2) sideBottom = std::min({sideBottom, y1, y2});
      ++lines;
    }
    ASSERT_GT(lines, 4) << "four sides and ruled lines\n" << ops;
    EXPECT_NEAR(maxX, c.right, 0.006) << "the right side and the ruled lines' ends\n" << ops;
    EXPECT_NEAR(sideBottom, c.bottom, 0.006) << "the sides' lower ends\n" << ops;
  }
}

// A shadow that is not shown takes no room: a text without DropShadow is
// placed by its whole box whatever its ShadowWidth, as the preview places it
// (its inner box shrinks only for a shadow it draws).
TEST_F(PdfContent, AShadowNotShownMovesNoText) {
  const struct {
    const char* what;
    TfrxHAlign h;
    TfrxVAlign v;
    int rotation;
  } cases[] = {
      {"right", haRight, vaTop, 0},
      {"centred", haCenter, vaCenter, 0},
      {"at the bottom", haLeft, vaBottom, 0},
      {"turned, right and at the bottom", haRight, vaBottom, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<double, double>> at[2];
    for (int i = 0; i < 2; ++i) {
      auto& m = Memo("Ab", 100, 100, 200, 60);
      m.SetHAlign(c.h);
      m.SetVAlign(c.v);
      m.SetRotation(c.rotation);
      m.Frame()->SetShadowWidth(i == 0 ? 0 : 16);
      at[i] = Positions(Add(m));
    }
    ASSERT_EQ(at[0].size(), 1u);
    EXPECT_EQ(at[0], at[1]) << "a shadow width of 0 and of 16, neither shown";
  }
}

TEST_F(PdfContent, TextPlacementOverAlignmentsAndRotations) {
  auto place = [&](TfrxHAlign h, TfrxVAlign v, int rotation = 0, long double charSpacing = 0) {
    auto& m = Memo("Ab", 100, 100, 200, 60);
    m.SetHAlign(h);
    m.SetVAlign(v);
    m.SetRotation(rotation);
    m.SetCharSpacing(charSpacing);
    return Add(m);
  };
  const auto left = Positions(place(haLeft, vaTop));
  const auto right = Positions(place(haRight, vaTop));
  const auto center = Positions(place(haCenter, vaTop));
  const auto bottom = Positions(place(haLeft, vaBottom));
  const auto middle = Positions(place(haLeft, vaCenter));
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  // Left edge: X(100 + GapX + size x 0.01 + GapX / 2) = 0.75 x 103.1 (10-point font, GapX 2).
  EXPECT_NEAR(left[0].first, 77.33, 0.011);
  // Baseline of the first line: Y(100 + GapY - 1 + LH).
  EXPECT_GT(left[0].second, bottom[0].second);
  EXPECT_NEAR(middle[0].second, (left[0].second + bottom[0].second) / 2, 0.02);
  EXPECT_NEAR(center[0].first, (left[0].first + right[0].first) / 2, 0.02);
  EXPECT_GT(right[0].first, left[0].first + 100);
  // CharSpacing 2 moves right-aligned lines 1.5 points right (and widens them); left ones stay.
  const auto rightSpaced = Positions(place(haRight, vaTop, 0, 2));
  const auto leftSpaced = Positions(place(haLeft, vaTop, 0, 2));
  EXPECT_NEAR(leftSpaced[0].first, left[0].first, 0.001);
  EXPECT_NE(place(haRight, vaTop, 0, 2).find("1.50 Tc"), std::string::npos);
  EXPECT_LT(rightSpaced[0].first, right[0].first + 1.5 + 0.001);
  // Rotations: 90 turns round the box centre; 30 and 60 use the two size pairs.
  const std::string r90 = place(haLeft, vaTop, 90);
  EXPECT_NE(r90.find("0.00 1 -1 0.00 150 744.75 cm"), std::string::npos) << r90.substr(0, 300);
  const auto p90 = Positions(r90);
  ASSERT_EQ(p90.size(), 1u);
  // -a/2 with a = the height: a shadow not shown takes nothing off (the
  // preview's box), though its width is 4.
  EXPECT_NEAR(p90[0].first, -60 / 2.0 * 0.75, 0.011);
  const std::string r30 = place(haLeft, vaTop, 30), r60 = place(haLeft, vaTop, 60);
  EXPECT_NE(r30.find("0.87 0.50 -0.50 0.87 "), std::string::npos);
  EXPECT_NE(r60.find("0.50 0.87 -0.87 0.50 "), std::string::npos);
  // cx of 30 degrees: X(100 + (200 cos + 60 sin) / 2); of 60: X(100 + (60 cos + 200 sin) / 2)
  EXPECT_NE(r30.find(" 0.87 " + PdfNum(0.75 * (100 + (200 * 0.8660254 + 60 * 0.5) / 2)) + " "), std::string::npos)
      << r30.substr(0, 200);
  EXPECT_NE(r60.find(" 0.50 " + PdfNum(0.75 * (100 + (60 * 0.5 + 200 * 0.8660254) / 2)) + " "), std::string::npos)
      << r60.substr(0, 200);
}

TEST_F(PdfContent, TextColourFrameAndClosing) {
  auto& m = Memo("Line one\nLine two", 0, 0, 200, 60);
  m.Font()->SetColor(gfx::clTransparent);
  m.Frame()->SetTyp(15);
  m.SetColor(0xFFFF00);
  m.Font()->SetStyle({gfx::fsUnderline});
  const std::string ops = Add(m);
  EXPECT_EQ(ops.substr(0, 3), "q\r\n");
  EXPECT_EQ(ops.substr(ops.size() - 3), "Q\r\n");
  EXPECT_NE(ops.find("0 0 0 rg\r\n"), std::string::npos);  // transparent font colour: black
  EXPECT_NE(ops.find("0 1 1 rg\r\n0 797.25 150 45 re\r\nf\r\n"), std::string::npos) << ops;
  EXPECT_EQ(Count(ops, " Tj\r\n"), 2);
  EXPECT_EQ(Count(ops, "S\r\n"), 4 + 2);  // four frame sides, two underlines
  // A bad link does not lose the object: no annotation, the text is drawn.
  auto& bad = Memo("Bad link");
  bad.SetURL("@x");
  EXPECT_NE(Add(bad).find(" Tj"), std::string::npos);
}

TEST_F(PdfContent, FontsGlyphsAndNames) {
  TfrxPDFFont sans([] {
    gfx::TFont f;
    f.SetName("DejaVu Sans");
    return f;
  }());
  EXPECT_TRUE(sans.RemapString(u"", false).empty());
  const std::u16string codes = sans.RemapString(u"Ab", false);
  ASSERT_EQ(codes.size(), 2u);
  // The hexadecimal codes, first and remembered, are the codes' own.
  EXPECT_EQ(sans.RemapHex(u"Ab", false), StrToHex(codes));
  EXPECT_EQ(sans.RemapHex(u"bA", false), StrToHex(sans.RemapString(u"bA", false)));
  EXPECT_EQ(sans.RemapHex(u"", false), "");
  EXPECT_EQ(sans.UsedText(), (std::vector<std::u16string>{u"A", u"b"}));
  EXPECT_EQ(sans.Widths().size(), 2u);
  EXPECT_GT(sans.Widths()[0], 500);  // 1/1000 em
  // Right to left: the first glyph shown is the last character.
  const std::u16string hebrew = sans.RemapString(u"אבג", true);
  ASSERT_EQ(hebrew.size(), 3u);
  EXPECT_EQ(sans.UsedText()[2], u"ג");
  // A ligature maps back to every character it stands for.
  TfrxPDFFont serif([] {
    gfx::TFont f;
    f.SetName("DejaVu Serif");
    return f;
  }());
  const std::u16string fi = serif.RemapString(u"fi", false);
  if (fi.size() == 1) {
    EXPECT_EQ(serif.UsedText()[0], u"fi");
  }
  EXPECT_FALSE(sans.IsSubstitute());

  struct Name {
    const char* name;
    gfx::TFontStyles style;
    const char* base;
  } names[] = {
      {"Times New Roman", {}, "Times#20New#20Roman"},
      {"Arial", {gfx::fsBold}, "Arial,Bold"},
      {"Arial", {gfx::fsBold, gfx::fsItalic}, "Arial,BoldItalic"},
      {"MS UI Gothic", {gfx::fsBold}, "MS#20UI#20Gothic"},
      {"A(b)/c", {}, "A#28b#29#2Fc"},
  };
  for (const Name& n : names) {
    gfx::TFont f;
    f.SetName(n.name);
    f.SetStyle(n.style);
    EXPECT_EQ(TfrxPDFFont(f).GetFontName(), n.base) << n.name;
  }
  gfx::TFont cyr;
  cyr.SetName("Шрифт"_cp);
  EXPECT_EQ(TfrxPDFFont(cyr).GetFontName(), "#D8#F0#E8#F4#F2");
  gfx::TFont times;
  times.SetName("Times New Roman");
  EXPECT_TRUE(TfrxPDFFont(times).IsSubstitute());
}

TEST_F(PdfContent, FontIdentityPerStyleAndStemV) {
  auto& regular = Memo("a");
  auto& bold = Memo("b");
  bold.Font()->SetStyle({gfx::fsBold});
  auto& again = Memo("c");
  auto& listed = Memo("d");
  listed.Font()->SetName("MS UI Gothic");
  auto& listedBold = Memo("e");
  listedBold.Font()->SetName("MS UI Gothic");
  listedBold.Font()->SetStyle({gfx::fsBold});
  EXPECT_NE(Add(regular).find("/F0 10 Tf"), std::string::npos);
  EXPECT_NE(Add(bold).find("/F1 10 Tf"), std::string::npos);
  EXPECT_NE(Add(again).find("/F0 10 Tf"), std::string::npos);
  EXPECT_NE(Add(listed).find("/F2 10 Tf"), std::string::npos);
  const std::string simulated = Add(listedBold);
  EXPECT_NE(simulated.find("/F2 10 Tf"), std::string::npos);
  EXPECT_NE(simulated.find("2 Tr 0.29 w 0 0 0 RG"), std::string::npos) << simulated;
  filter.FinishPage(&page, 0, /*completed=*/true);
  filter.Compressed = false;
  filter.Finish(true);
  const std::string pdf = out.Bytes();
  EXPECT_EQ(Count(pdf, "/Subtype /Type0"), 3);
  EXPECT_NE(pdf.find("/StemV 88\r\n"), std::string::npos);   // weight 400
  EXPECT_NE(pdf.find("/StemV 166\r\n"), std::string::npos);  // weight 700
  filter.Start();                                            // the fixture closes a page and the document again
  filter.StartPage(&page, 0);
}

// A font given by its cell height (Font.Height above 0, so Size reads below
// 0) or by Height 0: the preview draws the text upright at its size; the
// user sees the PDF text upside down and mirrored off the box's left edge,
// or not at all ("-15 Tf", "0 Tf").
TEST_F(PdfContent, FontGivenByCellHeightOrHeightZeroIsDrawnUpright) {
  for (int height : {20, 0}) {
    auto& m = Memo("upright", 0, 0, 200, 40);
    m.Font()->SetHeight(height);
    const std::string ops = Add(m);
    std::smatch tf;
    ASSERT_TRUE(std::regex_search(ops, tf, std::regex("/F[0-9]+ (-?[0-9]+) Tf"))) << ops;
    EXPECT_GT(std::stoi(tf[1].str()), 0) << "Font.Height " << height << "\n" << ops;
    // The baseline lies inside the box (811.5 to 843 points up the page),
    // not above it where the clip hides the text.
    std::smatch td;
    ASSERT_TRUE(std::regex_search(ops, td, std::regex("[0-9.]+ ([0-9.]+) Td"))) << ops;
    const double y = std::stod(td[1].str());
    EXPECT_GT(y, 811.5) << "Font.Height " << height;
    EXPECT_LT(y, 843) << "Font.Height " << height;
  }
}

// Characters the face lacks all become glyph 0, which the text map ties to
// the first of them: the user copying or searching "漢字" in the PDF gets
// "漢漢" (pdftotext shows it too), characters the report never held.
TEST_F(PdfContent, MissingGlyphIsNotMappedToOneOfTheCharacters) {
  TfrxPDFFont sans([] {
    gfx::TFont f;
    f.SetName("DejaVu Sans");
    return f;
  }());
  const std::u16string codes = sans.RemapString(u"漢字", false);
  ASSERT_EQ(codes, (std::u16string{0, 0}));  // the face has neither
  for (std::size_t i = 0; i < sans.UsedGlyphs().size(); ++i)
    if (sans.UsedGlyphs()[i] == 0) {
      EXPECT_NE(sans.UsedText()[i], u"漢");
    }
}

}  // namespace

}  // namespace export_test
