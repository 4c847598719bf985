/*
 * Draws the canvas primitives with Cairo onto an attached surface. The surface is either a raster
 * image surface, whose pixel memory the code also reads and writes directly, or a surface painted
 * only through Cairo calls. Each drawing call brackets its work with Begin and End: Begin lets the
 * canvas prepare its surface through BeforeDraw, reapplies a changed clip and resets antialiasing,
 * operator and path, and End calls AfterDraw. The private Impl holds the surface, context, scale,
 * band origin and dash position, and sends every fill and stroke through Emit, which either paints
 * plainly or, for raster pen modes, renders coverage into an A8 mask and combines pixels by hand.
 * TBitmapCanvas keeps an RGB24 surface loaded from its TBitmap on the first draw and copies it
 * back into the bitmap while it is dirty.
 */
#include "platform/gfx/cairo_canvas.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawn_text_p.h"
#include "platform/rtl/plural.h"

namespace gfx {

using rtl::operator""_cp;

namespace {

// Used for arc angles and for turning the font's orientation, given in tenths of a degree, into
// radians.
constexpr double kPi = 3.14159265358979323846;

// Divides each byte of the colour's RGB value by 255 to get Cairo's 0..1 channels, so a channel of
// 128 becomes about 0.502.
void SetColor(cairo_t* cr, TColor c) {
  TColorRef r = ColorToRGB(c);
  cairo_set_source_rgb(cr, GetRValue(r) / 255.0, GetGValue(r) / 255.0, GetBValue(r) / 255.0);
}

// Packs the colour as 0x00RRGGBB, the word layout of a Cairo RGB24 pixel; red 0x12, green 0x34 and
// blue 0x56 give 0x00123456.
std::uint32_t ToXRGB(TColor c) {
  TColorRef r = ColorToRGB(c);
  return (GetRValue(r) << 16) | (GetGValue(r) << 8) | GetBValue(r);
}

// Cairo font faces, one per font file face and synthesis, made once. Cairo
// opens the file itself, so its rendering never shares a FreeType face with
// the measuring code (which may run on another thread).
cairo_font_face_t* FontFaceFor(const TFontInstance& font) {
  // The map owns one reference to each face and never releases it, so a returned pointer stays
  // valid for every later caller on any thread.
  static std::mutex m;
  static std::map<std::tuple<std::string, int, int>, cairo_font_face_t*> faces;
  std::lock_guard lock(m);
  // The synthesis flags are part of the key because they are set on the Cairo face itself: plain,
  // synthetic bold and synthetic oblique versions of one file index are separate faces.
  const int synth = (font.SyntheticBold() ? CAIRO_FT_SYNTHESIZE_BOLD : 0) |
                    (font.SyntheticItalic() ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
  auto key = std::make_tuple(font.FilePath(), font.FaceIndex(), synth);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  // The pattern names only the file and face index, so Cairo loads exactly the face the measuring
  // code uses, with no family matching in between.
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(font.FilePath().c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, font.FaceIndex());
  cairo_font_face_t* f = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  // The flags are set before the face is cached, so every caller gets the synthesis.
  if (synth) cairo_ft_font_face_set_synthesize(f, static_cast<unsigned>(synth));
  faces[key] = f;
  return f;
}

// The face that draws a character the font lacks, as the desktop's text
// drawing falls back on one: fontconfig's best face covering the character,
// of the font's family and size where it can; null when no face has it.
// Found once per font face, size and character.
TFontInstancePtr FallbackFor(const TFontInstance& font, char32_t ch) {
  static std::mutex m;
  // The key holds the request's height, weight and italic flag next to the face and the character;
  // a null answer is cached too, so a character no face covers is looked up only once.
  static std::map<std::tuple<std::string, int, int, int, bool, char32_t>, TFontInstancePtr> found;
  const TFontRequest& request = font.Request();
  const auto key =
      std::make_tuple(font.FilePath(), font.FaceIndex(), request.height, request.weight, request.italic, ch);
  {
    std::lock_guard lock(m);
    auto it = found.find(key);
    if (it != found.end()) return it->second;
  }
  TFontInstancePtr fallback;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.FamilyName().c_str()));
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, static_cast<FcChar32>(ch));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  // Only outline faces are acceptable, so the fallback can be scaled to any size.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration and default substitutions are applied before matching, as fontconfig's
  // matching expects.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // The best match can be a face of the family that still lacks the character, so its charset is
    // checked before the face is used.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, ch) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      const std::string path(reinterpret_cast<const char*>(file));
      // A match that is the font's own face means no other face covers the character, so no
      // fallback is taken.
      if (path != font.FilePath() || index != font.FaceIndex()) {
        fallback = TFontInstance::GetFromFile(path, index, request);
        // The fallback's own glyph lookup must agree with fontconfig's charset; a zero glyph index
        // drops it.
        if (fallback && fallback->GlyphIndex(ch) == 0) fallback = nullptr;
      }
    }
    FcPatternDestroy(match);
  }
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  // The lock is taken again only to store the result.
  std::lock_guard lock(m);
  found[key] = fallback;
  return fallback;
}

// The advances a text is drawn at, each character the font lacks at the
// advance of the face that draws it (that face in faces, at the character's
// first unit), so that what is measured is what is drawn.
std::vector<int> FacesOf(const TFontInstance& font, std::u16string_view text, std::vector<TFontInstancePtr>& faces) {
  // Advances and faces both hold one entry per UTF-16 unit; a fallback face is stored only at the
  // first unit of a surrogate pair.
  std::vector<int> advances = font.Advances(text);
  faces.assign(text.size(), nullptr);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one forms one character: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. A lone surrogate is looked up as the unit itself.
    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    // Control characters below 0x20 are never sent to a fallback face, whatever glyph index the
    // font gives them.
    if (c >= 0x20 && font.GlyphIndex(c) == 0) {
      faces[i] = FallbackFor(font, c);
      if (faces[i]) {
        // The fallback face's advances for the one or two units replace the font's; the second
        // unit of a pair gets 0 when the face answers with only one advance.
        const std::vector<int> own = faces[i]->Advances(text.substr(i, pair ? 2 : 1));
        advances[i] = own[0];
        if (pair) advances[i + 1] = own.size() > 1 ? own[1] : 0;
      }
    }
    if (pair) ++i;
  }
  return advances;
}

// Pixel patterns of cosmetic dashed pens, on and off lengths in pixels.
const std::vector<int>& CosmeticPattern(TPenStyle s) {
  // The patterns alternate on and off lengths starting with on, so the dash pattern repeats every
  // 24 pixels; the empty solid pattern means no dashing.
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
      alternate{1, 1};
  switch (s) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    case psAlternate: return alternate;
    default: return solid;
  }
}

// The 8x8 hatch pattern bits: true where the hatch line is.
bool HatchBit(TBrushStyle s, int x, int y) {
  // The tile is 8 by 8: h marks row 7, v column 7, f the main diagonal and b the other one, so (3,
  // 4) lies on b because 3 + 4 = 7. Styles not listed set every bit.
  const bool h = y == 7, v = x == 7, f = x == y, b = x + y == 7;
  switch (s) {
    case bsHorizontal: return h;
    case bsVertical: return v;
    case bsFDiagonal: return f;
    case bsBDiagonal: return b;
    case bsCross: return h || v;
    case bsDiagCross: return f || b;
    default: return true;
  }
}

}  // namespace

// Gives the advances ExtTextOut uses when it borrows fallback faces, so measuring code can match
// the drawing.
std::vector<int> AdvancesAsDrawn(const TFontInstance& font, std::u16string_view text) {
  std::vector<TFontInstancePtr> faces;
  return FacesOf(font, text, faces);
}

struct TCairoCanvas::Impl {
  TCairoCanvas* owner = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // True for an image surface whose memory is read and written directly: it turns on pixel-exact
  // cosmetic lines, the raster pen modes and, in Begin, drawing without antialiasing.
  bool raster = false;
  // The scale AttachSurface applies to the context, kept as given.
  double sx = 1, sy = 1;
  // Set by AttachSurface and ClipChanged; ApplyClip rebuilds the Cairo clip only while this is
  // set.
  bool clipDirty = true;
  // Created at the surface's size on the first raster pen-mode paint and reused; Release frees it,
  // so a new surface gets a mask of its own size.
  cairo_surface_t* mask = nullptr;  // A8 scratch for pen modes
  // Device pixel of the surface's top-left pixel (a band of a taller
  // picture); code that reads or writes the surface's memory subtracts it.
  int ox = 0, oy = 0;
  // Reset at the start of each cosmetic polyline, so the pattern runs on across its segments
  // instead of restarting at each corner.
  long long styleCounter = 0;  // position in the cosmetic dash pattern

  ~Impl() { Release(); }
  // The context is destroyed before the surface it draws on; the surface reference that
  // AttachSurface took over is released here too.
  void Release() {
    if (mask) cairo_surface_destroy(mask);
    mask = nullptr;
    if (cr) cairo_destroy(cr);
    cr = nullptr;
    if (surface) cairo_surface_destroy(surface);
    surface = nullptr;
  }

  // The pen, brush, clip and background settings of the owning canvas; Impl keeps no copy of them.
  const TCanvasState& St() const { return owner->State(); }

