// Templates of the real report classes through save, load, change, save,
// load, read by Python's XML parser; every property kind through the
// property editors (the inspector's path) and set directly; hostile
// templates. Tests named DISABLED_ show faults still open.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/pen_brush_font.h"
#include "platform/gfx/picture.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/components.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/stringlists.h"
#include "report/res/vuzRes.h"
#include "report/text/vuzUnicodeUtils.h"
#include "report/vuzChBox.h"
#include "report/vuzClass.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassShape.h"
#include "report/vuzDataSet.h"
#include "report/vuzDialogPage.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzPropertyEditors.h"
#include "report/vuzStyles.h"
#include "report/vuzVariables.h"
#include "report/vuzXMLSerializer.h"
#include "tests/support/errors.h"
#include "tests/support/external_tools.h"
#include "tests/support/scratch_folder.h"

using namespace report;
using namespace rtl::literals;

namespace {

struct EngineClasses {
  EngineClasses() { ReportClassesStartup(); }
  ~EngineClasses() { ReportClassesShutdown(); }
};

std::string Describe(rtl::TPersistent& object, const std::string& prefix = "", int depth = 0) {
  std::string out;
  if (depth > 4) return out;
  for (const rtl::TPropInfo* p : object.ClassType().Properties()) {
    if (!p->HasGetter() || p->Kind == rtl::pkEvent) continue;
    const std::string name = prefix + p->Name;
    try {
      switch (p->Kind) {
        case rtl::pkFloat: {
          char text[64];
          std::snprintf(text, sizeof text, "%.12Lg", p->GetFloat(object));
          out += name + "=" + text + "\n";
          break;
        }
        case rtl::pkString: out += name + "=" + p->GetStr(object) + "\n"; break;
        case rtl::pkWideString: out += name + "=" + rtl::WideToUtf8(p->GetWideStr(object)) + "\n"; break;
        case rtl::pkVariant: {
          const rtl::Variant v = p->GetVariant(object);
          out += name + "=" + (v.IsNull() || v.IsEmpty() ? std::string() : v.AsString()) + "\n";
          break;
        }
        case rtl::pkComponent: {
          auto* c = dynamic_cast<rtl::TComponent*>(p->GetObject(object));
          out += name + "=" + (c ? "->" + c->Name() : std::string("nil")) + "\n";
          break;
        }
        case rtl::pkStrings: {
          auto* list = dynamic_cast<rtl::TStrings*>(p->GetObject(object));
          out += name + "=" + (list ? list->Text() : std::string("nil")) + "|\n";
          break;
        }
        case rtl::pkWideStrings: {
          auto* list = dynamic_cast<TWideStrings*>(p->GetObject(object));
          out += name + "=" + (list ? rtl::WideToUtf8(list->GetTextStr()) : "nil") + "|\n";
          break;
        }
        case rtl::pkPersistent:
          if (auto* sub = dynamic_cast<rtl::TPersistent*>(p->GetObject(object)))
            out += Describe(*sub, name + ".", depth + 1);
          break;
        default: out += name + "=" + std::to_string(p->GetOrd(object)) + "\n"; break;
      }
    } catch (const std::exception& e) {
      out += name + " raised " + e.what() + "\n";
    }
  }
  return out;
}

std::string DescribeTree(TfrxReport& report) {
  std::string out = Describe(report);
  for (TfrxComponent* c : report.GetAllObjects()) out += "== " + c->ClassName() + "\n" + Describe(*c);
  for (int i = 0; i < report.Variables()->Count(); ++i) out += "var " + Describe(*report.Variables()->Items(i));
  for (int i = 0; i < report.Styles()->Count(); ++i) out += "style " + Describe(*report.Styles()->Items(i));
  return out;
}

std::string Save(TfrxReport& report) {
  rtl::TMemoryStream s;
  report.SaveToStream(s);
  return std::string(s.Memory(), static_cast<std::size_t>(s.Size()));
}

void Load(TfrxReport& report, const std::string& text) {
  rtl::TMemoryStream s;
  s.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  s.SetPosition(0);
  report.LoadFromStream(s);
}

std::string Errors(TfrxReport& report) { return report.Errors().Text(); }

// The lines of two texts that differ.
std::string LineDiff(const std::string& a, const std::string& b) {
  auto split = [](const std::string& t) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = t.find('\n', from)) != std::string::npos; from = at + 1)
      lines.push_back(t.substr(from, at - from));
    lines.push_back(t.substr(from));
    return lines;
  };
  const auto x = split(a), y = split(b);
  std::string out;
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const std::string l = i < x.size() ? x[i] : "(none)", r = i < y.size() ? y[i] : "(none)";
    if (l != r) out += "- " + l.substr(0, 400) + "\n+ " + r.substr(0, 400) + "\n";
  }
  return out;
}

