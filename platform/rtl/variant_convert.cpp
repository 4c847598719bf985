// Variant conversions: to the simple kinds, to text, and between kinds.
#include <cmath>
#include <limits>

#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/variant.h"
#include "platform/rtl/variant_blocks_p.h"

namespace rtl {

namespace {

// Raises EConvertError naming both kinds in VarTypeAsText's wording. It is marked noreturn, so a
// switch default that calls it needs no return value after it.
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EConvertError("Нельзя преобразовать значение типа ("_cp + VarTypeAsText(from) + ") в тип ("_cp +
                      VarTypeAsText(to) + ")");
}

// Raises ERangeError. The converters use it when the source kind can be converted but the value
// falls outside the target's range.
[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw ERangeError("Переполнение при преобразовании значения типа ("_cp + VarTypeAsText(from) + ") в тип ("_cp +
                    VarTypeAsText(to) + ")");
}

// Only ASCII 'A'..'Z' are folded to lower case, and every other byte must match exactly. So "TRUE"
// equals "true", and texts of different lengths fail before any byte is read.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Rounds a float to an integer in [lo, hi], halves to even.
int64_t FloatToIntChecked(long double f, int64_t lo, int64_t hi, TVarType from, TVarType to) {
  if (std::isnan(f)) OverflowError(from, to);
  long double r = std::nearbyintl(f);  // the default rounding mode: halves to even
  // The test is negated so that an infinity, for which both comparisons are false, also lands in
  // the overflow branch. Example: 2147483647.5 rounds to the even 2147483648, which is above
  // INT32_MAX and raises for Integer.
  if (!(r >= static_cast<long double>(lo) && r <= static_cast<long double>(hi))) OverflowError(from, to);
  return static_cast<int64_t>(r);
}

// Halves to even on a value held in ten-thousandths. Division truncates toward zero, so q and r
// share the sign of scaled. Traces: 25000 gives q=2, r=5000, q even, so 2. 35000 gives 4. -35000
// gives q=-3, r=-5000, q odd, so -4.
int64_t CurrencyToInt(int64_t scaled) {
  int64_t q = scaled / 10000, r = scaled % 10000;
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

// Integer value of any kind, checked against [lo, hi].
int64_t ToInteger(const Variant& v, int64_t lo, int64_t hi, TVarType to) {
  int64_t result = 0;
  // Ordinal kinds and Boolean keep their value in RawInt, so only the range test is needed. A
  // Boolean converts to whatever RawInt holds.
  if (IsOrdinalType(v.RawType()) || v.RawType() == varBoolean) {
    result = v.RawInt();
    if (result < lo || result > hi) OverflowError(v.RawType(), to);
    return result;
  }
  switch (v.RawType()) {
    case varEmpty: return 0;
    case varSingle: return FloatToIntChecked(v.RawSingle(), lo, hi, v.RawType(), to);
    case varDouble:
    case varDate: return FloatToIntChecked(v.RawDouble(), lo, hi, v.RawType(), to);
    case varExtended: return FloatToIntChecked(v.RawExtended(), lo, hi, v.RawType(), to);
    // Currency is first rounded to whole units, then checked by the shared range test at the end.
    case varCurrency: result = CurrencyToInt(v.RawCurrency()); break;
    case varString:
    case varOleStr: {
      AnsiString scratch;
      const AnsiString& text = detail::TextOf(v, scratch);
      // For every target but Int64 a 32-bit parse is tried first. If no integer parse succeeds,
      // float text is rounded halves to even, so "12.5" becomes 12. Text that is no number at all
      // is a cast error rather than an overflow.
      if (to != varInt64) {
        int32_t i32;
        if (TryStrToInt(text, i32)) {
          result = i32;
          break;
        }
      }
      if (TryStrToInt64(text, result)) break;
      long double f;
      if (!TryStrToFloat(text, f)) CastError(v.RawType(), to);
      return FloatToIntChecked(f, lo, hi, v.RawType(), to);
    }
    default: CastError(v.Type(), to);
  }
  // Shared range check for currency and integer text. Example: "300" converted to Byte parses to
  // 300, which is above 255 and raises ERangeError.
  if (result < lo || result > hi) OverflowError(v.RawType(), to);
  return result;
}

// Reads every numeric kind as a long double. Currency is divided by 10000, so a stored 12345 gives
// 1.2345. Empty reads as 0. Text must parse as a float, and any other kind is a cast error naming
// the target `to`.
long double ToFloat(const Variant& v, TVarType to) {
  if (IsOrdinalType(v.RawType()) || v.RawType() == varBoolean) return static_cast<long double>(v.RawInt());
  switch (v.RawType()) {
    case varEmpty: return 0;
    case varSingle: return v.RawSingle();
    case varDouble:
    case varDate: return v.RawDouble();
    case varExtended: return v.RawExtended();
    case varCurrency: return static_cast<long double>(v.RawCurrency()) / 10000.0L;
    case varString:
    case varOleStr: {
      AnsiString scratch;
      long double f;
      if (!TryStrToFloat(detail::TextOf(v, scratch), f)) CastError(v.RawType(), to);
      return f;
    }
    default: CastError(v.Type(), to);
  }
}

}  // namespace

AnsiString VarTypeAsText(TVarType type) {
  static const char* const kNames[] = {"Empty",   "Null",     "Smallint", "Integer", "Single",  "Double",   "Currency",
                                       "Date",    "OleStr",   "Dispatch", "Error",   "Boolean", "Variant",  "Unknown",
                                       "Decimal", "Extended", "ShortInt", "Byte",    "Word",    "LongWord", "Int64"};
  // The varArray and varByRef flag bits are masked off to find the base kind, which indexes the
  // name table. Kinds past the table get a fixed name or "$" plus four hex digits. The prefixes
  // are added afterwards, ByRef outermost, for example "ByRef Array Integer".
  TVarType base = type & varTypeMask;
  AnsiString name;
  if (base < std::size(kNames))
    name = kNames[base];
  else if (base == varString)
    name = "String";
  else if (base == varAny)
    name = "Any";
  else
    name = "$" + IntToHex(base, 4);
  if (type & varArray) name = "Array " + name;
  if (type & varByRef) name = "ByRef " + name;
  return name;
}

Currency Currency::FromFloat(long double value) {
  // Scales to ten-thousandths and rounds halves to even. A result beyond ±INT64_MAX
  // ten-thousandths raises EOverflow, and so does NaN, since it fails the negated test.
  long double scaled = std::nearbyintl(value * 10000.0L);
  if (!(scaled >= -9223372036854775807.0L && scaled <= 9223372036854775807.0L))
    throw EOverflow("Переполнение при операции с плавающей точкой"_cp);
  return Currency{static_cast<int64_t>(scaled)};
}

// ToInteger has already checked the Integer range, so the narrowing cast never changes the value.
int32_t Variant::AsInteger() const { return static_cast<int32_t>(ToInteger(*this, INT32_MIN, INT32_MAX, varInteger)); }

int64_t Variant::AsInt64() const { return ToInteger(*this, INT64_MIN, INT64_MAX, varInt64); }

long double Variant::AsExtended() const { return ToFloat(*this, varExtended); }

double Variant::AsDouble() const { return static_cast<double>(ToFloat(*this, varDouble)); }

Currency Variant::AsCurrency() const {
  if (IsOrdinalType(tag()) || tag() == varBoolean) {
    int64_t scaled;
    // Integer kinds scale by 10000 with an overflow check, so an Int64 above about 922337203685477
    // raises instead of wrapping.
    if (__builtin_mul_overflow(RawInt(), int64_t{10000}, &scaled)) OverflowError(tag(), varCurrency);
    return Currency{scaled};
  }
  switch (tag()) {
    case varCurrency: return Currency{RawCurrency()};
    default: {
      long double f = ToFloat(*this, varCurrency);
      // The magnitude is checked here so that an out-of-range value raises ERangeError naming both
      // kinds, not the EOverflow of FromFloat. NaN and infinities fail the negated test as well.
      if (!(std::fabs(f) < 922337203685477.5807L)) OverflowError(tag(), varCurrency);
      return Currency::FromFloat(f);
    }
  }
}

double Variant::AsDate() const {
  // Text is tried first as a date-time, then as a plain day number under 1e9 in magnitude;
  // anything else is a cast error. Every other kind goes through ToFloat, so Integer 2 becomes day
  // 2.0.
  if (tag() == varString || tag() == varOleStr) {
    AnsiString scratch;
    const AnsiString& text = detail::TextOf(*this, scratch);
    TDateTime d;
    if (TryStrToDateTime(text, d)) return d;
    long double f;  // a date may also be written as its day number
    if (TryStrToFloat(text, f) && std::fabs(f) < 1e9) return static_cast<double>(f);
    CastError(tag(), varDate);
  }
  return static_cast<double>(ToFloat(*this, varDate));
}

bool Variant::AsBoolean() const {
  if (IsOrdinalType(tag()) || tag() == varBoolean) return RawInt() != 0;
  switch (tag()) {
    case varEmpty: return false;
    case varSingle:
    case varDouble:
    case varDate:
    case varExtended:
    // Floats and currency are compared with zero after ToFloat. A NaN is unequal to zero and so
    // reads as true.
    case varCurrency: return ToFloat(*this, varBoolean) != 0;
    case varString:
    case varOleStr: {
      AnsiString scratch;
      const AnsiString& text = detail::TextOf(*this, scratch);
      // "true" and "false" in any ASCII case are checked before numbers. Otherwise numeric text
      // decides: "0" is false and "2.5" is true. Any other text is a cast error.
      if (EqualsNoCase(text, "true")) return true;
      if (EqualsNoCase(text, "false")) return false;
      long double f;
      if (!TryStrToFloat(text, f)) CastError(tag(), varBoolean);
      return f != 0;
    }
    default: CastError(Type(), varBoolean);
  }
}

AnsiString Variant::AsString() const {
  if (IsOrdinalType(tag())) return IntToStr(RawInt());
  switch (tag()) {
    case varEmpty: return {};
    case varString: return StringRef();
    // Wide text is narrowed from the wide block through WideToAnsi.
    case varOleStr: return WideToAnsi(static_cast<const detail::WideBlock*>(Ptr())->text);
    case varBoolean: return RawInt() ? "True" : "False";
    case varSingle:
      // A single carries 7 significant digits; more would show binary noise.
      return FloatToStrF(RawSingle(), ffGeneral, 7, 0);
    case varDouble: return FloatToStr(RawDouble());
    case varExtended: return FloatToStr(RawExtended());
    case varCurrency: return CurrToStr(RawCurrency());
    // A date is stored as its day number in the double slot and formatted as a date-time.
    case varDate: return DateTimeToStr(RawDouble());
    default: CastError(Type(), varString);
  }
}

WideString Variant::AsWideString() const {
  // Wide text is returned unchanged. Every other kind is first rendered by AsString, then widened.
  if (tag() == varOleStr) return static_cast<const detail::WideBlock*>(Ptr())->text;
  const AnsiString text = AsString();
  // A text that holds characters 1251 lacks as a name's kept bytes (what a
  // window gave back, a chosen file's name) becomes those characters, not
  // their bytes' digits. 0x98 is unassigned in 1251: no other text has it.
  if (text.find('\x98') != AnsiString::npos) return Utf8ToWide(NativeText(text));
  return AnsiToWide(text);
}

// Null gives empty text instead of reaching AsString; VarToWideStr below does the same for wide
// text.
AnsiString VarToStr(const Variant& v) { return v.IsNull() ? AnsiString() : v.AsString(); }

WideString VarToWideStr(const Variant& v) { return v.IsNull() ? WideString() : v.AsWideString(); }

Variant Variant::ChangeType(TVarType type) const {
  // The comparison uses Type(), flags included, so an exact match or varVariant returns the value
  // as it is.
  if (type == Type() || type == varVariant) return *this;
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    // Each narrow target has its own bounds in ToInteger, so the casts never truncate. For
    // example, -1 converted to Byte raises rather than becoming 255.
    case varSmallint: return static_cast<int16_t>(ToInteger(*this, INT16_MIN, INT16_MAX, type));
    case varInteger: return AsInteger();
    case varShortInt: return static_cast<int8_t>(ToInteger(*this, INT8_MIN, INT8_MAX, type));
    case varByte: return static_cast<uint8_t>(ToInteger(*this, 0, UINT8_MAX, type));
    case varWord: return static_cast<uint16_t>(ToInteger(*this, 0, UINT16_MAX, type));
    case varLongWord: return static_cast<uint32_t>(ToInteger(*this, 0, UINT32_MAX, type));
    case varInt64: return AsInt64();
    case varSingle: {
      long double f = ToFloat(*this, type);
      // Finite values beyond float range raise. Infinities and NaN pass through unchanged.
      if (std::isfinite(f) && std::fabs(f) > std::numeric_limits<float>::max()) OverflowError(tag(), type);
      return static_cast<float>(f);
    }
    case varDouble: {
      long double f = ToFloat(*this, type);
      if (std::isfinite(f) && std::fabs(f) > std::numeric_limits<double>::max()) OverflowError(tag(), type);
      return static_cast<double>(f);
    }
    case varExtended: return Variant::FromExtended(AsExtended());
    case varCurrency: return AsCurrency();
    case varDate: return Variant::FromDate(AsDate());
    case varBoolean: return AsBoolean();
    case varString: return AsString();
    case varOleStr: return AsWideString();
    case varDispatch:
      // Only Empty converts to a dispatch, and it becomes a null one.
      if (tag() == varEmpty) return Variant::FromDispatch(nullptr);
      CastError(Type(), type);
    default: CastError(Type(), type);
  }
}