  // Rebuilds the Cairo clip as the union of the clip region's rectangles; with no clip region the
  // reset leaves the whole surface drawable.
  void ApplyClip() {
    if (!clipDirty) return;
    cairo_reset_clip(cr);
    if (St().clip) {
      cairo_new_path(cr);
      for (const auto& r : St().clip->Rects()) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
      // Winding keeps rectangles that overlap inside the clip; even-odd would cut out their
      // overlap.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr);
    }
    clipDirty = false;
  }

  // ---- painting the current path with a colour and a pen mode

  bool UsesRop(TPenMode mode) const { return raster && mode != pmCopy; }

  // Paints the current path (fill or stroke, as set up) combining colour
  // with the destination by mode; on non-raster surfaces every mode but the
  // constant ones paints plainly.
  void Emit(bool fill, TColor color, TPenMode mode) {
    // pmNop draws nothing but still discards the path, so the next figure starts from an empty
    // path.
    if (mode == pmNop) {
      cairo_new_path(cr);
      return;
    }
    if (!UsesRop(mode)) {
      // Without pixel access only the constant modes and pmNotCopy differ from a plain paint:
      // pmNotCopy uses the inverted colour, so red 0x0000FF becomes 0xFFFF00.
      if (mode == pmBlack)
        SetColor(cr, clBlack);
      else if (mode == pmWhite)
        SetColor(cr, clWhite);
      else if (mode == pmNotCopy)
        SetColor(cr, static_cast<TColor>(~ColorToRGB(color) & 0xFFFFFF));
      else
        SetColor(cr, color);
      fill ? cairo_fill(cr) : cairo_stroke(cr);
      return;
    }
    // Raster operation: draw the coverage into a mask, then combine bits.
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // The mask stays allocated between paints; only the box around the current figure is cleared
    // and read each time.
    if (!mask) mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    // The same device offset as the surface, so mask coordinates and surface coordinates name the
    // same pixels within a band.
    cairo_surface_set_device_offset(mask, -ox, -oy);
    double x1, y1, x2, y2;
    // The figure's extents, padded by one pixel and cut to the band, bound all the work below;
    // extents 10.5 to 20.2 give columns 9 to 21.
    if (fill)
      cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    else
      cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    int bx1 = std::max(ox, static_cast<int>(std::floor(x1)) - 1),
        by1 = std::max(oy, static_cast<int>(std::floor(y1)) - 1);
    int bx2 = std::min(ox + w, static_cast<int>(std::ceil(x2)) + 1),
        by2 = std::min(oy + h, static_cast<int>(std::ceil(y2)) + 1);
    // A figure entirely outside the band paints nothing, but its path is still discarded.
    if (bx1 >= bx2 || by1 >= by2) {
      cairo_new_path(cr);
      return;
    }
    // The path is copied before anything else happens, because it has to be replayed on the mask's
    // own context.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_t* m = cairo_create(mask);
    // Only the box is cleared to transparent, as only the box is read afterwards.
    cairo_set_operator(m, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(m, 0, 0, 0, 0);
    cairo_rectangle(m, bx1, by1, bx2 - bx1, by2 - by1);
    cairo_fill(m);
    // The same clip, geometry and stroke settings as the target.
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    // The target's clip is applied to the mask only when the state has a clip and Cairo can give
    // it as a rectangle list.
    if (clips->status == CAIRO_STATUS_SUCCESS && St().clip) {
      for (int i = 0; i < clips->num_rectangles; ++i) {
        auto& r = clips->rectangles[i];
        cairo_rectangle(m, r.x, r.y, r.width, r.height);
      }
      cairo_clip(m);
    }
    cairo_rectangle_list_destroy(clips);
    // Without antialiasing the mask holds only zero or full coverage, so the 128 threshold below
    // picks exactly the pixels Cairo would paint.
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(m, cairo_get_line_width(cr));
    cairo_set_line_cap(m, cairo_get_line_cap(cr));
    cairo_set_line_join(m, cairo_get_line_join(cr));
    cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
    // The dash pattern and its offset are copied so that a dashed stroke covers the same pixels in
    // the mask.
    int dashes = cairo_get_dash_count(cr);
    if (dashes > 0) {
      std::vector<double> d(static_cast<std::size_t>(dashes));
      double off;
      cairo_get_dash(cr, d.data(), &off);
      cairo_set_dash(m, d.data(), dashes, off);
    }
    cairo_set_operator(m, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_append_path(m, path);
    fill ? cairo_fill(m) : cairo_stroke(m);
    cairo_destroy(m);
    cairo_path_destroy(path);
    // The path on the target is discarded: the painting is done below by hand, not by Cairo.
    cairo_new_path(cr);
    // Both surfaces are flushed so that their memory holds Cairo's pending drawing before it is
    // read and written directly.
    cairo_surface_flush(mask);
    cairo_surface_flush(surface);
    const std::uint32_t pen = ToXRGB(color);
    unsigned char* md = cairo_image_surface_get_data(mask);
    const int ms = cairo_image_surface_get_stride(mask);
    unsigned char* sd = cairo_image_surface_get_data(surface);
    const int ss = cairo_image_surface_get_stride(surface);
    for (int y = by1; y < by2; ++y) {
      // The row pointer is shifted back by ox, so drow[x] and mrow[x] take device x coordinates
      // inside the band.
      auto* drow = reinterpret_cast<std::uint32_t*>(sd + static_cast<std::size_t>(y - oy) * ss) - ox;
      const unsigned char* mrow = md + static_cast<std::size_t>(y - oy) * ms - ox;
      for (int x = bx1; x < bx2; ++x)
        if (mrow[x] >= 128) drow[x] = ApplyPenMode(mode, pen, drow[x]) & 0xFFFFFF;
    }
    // The changed rectangle is given in surface coordinates, so Cairo drops any cached copy of
    // those pixels.
    cairo_surface_mark_dirty_rectangle(surface, bx1 - ox, by1 - oy, bx2 - bx1, by2 - by1);
  }

  // ---- brushes

  bool BrushPaints() const { return St().brush.Style() != bsClear; }

  // Fills the current path with the brush (solid colour or hatch).
  void FillWithBrush(TPenMode mode, bool keepPath = false) {
    // With keepPath the path survives the fill, for callers that stroke the same path afterwards.
    const TBrush& b = St().brush;
    if (b.Style() == bsClear) {
      if (!keepPath) cairo_new_path(cr);
      return;
    }
    cairo_path_t* path = keepPath ? cairo_copy_path(cr) : nullptr;
    // A solid brush goes through Emit and so honours the pen mode; a hatch is painted with a plain
    // Cairo fill under the OVER operator whatever the mode.
    if (b.Style() == bsSolid) {
      Emit(true, b.Color(), mode);
    } else {
      // Hatch: the background (opaque mode), then the lines.
      cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
      unsigned char* d = cairo_image_surface_get_data(tile);
      const int stride = cairo_image_surface_get_stride(tile);
      const std::uint32_t fg = 0xFF000000u | ToXRGB(b.Color());
      // With a transparent background the gaps of the tile have zero alpha, so only the hatch
      // lines cover what lies below.
      const std::uint32_t bg = St().bkMode == bkOpaque ? 0xFF000000u | ToXRGB(St().bkColor) : 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          reinterpret_cast<std::uint32_t*>(d + y * stride)[x] = HatchBit(b.Style(), x, y) ? fg : bg;
      // Marked dirty because the tile's memory was written directly.
      cairo_surface_mark_dirty(tile);
      cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
      // Repeating the tile with nearest sampling gives sharp one-pixel lines anchored at the
      // user-space origin, so neighbouring fills line their hatches up.
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
      cairo_set_source(cr, pat);
      cairo_fill(cr);
      cairo_pattern_destroy(pat);
      cairo_surface_destroy(tile);
    }
    if (path) {
      cairo_append_path(cr, path);
      cairo_path_destroy(path);
    }
  }

  // ---- pens

  const TPen& Pen() const { return St().pen; }
  bool PenPaints() const { return Pen().Style() != psClear; }
  bool Cosmetic() const { return Pen().IsCosmetic(); }

  // Stroke settings for a wide or geometric pen (and for cosmetic pens on
  // surfaces without pixels).
  void SetupStroke() {
    // A cosmetic pen strokes one unit wide; any other pen at least one unit, so a width of 0 still
    // draws.
    const TPen& p = Pen();
    const double w = Cosmetic() ? 1.0 : std::max(1, p.Width());
    cairo_set_line_width(cr, w);
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    // Geometric pens take their own caps and joins; cosmetic pens get butt caps and miter joins so
    // their ends stay square; other wide pens stay round.
    if (p.Geometric()) {
      cap = p.EndCap() == pecSquare ? CAIRO_LINE_CAP_SQUARE
            : p.EndCap() == pecFlat ? CAIRO_LINE_CAP_BUTT
                                    : CAIRO_LINE_CAP_ROUND;
      join = p.Join() == pjBevel   ? CAIRO_LINE_JOIN_BEVEL
             : p.Join() == pjMiter ? CAIRO_LINE_JOIN_MITER
                                   : CAIRO_LINE_JOIN_ROUND;
    } else if (Cosmetic()) {
      cap = CAIRO_LINE_CAP_BUTT;
      join = CAIRO_LINE_JOIN_MITER;
    }
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    std::vector<double> dashes;
    // User dash lengths are taken as they are, in user units.
    if (p.Style() == psUserStyle) {
      for (unsigned d : p.Dashes()) dashes.push_back(d);
      // A zero-length dash with round caps is a dot; cairo draws it as such.
    } else if (Cosmetic() || p.Geometric()) {
      const double unit = Cosmetic() ? 1.0 : w;
      for (int d : CosmeticPattern(p.Style())) dashes.push_back(Cosmetic() ? d : d / 3.0 * unit);
    }
    // Cairo puts the context into an error state when every dash length is zero, so a pattern
    // without a positive length turns dashing off instead.
    bool any = false;
    for (double d : dashes) any |= d > 0;
    if (any)
      cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    else
      cairo_set_dash(cr, nullptr, 0, 0);
  }

  // Adds the pixels of a cosmetic line (end point left out) to the paths of
  // "on" and "off" pixels as runs of rectangles, following the style pattern.
  // The part of the surface drawing can reach (clip bounds), one pixel wider.
  TRect VisibleBox() const {
    // The one-pixel margin keeps the walked range slightly wider than what can show; Cairo's own
    // clip trims the remainder.
    TRect box = Rect(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    if (St().clip) box = IntersectRect(box, St().clip->Bounds());
    return Rect(box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1);
  }

  // The style counter moves on by the whole line length n even when most steps lie outside the
  // visible box and are skipped, so the pattern phase of the next segment is the same as if every
  // pixel had been walked.
  void RasterLine(int x1, int y1, int x2, int y2, std::vector<TRect>& on, std::vector<TRect>& off) {
    const std::vector<int>& pattern = CosmeticPattern(Pen().Style());
    long long period = 0;
    for (int v : pattern) period += v;
    // The step number modulo the period is walked through the on/off lengths, even entries being
    // on: with dash {18, 6}, step 20 leaves 2 after the 18 and falls in the off part.
    auto isOn = [&](long long k) {
      if (pattern.empty()) return true;
      long long t = k % period;
      for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (t < pattern[i]) return i % 2 == 0;
        t -= pattern[i];
      }
      return true;
    };
    // Step i of n along the major axis puts the minor coordinate at
    // floor((2 i dMinor + dMajor - 1) / (2 dMajor)) from the start: the
    // Bresenham line, computed for any step so that only the steps inside the
    // visible box are walked however long the line is.
    const long long dx = std::llabs(static_cast<long long>(x2) - x1), dy = std::llabs(static_cast<long long>(y2) - y1);
    const int sxs = x1 < x2 ? 1 : -1, sys = y1 < y2 ? 1 : -1;
    const bool xMajor = dx >= dy;
    // The line takes n steps with the end point left out, and a line of zero length draws nothing.
    const long long n = std::max(dx, dy), dMaj = xMajor ? dx : dy, dMin = xMajor ? dy : dx;
    if (n == 0) return;
    const TRect box = VisibleBox();
    const long long start = xMajor ? x1 : y1;
    const int step = xMajor ? sxs : sys;
    const long long lo = xMajor ? box.Left : box.Top, hi = xMajor ? box.Right : box.Bottom;
    // Steps whose major coordinate start + step * i lies in [lo, hi).
    long long iFrom, iTo;
    // For a falling major coordinate the range is mirrored: start 100 and box rows 0 to 50 give
    // steps 51 to 100, the coordinates 49 down to 0.
    if (step > 0) {
      iFrom = lo - start;
      iTo = hi - start;
    } else {
      iFrom = start - hi + 1;
      iTo = start - lo + 1;
    }
    iFrom = std::max(0LL, iFrom);
    iTo = std::min(n, iTo);
    const long long counterBase = styleCounter;
    styleCounter += n;
    // Runs along the major axis merge into one rectangle.
    TRect run{};
    bool runOn = false, haveRun = false;
    auto flush = [&] {
      if (haveRun) (runOn ? on : off).push_back(run);
      haveRun = false;
    };
    for (long long i = iFrom; i < iTo; ++i) {
      // The closed-form Bresenham minor step; from (0,0) to (4,1) it gives 0, 0, 0, 1, the pixels
      // (0,0), (1,0), (2,0) and (3,1).
      const long long minorStep = (2 * i * dMin + dMaj - 1) / (2 * dMaj);
      const long long major = start + step * i;
      const long long minor = (xMajor ? y1 : x1) + (xMajor ? sys : sxs) * minorStep;
      const int x = static_cast<int>(xMajor ? major : minor), y = static_cast<int>(xMajor ? minor : major);
      const bool pixelOn = isOn(counterBase + i);
      TRect px{x, y, x + 1, y + 1};
      // Pixels merge into the current run only when they have the same on/off state and touch it
      // along the major axis in the same row or column; a minor step starts a new run.
      if (haveRun && runOn == pixelOn &&
          ((xMajor && px.Top == run.Top && (px.Left == run.Right || px.Right == run.Left)) ||
           (!xMajor && px.Left == run.Left && (px.Top == run.Bottom || px.Bottom == run.Top)))) {
        run = UnionRect(run, px);
      } else {
        flush();
        run = px;
        runOn = pixelOn;
        haveRun = true;
      }
    }
    flush();
  }

  // The gaps are painted in the background colour only when the background is opaque, and before
  // the on pixels; both use the pen's mode.
  void PaintRuns(const std::vector<TRect>& on, const std::vector<TRect>& off) {
    if (!off.empty() && St().bkMode == bkOpaque) {
      cairo_new_path(cr);
      for (const auto& r : off) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
      Emit(true, St().bkColor, Pen().Mode() == pmCopy ? pmCopy : Pen().Mode());
    }
    if (!on.empty()) {
      cairo_new_path(cr);
      for (const auto& r : on) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
      Emit(true, Pen().Color(), Pen().Mode());
    }
  }

  // Draws a polyline with the pen; closed adds the segment back to the start.
  // Cosmetic pens on raster surfaces leave out the last point.
  void StrokePolyline(const TPoint* p, std::size_t n, bool closed) {
    // Fewer than two points draw nothing.
    if (!PenPaints() || n < 2) return;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Each cosmetic segment leaves out its end point, which the next segment starts on, so no
    // corner pixel is painted twice; a pen mode such as XOR would otherwise cancel it.
    if (Cosmetic() && raster) {
      std::vector<TRect> on, off;
      styleCounter = 0;
      for (std::size_t i = 0; i + 1 < n; ++i) RasterLine(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, on, off);
      if (closed) RasterLine(p[n - 1].X, p[n - 1].Y, p[0].X, p[0].Y, on, off);
      PaintRuns(on, off);
      return;
    }
    SetupStroke();
    cairo_new_path(cr);
    // The half-pixel shift puts the path through pixel centres, so a one-unit stroke covers whole
    // pixels instead of halves of two.
    cairo_move_to(cr, p[0].X + 0.5, p[0].Y + 0.5);
    for (std::size_t i = 1; i < n; ++i) cairo_line_to(cr, p[i].X + 0.5, p[i].Y + 0.5);
    if (closed) cairo_close_path(cr);
    StrokeCurrentPath();
  }

  // Strokes the current path with the pen (any width), painting dash gaps in
  // the background colour when the background is opaque.
  void StrokeCurrentPath() {
    if (!PenPaints()) {
      cairo_new_path(cr);
      return;
    }
    SetupStroke();
    const TPen& p = Pen();
    // With an opaque background the path is first stroked solid in the background colour, then
    // dashed in the pen colour on top, which fills the gaps; the save and restore bring the dash
    // back, and the copied path is put back because Emit consumed it.
    if (cairo_get_dash_count(cr) > 0 && St().bkMode == bkOpaque) {
      cairo_path_t* path = cairo_copy_path(cr);
      cairo_save(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
      Emit(false, St().bkColor, p.Mode());
      cairo_restore(cr);
      cairo_append_path(cr, path);
      cairo_path_destroy(path);
    }
    Emit(false, p.Color(), p.Mode());
  }

  // A box with elliptical corners (an ellipse when the corners are the whole
  // box) drawn pixel by pixel for a cosmetic solid pen: symmetric, the
  // outline 8-connected and one pixel wide, the inside filled with the brush.
  // Answers false when the pen needs the general path.
  bool RasterRoundBox(int x1, int y1, int x2, int y2, int cw, int ch) {
    const TPenStyle style = Pen().Style();
    // Only a cosmetic solid, inside-frame or clear pen on a raster surface is drawn pixel by pixel
    // here; false sends the caller to the Cairo path.
    if (!raster || !Cosmetic() || !(style == psSolid || style == psInsideFrame || style == psClear)) return false;
    // Within this bound sums such as x1 + x2 - 1 stay well inside int range.
    constexpr int kFar = 1 << 24;  // beyond this the general path (and no int overflow)
    if (std::abs(x1) > kFar || std::abs(x2) > kFar || std::abs(y1) > kFar || std::abs(y2) > kFar) return false;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const bool pen = style != psClear;
    if (!pen) {  // without a pen the figure is one pixel smaller on the right and bottom
      --x2;
      --y2;
    }
    const int w = x2 - x1, h = y2 - y1;
    // A figure of no width or height draws nothing, but it counts as drawn, so the caller does not
    // try the general path.
    if (w <= 0 || h <= 0) return true;
    // Corner sizes are clamped to the box, so an ellipse passes the whole width and height.
    cw = std::clamp(cw, 0, w);
    ch = std::clamp(ch, 0, h);
    // Corner radii from edge to edge; each row takes the pixels whose centres
    // lie inside the curve at the row's centre (at least the middle pixel).
    const double a = cw / 2.0, b = ch / 2.0;
    // No row starts right of the middle pixel, so every row has at least one pixel.
    const int middle = (x1 + x2 - 1) / 2;
    // Rows are mirrored top to bottom through fromEdge, and rows outside the corners start at x1.
    // In a 10 by 10 ellipse the top row has dy 0.9 and half 2.18, so l = ceil(2.32) = 3 and the
    // row holds pixels 3 to 6.
    auto leftAt = [&](int i) {
      const int fromEdge = std::min(i, h - 1 - i);
      int l = x1;
      if (a > 0.5 && b > 0.5 && fromEdge + 0.5 < b) {
        const double dy = (b - (fromEdge + 0.5)) / b;
        const double half = a * std::sqrt(std::max(0.0, 1 - dy * dy));
        l = std::min(static_cast<int>(std::ceil(x1 + a - half - 0.5)), middle);
      }
      return l;
    };
    // The left pixel l mirrors to mirror - l on the right, so each row is symmetric.
    const int mirror = x1 + x2 - 1;
    std::vector<TRect> inside, outline;
    // Only the rows that can show are walked.
    const TRect box = VisibleBox();
    // Only the rows inside the visible box are walked, however tall the figure is.
    const int iFrom = std::max(0, box.Top - y1), iTo = std::min(h, box.Bottom - y1);
    for (int i = iFrom; i < iTo; ++i) {
      const int y = y1 + i, l = leftAt(i), r = mirror - l;
      if (!pen) {
        inside.push_back({l, y, r + 1, y + 1});
        continue;
      }
      // The top and bottom rows are all outline.
      if (i == 0 || i == h - 1) {
        outline.push_back({l, y, r + 1, y + 1});
        continue;
      }
      // Each side's outline reaches one pixel short of where the narrower neighbouring row starts,
      // capped at the row's centre, so the steps join 8-connected: a row starting at 1 next to a
      // row starting at 3 gets pixels 1 and 2.
      const int narrower = std::max(leftAt(i - 1), leftAt(i + 1));
      const int runEnd = std::min(std::max(l, narrower - 1), (l + r) / 2);
      outline.push_back({l, y, runEnd + 1, y + 1});
      outline.push_back({mirror - runEnd, y, r + 1, y + 1});
      if (runEnd + 1 < mirror - runEnd) inside.push_back({runEnd + 1, y, mirror - runEnd, y + 1});
    }
    // The brush fills the inside first, with the pen's mode, and the outline is painted over it in
    // the pen colour.
    if (BrushPaints() && !inside.empty()) {
      cairo_new_path(cr);
      for (const auto& q : inside) cairo_rectangle(cr, q.Left, q.Top, q.Width(), q.Height());
      FillWithBrush(Pen().Mode());
    }
    if (pen && !outline.empty()) {
      cairo_new_path(cr);
      for (const auto& q : outline) cairo_rectangle(cr, q.Left, q.Top, q.Width(), q.Height());
      Emit(true, Pen().Color(), Pen().Mode());
    }
    return true;
  }

  // The box a closed figure's outline runs through (pixel centres), shrunk
  // for psInsideFrame so that a wide pen stays inside the rectangle.
  void FigureBox(int x1, int y1, int x2, int y2, double& l, double& t, double& r, double& b) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The outline runs through the centres of the edge pixels, so a one-pixel pen covers exactly
    // the box's edge rows and columns.
    l = x1 + 0.5;
    t = y1 + 0.5;
    r = x2 - 0.5;
    b = y2 - 0.5;
    if (Pen().Style() == psInsideFrame && !Cosmetic()) {
      // A width-5 inside-frame pen is inset by 2, so its stroke centred at x1 + 2.5 spans x1 to x1
      // + 5 and stays inside the box.
      double inset = (Pen().Width() - 1) / 2.0;
      l += inset;
      t += inset;
      r -= inset;
      b -= inset;
    }
  }
};

TCairoCanvas::TCairoCanvas(TDeviceKind kind, int ppiX, int ppiY, TSize size)
    : TCanvas(kind, ppiX, ppiY, size), impl_(std::make_unique<Impl>()) {
  // The owner link is what lets Impl read the canvas's pen, brush, clip and background.
  impl_->owner = this;
}

TCairoCanvas::~TCairoCanvas() = default;

// Takes over the given surface reference, which Release later gives up, after the previous
// surface, context and mask have been released. The band origin set before this call becomes the
// surface's device offset, and the scale is applied to the new context.
void TCairoCanvas::AttachSurface(void* s, bool raster, double scaleX, double scaleY) {
  impl_->Release();
  impl_->surface = static_cast<cairo_surface_t*>(s);
  impl_->raster = raster;
  impl_->sx = scaleX;
  impl_->sy = scaleY;
  if (raster) cairo_surface_set_device_offset(impl_->surface, -impl_->ox, -impl_->oy);
  impl_->cr = cairo_create(impl_->surface);
  cairo_scale(impl_->cr, scaleX, scaleY);
  impl_->clipDirty = true;
}

void TCairoCanvas::DetachSurface() { impl_->Release(); }
// Only stores the origin: the pixel code reads it directly, and the next AttachSurface applies it
// as the device offset.
void TCairoCanvas::SetSurfaceOrigin(int x, int y) {
  impl_->ox = x;
  impl_->oy = y;
}
void* TCairoCanvas::Surface() const { return impl_->surface; }
void* TCairoCanvas::Context() const { return impl_->cr; }
void TCairoCanvas::ClipChanged() { impl_->clipDirty = true; }

// Changing comes first, and the context is checked only after BeforeDraw, which may create and
// load the surface. Antialiasing is off on raster surfaces so that figures land on whole pixels.
bool TCairoCanvas::Begin() {
  Changing();
  if (!Drawable()) return false;
  BeforeDraw();
  if (!impl_->cr) return false;
  impl_->ApplyClip();
  cairo_set_antialias(impl_->cr, impl_->raster ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_operator(impl_->cr, CAIRO_OPERATOR_OVER);
  cairo_new_path(impl_->cr);
  return true;
}

void TCairoCanvas::End() { AfterDraw(); }

// ------------------------------------------------------------ lines

void TCairoCanvas::MoveTo(int x, int y) { TCanvas::MoveTo(x, y); }

// The pen position moves to the end point even when nothing can be drawn.
void TCairoCanvas::LineTo(int x, int y) {
  TPoint pts[2] = {PenPos(), {x, y}};
  if (Begin()) {
    impl_->StrokePolyline(pts, 2, false);
    End();
  }
  TCanvas::MoveTo(x, y);
}

void TCairoCanvas::Polyline(const TPoint* p, std::size_t n) {
  if (!Begin()) return;
  impl_->StrokePolyline(p, n, false);
  End();
}

// Fewer than two points draw nothing. The fill path runs through the pixel centres, the same
// points the outline passes, so fill and outline meet.
void TCairoCanvas::Polygon(const TPoint* p, std::size_t n) {
  if (n < 2 || !Begin()) return;
  cairo_t* cr = impl_->cr;
  if (impl_->BrushPaints()) {
    cairo_new_path(cr);
    // The fill reaches the outline's pixel centres.
    cairo_move_to(cr, p[0].X + 0.5, p[0].Y + 0.5);
    for (std::size_t i = 1; i < n; ++i) cairo_line_to(cr, p[i].X + 0.5, p[i].Y + 0.5);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, PolyFillMode() == pfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    impl_->FillWithBrush(Pen().Mode());
  }
  impl_->StrokePolyline(p, n, true);
  End();
}

// Counts of zero or below are skipped. Each polygon is outlined on its own, so a cosmetic pattern
// starts again on each polygon.
void TCairoCanvas::PolyPolygon(const TPoint* p, const int* counts, std::size_t polygons) {
  if (!Begin()) return;
  cairo_t* cr = impl_->cr;
  if (impl_->BrushPaints()) {
    cairo_new_path(cr);
    const TPoint* q = p;
    for (std::size_t i = 0; i < polygons; ++i) {
      if (counts[i] <= 0) continue;
      cairo_move_to(cr, q[0].X + 0.5, q[0].Y + 0.5);
      for (int k = 1; k < counts[i]; ++k) cairo_line_to(cr, q[k].X + 0.5, q[k].Y + 0.5);
      cairo_close_path(cr);
      q += counts[i];
    }
    cairo_set_fill_rule(cr, PolyFillMode() == pfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    impl_->FillWithBrush(Pen().Mode());
  }
  for (std::size_t i = 0; i < polygons; ++i) {
    if (counts[i] <= 0) continue;
    impl_->StrokePolyline(p, static_cast<std::size_t>(counts[i]), true);
    p += counts[i];
  }
  End();
}

// After the first point each curve takes three points, and left-over points are ignored: six
// points make one curve from points 0 to 3, and points 4 and 5 go unused.
void TCairoCanvas::PolyBezier(const TPoint* p, std::size_t n) {
  if (n < 4 || !Begin()) return;
  cairo_t* cr = impl_->cr;
  cairo_new_path(cr);
  cairo_move_to(cr, p[0].X + 0.5, p[0].Y + 0.5);
  for (std::size_t i = 1; i + 2 < n; i += 3)
    cairo_curve_to(cr, p[i].X + 0.5, p[i].Y + 0.5, p[i + 1].X + 0.5, p[i + 1].Y + 0.5, p[i + 2].X + 0.5,
                   p[i + 2].Y + 0.5);
  impl_->StrokeCurrentPath();
  End();
}

// ------------------------------------------------------------ shapes

void TCairoCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (!Begin()) return;
  cairo_t* cr = impl_->cr;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (impl_->BrushPaints()) {
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    const int shrink = impl_->PenPaints() ? 0 : 1;
    cairo_new_path(cr);
    cairo_rectangle(cr, x1, y1, static_cast<double>(x2) - x1 - shrink, static_cast<double>(y2) - y1 - shrink);
    impl_->FillWithBrush(Pen().Mode());
  }
  if (impl_->PenPaints() && x2 > x1 && y2 > y1) {
    if (impl_->Cosmetic() && impl_->raster) {
      // The corners are the last pixels inside the box, so the cosmetic outline covers columns x1
      // to x2 - 1 and rows y1 to y2 - 1.
      TPoint pts[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
      impl_->StrokePolyline(pts, 4, true);
    } else {
      double l, t, r, b;
      impl_->FigureBox(x1, y1, x2, y2, l, t, r, b);
      cairo_new_path(cr);
      cairo_rectangle(cr, l, t, r - l, b - t);
      impl_->StrokeCurrentPath();
    }
  }
  End();
}

namespace {
void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
  // Radii of at least 0.01 keep the scale matrix invertible, which Cairo requires; the restore
  // brings back the transform but keeps the path, so the pen width is not stretched with the
  // ellipse.
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::max(0.01, (r - l) / 2), ry = std::max(0.01, (b - t) / 2);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double cw, double ch) {
  // Corner radii are capped at half the box, and a corner of no size on either axis makes a plain
  // rectangle.
  const double rx = std::min(cw / 2, (r - l) / 2), ry = std::min(ch / 2, (b - t) / 2);
  cairo_new_path(cr);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  auto corner = [&](double cx, double cy, double a1, double a2) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a1, a2);
    cairo_restore(cr);
  };
  // The corners go clockwise on screen, from the top right; each arc starts where the straight
  // edge from the previous corner ends.
  corner(r - rx, t + ry, -kPi / 2, 0);
  corner(r - rx, b - ry, 0, kPi / 2);
  corner(l + rx, b - ry, kPi / 2, kPi);
  corner(l + rx, t + ry, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}
}  // namespace

void TCairoCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (!Begin()) return;
  cairo_t* cr = impl_->cr;
  const TRect box = Rect(x1, y1, x2, y2).Normalized();
  // The corner sizes are the whole box, so the pixel routine draws an ellipse; anything it
  // declines is drawn from the Cairo path.
  if (impl_->RasterRoundBox(x1, y1, x2, y2, box.Width(), box.Height())) {
    End();
    return;
  }
  double l, t, r, b;
  impl_->FigureBox(x1, y1, x2, y2, l, t, r, b);
  if (impl_->BrushPaints()) {
    EllipsePath(cr, l, t, r, b);
    impl_->FillWithBrush(Pen().Mode());
  }
  if (impl_->PenPaints()) {
    EllipsePath(cr, l, t, r, b);
    impl_->StrokeCurrentPath();
  }
  End();
}

void TCairoCanvas::RoundRect(int x1, int y1, int x2, int y2, int cw, int ch) {
  if (!Begin()) return;
  cairo_t* cr = impl_->cr;
  // Pixel-exact drawing is tried first, with the Cairo path only for pens the pixel routine does
  // not handle.
  if (impl_->RasterRoundBox(x1, y1, x2, y2, cw, ch)) {
    End();
    return;
  }
  double l, t, r, b;
  impl_->FigureBox(x1, y1, x2, y2, l, t, r, b);
  if (impl_->BrushPaints()) {
    RoundRectPath(cr, l, t, r, b, cw, ch);
    impl_->FillWithBrush(Pen().Mode());
  }
  if (impl_->PenPaints()) {
    RoundRectPath(cr, l, t, r, b, cw, ch);
    impl_->StrokeCurrentPath();
  }
  End();
}

namespace {
enum class ArcKind { Arc, Pie, Chord };

// The arc of the ellipse in the box, counter-clockwise on screen from the
// ray towards (x3, y3) to the ray towards (x4, y4).
void ArcPath(cairo_t* cr, double l, double t, double r, double b, int x3, int y3, int x4, int y4, ArcKind kind) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::max(0.01, (r - l) / 2), ry = std::max(0.01, (b - t) / 2);
  // Angles in the unit-circle space of the ellipse.
  const double a1 = std::atan2((y3 + 0.5 - cy) / ry, (x3 + 0.5 - cx) / rx);
  double a2 = std::atan2((y4 + 0.5 - cy) / ry, (x4 + 0.5 - cx) / rx);
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
  if (std::fabs(a1 - a2) < 1e-9) a2 = a1 - 2 * kPi;
  cairo_arc_negative(cr, 0, 0, 1, a1, a2);
  if (kind != ArcKind::Arc) cairo_close_path(cr);
  cairo_restore(cr);
}

// A pie or a chord: the brush fills the closed figure, then the pen outlines it.
void ClosedArc(TCairoCanvas::Impl& impl, TPenMode penMode, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
               int y4, ArcKind kind) {
  // The stroke always follows the fill; StrokeCurrentPath discards the path when the pen paints
  // nothing.
  double l, t, r, b;
  impl.FigureBox(x1, y1, x2, y2, l, t, r, b);
  if (impl.BrushPaints()) {
    ArcPath(impl.cr, l, t, r, b, x3, y3, x4, y4, kind);
    impl.FillWithBrush(penMode);
  }
  ArcPath(impl.cr, l, t, r, b, x3, y3, x4, y4, kind);
  impl.StrokeCurrentPath();
}
}  // namespace