// What Python's XML parser says of a text: "ok <count of elements>" or its error.
std::string PythonReads(const std::string& text) {
  static const support::ScratchFolder folder("zarnik-template-paths-");
  static int n = 0;
  const auto path = folder.Folder() / ("t" + std::to_string(++n) + ".fr3");
  std::ofstream(path, std::ios::binary) << text;
  return support::CommandOutput(
      "/usr/bin/python3 -c \"import sys,xml.etree.ElementTree as E\n"
      "try:\n  r=E.parse(sys.argv[1]).getroot(); print('ok', len(list(r.iter())))\n"
      "except Exception as e: print('error', e)\" " +
      path.string());
}

// A report of every object kind the program's templates hold.
// The program's form: the dataset and the reports sit on it.
struct Form {
  rtl::TComponent form{nullptr};
  TfrxUserDataSet* data = new TfrxUserDataSet(&form);
  Form() {
    form.SetName("Form1");
    data->SetName("vuzUserDataSet1");
    data->SetUserName("Данные"_cp);
  }
  TfrxReport* NewReport() { return new TfrxReport(&form); }
};

struct Rich : Form {
  TfrxReport& report = *NewReport();
  Rich() {
    auto* page = new TfrxReportPage(&report);
    page->SetName("Page1");
    auto* band = new TfrxMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 20, 700, 30);
    band->SetDataSet(data);
    auto* memo = new TfrxMemoView(band);
    memo->SetName("Memo1");
    memo->SetBounds(1.5, 2.25, 100.125, 18.89765);
    memo->Memo()->SetTextStr(u"Привет [Data.\"Поле\"]\r\nвторая \"строка\" & <тег>\r\n");
    memo->SetParentFont(false);
    memo->Font()->SetName("Arial");
    memo->Font()->SetColor(gfx::clRed);
    memo->Font()->SetStyle(gfx::TFontStyles::FromBits(1 | 4));
    memo->Frame()->SetColor(gfx::clBlue);
    memo->SetColor(gfx::clYellow);
    memo->SetHint("Подсказка \"в кавычках\"\r\nи строка"_cp);
    memo->SetDataSet(data);
    auto* line = new TfrxLineView(band);
    line->SetName("Line1");
    line->SetBounds(0, 0, 50, 0);
    auto* shape = new TfrxShapeView(band);
    shape->SetName("Shape1");
    auto* box = new TfrxCheckBoxView(band);
    box->SetName("CheckBox1");
    auto* picture = new TfrxPictureView(band);
    picture->SetName("Picture1");
    report.Variables()->AddVariable("Категория"_cp, "Переменная"_cp, rtl::Variant("'значение'"_cp));
    TfrxStyleItem* style = report.Styles()->Add();
    style->SetName("Стиль"_cp);
    report.DataSets()->Add(data);
    report.ScriptText()->SetText("begin\r\n  ShowMessage('Привет');\r\nend."_cp);
    Load(report, Save(report));  // as the program holds a template: read once
  }
};

class TemplatePaths : public ::testing::Test {
 protected:
  EngineClasses classes;
};

