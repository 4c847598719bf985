/*
 * Builds the script engine's system library: the constructor registers basic type names,
 * constants, the string and array helpers, the exception variables, a table of function
 * declarations and the variant type codes with the script. Each declared function is routed to one
 * of seven static dispatchers, CallMethod1 to CallMethod7, grouped by category. A dispatcher
 * matches the name it receives against upper-case spellings, reads arguments through the method
 * helper, and writes var parameters back with SetVParam; a name it does not match gives Null.
 * ShowMessage output goes through one process-wide handler set by fsSetShowMessageHandler, and
 * numeric results are checked so out-of-range integers and non-finite floats raise instead of
 * reaching scripts.
 */
#include "script/fs_isysrtti.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/rtl/automation.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/random.h"
#include "platform/rtl/textcase.h"

namespace script {

using namespace rtl::literals;

namespace {

// A function-local static, so the handler exists on first use whatever the static initialization
// order; it starts empty, and ShowMessage does nothing until a handler is set.
TfsShowMessageHandler& ShowMessageHandler() {
  static TfsShowMessageHandler handler;
  return handler;
}

// Index 0 is the first parameter in the script declaration's order, so DecodeDate's Date is 0 and
// its Year, Month, Day are 1 to 3.
Variant Arg(TfsMethodHelper* caller, int index) { return caller->GetVParam(index); }
AnsiString ArgText(TfsMethodHelper* caller, int index) { return Arg(caller, index).AsString(); }
long double ArgFloat(TfsMethodHelper* caller, int index) { return Arg(caller, index).AsExtended(); }
std::int64_t ArgInt(TfsMethodHelper* caller, int index) { return Arg(caller, index).AsInt64(); }

// Floats reach scripts as doubles: scripts know no 80-bit type code.
Variant Float(long double value) { return Variant(static_cast<double>(value)); }
// The math functions raise, as the runtime's floating-point unit does, where
// a result has no number: a NaN or an infinity let through would print as
// "NAN" and pass silently through every later sum.
Variant MathResult(long double value, const AnsiString& function) {
  // Narrowing comes first, so a long double that is finite but too large for a double still counts
  // as infinite: Exp(1000) fits a long double but becomes infinity as a double and raises
  // EOverflow.
  const double narrowed = static_cast<double>(value);
  if (std::isnan(narrowed)) throw rtl::EInvalidOp("Недопустимая операция с плавающей точкой"_cp);
  if (std::isinf(narrowed)) {
    // Ln(0) gives minus infinity and is reported as a division by zero rather than an overflow; Ln
    // of a negative number is NaN and was already caught above as an invalid operation.
    if (function == "LN") throw rtl::EZeroDivide("Деление на ноль"_cp);
    throw rtl::EOverflow("Переполнение при операции с плавающей точкой"_cp);
  }
  return Variant(narrowed);
}
Variant DateValue(double value) { return Variant::FromDate(value); }

// A whole number that must fit a script integer (a result, or an argument
// declared Integer or Word that the function takes as 32 bits).
std::int32_t Int32(std::int64_t value, const char* function) {
  // The accepted range is -2147483648 to 2147483647; a value of 3000000000 raises ERangeError,
  // with the function name put in front of the message.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw rtl::ERangeError(AnsiString(function) + ": значение вне диапазона целых чисел"_cp);
  return static_cast<std::int32_t>(value);
}
Variant Int32Result(std::int64_t value, const char* function) { return Variant(Int32(value, function)); }

// Positions are 1-based as in the script's Copy. A start below 1 moves to 1 without shortening the
// count, a start past the end or a negative count gives empty text, and substr clips a count that
// runs past the end. Copy('abcdef', 0, 3) starts at 1 and gives 'abc'; Copy('abc', 3, 10) gives
// 'c'.
AnsiString CopyText(const AnsiString& s, std::int64_t from, std::int64_t count) {
  if (from < 1) from = 1;
  if (count < 0 || from > static_cast<std::int64_t>(s.size())) return {};
  return s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

// Lower-cases everything, then upper-cases the first character and each character that follows a
// space, so 'aBC dEF' becomes 'Abc Def'. Other separators such as '-' or a tab do not start a new
// word, and the loop bound keeps a trailing space from reaching past the end.
AnsiString NameCase(const AnsiString& s) {
  AnsiString out = rtl::AnsiLowerCase(s);
  if (!out.empty()) out[0] = rtl::AnsiUpperChar(out[0]);
  for (std::size_t i = 1; i + 1 < out.size(); ++i)
    if (out[i] == ' ') out[i + 1] = rtl::AnsiUpperChar(out[i + 1]);
  return out;
}

// Keeps everything up to and including the last '\', '/' or ':', so 'C:\dir\file.txt' gives
// 'C:\dir\' and 'C:file' gives 'C:'; a name with none of these gives the empty text.
AnsiString ExtractFilePath(const AnsiString& name) {
  std::size_t at = name.find_last_of("\\/:");
  return at == AnsiString::npos ? AnsiString() : name.substr(0, at + 1);
}

// The arguments of Format: the elements of a one-dimensional array, or the
// value itself. Strings pass whole (no 255-character cut).
std::vector<Variant> FormatArguments(const Variant& args) {
  std::vector<Variant> out;
  if (!args.IsArray()) {
    // A single value becomes the one argument; Null or Empty gives no arguments at all.
    if (!args.IsNull() && !args.IsEmpty()) out.push_back(args);
    return out;
  }
  // Only the first dimension is read, and elements keep their order from the low to the high
  // bound.
  int32_t low = rtl::VarArrayLowBound(args, 1), high = rtl::VarArrayHighBound(args, 1);
  for (int32_t i = low; i <= high; ++i) {
    Variant element = args[i];
    // Integer and float kinds as the runtime's argument records hold them.
    switch (element.Type()) {
      // Small integer kinds widen to Integer, and Single, Currency and Date widen to Extended, so
      // a date passed to Format is formatted as its float value.
      case rtl::varSmallint:
      case rtl::varShortInt:
      case rtl::varByte:
      case rtl::varWord: element = Variant(element.AsInteger()); break;
      case rtl::varSingle:
      case rtl::varCurrency:
      case rtl::varDate: element = Variant::FromExtended(element.AsExtended()); break;
      default: break;
    }
    out.push_back(element);
  }
  return out;
}

bool ValidDate(const Variant& v) {
  // A date variant is turned into text and parsed back, so it is valid exactly when its text form
  // parses again; any other value is converted to a string first. The VALIDDATE caller turns any
  // std::exception raised here into false.
  AnsiString text = v.Type() == rtl::varDate ? rtl::DateToStr(v.AsDate()) : v.AsString();
  double value;
  return rtl::TryStrToDate(text, value);
}

}  // namespace

// Replaces the process-wide handler; an empty handler makes ShowMessage silent again.
void fsSetShowMessageHandler(TfsShowMessageHandler handler) { ShowMessageHandler() = std::move(handler); }

// The module is allocated with new and handed to the caller.
TfsRTTIModule* fsCreateSysFunctions(TfsScript* script) { return new TfsSysFunctions(script); }

// ---- registration ----

TfsSysFunctions::TfsSysFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  // Several names share one engine type: all integer-like names map to fvtInt and all float, date
  // and time names to fvtFloat, so a TDateTime is a plain float to the script.
  for (const char* name : {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor", "TAlphaColor"})
    s.AddType(name, fvtInt);
  s.AddType("Boolean", fvtBool);
  for (const char* name : {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
    s.AddType(name, fvtFloat);
  s.AddType("Char", fvtChar);
  s.AddType("String", fvtString);
  s.AddType("Variant", fvtVariant);
  // Pointer is registered as a Variant type, so it can hold the nil constant registered below.
  s.AddType("Pointer", fvtVariant);
  s.AddType("Array", fvtArray);
  s.AddType("Constructor", fvtConstructor);

  s.AddConst("True", "Boolean", Variant(true));
  s.AddConst("False", "Boolean", Variant(false));
  // nil is registered as the integer 0, distinct from the Null constant.
  s.AddConst("nil", "Variant", Variant(0));
  s.AddConst("Null", "Variant", Variant::Null());

  s.Add("__StringHelper", new TfsStringHelper());
  s.Add("__ArrayHelper", new TfsArrayHelper("__ArrayHelper", -1, fvtVariant, ""));

  s.AddVariable("ExceptionClassName", "String", Variant(AnsiString()));
  s.AddVariable("ExceptionMessage", "String", Variant(AnsiString()));

  // One row per script function: the declaration the script parses, the static dispatcher that
  // handles it, and the category it is listed under. Each dispatcher must match every name its
  // rows route to it, or that function returns Null.
  struct Function {
    const char* declaration;
    Variant (*dispatch)(rtl::TObject*, TClass, const AnsiString&, TfsMethodHelper*);
    const char* category;
  };
  // The declarations fix parameter order and which parameters are var, which the dispatchers rely
  // on when they read argument indices and call SetVParam.
  static const Function kFunctions[] = {
      {"function IntToStr(i: Integer): String", CallMethod1, kCategoryConv},
      {"function FloatToStr(e: Extended): String", CallMethod1, kCategoryConv},
      {"function DateToStr(e: Extended): String", CallMethod1, kCategoryConv},
      {"function TimeToStr(e: Extended): String", CallMethod1, kCategoryConv},
      {"function DateTimeToStr(e: Extended): String", CallMethod1, kCategoryConv},
      {"function BoolToStr(B: Boolean): string;", CallMethod1, kCategoryConv},
      {"function VarToStr(v: Variant): String", CallMethod7, kCategoryConv},
      {"function StrToInt(s: String): Integer", CallMethod2, kCategoryConv},
      {"function StrToInt64(s: String): Int64", CallMethod2, kCategoryConv},
      {"function StrToFloat(s: String): Extended", CallMethod2, kCategoryConv},
      {"function StrToDate(s: String): Extended", CallMethod2, kCategoryConv},
      {"function StrToTime(s: String): Extended", CallMethod2, kCategoryConv},
      {"function StrToDateTime(s: String): Extended", CallMethod2, kCategoryConv},
      {"function StrToBool(const S: string): Boolean;", CallMethod2, kCategoryConv},
      {"function Format(Fmt: String; Args: array): String", CallMethod3, kCategoryFormat},
      {"function FormatFloat(Fmt: String; Value: Extended): String", CallMethod3, kCategoryFormat},
      {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", CallMethod3, kCategoryFormat},
      {"function FormatMaskText(EditMask: string; Value: string): string", CallMethod3, kCategoryFormat},
      {"function EncodeDate(Year, Month, Day: Word): TDateTime", CallMethod4, kCategoryDate},
      {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", CallMethod4, kCategoryDate},
      {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", CallMethod4, kCategoryDate},
      {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", CallMethod4, kCategoryDate},
      {"function Date: TDateTime", CallMethod4, kCategoryDate},
      {"function Time: TDateTime", CallMethod4, kCategoryDate},
      {"function Now: TDateTime", CallMethod4, kCategoryDate},
      {"function DayOfWeek(aDate: TDateTime): Integer", CallMethod4, kCategoryDate},
      {"function IsLeapYear(Year: Word): Boolean", CallMethod4, kCategoryDate},
      {"function DaysInMonth(nYear, nMonth: Integer): Integer", CallMethod4, kCategoryDate},
      {"function Length(s: Variant): Integer", CallMethod5, kCategoryString},
      {"function Copy(s: String; from, count: Integer): String", CallMethod5, kCategoryString},
      {"function Pos(substr, s: String): Integer", CallMethod5, kCategoryString},
      {"procedure Delete(var s: String; from, count: Integer)", CallMethod5, kCategoryString},
      {"procedure DeleteStr(var s: String; from, count: Integer)", CallMethod5, kCategoryString},
      {"procedure Insert(s: String; var s2: String; pos: Integer)", CallMethod5, kCategoryString},
      {"function Uppercase(s: String): String", CallMethod5, kCategoryString},
      {"function Lowercase(s: String): String", CallMethod5, kCategoryString},
      {"function Trim(s: String): String", CallMethod5, kCategoryString},
      {"function NameCase(s: String): String", CallMethod5, kCategoryString},
      {"function CompareText(s, s1: String): Integer", CallMethod5, kCategoryString},
      {"function Chr(i: Integer): Char", CallMethod5, kCategoryString},
      {"function Ord(ch: Char): Integer", CallMethod5, kCategoryString},
      {"procedure SetLength(var S: Variant; L: Integer)", CallMethod5, kCategoryString},
      {"function Round(e: Extended): Integer", CallMethod6, kCategoryMath},
      {"function Trunc(e: Extended): Integer", CallMethod6, kCategoryMath},
      {"function Int(e: Extended): Integer", CallMethod6, kCategoryMath},
      {"function Frac(X: Extended): Extended", CallMethod6, kCategoryMath},
      {"function Sqrt(e: Extended): Extended", CallMethod6, kCategoryMath},
      {"function Abs(e: Extended): Extended", CallMethod6, kCategoryMath},
      {"function Sin(e: Extended): Extended", CallMethod6, kCategoryMath},
      {"function Cos(e: Extended): Extended", CallMethod6, kCategoryMath},
      {"function ArcTan(X: Extended): Extended", CallMethod6, kCategoryMath},
      {"function Tan(X: Extended): Extended", CallMethod6, kCategoryMath},
      {"function Exp(X: Extended): Extended", CallMethod6, kCategoryMath},
      {"function Ln(X: Extended): Extended", CallMethod6, kCategoryMath},
      {"function Pi: Extended", CallMethod6, kCategoryMath},
      {"procedure Inc(var i: Integer; incr: Integer = 1)", CallMethod7, kCategoryOther},
      {"procedure Dec(var i: Integer; decr: Integer = 1)", CallMethod7, kCategoryOther},
      {"procedure RaiseException(Param: String)", CallMethod7, kCategoryOther},
      {"procedure ShowMessage(Msg: Variant)", CallMethod7, kCategoryOther},
      {"procedure Randomize", CallMethod7, kCategoryOther},
      {"function Random: Extended", CallMethod7, kCategoryOther},
      {"function ValidInt(cInt: String): Boolean", CallMethod7, kCategoryOther},
      {"function ValidFloat(cFlt: String): Boolean", CallMethod7, kCategoryOther},
      {"function ValidDate(cDate: String): Boolean", CallMethod7, kCategoryOther},
      {"function ExtractFilePath(const FileName: string): string;", CallMethod7, kCategoryOther},
      {"function CreateOleObject(ClassName: String): Variant", CallMethod7, kCategoryOther},
      {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", CallMethod7, kCategoryOther},
      {"function VarType(V: Variant): Integer", CallMethod7, kCategoryOther},
  };
  // Each dispatch pointer is wrapped as a TfsCallMethodNewEvent; the dispatcher then picks the
  // actual function by the name it is called with.
  for (const Function& f : kFunctions) s.AddMethod(f.declaration, TfsCallMethodNewEvent(f.dispatch), f.category);

  // Type codes are published as Integer constants so scripts can compare VarType results and pass
  // an element type to VarArrayCreate.
  static const std::pair<const char*, int> kVariantCodes[] = {
      {"varEmpty", 0},    {"varNull", 1},     {"varSmallint", 2},    {"varInteger", 3},  {"varSingle", 4},
      {"varDouble", 5},   {"varCurrency", 6}, {"varDate", 7},        {"varOleStr", 8},   {"varDispatch", 9},
      {"varError", 10},   {"varBoolean", 11}, {"varVariant", 12},    {"varUnknown", 13}, {"varShortInt", 16},
      {"varByte", 17},    {"varWord", 18},    {"varLongWord", 19},   {"varInt64", 20},   {"varStrArg", 72},
      {"varString", 256}, {"varAny", 257},    {"varTypeMask", 4095}, {"varArray", 8192}, {"varByRef", 16384},
  };
  for (const auto& [name, code] : kVariantCodes) s.AddConst(name, "Integer", Variant(code));
}

// ---- dispatch ----

Variant TfsSysFunctions::CallMethod1(rtl::TObject*, TClass, const AnsiString& name, TfsMethodHelper* caller) {
  // The argument is read as 64 bits, so integers beyond 32 bits print whole; the date and time
  // conversions below read their argument as a plain double.
  if (name == "INTTOSTR") return Variant(rtl::IntToStr(ArgInt(caller, 0)));
  if (name == "FLOATTOSTR") return Variant(rtl::FloatToStr(ArgFloat(caller, 0)));
  if (name == "DATETOSTR") return Variant(rtl::DateToStr(Arg(caller, 0).AsDouble()));
  if (name == "TIMETOSTR") return Variant(rtl::TimeToStr(Arg(caller, 0).AsDouble()));
  if (name == "DATETIMETOSTR") return Variant(rtl::DateTimeToStr(Arg(caller, 0).AsDouble()));
  if (name == "BOOLTOSTR") return Variant(rtl::BoolToStr(Arg(caller, 0).AsBoolean()));
  // Reached only for a name routed here but matched by none of the tests above.
  return Variant::Null();
}

Variant TfsSysFunctions::CallMethod2(rtl::TObject*, TClass, const AnsiString& name, TfsMethodHelper* caller) {
  if (name == "STRTOINT") return Variant(rtl::StrToInt(ArgText(caller, 0)));
  if (name == "STRTOINT64") return Variant(rtl::StrToInt64(ArgText(caller, 0)));
  // StrToFloat's long double result is narrowed to double by Float.
  if (name == "STRTOFLOAT") return Float(rtl::StrToFloat(ArgText(caller, 0)));
  // Parsed dates are wrapped with Variant::FromDate, so the script receives a date variant rather
  // than a plain float.
  if (name == "STRTODATE") return DateValue(rtl::StrToDate(ArgText(caller, 0)));
  if (name == "STRTOTIME") return DateValue(rtl::StrToTime(ArgText(caller, 0)));
  if (name == "STRTODATETIME") return DateValue(rtl::StrToDateTime(ArgText(caller, 0)));
  // StrToBool uses the Variant's own Boolean conversion of the text rather than a separate parse
  // function.
  if (name == "STRTOBOOL") return Variant(Arg(caller, 0).AsBoolean());
  return Variant::Null();
}

Variant TfsSysFunctions::CallMethod3(rtl::TObject*, TClass, const AnsiString& name, TfsMethodHelper* caller) {
  if (name == "FORMAT") {
    // Format flattens its array argument first; the vector is a named local because the span
    // handed to rtl::Format must not outlive it.
    std::vector<Variant> args = FormatArguments(Arg(caller, 1));
    return Variant(rtl::Format(ArgText(caller, 0), std::span<const Variant>(args)));
  }
  if (name == "FORMATFLOAT") return Variant(rtl::FormatFloat(ArgText(caller, 0), ArgFloat(caller, 1)));
  // The date argument is read as a plain double.
  if (name == "FORMATDATETIME") return Variant(rtl::FormatDateTime(ArgText(caller, 0), Arg(caller, 1).AsDouble()));
  if (name == "FORMATMASKTEXT") return Variant(rtl::FormatMaskText(ArgText(caller, 0), ArgText(caller, 1)));
  return Variant::Null();
}

Variant TfsSysFunctions::CallMethod4(rtl::TObject*, TClass, const AnsiString& name, TfsMethodHelper* caller) {
  // A 64-bit argument outside 32 bits raises instead of losing its high bits.
  auto integer = [&](int i, const char* function) { return Int32(ArgInt(caller, i), function); };
  if (name == "ENCODEDATE")
    return DateValue(rtl::EncodeDate(integer(0, "EncodeDate"), integer(1, "EncodeDate"), integer(2, "EncodeDate")));
  // The result goes out through var parameters 1 to 3, written back with SetVParam; the procedure
  // itself returns Null.
  if (name == "DECODEDATE") {
    int y, m, d;
    // The parts come back as int and are stored as Integer variants, though the declaration names
    // them Word.
    rtl::DecodeDate(Arg(caller, 0).AsDouble(), y, m, d);
    caller->SetVParam(1, Variant(y));
    caller->SetVParam(2, Variant(m));
    caller->SetVParam(3, Variant(d));
    return Variant::Null();
  }
  if (name == "ENCODETIME")
    return DateValue(rtl::EncodeTime(integer(0, "EncodeTime"), integer(1, "EncodeTime"), integer(2, "EncodeTime"),
                                     integer(3, "EncodeTime")));
  if (name == "DECODETIME") {
    int h, m, s, ms;
    rtl::DecodeTime(Arg(caller, 0).AsDouble(), h, m, s, ms);
    caller->SetVParam(1, Variant(h));
    caller->SetVParam(2, Variant(m));
    caller->SetVParam(3, Variant(s));
    caller->SetVParam(4, Variant(ms));
    return Variant::Null();
  }
  // Date, Time and Now take no arguments, so none are read.
  if (name == "DATE") return DateValue(rtl::Date());
  if (name == "TIME") return DateValue(rtl::Time());
  if (name == "NOW") return DateValue(rtl::Now());
  if (name == "DAYOFWEEK") return Variant(rtl::DayOfWeek(Arg(caller, 0).AsDouble()));
  // A year outside 32 bits raises ERangeError naming IsLeapYear.
  if (name == "ISLEAPYEAR") return Variant(rtl::IsLeapYear(integer(0, "IsLeapYear")));
  if (name == "DAYSINMONTH") {
    // The month is checked before the call, so 0 or 13 raises a range error with that month number
    // in the message.
    std::int64_t month = ArgInt(caller, 1);
    if (month < 1 || month > 12)
      throw rtl::ERangeError("DaysInMonth: номер месяца "_cp + rtl::IntToStr(month) + " вне диапазона от 1 до 12"_cp);
    // The year still passes the 32-bit check; the month is already within 1 to 12, so its cast
    // loses nothing.
    return Variant(rtl::DaysInMonth(integer(0, "DaysInMonth"), static_cast<int>(month)));
  }
  return Variant::Null();
}

Variant TfsSysFunctions::CallMethod5(rtl::TObject*, TClass, const AnsiString& name, TfsMethodHelper* caller) {
  if (name == "LENGTH") {
    Variant v = Arg(caller, 0);
    // For an array, Length counts the first dimension: bounds 0 to 4 give 5. Any other value is
    // converted to text and its characters are counted.
    if (v.IsArray()) return Variant(rtl::VarArrayHighBound(v, 1) - rtl::VarArrayLowBound(v, 1) + 1);
    return Variant(static_cast<std::int32_t>(v.AsString().size()));
  }
  if (name == "COPY") return Variant(CopyText(ArgText(caller, 0), ArgInt(caller, 1), ArgInt(caller, 2)));
  // Pos takes the text searched for first and the text searched second, in the declared order.
  if (name == "POS") return Variant(rtl::Pos(ArgText(caller, 0), ArgText(caller, 1)));
  if (name == "DELETE" || name == "DELETESTR") {
    // Delete and DeleteStr share one path: the text is edited in a copy and written back to var
    // parameter 0.
    AnsiString s = ArgText(caller, 0);
    rtl::Delete(s, ArgInt(caller, 1), ArgInt(caller, 2));
    caller->SetVParam(0, Variant(s));
    return Variant::Null();
  }
  if (name == "INSERT") {
    // Argument 0 is the text inserted; the result is written back to var parameter 1, s2.
    AnsiString s2 = ArgText(caller, 1);
    rtl::Insert(ArgText(caller, 0), s2, ArgInt(caller, 2));
    caller->SetVParam(1, Variant(s2));
    return Variant::Null();
  }
  if (name == "UPPERCASE") return Variant(rtl::AnsiUpperCase(ArgText(caller, 0)));
  if (name == "LOWERCASE") return Variant(rtl::AnsiLowerCase(ArgText(caller, 0)));
  if (name == "TRIM") return Variant(rtl::Trim(ArgText(caller, 0)));
  if (name == "NAMECASE") return Variant(NameCase(ArgText(caller, 0)));
  if (name == "COMPARETEXT") return Variant(rtl::AnsiCompareText(ArgText(caller, 0), ArgText(caller, 1)));
  // Chr keeps only the low 8 bits: Chr(321) gives the character with code 65 and Chr(-1) the one
  // with code 255.
  if (name == "CHR") return Variant(AnsiString(1, static_cast<char>(ArgInt(caller, 0) & 0xFF)));
  if (name == "ORD") {
    AnsiString s = ArgText(caller, 0);
    // An empty string has no first character, so Ord raises rather than reading past the text.
    if (s.empty()) throw rtl::ERangeError("Ord: пустая строка"_cp);
    // The unsigned char cast keeps codes 128 to 255 positive instead of the negative values a
    // signed char gives.
    return Variant(static_cast<std::int32_t>(static_cast<unsigned char>(s[0])));
  }
  if (name == "SETLENGTH") {
    Variant v = Arg(caller, 0);
    std::int64_t length = ArgInt(caller, 1);
    // Only strings and arrays have a length: any other value (a number, a
    // date, a Boolean) is refused as the array path refuses it. Empty and
    // Null go the string way (the empty text; Null raises the conversion error).
    if (v.IsArray() || !(v.IsString() || v.IsEmpty() || v.IsNull())) {
      // The new high bound is the length minus one, so SetLength(a, 5) gives high bound 4.
      rtl::VarArrayRedim(v, static_cast<std::int32_t>(length - 1));
    } else {
      // String lengths must lie between 0 and 2^30 characters, so a negative or huge length raises
      // ERangeError before any resize.
      if (length < 0 || length > (std::int64_t{1} << 30))
        throw rtl::ERangeError("SetLength: длина вне допустимого диапазона"_cp);
      if (v.Type() == rtl::varOleStr) {
        // A wide string (a host's text) stays wide and keeps its characters.
        rtl::WideString w = v.AsWideString();
        w.resize(static_cast<std::size_t>(length));
        v = Variant(w);
      } else {
        // Other strings are resized as narrow text; a shorter length drops the tail.
        AnsiString s = v.AsString();
        s.resize(static_cast<std::size_t>(length));
        v = Variant(s);
      }
    }
    // v is a local copy of the argument, so the new value reaches the script only through this
    // write-back, on both paths.
    caller->SetVParam(0, v);
    return Variant::Null();
  }
  return Variant::Null();
}

Variant TfsSysFunctions::CallMethod6(rtl::TObject*, TClass, const AnsiString& name, TfsMethodHelper* caller) {
  // Pi takes no argument, so it is matched before parameter 0 is read.
  if (name == "PI") return Float(3.1415926535897932385L);
  long double x = ArgFloat(caller, 0);
  // Round and Trunc return 32-bit integers; a result outside that range raises ERangeError naming
  // the function.
  if (name == "ROUND") return Int32Result(rtl::Round(x), "Round");
  if (name == "TRUNC") return Int32Result(rtl::Trunc(x), "Trunc");
  if (name == "INT") return MathResult(rtl::Int(x), name);
  if (name == "FRAC") return MathResult(rtl::Frac(x), name);
  if (name == "SQRT") return MathResult(std::sqrt(x), name);
  if (name == "ABS") return MathResult(std::fabs(x), name);
  if (name == "SIN") return MathResult(std::sin(x), name);
  if (name == "COS") return MathResult(std::cos(x), name);
  if (name == "ARCTAN") return MathResult(std::atan(x), name);
  // Tan is computed as sine over cosine; an infinite quotient raises EOverflow and a NaN raises
  // EInvalidOp through MathResult.
  if (name == "TAN") return MathResult(std::sin(x) / std::cos(x), name);
  if (name == "EXP") return MathResult(std::exp(x), name);
  if (name == "LN") return MathResult(std::log(x), name);
  return Variant::Null();
}

Variant TfsSysFunctions::CallMethod7(rtl::TObject*, TClass, const AnsiString& name, TfsMethodHelper* caller) {
  if (name == "VARTOSTR") {
    Variant v = Arg(caller, 0);
    // A Null argument gives empty text instead of the conversion error.
    return Variant(v.IsNull() ? AnsiString() : v.AsString());
  }
  if (name == "INC" || name == "DEC") {
    Variant step = Arg(caller, 1);
    // A step that reads as Null falls back to 1; the new value is written back to var parameter 0.
    if (step.IsNull()) step = Variant(1);
    Variant v = Arg(caller, 0);
    caller->SetVParam(0, name == "INC" ? rtl::VarAdd(v, step) : rtl::VarSub(v, step));
    return Variant::Null();
  }
  // Throws a plain rtl::Exception whose message is the given text.
  if (name == "RAISEEXCEPTION") throw rtl::Exception(ArgText(caller, 0));
  if (name == "SHOWMESSAGE") {
    Variant v = Arg(caller, 0);
    // Null becomes empty text before reaching the handler; with no handler set the message is
    // dropped.
    if (ShowMessageHandler()) ShowMessageHandler()(v.IsNull() ? AnsiString() : v.AsString());
    return Variant::Null();
  }
  if (name == "RANDOMIZE") {
    rtl::Randomize();
    return Variant::Null();
  }
  if (name == "RANDOM") return Variant(rtl::Random());
  if (name == "VALIDINT") {
    std::int32_t value;
    // Any std::exception from the conversion or the parse gives false, so ValidInt returns false
    // rather than raising; value only serves as the required out parameter.
    try {
      return Variant(rtl::TryStrToInt(ArgText(caller, 0), value));
    } catch (const std::exception&) {
      return Variant(false);
    }
  }
  if (name == "VALIDFLOAT") {
    double value;
    // Same pattern as ValidInt: a std::exception during conversion gives false.
    try {
      return Variant(rtl::TryStrToFloat(ArgText(caller, 0), value));
    } catch (const std::exception&) {
      return Variant(false);
    }
  }
  if (name == "VALIDDATE") {
    // ValidDate's conversions can raise; the catch turns that into false as well.
    try {
      return Variant(ValidDate(Arg(caller, 0)));
    } catch (const std::exception&) {
      return Variant(false);
    }
  }
  if (name == "EXTRACTFILEPATH") return Variant(ExtractFilePath(ArgText(caller, 0)));
  if (name == "CREATEOLEOBJECT") return rtl::CreateOleObject(ArgText(caller, 0));
  if (name == "VARARRAYCREATE") {
    Variant bounds = Arg(caller, 0);
    // Bounds are a flat array of low and high pairs, one pair per dimension.
    if (!bounds.IsArray()) throw rtl::EVariantError("VarArrayCreate: границы должны быть заданы массивом"_cp);
    std::vector<std::int32_t> values;
    // For example, [0, 9, 1, 3] describes two dimensions: 0 to 9 and 1 to 3.
    for (int32_t i = rtl::VarArrayLowBound(bounds, 1); i <= rtl::VarArrayHighBound(bounds, 1); ++i)
      values.push_back(bounds[i].AsInteger());
    std::int64_t elements = 1;
    // The element count is the product of the pair sizes, and a reversed pair counts as 1: for [0,
    // 9, 1, 3] that is 10 × 3 = 30.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
      elements *= std::max<std::int64_t>(std::int64_t{values[i + 1]} - values[i] + 1, 1);
    // Refused are an odd number of values, no values, more than three dimensions (six values) or
    // more than 2^24 elements.
    if (values.size() % 2 != 0 || values.empty() || values.size() > 6 || elements > (std::int64_t{1} << 24))
      throw rtl::EVariantError("VarArrayCreate: недопустимые границы массива"_cp);
    // The script's type code is cast straight to TVarType and passed on with the bounds.
    return rtl::VarArrayCreate(values, static_cast<rtl::TVarType>(ArgInt(caller, 1)));
  }
  if (name == "VARTYPE") {
    rtl::TVarType type = Arg(caller, 0).Type();
    // Extended values are shown as doubles: scripts know no other float code.
    if (type == rtl::varExtended) type = rtl::varDouble;
    return Variant(static_cast<std::int32_t>(type));
  }
  return Variant::Null();
}

}  // namespace script