// An arc is open, so only the pen draws it; the brush is not used.
void TCairoCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (!Begin()) return;
  double l, t, r, b;
  impl_->FigureBox(x1, y1, x2, y2, l, t, r, b);
  ArcPath(impl_->cr, l, t, r, b, x3, y3, x4, y4, ArcKind::Arc);
  impl_->StrokeCurrentPath();
  End();
}

void TCairoCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (!Begin()) return;
  ClosedArc(*impl_, Pen().Mode(), x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Pie);
  End();
}

void TCairoCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (!Begin()) return;
  ClosedArc(*impl_, Pen().Mode(), x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Chord);
  End();
}

// The rectangle lies on pixel edges, so it fills exactly columns Left to Right - 1; the brush is
// always used in copy mode, and an empty rectangle draws nothing.
void TCairoCanvas::FillRect(const TRect& rc) {
  if (!Begin()) return;
  TRect r = rc;
  if (!r.IsEmpty()) {
    cairo_rectangle(impl_->cr, r.Left, r.Top, r.Width(), r.Height());
    impl_->FillWithBrush(pmCopy);
  }
  End();
}

// Up to four rectangles that do not overlap, filled with the brush: a one-row rectangle gets only
// its top row, and the side columns appear only once the height exceeds 2.
void TCairoCanvas::FrameRect(const TRect& r) {
  if (r.IsEmpty() || !Begin()) return;
  cairo_t* cr = impl_->cr;
  cairo_new_path(cr);
  cairo_rectangle(cr, r.Left, r.Top, r.Width(), 1);
  if (r.Height() > 1) cairo_rectangle(cr, r.Left, r.Bottom - 1, r.Width(), 1);
  if (r.Height() > 2) {
    cairo_rectangle(cr, r.Left, r.Top + 1, 1, r.Height() - 2);
    if (r.Width() > 1) cairo_rectangle(cr, r.Right - 1, r.Top + 1, 1, r.Height() - 2);
  }
  impl_->FillWithBrush(pmCopy);
  End();
}

