// Page content: each report object as content-stream operators. Text goes
// through the shared text layout so lines break as in the preview; lines,
// shapes and check marks are paths; every other view is drawn on a bitmap
// and placed as an inline JPEG picture.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>

#include "export/pdf/vuzExportPDF.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font_engine.h"
#include "platform/gfx/jpeg_codec.h"
#include "platform/rtl/scope_guard.h"
#include "report/text/vuzDrawText.h"
#include "report/vuzChBox.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassShape.h"

namespace report {

namespace {

constexpr const char* kEol = "\r\n";

// Held with the layout lock around one text object, so no other user of the
// export's font list runs in between.
std::recursive_mutex& UnitLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Bitmaps of raster fallbacks are bounded: a giant object is drawn at a
// lower scale rather than allocating without limit.
constexpr double kMaxRasterPixels = 40e6;
// Ruled lines under one text are bounded too: a line height of a fraction of
// a pixel (a line spacing of almost minus the text's height) would give
// billions of lines on one page.
constexpr double kMaxUnderlines = 100000;

// The rectangle of an object in page coordinates and its size in points.
struct Box {
  double x1, y1, x2, y2, w, h;
};

bool HasSide(TfrxFrameTypes typ, TfrxFrameType side) { return (typ & FrameBit(side)) != 0; }

char* FormatPdfNum(char* text, double value);

// Appending in place: the content of a big report is millions of these. The
// line is put together in a buffer and appended at once.
void PutNums(std::string& c, std::initializer_list<double> values, std::string_view op) {
  constexpr std::size_t kMaxValues = 6;
  if (values.size() > kMaxValues || op.size() > 8) {
    for (double v : values) {
      AppendPdfNum(c, v);
      c += ' ';
    }
    c += op;
    c += kEol;
    return;
  }
  char text[kMaxValues * 33 + 8 + 2];
  char* p = text;
  for (double v : values) {
    p = FormatPdfNum(p, v);
    *p++ = ' ';
  }
  p = std::copy(op.begin(), op.end(), p);
  *p++ = '\r';
  *p++ = '\n';
  c.append(text, p);
}

}  // namespace

// ---------------------------------------------------------------- numbers and operators

namespace {

// The text of PdfNum into text (32 characters at least); answers its end.
// Written by hand: this runs several times for every object of every page.
// Within the bound the cents are exact (it is far below 2^53 / 100), so no
// text is cut and none runs past 14 characters ("-2147483647.00").
char* FormatPdfNum(char* text, double value) {
  char* end = text + 32;
  if (!(std::fabs(value) < kPdfNumLimit)) {
    if (std::isnan(value)) {
      *text = '0';
      return text + 1;
    }
    value = value < 0 ? -kPdfNumLimit : kPdfNumLimit;
  }
  if (value == std::trunc(value)) return std::to_chars(text, end, static_cast<long long>(value)).ptr;
  // Halves away from zero, as llround, without its call: within the bound
  // the fraction of x is exact.
  const double x = std::fabs(value) * 100;
  long long cents = static_cast<long long>(x);
  if (x - static_cast<double>(cents) >= 0.5) ++cents;
  char* p = text;
  if (value < 0) *p++ = '-';
  p = std::to_chars(p, end, cents / 100).ptr;
  *p++ = '.';
  *p++ = static_cast<char>('0' + cents % 100 / 10);
  *p++ = static_cast<char>('0' + cents % 10);
  return p;
}

// A number's text kept to be copied where it repeats.
struct NumText {
  NumText() = default;
  explicit NumText(double value) : end(static_cast<std::size_t>(FormatPdfNum(text, value) - text)) {}
  std::string_view View() const { return {text, end}; }
  char text[32];
  std::size_t end = 0;
};

}  // namespace

int PdfRoundEven(double value) {
  // Whole-number arithmetic: the rounding mode need not be asked for each
  // of the several values of every text object.
  constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    if (std::isnan(value)) return 0;
    return value < 0 ? lo : hi;
  }
  long long n = static_cast<long long>(value);             // towards zero
  const double fraction = value - static_cast<double>(n);  // exact
  if (fraction > 0.5 || (fraction == 0.5 && (n & 1)))
    ++n;
  else if (fraction < -0.5 || (fraction == -0.5 && (n & 1)))
    --n;
  return static_cast<int>(std::clamp<long long>(n, lo, hi));
}

AnsiString PdfNum(double value) {
  char text[32];
  return AnsiString(text, FormatPdfNum(text, value));
}

void AppendPdfNum(std::string& out, double value) {
  char text[32];
  out.append(text, FormatPdfNum(text, value));
}

AnsiString PdfColor(gfx::TColor color) {
  const gfx::TColorRef rgb = gfx::ColorToRGB(color);
  auto part = [](unsigned c) -> AnsiString {
    if (c == 0) return "0";
    if (c == 255) return "1";
    char text[8];
    std::snprintf(text, sizeof text, "0.%02u", c * 100 / 256);
    return text;
  };
  return part(gfx::GetRValue(rgb)) + " " + part(gfx::GetGValue(rgb)) + " " + part(gfx::GetBValue(rgb));
}

