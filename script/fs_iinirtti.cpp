/*
 * Registers ini-file classes for scripts: TCustomIniFile with typed read and write methods, and
 * TMemIniFile and TIniFile under it with string, section and stream methods. Every registered
 * method goes through one lambda to TFunctions::CallMethod, which dispatches on the upper-case
 * method name and on the class the call came with, and reaches the host object through fsNeed. The
 * free helpers keep a string list as Count plus ItemsN keys and copy an ini's text to and from a
 * stream. The startup and shutdown functions add and remove the module's factory in the binding
 * list.
 */
#include "script/fs_iinirtti.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/stringlists.h"
#include "platform/rtl/textcase.h"
#include "script/fs_ibindings.h"

namespace script {

using namespace rtl::literals;

// Made once by fsHostClass, with TObject's class as parent; the memory and file class descriptions
// name it as their parent, matching the ancestor name "TCustomIniFile" they are registered with
// below.
TClass fsCustomIniFileClass() {
  return fsHostClass<rtl::TCustomIniFile>("TCustomIniFile", &rtl::TObject::StaticClass());
}
TClass fsMemIniFileClass() {
  static const rtl::TClassInfo info("TMemIniFile", fsCustomIniFileClass());
  return &info;
}
TClass fsIniFileClass() {
  static const rtl::TClassInfo info("TIniFile", fsCustomIniFileClass());
  return &info;
}

// Keys are "Items0", "Items1", … then "Count". Example: lines a, b with isClear gives an erased
// section, Items0=a, Items1=b, Count=2. Without isClear, older Items keys past the new count stay,
// but Count stops fsReadTStrings before them.
void fsWriteTStrings(rtl::TCustomIniFile& ini, const AnsiString& section, const rtl::TStrings& value, bool isClear) {
  if (isClear) ini.EraseSection(section);
  for (int i = 0; i < value.Count(); ++i) ini.WriteString(section, "Items" + rtl::IntToStr(i), value.Strings(i));
  ini.WriteInteger(section, "Count", value.Count());
}

// Count defaults to 0, so a missing section adds nothing; a missing Items key adds an empty line.
// With isClear false the lines are appended to what the list holds.
void fsReadTStrings(rtl::TCustomIniFile& ini, const AnsiString& section, rtl::TStrings& value, bool isClear) {
  const int count = ini.ReadInteger(section, "Count", 0);
  if (isClear) value.Clear();
  for (int i = 0; i < count; ++i) value.Add(ini.ReadString(section, "Items" + rtl::IntToStr(i), AnsiString()));
}

// Only the value part of each name=value line is kept, and values is cleared even when the section
// has no lines.
void fsReadSectionValuesEx(rtl::TCustomIniFile& ini, const AnsiString& section, rtl::TStrings& values) {
  rtl::TStringList lines;
  ini.ReadSectionValues(section, lines);
  values.Clear();
  for (int i = 0; i < lines.Count(); ++i) values.Add(lines.ValueFromIndex(i));
}

namespace {

// A TCustomIniFile made by its own name: it reads and writes the file at
// every call, as TIniFile does, and is the class it was made as.
class TfsCustomIniFile : public rtl::TIniFile {
 public:
  using rtl::TIniFile::TIniFile;
  // A script that constructed TCustomIniFile sees that class name, while reading and writing
  // behave as TIniFile's.
  AnsiString ClassName() const override { return "TCustomIniFile"; }
};

// Replaces a memory file's content by an ini text.
void SetMemText(rtl::TMemIniFile& ini, const AnsiString& text) {
  // Clearing first means keys absent from the new text do not survive.
  ini.Clear();
  rtl::TStringList lines;
  lines.SetText(text);
  AnsiString section;
  for (int i = 0; i < lines.Count(); ++i) {
    const AnsiString line = rtl::Trim(lines.Strings(i));
    // Blank lines and lines starting with ';' are skipped as comments.
    if (line.empty() || line[0] == ';') continue;
    // A bracketed line switches the current section; keys before any header go to the section with
    // the empty name.
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    // Splits at the first '=', so "a=b=c" stores key a with value "b=c"; a line without '=' is
    // dropped.
    const std::size_t eq = line.find('=');
    if (eq == AnsiString::npos) continue;
    ini.WriteString(section, rtl::Trim(line.substr(0, eq)), rtl::Trim(line.substr(eq + 1)));
  }
}

}  // namespace

// A memory file writes its own text; a disk file copies the file's bytes only when the file
// exists. Any other kind, or a missing file, writes nothing to the stream.
void fsSaveIniFileToStream(rtl::TCustomIniFile& ini, rtl::TStream& stream) {
  if (auto* mem = dynamic_cast<rtl::TMemIniFile*>(&ini)) {
    stream.WriteString(mem->Text());
  } else if (dynamic_cast<rtl::TIniFile*>(&ini) && rtl::FileExists(ini.FileName())) {
    rtl::TFileStream file(ini.FileName(), rtl::fmOpenRead | rtl::fmShareDenyWrite);
    stream.WriteString(file.ReadRest());
  }
}

// The stream is read to its end in every case; a memory file's content is replaced by it, a disk
// file is overwritten with it atomically, and any other kind discards it.
void fsLoadIniFileFromStream(rtl::TCustomIniFile& ini, rtl::TStream& stream) {
  const AnsiString text = stream.ReadRest();
  if (auto* mem = dynamic_cast<rtl::TMemIniFile*>(&ini))
    SetMemText(*mem, text);
  else if (dynamic_cast<rtl::TIniFile*>(&ini))
    rtl::SaveFileAtomically(ini.FileName(), text);
}

namespace fs_iinirtti {

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  // One forwarding lambda serves every method, the constructors included, so all dispatch happens
  // by name in CallMethod.
  auto method = [this](rtl::TObject* instance, TClass classType, const AnsiString& name, TfsMethodHelper* caller) {
    return CallMethod(instance, classType, name, caller);
  };
  // Only FILENAME is answered; any other property name reads as 0.
  auto getter = [](rtl::TObject* instance, TClass, const AnsiString& name) {
    if (name == "FILENAME") return Variant(fsNeed<rtl::TCustomIniFile>(instance).FileName());
    return Variant(0);
  };