void TCairoCanvas::FillRegion(const TRegion& region) {
  if (region.IsEmpty() || !Begin()) return;
  cairo_new_path(impl_->cr);
  for (const auto& r : region.Rects()) cairo_rectangle(impl_->cr, r.Left, r.Top, r.Width(), r.Height());
  impl_->FillWithBrush(pmCopy);
  End();
}

// ------------------------------------------------------------ text

std::vector<int> DrawnAdvances(const TCanvas& canvas, std::u16string_view text) {
  const TFontInstancePtr font = canvas.FontInstance();
  if (!dynamic_cast<const TCairoCanvas*>(&canvas)) return font->Advances(text);
  std::vector<TFontInstancePtr> faces;
  return FacesOf(*font, text, faces);
}

void TCairoCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::u16string_view text,
                              const int* dx) {
  if (!Begin()) return;
  cairo_t* cr = impl_->cr;
  // With TA_UPDATECP the text starts at the pen position, and the pen moves along the baseline by
  // the text's width afterwards.
  const bool updateCp = TextAlign() & TA_UPDATECP;
  if (updateCp) {
    x = PenPos().X;
    y = PenPos().Y;
  }
  // The opaque rectangle is filled before the clip is set, so ETO_CLIPPED does not limit it.
  if (rect && (options & ETO_OPAQUE)) {
    TRect r = rect->Normalized();
    cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    SetColor(cr, BkColor());
    cairo_fill(cr);
  }
  TFontInstancePtr font = FontInstance();
  const TTextMetric& tm = font->TextMetrics();
  // A character the font lacks is drawn by a face that has it, at that
  // face's advance unless the caller gave the advances.
  const bool glyphIndexes = options & ETO_GLYPH_INDEX;
  std::vector<TFontInstancePtr> faces;
  std::vector<int> advances = glyphIndexes ? font->Advances(text) : FacesOf(*font, text, faces);
  // Advances given by the caller replace the measured ones, one per UTF-16 unit, but the fallback
  // faces found for the text stay in use.
  if (dx) advances.assign(dx, dx + text.size());
  // Sized to the text so that faces[i] can be read in every mode; with glyph indexes every entry
  // is null.
  faces.resize(text.size());
  int width = 0;
  for (int a : advances) width += a;
  const TTextPlacement place = PlaceText(x, y, width, tm);
  // The orientation is in tenths of a degree: 900 gives pi / 2, so ux is 0 and uy is -1 and the
  // text runs upwards on screen.
  const double angle = Font().Orientation() * kPi / 1800.0;  // counter-clockwise
  const double ux = std::cos(angle), uy = -std::sin(angle);  // along the baseline
  const double vx = std::sin(angle), vy = std::cos(angle);   // down, across it

  cairo_save(cr);
  if (rect && (options & ETO_CLIPPED)) {
    TRect r = rect->Normalized();
    cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(cr);
  }
  // A quadrilateral given as distances along the baseline and down across it from the text origin,
  // so that backgrounds and lines turn with the text.
  auto quad = [&](double along0, double along1, double down0, double down1) {
    cairo_new_path(cr);
    cairo_move_to(cr, place.originX + along0 * ux + down0 * vx, place.originY + along0 * uy + down0 * vy);
    cairo_line_to(cr, place.originX + along1 * ux + down0 * vx, place.originY + along1 * uy + down0 * vy);
    cairo_line_to(cr, place.originX + along1 * ux + down1 * vx, place.originY + along1 * uy + down1 * vy);
    cairo_line_to(cr, place.originX + along0 * ux + down1 * vx, place.originY + along0 * uy + down1 * vy);
    cairo_close_path(cr);
  };
  // The background spans the text's whole advance width, from the ascent above the baseline to the
  // descent below it.
  if (BkMode() == bkOpaque && width > 0) {
    quad(0, width, -tm.tmAscent, tm.tmDescent);
    SetColor(cr, BkColor());
    cairo_fill(cr);
  }
  if (!text.empty()) {
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(text.size());
    // The glyphs drawn by other faces, after the font's own.
    std::vector<std::pair<TFontInstancePtr, cairo_glyph_t>> borrowed;
    double pos = 0;
    // Each glyph stands where the advances before it end; a surrogate pair makes one glyph but
    // adds both of its units' advances.
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      bool pair = false;
      if (!glyphIndexes && c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        pair = true;
      }
      cairo_glyph_t g;
      const TFontInstancePtr& other = faces[i];
      // A borrowed character takes its glyph index from the face that draws it, since indexes
      // differ between faces.
      g.index = glyphIndexes ? c : (other ? other : font)->GlyphIndex(c);
      g.x = place.originX + pos * ux;
      g.y = place.originY + pos * uy;
      if (other)
        borrowed.emplace_back(other, g);
      else
        glyphs.push_back(g);
      pos += advances[i];
      if (pair) pos += advances[++i];
    }
    // The font matrix scales by pixels per em and turns by minus the angle, because Cairo's y axis
    // points down.
    auto useFace = [&](const TFontInstance& face) {
      cairo_set_font_face(cr, FontFaceFor(face));
      cairo_matrix_t fm;
      cairo_matrix_init_scale(&fm, face.PixelsPerEm(), face.PixelsPerEm());
      if (angle != 0) cairo_matrix_rotate(&fm, -angle);
      cairo_set_font_matrix(cr, &fm);
    };
    useFace(*font);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
    const bool smooth = Font().Quality() != fqNonAntialiased && Font().Quality() != fqDraft;
    cairo_font_options_set_antialias(fo, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    SetColor(cr, Font().Color());
    // Glyphs above 400 pixels per em on raster surfaces, or 30000 anywhere, are filled from their
    // outlines; the outlines of all faces go into one path and are filled once.
    if ((impl_->raster && font->PixelsPerEm() > 400) || font->PixelsPerEm() > 30000) {
      // Very large glyphs are filled from their outlines: no glyph masks of
      // that size, and no limit of the renderer's font sizes.
      cairo_new_path(cr);
      std::vector<std::pair<const TFontInstance*, cairo_glyph_t>> all;
      for (const cairo_glyph_t& g : glyphs) all.emplace_back(font.get(), g);
      for (const auto& [face, g] : borrowed) all.emplace_back(face.get(), g);
      for (const auto& drawn : all) {
        const cairo_glyph_t& g = drawn.second;
        for (const auto& cmd : drawn.first->GlyphOutline(static_cast<std::uint32_t>(g.index))) {
          // Outline coordinates run along (ux, uy) and down (vx, vy) from the glyph origin.
          auto px = [&](double ax, double dy) { return g.x + ax * ux + dy * vx; };
          auto py = [&](double ax, double dy) { return g.y + ax * uy + dy * vy; };
          switch (cmd.kind) {
            case TFontInstance::TPathCommand::Move: cairo_move_to(cr, px(cmd.x1, cmd.y1), py(cmd.x1, cmd.y1)); break;
            case TFontInstance::TPathCommand::Line: cairo_line_to(cr, px(cmd.x1, cmd.y1), py(cmd.x1, cmd.y1)); break;
            case TFontInstance::TPathCommand::Cubic:
              cairo_curve_to(cr, px(cmd.x1, cmd.y1), py(cmd.x1, cmd.y1), px(cmd.x2, cmd.y2), py(cmd.x2, cmd.y2),
                             px(cmd.x3, cmd.y3), py(cmd.x3, cmd.y3));
              break;
            case TFontInstance::TPathCommand::Close: cairo_close_path(cr); break;
          }
        }
      }
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      // The outline fill is antialiased even on raster surfaces, where Begin turned antialiasing
      // off.
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
      cairo_fill(cr);
    } else {
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      // Borrowed glyphs are drawn one at a time, each after switching to its own face.
      for (const auto& [face, g] : borrowed) {
        useFace(*face);
        cairo_show_glyphs(cr, &g, 1);
      }
    }
    const TOutlineTextMetric& otm = font->OutlineTextMetrics();
    if (Font().Style().Contains(fsUnderline)) {
      // The line is at least 1 thick and centred on the underline position, which counts upwards:
      // position -2 and size 3 give a line from 1 to 4 below the baseline.
      const int size = std::max(1, otm.otmsUnderscoreSize);
      const int top = -otm.otmsUnderscorePosition - size / 2;
      quad(0, width, top, top + size);
      cairo_fill(cr);
    }
    if (Font().Style().Contains(fsStrikeOut)) {
      const int size = std::max(1u, otm.otmsStrikeoutSize);
      // The strikeout position counts upwards from the baseline, and the line extends downwards
      // from there by its size.
      const int top = -otm.otmsStrikeoutPosition;
      quad(0, width, top, top + size);
      cairo_fill(cr);
    }
  }
  // The restore removes the ETO_CLIPPED clip and the font settings before the pen position moves.
  cairo_restore(cr);
  if (updateCp)
    TCanvas::MoveTo(PenPos().X + static_cast<int>(std::lround(width * ux)),
                    PenPos().Y + static_cast<int>(std::lround(width * uy)));
  End();
}