AnsiString PdfSetLineColor(gfx::TColor color) { return PdfColor(color) + " RG" + kEol; }
AnsiString PdfSetColor(gfx::TColor color) { return PdfColor(color) + " rg" + kEol; }
AnsiString PdfSetLineWidth(double width) { return PdfNum(width) + " w" + kEol; }
AnsiString PdfPoint(double x, double y) { return PdfNum(x) + " " + PdfNum(y); }
AnsiString PdfMove(double x, double y) { return PdfPoint(x, y) + " m" + kEol; }
AnsiString PdfLine(double x, double y) { return PdfPoint(x, y) + " l" + kEol; }
AnsiString PdfFill() { return AnsiString("B") + kEol; }

AnsiString PdfFillRect(double x1, double y1, double x2, double y2, gfx::TColor color) {
  return PdfSetLineWidth(0) + PdfSetLineColor(color) + PdfSetColor(color) + PdfMove(x1, y1) + PdfLine(x2, y1) +
         PdfLine(x2, y2) + PdfLine(x1, y2) + PdfFill();
}

AnsiString PdfDash(TfrxFrameStyle style, double width) {
  const AnsiString d = PdfNum(width * 6) + " ", e = PdfNum(width * 2) + " ";
  switch (style) {
    case fsDash: return "[" + d + "] 0 d" + kEol;
    case fsDot: return "[" + e + d + "] 0 d" + kEol;
    case fsDashDot: return "[" + d + d + e + d + "] 0 d" + kEol;
    case fsDashDotDot: return "[" + d + d + e + d + e + d + "] 0 d" + kEol;
    default: return AnsiString("[] 0 d") + kEol;
  }
}