  // When AddClass answers nullptr, none of that class's members are registered.
  if (TfsClassVariable* c = s.AddClass(fsCustomIniFileClass(), "TObject")) {
    c->AddConstructor("constructor Create(const FileName: String)", method);
    for (const char* d :
         {"function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
          "procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
          "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
          "procedure WriteBool(const Section, Ident: String; Value: Boolean)",
          "function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
          "function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
          "function ReadFloat(const Section, Name: String; Default: Double): Double",
          "function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
          "procedure WriteDate(const Section, Name: String; Value: TDateTime)",
          "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
          "procedure WriteFloat(const Section, Name: String; Value: Double)",
          "procedure WriteTime(const Section, Name: String; Value: TDateTime)",
          "function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
          "procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
          "function SectionExists(const Section: String): Boolean",
          "function ValueExists(const Section, Ident: String): Boolean",
          "procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
          "function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String"})
      c->AddMethod(d, method);
    c->AddProperty("FileName", "String", getter);
  }
  // Registered on TMemIniFile and TIniFile, not on TCustomIniFile, so these names arrive with
  // those classes as classType.
  const char* common[] = {"procedure WriteString(const Section, Ident, Value: String)",
                          "function ReadString(const Section, Ident, Default: String): String",
                          "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
                          "procedure DeleteKey(const Section, Ident: String)",
                          "procedure ReadSection(const Section: String; Strings: TStrings)",
                          "procedure ReadSections(Strings: TStrings)",
                          "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
                          "procedure EraseSection(const Section: String)",
                          "procedure SaveIniFileToStream(oStream: TStream)",
                          "procedure LoadIniFileFromStream(oStream: TStream)"};
  if (TfsClassVariable* c = s.AddClass(fsMemIniFileClass(), "TCustomIniFile")) {
    c->AddConstructor("constructor Create(const FileName: String)", method);
    for (const char* d : common) c->AddMethod(d, method);
    for (const char* d :
         {"procedure Clear", "procedure GetStrings(List: TStrings)", "procedure SetStrings(List: TStrings)"})
      c->AddMethod(d, method);
  }
  if (TfsClassVariable* c = s.AddClass(fsIniFileClass(), "TCustomIniFile"))
    for (const char* d : common) c->AddMethod(d, method);
}

Variant TFunctions::CallMethod(rtl::TObject* instance, TClass classType, const AnsiString& name,
                               TfsMethodHelper* caller) {
  auto text = [caller](int i) { return fsArgText(caller, i); };
  // An argument that is not a string list raises EInvalidPointer before the ini is touched.
  auto strings = [caller](int i) -> rtl::TStrings& {
    auto* list = fsAs<rtl::TStrings>(fsArg(caller, i));
    if (!list) throw rtl::EInvalidPointer("Ожидался список строк (TStrings)"_cp);
    return *list;
  };

  // Handled before fsNeed, since a constructor call has no instance yet; any class other than the
  // memory or custom one makes a TIniFile.
  if (name == "CREATE") {
    const TClass made = fsCalledOn(caller, classType);
    if (made == fsMemIniFileClass()) return fsObjectToVariant(new rtl::TMemIniFile(text(0)));
    if (made == fsCustomIniFileClass()) return fsObjectToVariant(new TfsCustomIniFile(text(0)));
    return fsObjectToVariant(new rtl::TIniFile(text(0)));
  }
  auto& ini = fsNeed<rtl::TCustomIniFile>(instance);

  // Inside this branch, write methods do not return and fall through the remaining name tests to
  // the final Variant(0); an unmatched name also answers 0.
  if (classType == fsCustomIniFileClass()) {
    if (name == "READINTEGER") return Variant(ini.ReadInteger(text(0), text(1), fsArgInt(caller, 2)));
    if (name == "WRITEINTEGER") ini.WriteInteger(text(0), text(1), fsArgInt(caller, 2));
    if (name == "READBOOL") return Variant(ini.ReadBool(text(0), text(1), fsArgBool(caller, 2)));
    if (name == "WRITEBOOL") ini.WriteBool(text(0), text(1), fsArgBool(caller, 2));
    if (name == "READFLOAT")
      return Variant(static_cast<double>(ini.ReadFloat(text(0), text(1), fsArg(caller, 2).AsExtended())));
    if (name == "WRITEFLOAT") ini.WriteFloat(text(0), text(1), fsArg(caller, 2).AsExtended());
    using Reader = bool (*)(std::string_view, rtl::TDateTime&, const rtl::FormatSettings&);
    // Argument 2 is the default; the stored text is parsed with the current format settings, and
    // an empty or unparsable value keeps the default. Example: stored "abc" answers the default
    // date.
    auto readDate = [&](Reader read) {
      rtl::TDateTime value = fsArg(caller, 2).AsExtended();
      const AnsiString stored = ini.ReadString(text(0), text(1), AnsiString());
      rtl::TDateTime parsed = 0;
      if (!stored.empty() && read(stored, parsed, rtl::CurrentFormatSettings())) value = parsed;
      return Variant::FromDate(static_cast<double>(value));
    };
    if (name == "READDATE") return readDate(&rtl::TryStrToDate);
    if (name == "READDATETIME") return readDate(&rtl::TryStrToDateTime);
    if (name == "READTIME") return readDate(&rtl::TryStrToTime);
    // The written date is argument 2 only for WRITE names with more than two arguments, else 0.
    const rtl::TDateTime when = name.starts_with("WRITE") && caller->Count() > 2 ? fsArg(caller, 2).AsExtended() : 0;
    if (name == "WRITEDATE") ini.WriteString(text(0), text(1), rtl::DateToStr(when));
    if (name == "WRITEDATETIME") ini.WriteString(text(0), text(1), rtl::DateTimeToStr(when));
    if (name == "WRITETIME") ini.WriteString(text(0), text(1), rtl::TimeToStr(when));
    // Decodes hex pairs and stops at the first pair holding a non-hex character; an odd last
    // character is ignored. Example: "4A6" yields one byte, 0x4A, and answers 1. The count is
    // answered even when argument 2 is not a stream.
    if (name == "READBINARYSTREAM") {
      rtl::TStream* target = fsStreamOf(fsArg(caller, 2));
      const AnsiString hex = ini.ReadString(text(0), text(1), AnsiString());
      AnsiString bytes;
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        auto digit = [](char ch) {
          if (ch >= '0' && ch <= '9') return ch - '0';
          if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
          if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
          return -1;
        };
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
      }
      if (target) target->WriteString(bytes);
      return Variant(static_cast<std::int32_t>(bytes.size()));
    }
    // Each remaining byte of the source stream becomes two upper-case hex digits (0x4A gives
    // "4A"); without a stream an empty value is written.
    if (name == "WRITEBINARYSTREAM") {
      rtl::TStream* source = fsStreamOf(fsArg(caller, 2));
      const AnsiString bytes = source ? source->ReadRest() : AnsiString();
      static const char digits[] = "0123456789ABCDEF";
      AnsiString hex;
      for (unsigned char b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
      }
      ini.WriteString(text(0), text(1), hex);
    }
    if (name == "SECTIONEXISTS") return Variant(ini.SectionExists(text(0)));
    if (name == "VALUEEXISTS") return Variant(ini.ValueExists(text(0), text(1)));
    if (name == "WRITETSTRINGS") fsWriteTStrings(ini, text(0), strings(1), fsArgBool(caller, 2));
    // Fills the list and answers an empty string rather than the text read.
    if (name == "READTSTRINGS") {
      fsReadTStrings(ini, text(0), strings(1), fsArgBool(caller, 2));
      return Variant(AnsiString());
    }
    return Variant(0);
  }