// ------------------------------------------------------------ pictures and pixels

namespace {
// A Cairo RGB24 surface holding the bitmap's pixels.
// The part of a bitmap that a drawing reads, as a Cairo surface. Cairo refuses
// images above kMaxDrawingSide pixels a side, which bitmaps may exceed, so
// only the source rectangle is taken, and a part that is still too large is
// sampled every step-th pixel.
struct BitmapSurface {
  cairo_surface_t* surface = nullptr;  // null when there is nothing to draw
  // Bitmap pixels of the source rectangle, cut to the bitmap; sampling stays within them.
  TRect region;                        // the bitmap pixels it covers
  // Each surface pixel stands for this many bitmap pixels across and down.
  int stepX = 1, stepY = 1;
  ~BitmapSurface() {
    if (surface) cairo_surface_destroy(surface);
  }
  // Sets the source on cr, whose user space is the bitmap's source space
  // shifted by src's top-left corner.
  void SetAsSource(cairo_t* cr, const TRect& src) const {
    // The region offset and the sampling steps map surface pixels back onto the source rectangle's
    // coordinates.
    cairo_translate(cr, region.Left - src.Left, region.Top - src.Top);
    cairo_scale(cr, stepX, stepY);
    cairo_set_source_surface(cr, surface, 0, 0);
  }
  // Paints src mapped onto dest (mirrored when either is reversed), nothing
  // outside dest. Padding repeats the edge pixels instead of fading them.
  void Paint(cairo_t* cr, const TRect& dest, const TRect& src, cairo_filter_t filter, bool padEdges) const {
    cairo_save(cr);
    TRect d = dest.Normalized();
    cairo_rectangle(cr, d.Left, d.Top, d.Width(), d.Height());
    cairo_clip(cr);
    cairo_translate(cr, dest.Left, dest.Top);
    // The scale maps the source onto the destination and is negative when one of them is reversed,
    // which mirrors the picture; a 50-wide source on a 100-wide destination is scaled by 2.
    cairo_scale(cr, static_cast<double>(dest.Width()) / src.Width(), static_cast<double>(dest.Height()) / src.Height());
    SetAsSource(cr, src);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    // Without padding, sampling at the edges fades into transparency outside the surface.
    if (padEdges) cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
};

void SurfaceFromBitmap(BitmapSurface& out, const TBitmap& bmp, const TRect& src, bool withAlphaKey = false,
                       TColorRef key = 0) {
  const int w = bmp.Width(), h = bmp.Height();
  out.region = IntersectRect(src.Normalized(), Rect(0, 0, w, h));
  if (out.region.Width() <= 0 || out.region.Height() <= 0) return;
  // The step is the region's side divided by kMaxDrawingSide, rounded up: 40000 pixels give step 2
  // and a 20000-pixel surface.
  out.stepX = (out.region.Width() + kMaxDrawingSide - 1) / kMaxDrawingSide;
  out.stepY = (out.region.Height() + kMaxDrawingSide - 1) / kMaxDrawingSide;
  const int sw = (out.region.Width() + out.stepX - 1) / out.stepX;
  const int sh = (out.region.Height() + out.stepY - 1) / out.stepY;
  cairo_surface_t* s = cairo_image_surface_create(withAlphaKey ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, sw, sh);
  // A surface Cairo could not create means nothing is drawn; the caller sees a null surface.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return;
  }
  cairo_surface_flush(s);
  std::vector<std::uint32_t> px = bmp.ToRGB32();
  unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const std::uint32_t keyX = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
  for (int y = 0; y < sh; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(d + static_cast<std::size_t>(y) * stride);
    const std::size_t srcRow = static_cast<std::size_t>(out.region.Top + y * out.stepY) * w;
    for (int x = 0; x < sw; ++x) {
      std::uint32_t p = px[srcRow + out.region.Left + static_cast<std::size_t>(x) * out.stepX] & 0xFFFFFF;
      // With a key every pixel of that colour becomes fully transparent and all others opaque, so
      // DrawBitmapTransparent drops them.
      row[x] = withAlphaKey ? (p == keyX ? 0u : 0xFF000000u | p) : 0xFF000000u | p;
    }
  }
  cairo_surface_mark_dirty(s);
  out.surface = s;
}
}  // namespace

