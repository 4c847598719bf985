// Every host class scripts reach, held five ways: typed PascalScript, and
// untyped (a Variant in PascalScript and C++Script, a plain variable in
// JScript and BasicScript), where members are found at run time from the
// object itself. One table: class x members x language, the same result in
// every cell. The rows free what they make in the orders that once freed a
// holder twice or drew into a freed picture, so a sanitizer build checks
// the holders' lifetimes too. TScrollBox, TDataModule and TControlScrollBar
// are left out: scripts know the classes, but the platform has no object of
// them to hold. Dialogs are not executed here (Execute waits for the user).
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/picture.h"
#include "platform/gui/application.h"
#include "platform/rtl/components.h"
#include "platform/rtl/textcase.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iformsrtti_gui.h"
#include "script/fs_iinirtti.h"
#include "script/fs_iinterpreter.h"
#include "tests/support/scratch_folder.h"

namespace script {
namespace {

// The five ways each row is run; the two PascalScript ways differ only in how Program declares the
// row's variables.
enum class Way { PascalTyped, PascalVariant, Cpp, JScript, Basic };

// Pairs a way with the label printed when a cell fails and the SyntaxType string the script engine
// is given.
struct WayInfo {
  // Chooses how Translate rewrites statements and how Program wraps them.
  Way way;
  // Used only in failure messages.
  const char* name;
  // Assigned to TfsScript::SyntaxType, so both PascalScript entries compile with the same parser.
  const char* language;
};
// Order here is the order cells run inside each row; every row must give row.expected in all five.
constexpr WayInfo kWays[] = {
    {Way::PascalTyped, "PascalScript typed", "PascalScript"},
    {Way::PascalVariant, "PascalScript Variant", "PascalScript"},
    {Way::Cpp, "C++Script Variant", "C++Script"},
    {Way::JScript, "JScript", "JScript"},
    {Way::Basic, "BasicScript", "BasicScript"},
};

// A row: the variables (name and the class typed PascalScript declares),
// statements and result expressions in a neutral notation ("new T(...)",
// ":=", strings in double quotes, calls with parentheses), the statements
// that free what the row made, and the results joined by "|" (a failure as
// "error: " and its message). FILE stands for a scratch file.
struct Row {
  // Labels the row in failure output and names its scratch file, for example "cell.TObject"; it
  // can hold spaces, as in "TCanvas of a freed bitmap".
  const char* cls;
  // Name and declared type; the type is written out only for PascalTyped, and every other way
  // declares the name untyped.
  std::vector<std::pair<const char*, const char*>> vars;
  // Neutral statements; "FILE" in them is swapped for the scratch path before translation.
  std::vector<const char*> body;
  // Each entry i becomes the assignment "ri := entry", run after the body, and is read back from
  // variable ri once the program finishes.
  std::vector<const char*> results;
  // Runs after every result assignment, so the results are taken before anything is freed; "FILE"
  // is not substituted here.
  std::vector<const char*> after;  // frees what the row made
  // The ri values joined by "|" in order, or "error: " plus the exception text when execution
  // throws.
  const char* expected;
};

// Replaces every occurrence from left to right and resumes the search just past the inserted text,
// so text that a replacement introduces is never scanned again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Converts the neutral notation to one way's syntax, and nothing more: the separators and the
// program frame are left to Program.
std::string Translate(const std::string& neutral, Way way) {
  std::string s = neutral;
  // PascalScript has single-quoted strings and constructor calls of the form T.Create, for example
  // new TFileStream("x", fmCreate) becomes TFileStream.Create('x', fmCreate).
  if (way == Way::PascalTyped || way == Way::PascalVariant) {
    s = Replace(s, "\"", "'");
    // Only "new" followed by a word and an opening parenthesis is rewritten, and the parenthesis
    // is kept so the argument list stays as it is.
    s = std::regex_replace(s, std::regex(R"(\bnew\s+(\w+)\()"), "$1.Create(");
  } else {
    // C++Script, JScript and BasicScript assign with "=", so "o := new TObject()" becomes "o = new
    // TObject()"; their strings keep double quotes and "new" stays.
    s = Replace(s, ":=", "=");
  }
  return s;
}

// Builds the full script text for one row in one way, using CRLF line ends; file is the path put
// in place of FILE, and passing "FILE" itself leaves the placeholder visible.
std::string Program(const Row& row, Way way, const std::string& file) {
  // Statement order is body, then result assignments, then the after statements, each translated
  // for the way.
  std::vector<std::string> statements;
  for (const char* b : row.body) statements.push_back(Translate(Replace(b, "FILE", file), way));
  for (std::size_t i = 0; i < row.results.size(); ++i)
    statements.push_back(Translate("r" + std::to_string(i) + " := " + row.results[i], way));
  for (const char* a : row.after) statements.push_back(Translate(a, way));
  // Untyped declarations list the row's variables first and then r0, r1 and so on, one per result.
  std::vector<std::string> names;
  for (const auto& [name, type] : row.vars) names.push_back(name);
  for (std::size_t i = 0; i < row.results.size(); ++i) names.push_back("r" + std::to_string(i));
  // Puts the separator before each item except the first, so it yields no trailing separator and
  // an empty string for an empty list.
  auto joined = [](const std::vector<std::string>& list, const char* separator) {
    std::string out;
    for (const std::string& item : list) out += (out.empty() ? "" : separator) + item;
    return out;
  };

  std::string text;
  switch (way) {
    // Typed form, for the TObject row: "var o: TObject; r0: Variant; begin o := TObject.Create();
    // r0 := o.ClassName(); o.Free(); end." with each declaration and statement on its own line.
    case Way::PascalTyped:
      text = "var\r\n";
      for (const auto& [name, type] : row.vars) text += std::string("  ") + name + ": " + type + ";\r\n";
      // Result variables stay Variant even in typed form, because results differ in type (strings,
      // numbers, booleans, objects).
      for (std::size_t i = 0; i < row.results.size(); ++i) text += "  r" + std::to_string(i) + ": Variant;\r\n";
      return text + "begin\r\n  " + joined(statements, ";\r\n  ") + ";\r\nend.\r\n";
    // Every name is a Variant, so the declared class in row.vars is ignored and members are looked
    // up at run time.
    case Way::PascalVariant:
      return "var " + joined(names, ", ") + ": Variant;\r\nbegin\r\n  " + joined(statements, ";\r\n  ") +
             ";\r\nend.\r\n";
    case Way::Cpp:
      // C++Script form: one Variant declaration line followed by the statements inside braces.
      return "Variant " + joined(names, ", ") + ";\r\n{\r\n  " + joined(statements, ";\r\n  ") + ";\r\n}\r\n";
    // JScript needs only a var list; statements follow at top level, each ending in a semicolon.
    case Way::JScript: return "var " + joined(names, ", ") + ";\r\n" + joined(statements, ";\r\n") + ";\r\n";
    // BasicScript declares with dim and ends each statement with a line break instead of a
    // semicolon.
    case Way::Basic: return "dim " + joined(names, ", ") + "\r\n" + joined(statements, "\r\n") + "\r\n";
  }
  // Reached only for a value outside the five enumerators, and then returns the empty string.
  return text;
}

// Built once on the first call as a function-local static and shared by every cell; rows that take
// "Coll" or "Pic" depend on the objects Cell registers under those names.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // ---- runtime classes
      {"TObject", {{"o", "TObject"}}, {"o := new TObject()"}, {"o.ClassName()"}, {"o.Free()"}, "TObject"},
      {"TPersistent",
       {{"o", "TPersistent"}, {"h", "TStringList"}, {"g", "TStringList"}},
       {"g := new TStringList()", "g.Add(\"x\")", "h := new TStringList()", "o := h", "o.Assign(g)", "g.Free()"},
       {"h.CommaText", "o.ClassName()"},
       {"o.Free()"},
       "x|TStringList"},
      {"TCollection",
       {{"o", "TCollection"}},
       {"o := Coll"},
       {"o.Count", "o.Items[1].ClassName()", "o[0].ClassName()"},
       {"o.Clear()"},
       "2|TCollectionItem|TCollectionItem"},
      {"TCollectionItem",
       {{"o", "TCollectionItem"}},
       {"o := Coll.Items[0]"},
       {"o.ClassName()"},
       {"o.Free()"},
       "TCollectionItem"},
      {"TList",
       {{"o", "TList"}, {"h", "TStringList"}},
       {"o := new TList()", "h := new TStringList()", "o.Add(nil)", "o.Insert(0, h)", "o.Add(o)", "o.Delete(1)"},
       {"o.Count", "o.IndexOf(h)", "o.Items[1].ClassName()", "o[0].ClassName()", "o.Remove(h)", "o.Count"},
       {"o.Free()", "h.Free()"},
       "2|0|TList|TStringList|0|1"},
      {"TStrings",
       {{"o", "TStrings"}},
       {"o := new TStrings()", "o.Add(\"b=2\")", "o.Insert(0, \"a=1\")", "o.Values[\"c\"] := \"3\"", "o.Move(2, 0)"},
       {"o.Count", "o.Values[\"b\"]", "o.Names[0]", "o.Strings[1]", "o[2]", "o.IndexOfName(\"b\")", "o.CommaText",
        "o.ClassName()"},
       {"o.Free()"},
       "3|2|c|a=1|b=2|2|c=3,a=1,b=2|TStringList"},
      {"TStringList",
       {{"o", "TStringList"}, {"i", "Integer"}, {"f", "Boolean"}},
       {"o := new TStringList()", "o.Sorted := True", "o.Add(\"c\")", "o.Add(\"a\")", "i := -1",
        "f := o.Find(\"b\", i)"},
       {"f", "i", "o.Find(\"c\", i)", "i", "o.Sorted", "o.Duplicates", "o.Text"},
       {"o.Free()"},
       "False|1|True|1|True|0|a\r\nc\r\n"},
      {"TStream",
       {{"o", "TStream"}, {"s", "String"}, {"n", "Integer"}},
       {"o := new TStream()", "o.Write(\"abcd\", 4)", "o.Position := 1", "n := o.Read(s, 2)"},
       {"n", "s", "o.Position", "o.Size", "o.Seek(0, soFromBeginning)", "o.ClassName()"},
       {"o.Free()"},
       "2|bc|3|4|0|TMemoryStream"},
      {"TFileStream",
       {{"o", "TFileStream"}, {"h", "TFileStream"}},
       {"o := new TFileStream(\"FILE\", fmCreate)", "o.Write(\"xyz\", 3)", "o.Free()",
        "h := new TFileStream(\"FILE\", fmOpenRead)"},
       {"h.Size", "h.ClassName()"},
       {"h.Free()"},
       "3|TFileStream"},
      {"TMemoryStream",
       {{"o", "TMemoryStream"}, {"h", "TMemoryStream"}, {"n", "Integer"}},
       {"o := new TMemoryStream()", "o.Write(\"ab\", 2)", "o.SaveToFile(\"FILE\")", "h := new TMemoryStream()",
        "o.Position := 0", "h.LoadFromStream(o)", "o.Clear()", "n := o.Size", "o.LoadFromFile(\"FILE\")",
        "o.SaveToStream(h)", "h.CopyFrom(o, 0)"},
       {"n", "o.Size", "h.Size", "o.ClassName()"},
       {"o.Free()", "h.Free()"},
       "0|2|4|TMemoryStream"},
      {"TComponent",
       {{"o", "TComponent"}, {"h", "TComponent"}},
       {"o := new TComponent(nil)", "h := new TComponent(o)", "h.Name := \"Part\""},
       {"h.Owner.ClassName()", "o.Owner", "h.Name"},
       {"o.Free()"},
       "TComponent|0|Part"},
      {"TfsXMLItem",
       {{"o", "TfsXMLItem"}, {"h", "TfsXMLItem"}},
       {"o := new TfsXMLItem()", "o.Name := \"root\"", "h := o.Add()", "h.Name := \"kid\"", "h.Prop[\"a\"] := \"1\"",
        "h.Data := 7"},
       {"o.Count", "o.Items[0].Name", "o[0].Data", "o.Find(\"kid\")", "o.FindItem(\"kid\").Prop[\"a\"]",
        "h.Parent.Name", "h.Root().Name", "h.Text"},
       {"o.Free()"},
       "1|kid|7|0|1|root|root|a=\"1\""},
      {"TfsXMLDocument",
       {{"o", "TfsXMLDocument"}, {"h", "TfsXMLDocument"}},
       {"o := new TfsXMLDocument()", "o.Root.Name := \"doc\"", "o.Root.Add().Name := \"x\"", "o.SaveToFile(\"FILE\")",
        "h := new TfsXMLDocument()", "h.LoadFromFile(\"FILE\")"},
       {"h.Root.Name", "h.Root.Count", "h.Root[0].Name"},
       {"o.Free()", "h.Free()"},
       "doc|1|x"},
      // ---- initialisation files
      {"TCustomIniFile",
       {{"o", "TCustomIniFile"}},
       {"o := new TMemIniFile(\"\")", "o.WriteInteger(\"S\", \"i\", 5)", "o.WriteBool(\"S\", \"b\", True)",
        "o.WriteFloat(\"S\", \"f\", 1.5)"},
       {"o.ReadInteger(\"S\", \"i\", 0)", "o.ReadBool(\"S\", \"b\", False)", "o.ReadFloat(\"S\", \"f\", 0)",
        "o.SectionExists(\"S\")", "o.ValueExists(\"S\", \"x\")", "o.ClassName()"},
       {"o.Free()"},
       "5|True|1,5|True|False|TMemIniFile"},
      {"TMemIniFile",
       {{"o", "TMemIniFile"}, {"h", "TStringList"}},
       {"o := new TMemIniFile(\"\")", "o.WriteString(\"A\", \"k\", \"v\")", "o.WriteString(\"B\", \"k\", \"w\")",
        "o.EraseSection(\"B\")", "h := new TStringList()", "h.Add(\"one\")", "h.Add(\"two\")",
        "o.WriteTStrings(\"L\", h)", "h.Clear()", "o.ReadSections(h)"},
       {"o.ReadString(\"A\", \"k\", \"\")", "h.CommaText", "o.ReadTStrings(\"L\", h)", "h.CommaText"},
       {"o.Free()", "h.Free()"},
       "v|A,L||one,two"},
      {"TIniFile",
       {{"o", "TIniFile"}, {"h", "TStringList"}},
       {"o := new TIniFile(\"FILE\")", "o.WriteString(\"A\", \"k\", \"v\")", "o.WriteString(\"A\", \"j\", \"u\")",
        "o.DeleteKey(\"A\", \"j\")", "h := new TStringList()", "o.ReadSectionValues(\"A\", h)"},
       {"o.ReadString(\"A\", \"k\", \"?\")", "h.Text", "o.ClassName()"},
       {"o.Free()", "h.Free()"},
       "v|k=v\r\n|TIniFile"},
      // ---- dialogs (Execute would wait for the user)
      {"TCommonDialog",
       {{"o", "TCommonDialog"}},
       {"o := new TOpenDialog(nil)", "o.Name := \"Dialog\""},
       {"o.Name", "o.ClassName()"},
       {"o.Free()"},
       "Dialog|TOpenDialog"},
      {"TOpenDialog",
       {{"o", "TOpenDialog"}},
       {"o := new TOpenDialog(nil)", "o.FileName := \"a.txt\"", "o.Filter := \"Text|*.txt\"", "o.FilterIndex := 2"},
       {"o.FileName", "o.Filter", "o.FilterIndex", "o.ClassName()"},
       {"o.Free()"},
       "a.txt|Text|*.txt|2|TOpenDialog"},
      {"TSaveDialog",
       {{"o", "TSaveDialog"}},
       {"o := new TSaveDialog(nil)", "o.DefaultExt := \"txt\"", "o.Title := \"Save\"", "o.InitialDir := \"/tmp\""},
       {"o.DefaultExt", "o.Title", "o.InitialDir", "o.ClassName()"},
       {"o.Free()"},
       "txt|Save|/tmp|TSaveDialog"},
      {"TColorDialog",
       {{"o", "TColorDialog"}},
       {"o := new TColorDialog(nil)"},
       {"o.ClassName()"},
       {"o.Free()"},
       "TColorDialog"},
      {"TFontDialog",
       {{"o", "TFontDialog"}},
       {"o := new TFontDialog(nil)"},
       {"o.ClassName()"},
       {"o.Free()"},
       "TFontDialog"},
      {"TPrintDialog",
       {{"o", "TPrintDialog"}},
       {"o := new TPrintDialog(nil)"},
       {"o.ClassName()"},
       {"o.Free()"},
       "TPrintDialog"},
      {"TPrinterSetupDialog",
       {{"o", "TPrinterSetupDialog"}},
       {"o := new TPrinterSetupDialog(nil)"},
       {"o.ClassName()"},
       {"o.Free()"},
       "TPrinterSetupDialog"},
      // ---- forms and controls
      {"TControl",
       {{"o", "TControl"}, {"h", "TForm"}},
       {"h := new TForm(nil)", "o := new TButton(h)", "o.Parent := h", "o.SetBounds(1, 2, 30, 40)", "o.Hide()",
        "o.Caption := \"L\""},
       {"o.Left", "o.Top", "o.Width", "o.Height", "o.Visible", "o.Caption", "o.Parent.ClassName()"},
       {"h.Free()"},
       "1|2|30|40|False|L|TForm"},
      {"TWinControl",
       {{"o", "TWinControl"}, {"h", "TForm"}},
       {"h := new TForm(nil)", "o := new TEdit(h)", "o.Parent := h", "o.Text := \"e\"", "o.Enabled := False"},
       {"o.Text", "o.Enabled", "o.ClassName()"},
       {"h.Free()"},
       "e|False|TEdit"},
      {"TCustomControl",
       {{"o", "TCustomControl"}, {"v", "Variant"}},
       {"v := new TForm(nil)", "o := v", "o.Width := 99"},
       {"o.Width"},
       {"o.Free()"},
       "99"},
      {"TGroupBox",
       {{"o", "TGroupBox"}},
       {"o := new TGroupBox(nil)", "o.Caption := \"G\""},
       {"o.Caption"},
       {"o.Free()"},
       "G"},
      {"TEdit",
       {{"o", "TEdit"}},
       {"o := new TEdit(nil)", "o.Text := \"t\""},
       {"o.Text", "o.ClassName()"},
       {"o.Free()"},
       "t|TEdit"},
      {"TMemo",
       {{"o", "TMemo"}},
       {"o := new TMemo(nil)", "o.Text := \"m\""},
       {"o.Text", "o.ClassName()"},
       {"o.Free()"},
       "m|TMemo"},
      {"TButton",
       {{"o", "TButton"}},
       {"o := new TButton(nil)", "o.ModalResult := mrCancel", "o.Hint := \"h\""},
       {"o.ModalResult", "o.Hint", "o.ClassName()"},
       {"o.Free()"},
       "2|h|TButton"},
      {"TCheckBox",
       {{"o", "TCheckBox"}},
       {"o := new TCheckBox(nil)", "o.Checked := True"},
       {"o.Checked", "o.ClassName()"},
       {"o.Free()"},
       "True|TCheckBox"},
      {"TRadioButton",
       {{"o", "TRadioButton"}},
       {"o := new TRadioButton(nil)", "o.Checked := True"},
       {"o.Checked", "o.ClassName()"},
       {"o.Free()"},
       "True|TRadioButton"},
      {"TGraphicControl",
       {{"o", "TGraphicControl"}, {"v", "Variant"}},
       {"v := new TLabel(nil)", "o := v", "o.Top := 4"},
       {"o.Top"},
       {"o.Free()"},
       "4"},
      {"TLabel",
       {{"o", "TLabel"}},
       {"o := new TLabel(nil)", "o.Caption := \"c\""},
       {"o.Caption", "o.ClassName()"},
       {"o.Free()"},
       "c|TLabel"},
      {"TCustomComboBox",
       {{"o", "TCustomComboBox"}},
       {"o := new TComboBox(nil)", "o.ItemIndex := -1"},
       {"o.ItemIndex", "o.DroppedDown"},
       {"o.Free()"},
       "-1|False"},
      {"TComboBox",
       {{"o", "TComboBox"}},
       {"o := new TComboBox(nil)"},
       {"o.ItemIndex", "o.ClassName()"},
       {"o.Free()"},
       "-1|TComboBox"},
      {"TCustomListBox",
       {{"o", "TCustomListBox"}},
       {"o := new TListBox(nil)", "o.ItemIndex := -1"},
       {"o.ItemIndex", "o.SelCount"},
       {"o.Free()"},
       "-1|0"},
      {"TListBox",
       {{"o", "TListBox"}},
       {"o := new TListBox(nil)"},
       {"o.SelCount", "o.ClassName()"},
       {"o.Free()"},
       "0|TListBox"},
      {"TScrollingWinControl",
       {{"o", "TScrollingWinControl"}},
       {"o := new TForm(nil)", "o.ClientWidth := 120"},
       {"o.ClientWidth"},
       {"o.Free()"},
       "120"},
      {"TCustomForm",
       {{"o", "TCustomForm"}},
       {"o := new TForm(nil)", "o.ModalResult := mrOk", "o.Caption := \"F\"", "o.Hide()"},
       {"o.ModalResult", "o.Caption", "o.Visible"},
       {"o.Free()"},
       "1|F|False"},
      {"TForm",
       {{"o", "TForm"}},
       {"o := new TForm(nil)", "o.Close()"},
       {"o.ClassName()", "o.Visible"},
       {"o.Free()"},
       "TForm|False"},
      {"TApplication",
       {{"o", "TApplication"}},
       {"o := Application", "o.ProcessMessages()"},
       {"o.ClassName()"},
       {},
       "TApplication"},
      // ---- graphics
      {"TFont",
       {{"o", "TFont"}},
       {"o := new TFont()", "o.Size := 14", "o.Name := \"Arial\""},
       {"o.Size", "o.Name"},
       {"o.Free()"},
       "14|Arial"},
      {"TPen",
       {{"o", "TPen"}},
       {"o := new TPen()", "o.Width := 3", "o.Color := clRed"},
       {"o.Width", "o.Color"},
       {"o.Free()"},
       "3|255"},
      {"TBrush",
       {{"o", "TBrush"}},
       {"o := new TBrush()", "o.Color := clBlue"},
       {"o.Color", "o.ClassName()"},
       {"o.Free()"},
       "16711680|TBrush"},
      {"TCanvas",
       {{"o", "TCanvas"}},
       {"o := new TCanvas()", "o.Pixels[0, 0] := clRed", "o.MoveTo(0, 0)", "o.TextOut(0, 0, \"\")"},
       {"o.Pixels[0, 0]", "o.TextWidth(\"\")", "o.ClassName()"},
       {"o.Free()"},
       "255|0|TCanvas"},
      {"TCanvas of a freed bitmap",
       {{"o", "TCanvas"}, {"h", "TBitmap"}},
       {"h := new TBitmap()", "o := h.Canvas", "h.Free()"},
       {"o.TextWidth(\"x\")"},
       {},
       "error: Invalid object reference"},
      {"TGraphic",
       {{"o", "TGraphic"}},
       {"o := new TBitmap()", "o.Width := 5", "o.Height := 3", "o.SaveToFile(\"FILE\")", "o.Free()",
        "o := new TBitmap()", "o.LoadFromFile(\"FILE\")"},
       {"o.Width", "o.Height", "o.ClassName()"},
       {"o.Free()"},
       "5|3|TBitmap"},
      {"TBitmap",
       {{"o", "TBitmap"}, {"h", "TCanvas"}},
       {"o := new TBitmap()", "o.Width := 4", "o.Height := 4", "h := o.Canvas", "h.Pixels[1, 1] := clBlue",
        "o.Canvas.Rectangle(2, 2, 4, 4)", "h.Free()"},
       {"o.Canvas.Pixels[1, 1]", "o.Canvas.ClassName()", "o.ClassName()"},
       {"o.Free()"},
       "16711680|TCanvas|TBitmap"},
      {"TPicture", {{"o", "TPicture"}}, {"o := Pic"}, {"o.Width", "o.Height", "o.ClassName()"}, {}, "3|2|TPicture"},
      {"TMetafile",
       {{"o", "TMetafile"}},
       {"o := new TMetafile()", "o.Width := 10", "o.Height := 20"},
       {"o.Width", "o.Height", "o.ClassName()"},
       {"o.Free()"},
       "10|20|TMetafile"},
      {"TMetafileCanvas",
       {{"o", "TMetafileCanvas"}, {"h", "TMetafile"}},
       {"h := new TMetafile()", "h.Width := 20", "h.Height := 20", "o := new TMetafileCanvas(h, 0)",
        "o.Rectangle(0, 0, 5, 5)", "h.Free()", "o.Ellipse(0, 0, 5, 5)"},
       {"o.ClassName()", "o.TextWidth(\"\")"},
       {"o.Free()"},
       "TMetafileCanvas|0"},
  };
  // A reference to the static is returned, so nothing is copied for each row.
  return rows;
}