// Sameness is strict. Kinds must match, so Integer 1 and Double 1.0 differ. Floats use ==, so a
// NaN is never the same as itself. Arrays are compared by shape, then item by item recursively.
// The remaining kinds compare RawInt.
bool VarSameValue(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  switch (a.RawType()) {
    case varEmpty:
    case varNull: return true;
    case varSingle: return a.RawSingle() == b.RawSingle();
    case varDouble:
    case varDate: return a.RawDouble() == b.RawDouble();
    case varExtended: return a.RawExtended() == b.RawExtended();
    case varCurrency: return a.RawCurrency() == b.RawCurrency();
    case varString: return a.StringRef() == b.StringRef();
    case varOleStr: return a.AsWideString() == b.AsWideString();
    case varDispatch: return a.AsDispatch() == b.AsDispatch();
    case varArray: {
      const auto& x = a.Array();
      const auto& y = b.Array();
      // Dimension and item counts are compared first, so the loops below read only entries that
      // both arrays have.
      if (x.dims != y.dims || x.items.size() != y.items.size()) return false;
      for (int d = 0; d < x.dims; ++d)
        if (x.low[d] != y.low[d] || x.count[d] != y.count[d]) return false;
      for (std::size_t i = 0; i < x.items.size(); ++i)
        if (!VarSameValue(x.items[i], y.items[i])) return false;
      return true;
    }
    default: return a.RawInt() == b.RawInt();
  }
}

}  // namespace rtl