void TCairoCanvas::DrawBitmap(const TRect& dest, const TBitmap& bitmap, const TRect& src, TCopyMode rop) {
  // An empty bitmap or a rectangle of zero width or height draws nothing.
  if (bitmap.Empty() || dest.Width() == 0 || dest.Height() == 0 || src.Width() == 0 || src.Height() == 0) return;
  if (!Begin()) return;
  cairo_t* cr = impl_->cr;
  // Constant operations need no source.
  if (rop == cmBlackness || rop == cmWhiteness || (!impl_->raster && rop == cmDstInvert)) {
    TRect d = dest.Normalized();
    cairo_rectangle(cr, d.Left, d.Top, d.Width(), d.Height());
    SetColor(cr, rop == cmWhiteness ? clWhite : clBlack);
    cairo_fill(cr);
    End();
    return;
  }
  // Non-raster surfaces paint every other operation as a plain copy.
  const bool plain = rop == cmSrcCopy || !impl_->raster;
  if (plain) {
    BitmapSurface s;
    SurfaceFromBitmap(s, bitmap, src);
    if (!s.surface) {
      End();
      return;
    }
    // Raster surfaces sample the nearest pixel unless the stretch mode is halftone; edges are
    // padded so a scaled picture reaches the destination's edges.
    s.Paint(cr, dest, src, impl_->raster && StretchMode() != smHalftone ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD,
            true);
    End();
    return;
  }
  // A raster operation, pixel by pixel with nearest sampling.
  cairo_surface_t* surf = impl_->surface;
  cairo_surface_flush(surf);
  const int sw = cairo_image_surface_get_width(surf), sh = cairo_image_surface_get_height(surf);
  unsigned char* d = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  // The work is cut to the clip bounds and to the band the surface holds; the exact clip region is
  // tested pixel by pixel below.
  TRect area = IntersectRect(dest.Normalized(), ClipRect());
  const int ox = impl_->ox, oy = impl_->oy;
  area = IntersectRect(area, Rect(ox, oy, ox + sw, oy + sh));
  const std::uint32_t pat = ToXRGB(Brush().Color());
  std::vector<std::uint32_t> px = bitmap.ToRGB32();
  const double kx = static_cast<double>(src.Width()) / dest.Width(),
               ky = static_cast<double>(src.Height()) / dest.Height();
  TRegion clip;
  const bool clipped = GetClipRegion(clip);
  for (int y = area.Top; y < area.Bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(d + static_cast<std::size_t>(y - oy) * stride) - ox;
    // Each destination pixel's centre picks its source pixel: a 200-wide destination from a
    // 100-wide source gives column floor(3.5 * 0.5) = 1 for x = 3. The result is clamped into the
    // bitmap.
    int syi = src.Top + static_cast<int>(std::floor((y + 0.5 - dest.Top) * ky));
    syi = std::clamp(syi, 0, bitmap.Height() - 1);
    for (int x = area.Left; x < area.Right; ++x) {
      if (clipped && !clip.Contains(x, y)) continue;
      int sxi = src.Left + static_cast<int>(std::floor((x + 0.5 - dest.Left) * kx));
      sxi = std::clamp(sxi, 0, bitmap.Width() - 1);
      const std::uint32_t s = px[static_cast<std::size_t>(syi) * bitmap.Width() + sxi];
      // The three-operand operation combines the brush colour, the source pixel and the
      // destination pixel, kept to 24 bits.
      row[x] = ApplyRop3(rop, pat, s, row[x]) & 0xFFFFFF;
    }
  }
  cairo_surface_mark_dirty(surf);
  End();
}