// Save, load, change, save, load: each file read by Python's XML parser,
// each load giving the objects and the bytes the save came from.
TEST_F(TemplatePaths, SaveLoadChangeSaveLoadWithPythonReading) {
  Rich a;
  auto* picture = dynamic_cast<TfrxPictureView*>(a.report.FindObject("Picture1"));
  gfx::TBitmap bmp(5, 3, gfx::pf24bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) bmp.SetPixelColor(x, y, x * 40 + y * 0x100);
  picture->Picture()->SetGraphic(&bmp);
  auto* first = dynamic_cast<TfrxMemoView*>(a.report.FindObject("Memo1"));
  first->OnBeforePrint = "Memo1OnBeforePrint";
  first->SetRestrictions(6);
  const std::string one = Save(a.report);
  EXPECT_EQ(PythonReads(one).substr(0, 2), "ok") << PythonReads(one);
  TfrxReport& b = *a.NewReport();
  Load(b, one);
  EXPECT_EQ(Errors(b), "");
  EXPECT_EQ(LineDiff(Save(b), one), "");
  EXPECT_EQ(LineDiff(DescribeTree(a.report), DescribeTree(b)), "");

  auto* memo = dynamic_cast<TfrxMemoView*>(b.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  memo->Memo()->SetTextStr(u"другой 中文 😀");
  memo->SetLeft(33.3);
  const std::string two = Save(b);
  EXPECT_EQ(PythonReads(two).substr(0, 2), "ok") << PythonReads(two);
  TfrxReport& c = *a.NewReport();
  Load(c, two);
  EXPECT_EQ(Errors(c), "");
  EXPECT_EQ(LineDiff(Save(c), two), "");
  EXPECT_EQ(LineDiff(DescribeTree(b), DescribeTree(c)), "");
  EXPECT_EQ(dynamic_cast<TfrxPictureView*>(c.FindObject("Picture1"))->Picture()->Width(), 5);
}

// Saved by us, changed and written back by Python's XML library (its own
// header, its own escapes, raw UTF-8), read by us.
TEST_F(TemplatePaths, PythonChangesOurTemplate) {
  Rich a;
  const std::string text = Save(a.report);
  static const support::ScratchFolder folder("zarnik-template-python-");
  const auto in = folder.Folder() / "in.fr3", out = folder.Folder() / "out.fr3";
  std::ofstream(in, std::ios::binary) << text;
  support::CommandOutput(
      "/usr/bin/python3 -c \"import sys,xml.etree.ElementTree as E\n"
      "t=E.parse(sys.argv[1])\n"
      "m=[e for e in t.getroot().iter() if e.get('Name')=='Memo1'][0]\n"
      "m.set('Left','44')\n"
      "t.write(sys.argv[2], encoding='utf-8', xml_declaration=True)\" " +
      in.string() + " " + out.string());
  std::ifstream f(out, std::ios::binary);
  const std::string changed((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (changed.empty()) GTEST_SKIP() << "needs python3";
  TfrxReport& b = *a.NewReport();
  Load(b, changed);
  EXPECT_EQ(Errors(b), "");
  auto* memo = dynamic_cast<TfrxMemoView*>(b.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(double(memo->Left()), 44.0);
  memo->SetLeft(1.5);
  EXPECT_EQ(LineDiff(DescribeTree(a.report), DescribeTree(b)), "");
}

// Nesting 30,000 deep, closed or cut short, and a saved template cut at
// many places: an error line or a partial report, never a crash.
TEST_F(TemplatePaths, HostileTemplatesOfTheRealClasses) {
  Rich a;
  const std::string good = Save(a.report);
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  std::string deep = head + "<TfrxReport><TfrxReportPage Name=\"P\">";
  for (int i = 0; i < 30000; ++i) deep += "<TfrxMemoView>";
  std::string open = deep;
  for (int i = 0; i < 30000; ++i) deep += "</TfrxMemoView>";
  deep += "</TfrxReportPage></TfrxReport>";
  for (const std::string* text : {&deep, &open}) {
    TfrxReport& r = *a.NewReport();
    Load(r, *text);
    EXPECT_NE(Errors(r).find("Слишком глубокая вложенность"_cp), std::string::npos);
  }
  for (std::size_t cut = 1; cut < good.size(); cut += 97) {
    TfrxReport& r = *a.NewReport();
    EXPECT_NO_THROW(Load(r, good.substr(0, cut))) << cut;
  }
}

// Objects of two classes selected together share DataSet and Font (each
// class has its own property of that name); the inspector writes the chosen
// dataset, and the font the font dialog gives, into both, each through its
// own class's property. Written through the first object's property, the
// band would be treated as a view (valgrind: uninitialised reads in
// TfrxView::SetDataSet on the band) and keep its old dataset.
TEST_F(TemplatePaths, ASharedReferenceOfTwoClassesReachesBoth) {
  Rich a;
  auto* page = a.report.FindObject("Page1");
  auto* local = new TfrxUserDataSet(page);
  local->SetName("Local");
  TfrxComponent* memo = a.report.FindObject("Memo1");
  TfrxComponent* band = a.report.FindObject("MasterData1");
  auto list = vuzCreatePropertyList({memo, band}, nullptr);
  ASSERT_NE(list, nullptr);
  TfrxPropertyItem* item = list->Find("DataSet");
  ASSERT_NE(item, nullptr);
  item->Editor->SetValue("Local");
  EXPECT_EQ(dynamic_cast<TfrxView*>(memo)->DataSet(), local);
  EXPECT_EQ(dynamic_cast<TfrxDataBand*>(band)->DataSet(), local);

  TfrxPropertyItem* font = list->Find("Font");
  ASSERT_NE(font, nullptr);
  const auto chooser = vuzGuiHooks().ChooseFont;
  rtl::ScopeGuard restore([&] { vuzGuiHooks().ChooseFont = chooser; });
  vuzGuiHooks().ChooseFont = [](gfx::TFont& chosen) {
    chosen.SetName("Courier New");
    chosen.SetSize(17);
    return true;
  };
  ASSERT_TRUE(font->Editor->Edit());
  for (TfrxComponent* c : {memo, band}) {
    EXPECT_EQ(c->Font()->Name(), "Courier New") << c->Name();
    EXPECT_EQ(c->Font()->Size(), 17) << c->Name();
  }
}

// A registered event editor serves the report's script-event properties
// (OnBeforePrint of a view, band or page, and every other handler name of
// the views, bands, pages, dialog pages and the report): they hold a script
// procedure's name, and their declared "Tfrx...Event" types tell them from
// other texts, which keep the string editor.
TEST_F(TemplatePaths, ScriptEventPropertiesGetTheEventEditor) {
  Rich a;
  struct Registry {
    ~Registry() { vuzPropertyEditorsShutdown(); }
  } registry;
  vuzPropertyEditors().RegisterEventEditor(vuzEditorClass("TfrxPropertyEditor"));
  auto* dialog = new TfrxDialogPage(&a.report);
  dialog->SetName("Dialog1");
  const struct {
    TfrxComponent* object;
    int handlers;
  } cases[] = {{a.report.FindObject("Memo1"), 5},
               {a.report.FindObject("MasterData1"), 4},
               {a.report.FindObject("Page1"), 3},
               {dialog, 10},
               {&a.report, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object->ClassName());
    TfrxPropertyList list(nullptr);
    list.SetComponent(c.object);
    int handlers = 0;
    for (int i = 0; i < list.Count(); ++i) {
      TfrxPropertyEditor& editor = *list.GetPropertyItem(i)->Editor;
      const AnsiString name = editor.GetPropInfo()->Name;
      // The base editor's text: the event editor registered above.
      if (name.starts_with("On")) {
        ++handlers;
        EXPECT_EQ(editor.GetValue(), "(Unknown)") << name;
      } else if (editor.GetPropInfo()->Kind == rtl::pkString) {
        EXPECT_NE(editor.GetValue(), "(Unknown)") << name;
      }
    }
    EXPECT_EQ(handlers, c.handlers);
  }
}

// A reference editor given the name of an object of the wrong class (a
// line for a dataset) refuses it with the invalid-value text the user reads
// in Russian, as a name not found, and writes none of the selected objects.
TEST_F(TemplatePaths, AReferenceToAnObjectOfTheWrongClassIsRefusedInRussian) {
  Rich a;
  TfrxComponent* memo = a.report.FindObject("Memo1");
  TfrxComponent* band = a.report.FindObject("MasterData1");
  TfrxDataSet* before = dynamic_cast<TfrxView*>(memo)->DataSet();
  ASSERT_NE(before, nullptr);
  for (const char* value : {"Line1", "Page1", "NoSuchObject"}) {
    SCOPED_TRACE(value);
    auto list = vuzCreatePropertyList({memo, band}, nullptr);
    TfrxPropertyItem* item = list->Find("DataSet");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(support::ErrorOf([&] { item->Editor->SetValue(value); }), vuzResources().Get("prInvProp"));
    EXPECT_EQ(dynamic_cast<TfrxView*>(memo)->DataSet(), before);
    EXPECT_EQ(dynamic_cast<TfrxDataBand*>(band)->DataSet(), before);
  }
}

// Attributes an XML tool put on lines of their own (tab, CR LF, LF between
// them, and after the class name) are read as with blanks: none is dropped.
TEST_F(TemplatePaths, AttributesSeparatedByLineBreaksAreRead) {
  Form f;
  TfrxReport& r = *f.NewReport();
  Load(r,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport><TfrxReportPage Name=\"P\">"
       "<TfrxMemoView Name=\"M\"\r\n\tLeft=\"7\"\r\n\tTop=\"8\"/>"
       "<TfrxMemoView\n  Name=\"N\"\n  Width=\"9\"\tHeight=\"10\"\n/></TfrxReportPage\r\n></TfrxReport>");
  EXPECT_EQ(Errors(r), "");
  auto* m = dynamic_cast<TfrxMemoView*>(r.FindObject("M"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(double(m->Left()), 7.0);
  EXPECT_EQ(double(m->Top()), 8.0);
  auto* n = dynamic_cast<TfrxMemoView*>(r.FindObject("N"));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(double(n->Width()), 9.0);
  EXPECT_EQ(double(n->Height()), 10.0);
}

}  // namespace