// Brings up the GUI application and the three RTTI registrations around each test; the test body
// runs every cell while they stay registered.
struct LateBinding : ::testing::Test {
  // Application initialisation comes before the GUI bindings are started, and all registrations
  // are in place before any script calls AddRTTI.
  void SetUp() override {
    gui::Application->Initialize();
    fsClassesRTTIStartup();
    fsIniRTTIStartup();
    fsGuiBindingsStartup();
  }
  // Shuts down in the reverse order of SetUp, so the GUI bindings go before the classes they rest
  // on.
  void TearDown() override {
    fsGuiBindingsShutdown();
    fsIniRTTIShutdown();
    fsClassesRTTIShutdown();
  }

  // One cell: the row's program in one way, run in a fresh script with the
  // host's objects (a collection of two items, a 3 x 2 picture).
  std::string Cell(const Row& row, const WayInfo& way) {
    // One file name per row, so rows that save and then load, such as TMemoryStream and TIniFile,
    // reuse their own file across the five ways.
    const std::string file = folder.File(std::string("cell.") + row.cls);
    // A fresh collection of two TCollectionItem per cell, which gives the TCollection row its
    // count of 2; the row's after step calls Clear instead of Free, because this function owns the
    // collection.
    rtl::TCollection collection(rtl::TCollection::Of<rtl::TCollectionItem>());
    collection.Add();
    collection.Add();
    // 3 x 2 pixels, the size the TPicture row expects; that row frees nothing, because the picture
    // is a local here.
    gfx::TPicture picture;
    picture.Bitmap().SetSize(3, 2);
    // Declared after the host objects, so C++ destroys the script before the collection and the
    // picture when Cell returns.
    TfsScript script(nullptr);
    script.AddRTTI();
    script.AddObject("Coll", &collection);
    script.AddObject("Pic", &picture);
    // Must be set before the lines are compiled, since it chooses the parser.
    script.SyntaxType = way.language;
    script.Lines.SetText(Program(row, way.way, file));
    // A compile failure returns a text that no expected value holds, so the failure message shows
    // the engine's message and position.
    if (!script.Compile()) return "compile: " + script.ErrorMessage + " at " + script.ErrorPosition;
    // A run-time failure such as a call through a freed canvas comes out as an exception; its text
    // becomes the cell's result, and that is the only way to match an "error: " row.
    try {
      script.Execute();
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
    // The results are read back from the script's variables after execution and joined like
    // row.expected, for example "2|0|TList|TStringList|0|1".
    std::string out;
    for (std::size_t i = 0; i < row.results.size(); ++i)
      out += (i ? "|" : "") + script.GetVariables("r" + std::to_string(i)).AsString();
    return out;
  }
  // Gives each cell a file path through File(); the cell's own files are the only ones it touches.
  support::ScratchFolder folder;
};

// Runs each row in each of the five ways and compares the result; on a mismatch it prints the row,
// the way and the program with FILE left in place, so the failing script can be read directly.
TEST_F(LateBinding, EveryClassAnswersAlikeTypedAndUntypedInEveryLanguage) {
  for (const Row& row : Rows())
    for (const WayInfo& way : kWays)
      EXPECT_EQ(Cell(row, way), row.expected) << row.cls << " / " << way.name << "\n" << Program(row, way.way, "FILE");
}

}  // namespace
}  // namespace script