void TCairoCanvas::DrawBitmapTransparent(const TRect& dest, const TBitmap& bitmap, const TRect& src,
                                         TColor transparentColor) {
  if (bitmap.Empty() || dest.Width() == 0 || dest.Height() == 0 || src.Width() == 0 || src.Height() == 0) return;
  if (!Begin()) return;
  cairo_t* cr = impl_->cr;
  BitmapSurface s;
  SurfaceFromBitmap(s, bitmap, src, true, ColorToRGB(transparentColor));
  if (!s.surface) {
    End();
    return;
  }
  // No edge padding here, so the picture ends at the destination's edges instead of repeating edge
  // pixels.
  s.Paint(cr, dest, src, impl_->raster ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD, false);
  End();
}

bool TCairoCanvas::ReadPixels(const TRect& src, TBitmap& out) {
  // The same preparation as drawing, so a bitmap canvas loads its pixels before they are read.
  Changing();
  BeforeDraw();
  if (!impl_->raster || !impl_->surface) return false;
  cairo_surface_t* surf = impl_->surface;
  cairo_surface_flush(surf);
  const int sw = cairo_image_surface_get_width(surf), sh = cairo_image_surface_get_height(surf);
  const unsigned char* d = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  TRect r = src.Normalized();
  // The rectangle is in device coordinates; moved into the band, any part outside the surface
  // reads as white.
  r.Offset(-impl_->ox, -impl_->oy);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(r.Width()) * r.Height(), 0xFFFFFF);
  for (int y = 0; y < r.Height(); ++y) {
    const int yy = r.Top + y;
    if (yy < 0 || yy >= sh) continue;
    const auto* row = reinterpret_cast<const std::uint32_t*>(d + static_cast<std::size_t>(yy) * stride);
    for (int x = 0; x < r.Width(); ++x) {
      const int xx = r.Left + x;
      if (xx >= 0 && xx < sw) px[static_cast<std::size_t>(y) * r.Width() + x] = row[xx] & 0xFFFFFF;
    }
  }
  // The output becomes a 32-bit bitmap of the rectangle's size, filled from the top-down buffer.
  out.SetPixelFormat(pf32bit);
  out.SetSize(r.Width(), r.Height());
  out.FromRGB32(px.data());
  return true;
}

TColor TCairoCanvas::GetPixel(int x, int y) {
  Changing();
  BeforeDraw();
  // Surfaces without pixel memory, and points outside the band, answer clNone.
  if (!impl_->raster || !impl_->surface) return clNone;
  cairo_surface_t* surf = impl_->surface;
  x -= impl_->ox;
  y -= impl_->oy;
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surf) || y >= cairo_image_surface_get_height(surf))
    return clNone;
  cairo_surface_flush(surf);
  const auto* row = reinterpret_cast<const std::uint32_t*>(
      cairo_image_surface_get_data(surf) + static_cast<std::size_t>(y) * cairo_image_surface_get_stride(surf));
  const std::uint32_t p = row[x];
  // The 0x00RRGGBB word is unpacked into a colour value via RGB.
  return static_cast<TColor>(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
}

void TCairoCanvas::SetPixel(int x, int y, TColor color) {
  if (!Begin()) return;
  if (impl_->raster) {
    cairo_surface_t* surf = impl_->surface;
    const int sx = x - impl_->ox, sy = y - impl_->oy;
    if (sx >= 0 && sy >= 0 && sx < cairo_image_surface_get_width(surf) && sy < cairo_image_surface_get_height(surf)) {
      TRegion clip;
      // The pixel is written only inside the clip region when one exists; the write goes straight
      // to memory, so the pen and brush settings play no part.
      if (!GetClipRegion(clip) || clip.Contains(x, y)) {
        x = sx;
        y = sy;
        cairo_surface_flush(surf);
        auto* row = reinterpret_cast<std::uint32_t*>(
            cairo_image_surface_get_data(surf) + static_cast<std::size_t>(y) * cairo_image_surface_get_stride(surf));
        row[x] = ToXRGB(color);
        cairo_surface_mark_dirty_rectangle(surf, x, y, 1, 1);
      }
    }
  } else {
    // Without pixel memory a one-pixel square is filled in the colour instead.
    cairo_rectangle(impl_->cr, x, y, 1, 1);
    SetColor(impl_->cr, color);
    cairo_fill(impl_->cr);
  }
  End();
}