AnsiString EscapeSpecialChar(std::string_view text) {
  AnsiString out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

AnsiString StrToHex(std::u16string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  out.reserve(text.size() * 4);
  for (char16_t u : text) {
    out += kHex[(u >> 12) & 15];
    out += kHex[(u >> 8) & 15];
    out += kHex[(u >> 4) & 15];
    out += kHex[u & 15];
  }
  return out;
}

AnsiString StrToUTF16H(std::u16string_view text) { return "FEFF" + StrToHex(text); }

std::string StrToUTF16(std::u16string_view text) {
  std::string out = "\xFE\xFF";
  for (char16_t u : text) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

std::string PdfURI(std::u16string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = rtl::WideToUtf8(text);
  std::string out;
  for (unsigned char c : utf8) {
    if (c >= 33 && c <= 126) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

const AnsiString& TfrxPDFExport::GetPDFColor(gfx::TColor color) {
  static const AnsiString black = "0 0 0", white = "1 1 1";
  if (color == 0) return black;
  if (color == 0xFFFFFF) return white;
  if (color == cachedColor_) return cachedColorText_;
  const gfx::TColorRef rgb = gfx::ColorToRGB(color);
  cachedColorText_ = PdfNum(std::round(gfx::GetRValue(rgb) / 255.0 * 100) / 100) + " " +
                     PdfNum(std::round(gfx::GetGValue(rgb) / 255.0 * 100) / 100) + " " +
                     PdfNum(std::round(gfx::GetBValue(rgb) / 255.0 * 100) / 100);
  cachedColor_ = color;
  return cachedColorText_;
}

// ---------------------------------------------------------------- dispatch

void TfrxPDFExport::AddObject(TfrxView* view) {
  const double width = static_cast<double>(view->Width()), height = static_cast<double>(view->Height());
  if (!view->URL().empty()) {
    const double left = static_cast<double>(view->GetAbsLeft()), top = static_cast<double>(view->GetAbsTop());
    AddLink(view->URL(),
            PdfNum(X(left)) + " " + PdfNum(Y(top + height)) + " " + PdfNum(X(left + width)) + " " + PdfNum(Y(top)));
  }

  if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(view)) {
    const bool plainBrush = memo->BrushStyle() == gfx::bsSolid || memo->BrushStyle() == gfx::bsClear;
    const bool tagged = memo->AllowHTMLTags() && HTMLTags && memo->Text().find(u'<') != WideString::npos;
    if (plainBrush && !tagged) {
      DrawText(*memo);
      return;
    }
  }
  if (auto* line = dynamic_cast<TfrxCustomLineView*>(view)) {
    DrawLineView(*line);
  } else if (auto* shape = dynamic_cast<TfrxShapeView*>(view)) {
    DrawShape(*shape);
  } else if (auto* box = dynamic_cast<TfrxCheckBoxView*>(view)) {
    if (box->Checked()) DrawCheck(*box);
  } else if ((view->Name() != "_pagebackground" || Background) && height > 0 && width > 0) {
    DrawPicture(*view, dynamic_cast<TfrxCustomMemoView*>(view) != nullptr);
  }
}

// ---------------------------------------------------------------- frames, lines, shapes

void TfrxPDFExport::DrawFrame(TfrxView& view) {
  DrawFrame(view, static_cast<double>(view.GetAbsLeft()), static_cast<double>(view.GetAbsTop()));
}

void TfrxPDFExport::DrawFrame(TfrxView& view, double left, double top) {
  const TfrxFrame& frame = *view.Frame();
  // No frame where the preview draws none: a width of 0 would be the
  // device's thinnest line here.
  if (frame.Typ() == 0 || frame.Color() == gfx::clTransparent || frame.Width() == 0) return;
  // A shadow lies inside the object's bounds: the frame runs round the rest,
  // as the preview draws it and as the fill is laid.
  const double shadow = frame.DropShadow() ? static_cast<double>(frame.ShadowWidth()) : 0;
  const double x1 = X(left), y1 = Y(top), x2 = X(left + static_cast<double>(view.Width()) - shadow);
  const double y2 = Y(top + static_cast<double>(view.Height()) - shadow);
  // The four edges' numbers are written once and copied to each side that
  // runs along them; a frame's sides mostly share one width, too. A side is
  // put together in a buffer and appended at once.
  const NumText l(x1), t(y1), r(x2), b(y2);
  NumText width;
  double widthOf = std::numeric_limits<double>::quiet_NaN();
  std::string& c = content_;
  c += GetPDFColor(frame.Color());
  c += " RG\r\n";
  auto side = [&](const TfrxFrameLine& line, const NumText& xa, const NumText& ya, const NumText& xb,
                  const NumText& yb) {
    const double w = static_cast<double>(line.Width());
    if (line.Style() == fsSolid || line.Style() >= fsDouble)
      c += "[] 0 d\r\n";
    else
      c += PdfDash(line.Style(), w);
    if (!(w == widthOf)) {
      width = NumText(w * 0.75);
      widthOf = w;
    }
    char text[5 * 32 + 32];
    char* p = text;
    auto put = [&p](std::string_view part) { p = std::copy(part.begin(), part.end(), p); };
    put(width.View());
    put(" w\r\n");
    put(xa.View());
    put(" ");
    put(ya.View());
    put(" m\r\n");
    put(xb.View());
    put(" ");
    put(yb.View());
    put(" l\r\nS\r\n");
    c.append(text, p);
  };
  // The preview draws a double line as two lines of the width, one a width
  // outside the side and one a width inside it; where a framed side meets it,
  // the outer line reaches round the corner and the inner one stops short.
  auto doubleSide = [&](const TfrxFrameLine& line, double ax, double ay, double bx, double by, double nx, double ny,
                        bool startMeets, bool endMeets) {
    const double d = static_cast<double>(line.Width()) * 0.75;
    const double ux = ax == bx ? 0 : (bx > ax ? 1 : -1), uy = ay == by ? 0 : (by > ay ? 1 : -1);
    c += "[] 0 d\r\n";
    c += PdfSetLineWidth(d);
    for (const double sign : {1.0, -1.0}) {
      const double sa = startMeets ? sign * d : 0, sb = endMeets ? sign * d : 0;
      c += PdfMove(ax + sign * d * nx - ux * sa, ay + sign * d * ny - uy * sa);
      c += PdfLine(bx + sign * d * nx + ux * sb, by + sign * d * ny + uy * sb);
      c += "S\r\n";
    }
    widthOf = std::numeric_limits<double>::quiet_NaN();
  };
  const TfrxFrameTypes typ = frame.Typ();
  const bool hasTop = HasSide(typ, ftTop), hasRight = HasSide(typ, ftRight), hasBottom = HasSide(typ, ftBottom),
             hasLeft = HasSide(typ, ftLeft);
  if (hasTop && frame.TopLine()->Style() == fsDouble)
    doubleSide(*frame.TopLine(), x1, y1, x2, y1, 0, 1, hasLeft, hasRight);
  else if (hasTop)
    side(*frame.TopLine(), l, t, r, t);
  if (hasRight && frame.RightLine()->Style() == fsDouble)
    doubleSide(*frame.RightLine(), x2, y1, x2, y2, 1, 0, hasTop, hasBottom);
  else if (hasRight)
    side(*frame.RightLine(), r, t, r, b);
  if (hasBottom && frame.BottomLine()->Style() == fsDouble)
    doubleSide(*frame.BottomLine(), x1, y2, x2, y2, 0, -1, hasLeft, hasRight);
  else if (hasBottom)
    side(*frame.BottomLine(), l, b, r, b);
  if (hasLeft && frame.LeftLine()->Style() == fsDouble)
    doubleSide(*frame.LeftLine(), x1, y1, x1, y2, -1, 0, hasTop, hasBottom);
  else if (hasLeft)
    side(*frame.LeftLine(), l, t, l, b);
}

void TfrxPDFExport::DrawArrow(double ox, double oy, double tx, double ty, TfrxCustomLineView& line) {
  const double al = line.ArrowLength() * 0.75, aw = line.ArrowWidth() * 0.75;
  double px, py, w1x, w1y, w2x, w2y;
  if (tx != ox) {
    const double k = (ty - oy) / (tx - ox);
    const double b = (tx * oy - ox * ty) / (tx - ox);
    const double a = 1 + k * k, bb = 2 * (k * (b - ty) - tx);
    const double cc = tx * tx + (b - ty) * (b - ty) - al * al;
    const double d = std::max(0.0, bb * bb - 4 * a * cc);
    px = (-bb + std::sqrt(d)) / (2 * a);
    if ((px > tx && px > ox) || (px < tx && px < ox)) px = (-bb - std::sqrt(d)) / (2 * a);
    py = k * px + b;
    const double theta = std::atan(k);
    w1x = px + aw * std::sin(theta);
    w1y = py - aw * std::cos(theta);
    w2x = px - aw * std::sin(theta);
    w2y = py + aw * std::cos(theta);
  } else {
    px = tx;
    py = ty - al;
    if ((py > ty && py > oy) || (py < ty && py < oy)) py = ty + al;
    w1x = px - aw;
    w1y = py;
    w2x = px + aw;
    w2y = py;
  }
  const TfrxFrame& frame = *line.Frame();
  content_ += PdfDash(frame.Style(), static_cast<double>(frame.Width()));
  content_ += PdfMove(w1x, w1y) + PdfLine(tx, ty) + PdfLine(w2x, w2y);
  if (line.ArrowSolid())
    content_ += AnsiString("1 j") + kEol + GetPDFColor(frame.Color()) + " rg" + kEol + "b" + kEol;
  else
    content_ += AnsiString("S") + kEol;
}

void TfrxPDFExport::DrawLineView(TfrxCustomLineView& line) {
  const TfrxFrame& frame = *line.Frame();
  const double left = static_cast<double>(line.GetAbsLeft()), top = static_cast<double>(line.GetAbsTop());
  const double x1 = X(left), y1 = Y(top), x2 = X(left + static_cast<double>(line.Width()));
  const double y2 = Y(top + static_cast<double>(line.Height()));
  const double fw = static_cast<double>(frame.Width());
  content_ += PdfDash(frame.Style(), fw);
  content_ += GetPDFColor(frame.Color()) + " RG" + kEol + PdfNum(fw * 0.75) + " w" + kEol;
  content_ += PdfMove(x1, y1) + PdfLine(x2, y2) + "S" + kEol;
  if (line.ArrowStart()) DrawArrow(x2, y2, x1, y1, line);
  if (line.ArrowEnd()) DrawArrow(x1, y1, x2, y2, line);
}

void TfrxPDFExport::DrawShape(TfrxShapeView& shape) {
  const TfrxFrame& frame = *shape.Frame();
  const double left = static_cast<double>(shape.GetAbsLeft()), top = static_cast<double>(shape.GetAbsTop());
  const double width = static_cast<double>(shape.Width()), height = static_cast<double>(shape.Height());
  const double right = left + width, bottom = top + height;
  const double x1 = X(left), y1 = Y(top), x2 = X(right), y2 = Y(bottom);
  const double cx = X(left + width / 2), cy = Y(top + height / 2);
  const double fw = static_cast<double>(frame.Width());
  const bool clear = shape.Color() == gfx::clTransparent;
  const AnsiString close = AnsiString(clear ? "S" : "B") + kEol;
  std::string& c = content_;
  c += PdfDash(frame.Style(), fw);
  const AnsiString pen = GetPDFColor(frame.Color()) + " RG" + kEol + PdfNum(fw * 0.75) + " w" + kEol;
  auto brush = [&] { return GetPDFColor(shape.Color()) + " rg" + kEol; };
  auto pt = [&](double x, double y) { return PdfPoint(X(x), Y(y)); };
  auto curve = [&](double ax, double ay, double bx, double by, double ex, double ey) {
    return pt(ax, ay) + " " + pt(bx, by) + " " + pt(ex, ey) + " c" + kEol;
  };
  switch (shape.Shape()) {
    case skRectangle:
      c += pen;
      c += brush();
      c += PdfPoint(x1, y2) + " " + PdfNum(width * 0.75) + " " + PdfNum(height * 0.75) + " re" + kEol + close;
      break;
    case skRoundRectangle: {
      c += pen;
      c += brush();
      const double r = shape.Curve() == 0 ? 7.48 : shape.Curve() * 3.74, q = r / 2;
      c += pt(left + r, bottom) + " m" + kEol;
      c += pt(right - r, bottom) + " l" + kEol;
      c += curve(right - q, bottom, right, bottom - q, right, bottom - r);
      c += pt(right, top + r) + " l" + kEol;
      c += curve(right, top + q, right - q, top, right - r, top);
      c += pt(left + r, top) + " l" + kEol;
      c += curve(left + q, top, left, top + q, left, top + r);
      c += pt(left, bottom - r) + " l" + kEol;
      c += curve(left, bottom - q, left + q, bottom, left + r, bottom);
      c += close;
      break;
    }
    case skEllipse: {
      c += pen;
      c += brush();
      const double rx = width / 2, ry = height / 2, k1 = 1.5522847498, k0 = 0.4477152502;
      c += pt(left + 2 * rx, top + ry) + " m" + kEol;
      c += curve(left + 2 * rx, top + ry * k1, left + rx * k1, top + 2 * ry, left + rx, top + 2 * ry);
      c += curve(left + rx * k0, top + 2 * ry, left, top + ry * k1, left, top + ry);
      c += curve(left, top + ry * k0, left + rx * k0, top, left + rx, top);
      c += curve(left + rx * k1, top, left + 2 * rx, top + ry * k0, left + 2 * rx, top + ry);
      c += close;
      break;
    }
    case skTriangle:
      c += pen;
      c += brush();
      c += PdfPoint(cx, y1) + " m " + PdfPoint(x2, y2) + " l " + PdfPoint(x1, y2) + " l " + PdfPoint(cx, y1) + " l" +
           kEol + close;
      break;
    case skDiamond:
      c += pen;
      c += brush();
      c += PdfPoint(cx, y1) + " m " + PdfPoint(x2, cy) + " l " + PdfPoint(cx, y2) + " l " + PdfPoint(x1, cy) + " l " +
           PdfPoint(cx, y1) + " l" + kEol + close;
      break;
    case skDiagonal1: c += pen + PdfMove(x1, y2) + PdfLine(x2, y1) + "S" + kEol; break;
    case skDiagonal2: c += pen + PdfMove(x1, y1) + PdfLine(x2, y2) + "S" + kEol; break;
  }
}

void TfrxPDFExport::DrawCheck(TfrxCheckBoxView& box) {
  const TfrxFrame& frame = *box.Frame();
  const double left = static_cast<double>(box.GetAbsLeft()), top = static_cast<double>(box.GetAbsTop());
  const double width = static_cast<double>(box.Width()), height = static_cast<double>(box.Height());
  auto pt = [&](double x, double y) { return PdfPoint(X(x), Y(y)); };
  std::string& c = content_;
  c += AnsiString("[] 0 d") + kEol;
  // Two statements: each colour text lives only until the next one is asked for.
  c += GetPDFColor(frame.Color()) + " RG" + kEol + PdfNum(static_cast<double>(frame.Width()) * 0.75 * 2) + " w" + kEol;
  c += GetPDFColor(box.Color()) + " rg" + kEol;
  c += pt(left + width / 8, top + height / 2) + " m " + pt(left + width / 3, top + height - height / 4) + " l " +
       pt(left + width - width / 4, top + height / 7) + " l" + kEol;
  if (frame.Typ() == 15)
    c += pt(left, top) + " m " + pt(left + width, top) + " l " + pt(left + width, top + height - 3) + " l " +
         pt(left, top + height - 3) + " l " + pt(left, top) + " l" + kEol;
  c += AnsiString(box.Color() == gfx::clTransparent ? "S" : "B") + kEol;
}

// ---------------------------------------------------------------- pictures

void TfrxPDFExport::DrawPicture(TfrxView& view, bool isMemo) {
  {
    // The frame is drawn as vector lines afterwards, not as part of the picture.
    TfrxFrame& frame = *view.Frame();
    const long double savedWidth = frame.Width();
    if (savedWidth > 0) frame.SetWidth(0);
    rtl::ScopeGuard restore([&frame, savedWidth] {
      if (savedWidth > 0) frame.SetWidth(savedWidth);
    });
    DrawRaster(view, isMemo);
  }
  DrawFrame(view);
}

void TfrxPDFExport::DrawRaster(TfrxView& view, bool isMemo) {
  const double left = static_cast<double>(view.GetAbsLeft()), top = static_cast<double>(view.GetAbsTop());
  const double width = static_cast<double>(view.Width()), height = static_cast<double>(view.Height());
  const TfrxRect real = view.GetRealBounds();
  const double rl = static_cast<double>(real.Left), rt = static_cast<double>(real.Top);
  const double rr = static_cast<double>(real.Right), rb = static_cast<double>(real.Bottom);
  const double rw = rr - rl, rh = rb - rt;
  auto overhang = [](double r, double size, bool atStart, bool atEnd) {
    if (r == size || atStart) return 0.0;
    if (atEnd) return r - size;
    return (r - size) / 2;
  };
  const double dx = overhang(rw, width, rl == left, rr == left + width);
  const double dy = overhang(rh, height, rt == top, rb == top + height);

  const bool plainBrush = view.BrushStyle() == gfx::bsSolid || view.BrushStyle() == gfx::bsClear;
  double s = (PrintOptimized || isMemo) && plainBrush ? 3 : 1;
  int extra = 0;
  if (view.IsA("TfrxBarCodeView") && !PrintOptimized) {
    s = 2;
    extra = 2;
  }
  const double area = (std::fabs(rw) * s + s) * (std::fabs(rh) * s + s);
  if (area > kMaxRasterPixels) s *= std::sqrt(kMaxRasterPixels / area);
  // Nor wider or taller than a canvas draws on: the picture would be blank.
  // Two pixels to spare for the rounding and the extra pixel of each side.
  const double longest = std::max(std::fabs(rw), std::fabs(rh)) + 1;
  if (longest * s > gfx::kMaxDrawingSide - 2) s = (gfx::kMaxDrawingSide - 2) / longest;
  const int bw = std::max(1, vuzRoundEven(rw * s) + static_cast<int>(std::ceil(s)));
  const int bh = std::max(1, vuzRoundEven(rh * s) + static_cast<int>(std::ceil(s)));
  gfx::TBitmap bitmap(bw, bh, gfx::pf24bit);
  view.Draw(bitmap.Canvas(), s, s, extra - vuzRoundEven((left - dx) * s), -vuzRoundEven((top - dy) * s));

  gfx::jpeg::Image image;
  image.width = bw;
  image.height = bh;
  image.components = 3;
  const std::vector<std::uint32_t> rgb = bitmap.ToRGB32();
  image.pixels.resize(static_cast<std::size_t>(bw) * bh * 3);
  for (std::size_t i = 0; i < rgb.size() && i * 3 + 2 < image.pixels.size(); ++i) {
    image.pixels[i * 3] = static_cast<std::uint8_t>(rgb[i] >> 16);
    image.pixels[i * 3 + 1] = static_cast<std::uint8_t>(rgb[i] >> 8);
    image.pixels[i * 3 + 2] = static_cast<std::uint8_t>(rgb[i]);
  }
  const std::string jpeg = gfx::jpeg::Encode(image, std::clamp(Quality, 1, 100));

  std::string& c = content_;
  c += AnsiString("q") + kEol;
  c += PdfNum(rw == 0 ? 1 : rw * 0.75) + " 0 0 " + PdfNum(rh == 0 ? 1 : rh * 0.75) + " " + PdfNum(X(left - dx)) + " " +
       PdfNum(Y(top - dy + rh)) + " cm" + kEol;
  c += AnsiString("BI") + kEol + "/W " + std::to_string(bw) + kEol + "/H " + std::to_string(bh) + kEol + "/CS /RGB" +
       kEol + "/BPC 8" + kEol + "/I true" + kEol + "/F [/DCT]" + kEol;
  // One white-space byte after ID: the image data begins right after it.
  c += "ID\n";
  c += jpeg;
  c += kEol;
  c += AnsiString("EI") + kEol + "Q" + kEol;
}

// ---------------------------------------------------------------- text

// A text object's box: position and size in pixels, the frame's and the
// shadow's widths, the size without the shadow, the gaps; the filled
// rectangle in points; the rotation.
struct TfrxPDFExport::TextBox {
  double left, top, width, height;
  double fw, sw;
  double wShadow, hShadow;
  double gapX, gapY;
  double x1, y2, w, h;
  int rotation;
  bool rotated, swapped;  // swapped: turned by about a quarter, width and height change places
};

TfrxPDFExport::TextBox TfrxPDFExport::TextBoxOf(TfrxCustomMemoView& memo) const {
  const TfrxFrame& frame = *memo.Frame();
  TextBox b{};
  b.left = static_cast<double>(memo.GetAbsLeft());
  b.top = static_cast<double>(memo.GetAbsTop());
  b.width = static_cast<double>(memo.Width());
  b.height = static_cast<double>(memo.Height());
  b.fw = static_cast<double>(frame.Width());
  b.sw = static_cast<double>(frame.ShadowWidth());
  // The box less the shadow, where the text is placed: the whole box when no
  // shadow is drawn, as the preview places it (a shadow width alone, not
  // shown, moved right-, centre- and bottom-aligned text in by it).
  b.wShadow = frame.DropShadow() ? b.width - b.sw : b.width;
  b.hShadow = frame.DropShadow() ? b.height - b.sw : b.height;
  b.gapX = static_cast<double>(memo.GapX());
  b.gapY = static_cast<double>(memo.GapY());
  b.x1 = X(b.left);
  b.y2 = Y(b.top + b.height);
  b.w = b.width * 0.75;
  b.h = b.height * 0.75;
  if (frame.DropShadow()) {
    b.w = b.wShadow * 0.75;
    b.h = b.hShadow * 0.75;
    b.y2 = Y(b.top + b.hShadow);
  }
  // The preview turns a text by its angle modulo 360, a negative one too.
  b.rotation = ((memo.Rotation() % 360) + 360) % 360;
  b.rotated = b.rotation > 0;
  b.swapped = (b.rotation >= 45 && b.rotation <= 135) || (b.rotation >= 225 && b.rotation <= 315);
  return b;
}

void TfrxPDFExport::DrawText(TfrxCustomMemoView& memo) {
  const TextBox box = TextBoxOf(memo);
  std::string& c = content_;
  c += "q\r\n";
  PutNums(c,
          {X(box.left - box.fw), Y(box.top + box.height + box.fw), (box.fw * 2 + box.width) * 0.75,
           (box.fw * 2 + box.height) * 0.75},
          "re");
  c += "W\r\nn\r\n";
  try {
    if (memo.Frame()->DropShadow()) DrawTextShadow(*memo.Frame(), box);
    TfrxDrawTextLock layoutLock;
    std::lock_guard<std::recursive_mutex> unitLock(UnitLock());
    const double lh = LayOutText(memo, box);
    if (memo.Color() != gfx::clTransparent) {
      c += GetPDFColor(memo.Color());
      c += " rg\r\n";
      PutNums(c, {box.x1, box.y2, box.w, box.h}, "re");
      c += "f\r\n";
    }
    DrawFrame(memo, box.left, box.top);
    if (box.rotated) RotateTextSpace(box);
    // Ruled as the preview rules them: a turned text has none.
    if (memo.Underlines() && lh > 0 && memo.Rotation() == 0)
      DrawTextUnderlines(*memo.Frame(), box, lh, static_cast<double>(memo.LineSpacing()));
    DrawTextLines(memo, box, lh);
  } catch (...) {
    c += "Q\r\n";  // the graphics state is closed whatever failed
    throw;
  }
  c += "Q\r\n";
}

// The shadow: a bar right of the box and one under it.
void TfrxPDFExport::DrawTextShadow(const TfrxFrame& frame, const TextBox& b) {
  std::string& c = content_;
  const AnsiString sc = GetPDFColor(frame.ShadowColor());
  c += sc + " rg" + kEol + sc + " RG" + kEol;
  c += PdfNum(X(b.left + b.wShadow)) + " " + PdfNum(Y(b.top + b.hShadow + b.sw)) + " " + PdfNum(b.sw * 0.75) + " " +
       PdfNum(b.hShadow * 0.75) + " re" + kEol + "B" + kEol;
  c += PdfNum(X(b.left + b.sw)) + " " + PdfNum(Y(b.top + b.hShadow + b.sw)) + " " + PdfNum(b.wShadow * 0.75) + " " +
       PdfNum(b.sw * 0.75) + " re" + kEol + "B" + kEol;
}

namespace {

// The font a text is laid out and drawn in. One given by its cell height
// (Height above 0) or by Height 0 has no size in points above 0; it takes the
// whole points nearest the em the font engine makes of its height, the em the
// preview draws it at. A font given by its size is used as it is.
const gfx::TFont& EmSizedFont(const gfx::TFont& font, std::optional<gfx::TFont>& scratch) {
  if (font.Height() < 0) return font;
  scratch.emplace(font);
  scratch->SetSize(gfx::PointSizeOf(font));
  return *scratch;
}

}  // namespace

// The shared text layout set up for the memo (its highlight applied first)
// inside its frame and gaps; answers the line height.
double TfrxPDFExport::LayOutText(TfrxCustomMemoView& memo, const TextBox& b) {
  TfrxHighlight& highlight = *memo.Highlight();
  if (highlight.Active() && highlight.Font()) {
    memo.Font()->Assign(highlight.Font());
    memo.SetColor(highlight.Color());
  }
  TfrxDrawText& dt = *vuzDrawText();
  std::optional<gfx::TFont> scratch;
  dt.SetFont(EmSizedFont(*memo.Font(), scratch));
  dt.SetOptions(memo.WordWrap(), memo.AllowHTMLTags(), memo.RTLReading(), memo.WordBreak(), memo.Clipped(),
                memo.Wysiwyg(), memo.Rotation());
  dt.SetGaps(static_cast<double>(memo.ParagraphGap()), static_cast<double>(memo.CharSpacing()),
             static_cast<double>(memo.LineSpacing()));
  // Summed in 64 bits and held within half the range of int: sides and gaps
  // beyond any page must not wrap round, nor the layout's width and height
  // (one side less the other).
  long long l = PdfRoundEven(b.left), t = PdfRoundEven(b.top), r = PdfRoundEven(b.left + b.width),
            bottom = PdfRoundEven(b.top + b.height);
  const TfrxFrameTypes typ = memo.Frame()->Typ();
  if (HasSide(typ, ftLeft)) l += PdfRoundEven((b.fw - 1) / 2);
  if (HasSide(typ, ftTop)) t += PdfRoundEven((b.fw - 1) / 2);
  if (HasSide(typ, ftRight)) r -= PdfRoundEven(b.fw / 2);
  if (HasSide(typ, ftBottom)) bottom -= PdfRoundEven(b.fw / 2);
  const long long gx = PdfRoundEven(b.gapX), gy = PdfRoundEven(b.gapY);
  auto side = [](long long v) {
    constexpr long long kHalf = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(v, -kHalf, kHalf));
  };
  const gfx::TRect rect{side(l + gx), side(t + gy), side(r - gx + 1), side(bottom - gy + 1)};
  dt.SetDimensions(1, 1, 1, rect, rect);
  dt.SetText(*memo.Memo());
  return dt.LineHeight();
}

// A rotated text is drawn in a space turned about the box's centre (about
// the turned box's centre for angles other than quarters).
void TfrxPDFExport::RotateTextSpace(const TextBox& b) {
  const double theta = b.rotation * M_PI / 180;
  double cx, cy;
  if (b.rotation == 90 || b.rotation == 180 || b.rotation == 270) {
    cx = X(b.left + b.width / 2);
    cy = Y(b.top + b.height / 2);
  } else {
    const double a = b.swapped ? b.height : b.width, bb = b.swapped ? b.width : b.height;
    cx = X(b.left + (a * std::cos(theta) + bb * std::sin(theta)) * 0.5);
    cy = Y(b.top + (a * std::sin(theta) + bb * std::cos(theta)) * 0.5);
  }
  content_ += PdfNum(std::cos(theta)) + " " + PdfNum(std::sin(theta)) + " " + PdfNum(-std::sin(theta)) + " " +
              PdfNum(std::cos(theta)) + " " + PdfNum(cx) + " " + PdfNum(cy) + " cm" + kEol;
}

// The ruled lines of a memo with Underlines, one under every line height,
// where the preview rules them: the first a line height below the top gap
// less the line spacing, the last above the box's bottom (the shadow's top).
// Only those that fall on the page are written: a box far taller than the
// page, or far above it, would give millions of lines no one can see.
void TfrxPDFExport::DrawTextUnderlines(const TfrxFrame& frame, const TextBox& b, double lh, double lineSpacing) {
  const double from = b.top + b.gapY - lineSpacing + 1;
  // The page runs from Y = page height (report position -top offset / 0.75)
  // down to Y = 0.
  const double pageTop = -marginTop_ / 0.75, pageBottom = (pageHeight_ - marginTop_) / 0.75;
  const double first = std::max(1.0, std::ceil((pageTop - from) / lh));
  // With a shadow the lines stay above it and stop at its left edge, as in
  // the preview.
  const bool shadow = frame.DropShadow();
  const double bottom = b.top + (shadow ? b.hShadow : b.height);
  const double last = std::min(std::ceil((bottom - from) / lh) - 1, std::floor((pageBottom - from) / lh));
  const double span = last - first;  // the lines on the page, less one
  if (!(span >= 0)) return;
  const double xa = X(b.left), xb = X(b.left + (shadow ? b.wShadow : b.width));
  // Counted in whole numbers: far from 0 a double does not step by one.
  const auto count = static_cast<long long>(std::min(span, kMaxUnderlines - 1));
  for (long long k = 0; k <= count; ++k) {
    const double i = first + static_cast<double>(k);
    const double y = Y(from + i * lh);
    content_ += GetPDFColor(frame.Color()) + " RG" + kEol + PdfNum(b.fw * 0.75) + " w" + kEol + PdfMove(xa, y) +
                PdfLine(xb, y) + "S" + kEol;
  }
}

// Every wrapped line of the layout as glyph ids of the memo's PDF font, at
// its place by the alignment, with simulated bold or italic and the
// underline and strike-out lines.
void TfrxPDFExport::DrawTextLines(TfrxCustomMemoView& memo, const TextBox& b, double lh) {
  TfrxDrawText& dt = *vuzDrawText();
  const int n = dt.WrappedLineCount();
  if (n <= 0) return;
  std::vector<WideString> lines;
  lines.reserve(static_cast<std::size_t>(n));
  // A tab is drawn as a blank, as the layout measures and the preview draws
  // it (it has no glyph; its glyph code was the missing-glyph box).
  for (int i = 0; i < n; ++i) {
    lines.push_back(dt.WrappedLine(i));
    std::replace(lines.back().begin(), lines.back().end(), u'\t', u' ');
  }
  std::string& c = content_;
  std::optional<gfx::TFont> scratch;
  const gfx::TFont& font = EmSizedFont(*memo.Font(), scratch);
  TfrxPDFFont& pdfFont = FontFor(font);
  const bool listed = vuzPDFStylelessFont(font.Name());
  const bool bold = font.Style().Contains(gfx::fsBold), italic = font.Style().Contains(gfx::fsItalic);
  // A family without a bold or italic face is drawn slanted or thickened, as on screen.
  const bool boldSim = bold && (listed || pdfFont.Instance().SyntheticBold());
  const bool italicSim = italic && (listed || pdfFont.Instance().SyntheticItalic());
  const int size = font.Size();
  const AnsiString tc = GetPDFColor(font.Color() == gfx::clTransparent ? 0 : font.Color());
  c += pdfFont.Name;
  c += ' ';
  c += std::to_string(size);
  c += " Tf\r\n";
  c += tc;
  c += " rg\r\n";
  const double cs0 = static_cast<double>(memo.CharSpacing()) * 0.75;
  if (cs0 != 0) c += PdfNum(cs0) + " Tc" + kEol;
  const double u = size * 0.12, k = size * 0.28;
  dt.SetGaps(0, static_cast<double>(memo.CharSpacing()), static_cast<double>(memo.LineSpacing()));
  const TfrxHAlign ha = memo.HAlign();
  const TfrxVAlign va = memo.VAlign();
  const bool needWidth = ha == haRight || ha == haCenter || font.Style().Contains(gfx::fsUnderline) ||
                         font.Style().Contains(gfx::fsStrikeOut);
  TWideStrings one;
  for (int i = 0; i < n; ++i) {
    const WideString& line = lines[static_cast<std::size_t>(i)];
    if (line.empty()) continue;
    const double pg = i == 0 ? static_cast<double>(memo.ParagraphGap()) : 0;
    const double cs = ha == haRight ? cs0 : 0;
    double lw = 0;
    // The width of the line laid out alone; a plain line that stays whole is
    // measured without the layout.
    if (needWidth && !dt.PlainLineWidth(line, lw)) {
      one.Clear();
      one.Add(line);
      dt.SetText(one);
      lw = dt.CalcWidth();
    }
    double x, y;
    if (!b.rotated) {
      const double s0 = b.left + b.gapX + size * 0.01 + b.gapX / 2 + pg, a0 = b.wShadow - 2 * b.gapX - pg;
      const double edge = ha == haRight ? s0 + a0 - lw : ha == haCenter ? s0 + (a0 - lw) / 2 : s0;
      x = X(edge) + cs;
      const double t0 = b.top + b.gapY - size * 0.1, r0 = b.hShadow - 2 * b.gapY;
      const double base = va == vaBottom   ? t0 + r0 - (n - i - 1) * lh
                          : va == vaCenter ? t0 + (r0 - n * lh) / 2 + (i + 1) * lh
                                           : t0 + (i + 1) * lh;
      y = Y(base);
    } else {
      const double a = b.swapped ? b.hShadow : b.wShadow, bb = b.swapped ? b.wShadow : b.hShadow;
      const double ex = ha == haRight ? a / 2 - lw : ha == haCenter ? -lw / 2 : -a / 2;
      x = ex * 0.75 + cs;
      const double v = va == vaBottom   ? bb / 2 - (n - i - 1) * lh
                       : va == vaCenter ? -lh * n / 2 + (i + 1) * lh
                                        : (i + 1) * lh - bb / 2;
      y = -v * 0.75 + size * 0.4;
    }
    c += "BT\r\n";
    PutNums(c, {x, y}, "Td");
    if (italicSim) c += "1 0 0.3333 1 " + PdfPoint(x, y) + " Tm" + kEol;
    if (boldSim) c += "2 Tr " + PdfNum(size / 35.0) + " w " + tc + " RG" + kEol;
    c += '<';
    c += pdfFont.RemapHex(line, memo.RTLReading());
    c += "> Tj\r\nET\r\n";
    if (boldSim) c += AnsiString("0 Tr") + kEol;
    if (font.Style().Contains(gfx::fsUnderline))
      c += GetPDFColor(font.Color()) + " RG" + kEol + PdfNum(size * 0.08) + " w" + kEol + PdfMove(x, y - u) +
           PdfLine(lw * 0.75 + x, y - u) + "S" + kEol;
    if (font.Style().Contains(gfx::fsStrikeOut))
      c += GetPDFColor(font.Color()) + " RG" + kEol + PdfNum(size * 0.08) + " w" + kEol + PdfMove(x, y + k) +
           PdfLine(lw * 0.75 + x, y + k) + "S" + kEol;
  }
}

}  // namespace report
