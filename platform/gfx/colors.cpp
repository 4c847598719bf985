/*
 * Converts colours between the numeric TColor form, 24-bit RGB values and text. A system colour is
 * resolved through a replaceable resolver function kept under a mutex, or through a built-in grey
 * scheme when no resolver is set. ColorToRGB sends only system colours down that path and masks
 * every other colour to its low 24 bits. Names map both ways through one table, and text that is
 * not a name is parsed as a number; ColorToString's "$" hex form is one that StringToColor reads
 * back.
 */
#include "platform/gfx/colors.h"

#include <cstdint>
#include <mutex>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"

namespace gfx {

using namespace rtl::literals;

namespace {

// Guards every read and every replacement of the resolver, so a thread swapping it in
// SetSystemColorResolver cannot race GetSysColor while it calls it.
std::mutex resolverMutex;
// A function-local static, so the resolver is constructed on first use whatever order the
// program's static objects are initialised in.
TSystemColorResolver& Resolver() {
  static TSystemColorResolver resolver;
  return resolver;
}

struct TColorName {
  TColor color;
  const char* name;
};

// Identifier table: named colours first, so that ColorToIdent prefers them.
constexpr TColorName kNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
};

}  // namespace

// Used when no resolver is set. Any index without a case, including negative or out-of-range ones,
// gives black.
TColorRef DefaultSystemColor(int index) {
  // A classic grey desktop scheme, as RGB(r, g, b).
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(0xD4, 0xD0, 0xC8);
    case COLOR_BACKGROUND: return RGB(0x3A, 0x6E, 0xA5);
    case COLOR_ACTIVECAPTION: return RGB(0x0A, 0x24, 0x6A);
    case COLOR_INACTIVECAPTION: return RGB(0x80, 0x80, 0x80);
    case COLOR_MENU: return RGB(0xD4, 0xD0, 0xC8);
    case COLOR_WINDOW: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_ACTIVEBORDER: return RGB(0xD4, 0xD0, 0xC8);
    case COLOR_INACTIVEBORDER: return RGB(0xD4, 0xD0, 0xC8);
    case COLOR_APPWORKSPACE: return RGB(0x80, 0x80, 0x80);
    case COLOR_HIGHLIGHT: return RGB(0x0A, 0x24, 0x6A);
    case COLOR_HIGHLIGHTTEXT: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_BTNFACE: return RGB(0xD4, 0xD0, 0xC8);
    case COLOR_BTNSHADOW: return RGB(0x80, 0x80, 0x80);
    case COLOR_GRAYTEXT: return RGB(0x80, 0x80, 0x80);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(0xD4, 0xD0, 0xC8);
    case COLOR_BTNHIGHLIGHT: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_3DDKSHADOW: return RGB(0x40, 0x40, 0x40);
    case COLOR_3DLIGHT: return RGB(0xD4, 0xD0, 0xC8);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(0xFF, 0xFF, 0xE1);
    case COLOR_HOTLIGHT: return RGB(0, 0, 0x80);
    case COLOR_GRADIENTACTIVECAPTION: return RGB(0xA6, 0xCA, 0xF0);
    case COLOR_GRADIENTINACTIVECAPTION: return RGB(0xC0, 0xC0, 0xC0);
    case COLOR_MENUHILIGHT: return RGB(0x0A, 0x24, 0x6A);
    case COLOR_MENUBAR: return RGB(0xD4, 0xD0, 0xC8);
    default: return RGB(0, 0, 0);
  }
}

void SetSystemColorResolver(TSystemColorResolver resolver) {
  std::lock_guard lock(resolverMutex);
  // An empty resolver converts to false, so assigning one makes GetSysColor fall back to
  // DefaultSystemColor again.
  Resolver() = std::move(resolver);
}

TColorRef GetSysColor(int index) {
  std::lock_guard lock(resolverMutex);
  // The lock is held while the resolver runs, and std::mutex is not recursive, so a resolver must
  // not call GetSysColor or SetSystemColorResolver itself. Its result is masked to 24 bits, so a
  // high byte it returns is dropped.
  if (Resolver()) return Resolver()(index) & 0xFFFFFF;
  return DefaultSystemColor(index);
}

TColorRef ColorToRGB(TColor color) {
  // Only the low byte of a system colour is passed on as the index.
  if (IsSystemColor(color)) return GetSysColor(color & 0xFF);
  return static_cast<TColorRef>(color) & 0xFFFFFF;
}

// Matching is case-insensitive through SameText, and the first table entry that matches wins. On
// failure `color` is left untouched and false is returned.
bool IdentToColor(const std::string& ident, TColor& color) {
  for (const auto& n : kNames)
    if (rtl::SameText(ident, n.name)) {
      color = n.color;
      return true;
    }
  return false;
}

// An exact value match; when two entries share a value, the one earlier in kNames gives the name.
bool ColorToIdent(TColor color, std::string& ident) {
  for (const auto& n : kNames)
    if (n.color == color) {
      ident = n.name;
      return true;
    }
  return false;
}

std::string ColorToString(TColor color) {
  std::string ident;
  if (ColorToIdent(color, ident)) return ident;
  // A colour with no name is written as "$" and eight hex digits; for example 0x00123456 becomes
  // "$00123456".
  return "$" + rtl::IntToHex32(static_cast<std::int32_t>(color), 8);
}

TColor StringToColor(const std::string& text) {
  TColor c;
  if (IdentToColor(text, c)) return c;
  // Decimal, "$" or "0x" hexadecimal; the whole unsigned range is accepted.
  std::int64_t v;
  // The range runs from the smallest int32 to the largest uint32, so a signed and an unsigned
  // spelling of one bit pattern give the same colour; for example -1 and 4294967295 both become
  // 0xFFFFFFFF after the cast through uint32.
  if (rtl::TryStrToInt64(text, v) && v >= -2147483648LL && v <= 0xFFFFFFFFLL)
    return static_cast<TColor>(static_cast<std::uint32_t>(v));
  // Anything that is neither a name nor an in-range number raises EConvertError, and the offending
  // text is quoted in the message.
  throw rtl::EConvertError("'" + text + "' не является допустимым значением цвета"_cp);
}

}  // namespace gfx