  // TMemIniFile and TIniFile.
  if (name == "WRITESTRING") ini.WriteString(text(0), text(1), text(2));
  if (name == "READSTRING") return Variant(ini.ReadString(text(0), text(1), text(2)));
  if (name == "READSECTIONVALUESEX") fsReadSectionValuesEx(ini, text(0), strings(1));
  if (name == "DELETEKEY") ini.DeleteKey(text(0), text(1));
  if (name == "READSECTION") ini.ReadSection(text(0), strings(1));
  if (name == "READSECTIONS") ini.ReadSections(strings(0));
  if (name == "READSECTIONVALUES") ini.ReadSectionValues(text(0), strings(1));
  if (name == "ERASESECTION") ini.EraseSection(text(0));
  // Without a stream argument both stream methods do nothing.
  if (name == "SAVEINIFILETOSTREAM")
    if (rtl::TStream* stream = fsStreamOf(fsArg(caller, 0))) fsSaveIniFileToStream(ini, *stream);
  if (name == "LOADINIFILEFROMSTREAM")
    if (rtl::TStream* stream = fsStreamOf(fsArg(caller, 0))) fsLoadIniFileFromStream(ini, *stream);
  // Only a memory file answers these three names; on a TIniFile they fall through to 0.
  if (auto* mem = dynamic_cast<rtl::TMemIniFile*>(&ini)) {
    if (name == "CLEAR") mem->Clear();
    // The list's text is replaced by the memory file's whole text.
    if (name == "GETSTRINGS") strings(0).SetText(mem->Text());
    if (name == "SETSTRINGS") SetMemText(*mem, strings(0).Text());
  }
  return Variant(0);
}

}  // namespace fs_iinirtti

namespace {
// The same function pointer is handed to both add and remove, so shutdown takes out the entry
// startup put in.
TfsRTTIModule* MakeIniRTTI(TfsScript* script) { return new fs_iinirtti::TFunctions(script); }
}  // namespace

void fsIniRTTIStartup() { fsAddBindingModule(&MakeIniRTTI); }
void fsIniRTTIShutdown() { fsRemoveBindingModule(&MakeIniRTTI); }

}  // namespace script