// ------------------------------------------------------------ pixel buffer canvas

TPixelBufferCanvas::TPixelBufferCanvas(std::uint32_t* pixels, int width, int height, int strideBytes, int ppi,
                                       TDeviceKind kind)
    : TCairoCanvas(kind, ppi, ppi, {width, height}) {
  // The caller's memory is drawn on in place and must outlive the canvas; a missing buffer, an
  // empty size or a stride shorter than 4 bytes a pixel attaches no surface, and drawing then does
  // nothing.
  if (pixels && width > 0 && height > 0 && strideBytes >= width * 4)
    AttachSurface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24,
                                                      width, height, strideBytes),
                  true);
}

// Call after writing the buffer directly, so Cairo drops any cached copy of its pixels.
void TPixelBufferCanvas::MarkDirty() {
  if (Surface()) cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(Surface()));
}

// ------------------------------------------------------------ bitmap canvas

namespace {

// Row y (0 = top) of a bitmap as 0x00RRGGBB words, as TBitmap::ToRGB32 gives it.
void RowToXRGB(const TBitmap& bitmap, int y, std::uint32_t* out) {
  const std::uint8_t* row = bitmap.ScanLine(y);
  const int w = bitmap.Width(), bpp = bitmap.BitsPerPixel();
  const std::vector<TRGBQuad>& palette = bitmap.Palette();
  // A palette index beyond the palette reads as black.
  auto entry = [&](unsigned i) -> std::uint32_t {
    if (i >= palette.size()) return 0;
    const TRGBQuad& q = palette[i];
    return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
  };
  switch (bpp) {
    case 1:
      // One bit per pixel, highest bit first: pixel 9 is bit 6 of byte 1.
      for (int x = 0; x < w; ++x) out[x] = entry((row[x / 8] >> (7 - (x & 7))) & 1);
      break;
    case 4:
      // Two pixels per byte, the high nibble first.
      for (int x = 0; x < w; ++x) out[x] = entry((row[x / 2] >> (x & 1 ? 0 : 4)) & 15);
      break;
    case 8:
      for (int x = 0; x < w; ++x) out[x] = entry(row[x]);
      break;
    case 24:
      // A white row (a new picture is all white) without the conversion.
      if (w > 0 && row[0] == 0xFF && std::memcmp(row, row + 1, static_cast<std::size_t>(w) * 3 - 1) == 0) {
        std::fill_n(out, w, 0x00FFFFFFu);
        break;
      }
      for (int x = 0; x < w; ++x)
        out[x] = (std::uint32_t(row[x * 3 + 2]) << 16) | (std::uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
      break;
    default:
      for (int x = 0; x < w; ++x)
        out[x] = (std::uint32_t(row[x * 4 + 2]) << 16) | (std::uint32_t(row[x * 4 + 1]) << 8) | row[x * 4];
  }
}

}  // namespace

TBitmapCanvas::TBitmapCanvas(TBitmap& bitmap)
    : TCairoCanvas(dkBitmap, 96, 96, {bitmap.Width(), bitmap.Height()}), bitmap_(bitmap) {}

TBitmapCanvas::~TBitmapCanvas() = default;

TSize TBitmapCanvas::DeviceSize() const {
  // A negative width stands for the bitmap's own size, so the device size follows the bitmap when
  // it is resized.
  return deviceSize_.cx < 0 ? TSize{bitmap_.Width(), bitmap_.Height()} : deviceSize_;
}

void TBitmapCanvas::SetOrigin(int x, int y, TSize deviceSize) {
  // Drawing still on the surface is written back first, while the surface still carries the old
  // origin.
  WriteBack();
  origin_ = {x, y};
  // A band that is the whole picture is stored as the negative marker, so it keeps following the
  // bitmap's size.
  const bool own = x == 0 && y == 0 && deviceSize.cx == bitmap_.Width() && deviceSize.cy == bitmap_.Height();
  deviceSize_ = own ? TSize{-1, -1} : deviceSize;
  // A new surface carries the new origin; the pixels are loaded into it.
  DetachSurface();
  SetSurfaceOrigin(x, y);
  loaded_ = false;
  dirty_ = false;
  SetDeviceCaps(96, 96, DeviceSize());
  ClipChanged();
}

namespace {
// "40000 x 2": the size without a noun, which would agree with the height
// alone.
rtl::AnsiString PictureSize(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }
}  // namespace

bool TBitmapCanvas::TooLarge() const { return bitmap_.Width() > kMaxDrawingSide || bitmap_.Height() > kMaxDrawingSide; }

// Loads the bitmap into the drawing surface unless it is loaded already; a surface of the right
// size is reused, any other is replaced.
void TBitmapCanvas::BeforeDraw() {
  if (loaded_ && Surface()) return;
  const int w = bitmap_.Width(), h = bitmap_.Height();
  SetDeviceCaps(96, 96, DeviceSize());
  // An empty bitmap gets no surface but counts as loaded, so Begin finds no context and draws
  // nothing without retrying the load.
  if (w <= 0 || h <= 0) {
    DetachSurface();
    loaded_ = true;
    return;
  }
  // Beyond what Cairo can draw on: the drawing would leave the bitmap as it
  // was, and a picture made of it would be blank where it should not be.
  if (TooLarge()) {
    DetachSurface();
    throw EInvalidGraphicOperation("Картинка "_cp + PictureSize(w, h) + " слишком велика для рисования: не больше "_cp +
                                   rtl::CountText(kMaxDrawingSide, "точки"_cp, "точек"_cp, "точек"_cp) +
                                   " по стороне"_cp);
  }
  cairo_surface_t* s = static_cast<cairo_surface_t*>(Surface());
  if (!s || cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h) {
    s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // Cairo reports a failed allocation through the surface's status; the failed surface is
    // destroyed and the canvas raises EInvalidGraphicOperation.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      DetachSurface();
      throw EInvalidGraphicOperation("Недостаточно памяти для рисования на картинке "_cp + PictureSize(w, h));
    }
    AttachSurface(s, true);
  }
  // Flushed before its memory is overwritten, so no pending Cairo drawing lands on top of the
  // loaded pixels.
  cairo_surface_flush(s);
  // Row by row into the surface: a whole-picture copy first would double the
  // memory of a large picture.
  unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const TBitmap& pixels = bitmap_;
  for (int y = 0; y < h; ++y)
    RowToXRGB(pixels, y, reinterpret_cast<std::uint32_t*>(d + static_cast<std::size_t>(y) * stride));
  cairo_surface_mark_dirty(s);
  // The surface now matches the bitmap, so nothing needs writing back until the next draw.
  loaded_ = true;
  dirty_ = false;
}

// Every finished drawing call leaves the surface ahead of the bitmap until WriteBack copies it.
void TBitmapCanvas::AfterDraw() { dirty_ = true; }

// A bitmap too large to draw on answers clNone here, without reaching BeforeDraw, which would
// throw.
TColor TBitmapCanvas::GetPixel(int x, int y) { return TooLarge() ? clNone : TCairoCanvas::GetPixel(x, y); }

// Bitmaps too large for a surface, or canvases without one, are read straight from the bitmap's
// pixels; the part outside the bitmap reads as white.
bool TBitmapCanvas::ReadPixels(const TRect& src, TBitmap& out) {
  if (!TooLarge()) {
    BeforeDraw();
    if (Surface()) return TCairoCanvas::ReadPixels(src, out);
  }
  const TRect r = src.Normalized();
  if (r.IsEmpty() || bitmap_.Empty()) return false;
  const int w = bitmap_.Width(), h = bitmap_.Height();
  const std::vector<std::uint32_t> all = bitmap_.ToRGB32();
  std::vector<std::uint32_t> px(static_cast<std::size_t>(r.Width()) * r.Height(), 0xFFFFFF);
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, h); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, w); ++x)
      px[static_cast<std::size_t>(y - r.Top) * r.Width() + (x - r.Left)] =
          all[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
  out.SetPixelFormat(pf32bit);
  out.SetSize(r.Width(), r.Height());
  out.FromRGB32(px.data());
  return true;
}

void TBitmapCanvas::WriteBack() {
  // writingBack_ stops the copy from starting again while it runs, and dirty_ is cleared before
  // the copy begins.
  if (!dirty_ || writingBack_ || !Surface()) return;
  writingBack_ = true;
  dirty_ = false;
  cairo_surface_t* s = static_cast<cairo_surface_t*>(Surface());
  cairo_surface_flush(s);
  // The stride in 32-bit words gives the bitmap the length of each surface row, which can exceed
  // the width.
  bitmap_.FromRGB32Raw(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s)),
                       static_cast<std::size_t>(cairo_image_surface_get_stride(s)) / 4);
  writingBack_ = false;
}

void TBitmapCanvas::Invalidate() {
  // While the write-back runs, a change notice about the bitmap's pixels leaves loaded_ alone, so
  // the surface is not reloaded from what it has just written; any other change makes the next
  // draw reload.
  if (writingBack_) return;
  loaded_ = false;
}

// Unsaved drawing is dropped, and the next draw reloads the bitmap at its new size with fresh
// device size and clip.
void TBitmapCanvas::Resized() {
  loaded_ = false;
  dirty_ = false;
  SetDeviceCaps(96, 96, DeviceSize());
  ClipChanged();
}

}  // namespace gfx
