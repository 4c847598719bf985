#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "model_fixture.h"
#include "platform/rtl/format.h"
#include "report/res/vuzRes.h"
#include "report/vuzUtils.h"
#include "test_util.h"

using namespace report_test;
using namespace rtl::literals;
using report::TfrxComponent;
using report::TfrxXMLSerializer;

namespace {

std::string Write(TfrxComponent* root, bool children = true, bool defaults = false) {
  rtl::TMemoryStream s;
  TfrxXMLSerializer w(&s);
  w.SerializeDefaultValues = defaults;
  w.WriteRootComponent(root, children);
  return std::string(s.Memory(), static_cast<std::size_t>(s.Size()));
}

// Reads a template into root; answers the error lines.
std::vector<AnsiString> Read(TfrxComponent* root, const std::string& text) {
  rtl::TMemoryStream s;
  s.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  s.SetPosition(0);
  TfrxXMLSerializer r(&s);
  r.ReadRootComponent(root);
  std::vector<AnsiString> errors;
  for (int i = 0; i < r.Errors().Count(); ++i) errors.push_back(r.Errors()[i]);
  return errors;
}

struct Template {
  TfrxTestReport* report = new TfrxTestReport;
  TfrxTestPage* page = new TfrxTestPage(report);
  TfrxTestBand* band = new TfrxTestBand(page);
  TfrxTestMemoView* memo = new TfrxTestMemoView(band);
  Template() {
    RegisterTestClasses();
    page->SetName("Page1");
    band->SetName("MasterData1");
    band->SetBounds(0, 18.89765, 718.1107, 18.89765);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 94.48825, 18.89765);
    memo->Memo()->SetTextStr(u"[Data.\"Value\"]\r\n");
  }
  ~Template() { delete report; }
};

std::string RunTool(const std::string& command) { return support::CommandOutput(command); }

std::string SaveTemp(const std::string& name, const std::string& text) {
  static const support::ScratchFolder folder("zarnik-serializer-");
  const auto path = folder.Folder() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

}  // namespace

TEST(TemplateSerializer, WritesReportPageBandAndMemoAsNestedElements) {
  rtl::FormatSettingsScope scope(rtl::FormatSettings{});
  rtl::CurrentFormatSettings().DecimalSeparator = '.';
  Template t;
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<TfrxTestReport>\r\n"
      "  <TfrxTestPage Name=\"Page1\">\r\n"
      "    <TfrxTestBand Name=\"MasterData1\" Left=\"0\" Top=\"18.89765\" Width=\"718.1107\" Height=\"18.89765\">\r\n"
      "      <TfrxTestMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"94.48825\" Height=\"18.89765\""
      " Lines.Text=\"\" Text=\"[Data.&#34;Value&#34;]\"/>\r\n"
      "    </TfrxTestBand>\r\n"
      "  </TfrxTestPage>\r\n"
      "</TfrxTestReport>\r\n";
  EXPECT_EQ(Write(t.report), expected);
}

TEST(TemplateSerializer, DefaultsAreLeftOutUnlessAsked) {
  Template t;
  auto attributes = [&](bool defaults) {
    TfrxXMLSerializer s(nullptr);
    s.SerializeDefaultValues = defaults;
    return s.ObjToXML(t.memo);
  };
  EXPECT_EQ(attributes(false).find("Visible"), AnsiString::npos);
  EXPECT_NE(attributes(true).find(" Visible=\"True\""), AnsiString::npos);
  EXPECT_NE(attributes(true).find(" Align=\"baNone\""), AnsiString::npos);
  t.memo->SetRestrictions((1u << report::rfDontSize) | (1u << report::rfDontMove));
  t.memo->SetAlign(report::baClient);
  EXPECT_NE(attributes(false).find(" Align=\"baClient\""), AnsiString::npos);
  EXPECT_NE(attributes(false).find(" Restrictions=\"6\""), AnsiString::npos);
  // ParentFont on: no font; off: charset, colour, height, name and style, not the size.
  EXPECT_EQ(attributes(false).find("Font."), AnsiString::npos);
  t.memo->Font()->SetName("Tahoma");
  EXPECT_NE(attributes(false).find(" Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-13\" Font.Name=\"Tahoma\""
                                   " Font.Style=\"0\""),
            AnsiString::npos);
  EXPECT_EQ(attributes(false).find("Font.Size"), AnsiString::npos);
  EXPECT_EQ(attributes(false).find("Font.Pitch"), AnsiString::npos);
  // Left, Top, Width and Height are written even when 0.
  TfrxTestView zero(nullptr);
  TfrxXMLSerializer s(nullptr);
  EXPECT_EQ(s.ObjToXML(&zero).rfind(" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" ", 0), 0u);
}

// Whole values are written without the general conversion; the text must
// be the one that conversion gives, at the edges of fifteen digits too.
TEST(TemplateSerializer, FloatsAreWrittenAsTheGeneralConversionWritesThem) {
  rtl::FormatSettingsScope scope(rtl::FormatSettings{});
  rtl::CurrentFormatSettings().DecimalSeparator = ',';
  const long double values[] = {0,     -0.0L, 1,      -5,   18.89765L, 999999999999999.0L, -999999999999999.0L,
                                1e15L, 1e16L, 1e300L, 0.5L, -0.25L,    1.0L / 3,           123456789012345.0L};
  for (long double v : values) {
    SCOPED_TRACE(static_cast<double>(v));
    TfrxTestView view(nullptr);
    view.SetLeft(v);
    TfrxXMLSerializer s(nullptr);
    EXPECT_EQ(s.ObjToXML(&view).rfind(" Left=\"" + rtl::FloatToStr(v) + "\"", 0), 0u);
  }
}

TEST(TemplateSerializer, TextsRoundTrip) {
  Template t;
  t.memo->Memo()->SetTextStr(u"Привет\r\nмир \"<&>\"\r\n");
  t.memo->SetCaption("Заголовок"_cp);
  t.memo->Lines()->SetText("первая\r\nвторая"_cp);
  t.memo->SetValue(rtl::Variant("значение"_cp));
  const std::string xml = Write(t.report);
  // Memo text as UTF-8, other strings as references to their characters
  // (the 1251 bytes themselves are no UTF-8).
  EXPECT_NE(xml.find(" Text=\"" + rtl::WideToUtf8(u"Привет") + "&#13;&#10;"), std::string::npos);
  EXPECT_NE(xml.find(" Caption=\"&#1047;&#1072;&#1075;&#1086;&#1083;&#1086;&#1074;&#1086;&#1082;\""),
            std::string::npos);

  Template back;
  back.memo->Memo()->Clear();
  EXPECT_TRUE(Read(back.report, xml).empty());
  EXPECT_EQ(back.memo->Memo()->GetTextStr(), u"Привет\r\nмир \"<&>\"\r\n");
  EXPECT_EQ(back.memo->Caption(), "Заголовок"_cp);
  EXPECT_EQ(back.memo->Lines()->Text(), "первая\r\nвторая\r\n"_cp);
  EXPECT_EQ(back.memo->Value().AsString(), "значение"_cp);
  // Read into the same report, the objects are reused, not doubled.
  EXPECT_EQ(back.report->GetAllObjects().size(), 3u);
}

TEST(TemplateSerializer, BadValuesBecomeErrorLinesAndTheRestLoads) {
  Template t;
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<TfrxTestReport Title=\"T\">"
      "<TfrxTestPage Name=\"Page1\">"
      "<TfrxNoSuchBand Name=\"Lost\"><TfrxTestMemoView Name=\"LostChild\"/></TfrxNoSuchBand>"
      "<TfrxTestBand Name=\"MasterData1\">"
      "<TfrxTestMemoView Name=\"Memo1\" Left=\"abc\" Top=\"7\" Font.NoSuch=\"1\" Align=\"baMiddle\" "
      "Width=\"99999999999999999999\""
      " Tag=\"99999999999999\" Visible=\"0\"/>"
      "</TfrxTestBand></TfrxTestPage></TfrxTestReport>";
  t.memo->SetAlign(report::baRight);
  const auto errors = Read(t.report, xml);
  const AnsiString cantFind = report::vuzResources().Get("xrCantFindClass") + " TfrxNoSuchBand";
  EXPECT_NE(std::find(errors.begin(), errors.end(), cantFind), errors.end());
  EXPECT_EQ(errors.size(), 4u);  // the class, Left, Align, Tag
  EXPECT_EQ(t.report->FindObject("LostChild"), nullptr);
  EXPECT_EQ(t.memo->Left(), 0);                 // unchanged
  EXPECT_EQ(t.memo->Top(), 7);                  // the others still apply
  EXPECT_EQ(t.memo->Align(), report::baRight);  // an unknown name keeps the value
  EXPECT_FALSE(t.memo->Visible());
  EXPECT_EQ(t.report->Title(), "T");
}

TEST(TemplateSerializer, ReferencesResolveAfterTheWholeReadAndNilClearsThem) {
  Template t;
  auto* target = new TfrxTestView(t.band);
  target->SetName("Target");
  t.memo->SetLink(target);
  const std::string xml = Write(t.report);
  EXPECT_NE(xml.find(" Link=\"Target\""), std::string::npos);

  Template back;
  Read(back.report, xml);  // the link comes before its object in the file
  ASSERT_NE(back.report->FindObject("Target"), nullptr);
  EXPECT_EQ(back.memo->Link(), back.report->FindObject("Target"));
  // "nil" clears a reference an object already held.
  Read(back.report,
       "<?xml version=\"1.0\"?><TfrxTestReport><TfrxTestPage Name=\"Page1\"><TfrxTestBand Name=\"MasterData1\">"
       "<TfrxTestMemoView Name=\"Memo1\" Link=\"nil\"/></TfrxTestBand></TfrxTestPage></TfrxTestReport>");
  EXPECT_EQ(back.memo->Link(), nullptr);
  // A name nobody has leaves the reference as it was.
  back.memo->SetLink(back.band);
  Read(back.report,
       "<?xml version=\"1.0\"?><TfrxTestReport><TfrxTestPage Name=\"Page1\"><TfrxTestBand Name=\"MasterData1\">"
       "<TfrxTestMemoView Name=\"Memo1\" Link=\"Nobody\"/></TfrxTestBand></TfrxTestPage></TfrxTestReport>");
  EXPECT_EQ(back.memo->Link(), back.band);
}

TEST(TemplateSerializer, AncestorsLeaveOutWhatTheyShare) {
  Template base;
  Template derived;
  derived.memo->SetLeft(5);
  derived.memo->Memo()->SetTextStr(u"other");
  TfrxXMLSerializer s(nullptr);
  EXPECT_EQ(s.ObjToXML(derived.memo, "", base.memo), " Left=\"5\" Text=\"other\"");
  EXPECT_EQ(s.ObjToXML(base.memo, "", base.memo), "");
  // A reference the ancestor holds and this object lost is written as nil.
  base.memo->SetLink(base.band);
  EXPECT_EQ(s.ObjToXML(derived.memo, "", base.memo), " Left=\"5\" Link=\"nil\" Text=\"other\"");
}

TEST(TemplateSerializer, DefinedDataTravelsAsPropData) {
  Template t;
  t.report->notes = "Заметки"_cp;
  TfrxXMLSerializer s(nullptr);
  const AnsiString text = s.ObjToXML(t.report);
  // 5 'Notes', vaString (6), length 7, the 1251 bytes.
  EXPECT_EQ(text,
            " PropData=\"054E6F74657306"
            "07C7E0ECE5F2EAE8\"");
  // The same data as the ancestor's writes nothing; other data writes again.
  TfrxTestReport ancestor;
  ancestor.notes = t.report->notes;
  EXPECT_EQ(s.ObjToXML(t.report, "", &ancestor), "");
  ancestor.notes = "x";
  EXPECT_EQ(s.ObjToXML(t.report, "", &ancestor), text);

  TfrxTestReport back;
  TfrxXMLSerializer r(nullptr);
  r.XMLToObj(text, &back);
  EXPECT_EQ(back.notes, t.report->notes);
  // A shorter value read later through the same serializer leaves nothing
  // of the longer one behind.
  r.XMLToObj(" PropData=\"054E6F74657306016B\"", &back);
  EXPECT_EQ(back.notes, "k");
  // A broken record ends the data quietly.
  r.XMLToObj(" PropData=\"054E6F7465730650\"", &back);
  EXPECT_EQ(back.notes, "k");
  EXPECT_EQ(r.Errors().Count(), 0);
}

TEST(TemplateSerializer, PythonReadsOurPropDataRecords) {
  Template t;
  t.report->notes = AnsiString(300, 'z');  // a long string record
  TfrxXMLSerializer s(nullptr);
  const AnsiString text = s.ObjToXML(t.report);
  const auto start = text.find('"') + 1;
  const AnsiString hex = text.substr(start, text.rfind('"') - start);
  // An independent decoder of the property records: name, type, value.
  const std::string script =
      "import sys,struct\n"
      "b=bytes.fromhex(sys.argv[1]);i=0;out=[]\n"
      "while i<len(b):\n"
      " n=b[i];name=b[i+1:i+1+n].decode();i+=1+n;t=b[i];i+=1\n"
      " if t==6: l=b[i];v=b[i+1:i+1+l];i+=1+l\n"
      " elif t==12: l=struct.unpack('<I',b[i:i+4])[0];v=b[i+4:i+4+l];i+=4+l\n"
      " else: raise SystemExit('type %d'%t)\n"
      " out.append('%s:%d:%d'%(name,t,len(v)))\n"
      "print(' '.join(out))\n";
  const std::string path = SaveTemp("propdata.py", script);
  EXPECT_EQ(RunTool("/usr/bin/python3 " + path + " " + hex), "Notes:12:300\n");
}

TEST(TemplateSerializer, IndependentReadersParseWhatWeWrite) {
  Template t;
  t.memo->SetCaption("a<b>&\"c\"");
  t.memo->Memo()->SetTextStr(u"line1\r\nline2");
  const std::string xml = Write(t.report);
  const std::string path = SaveTemp("template.xml", xml);
  EXPECT_EQ(RunTool("xmllint --noout " + path + " 2>&1 && echo ok"), "ok\n");
  const std::string script =
      "import sys,xml.etree.ElementTree as E\n"
      "m=E.parse(sys.argv[1]).getroot().find('.//TfrxTestMemoView')\n"
      "print(repr(m.get('Caption')), repr(m.get('Text')))\n";
  const std::string py = SaveTemp("read.py", script);
  EXPECT_EQ(RunTool("/usr/bin/python3 " + py + " " + path), "'a<b>&\"c\"' 'line1\\r\\nline2'\n");
}

TEST(TemplateSerializer, SingleObjectsAsOneLine) {
  Template t;
  TfrxXMLSerializer s(nullptr);
  const AnsiString line = s.WriteComponentStr(t.memo);
  EXPECT_EQ(line.rfind("TfrxTestMemoView Left=\"0\"", 0), 0u);  // the name is not a stored property
  TfrxTestBand holder(nullptr);
  TfrxComponent* made = s.ReadComponentStr(&holder, line + " Left=\"3\" u=\"" + rtl::WideToUtf8(u"ю") + "\"");
  ASSERT_NE(dynamic_cast<TfrxTestMemoView*>(made), nullptr);
  EXPECT_EQ(made->Parent(), &holder);
  EXPECT_EQ(made->Left(), 3);  // a later value overrides an earlier one
  EXPECT_EQ(static_cast<TfrxTestMemoView*>(made)->Memo()->GetTextStr(), u"ю\r\n");
  EXPECT_EQ(s.ReadComponentStr(&holder, "   "), nullptr);
  // An unknown class raises the runtime's one class-not-found error.
  EXPECT_THROW(s.ReadComponentStr(&holder, "TfrxNothing Left=\"1\""), report::EClassNotFound);
  EXPECT_THROW(s.ReadComponentStr(&holder, "TfrxNothing"), rtl::EClassNotFound);
}

// A template written elsewhere may give memo text as references. Its bytes
// are UTF-8, so references below 256 are bytes of it: "&#208;&#159;" is "П"
// (they once read as the characters U+00D0 U+009F), in "Text" and in "u".
// A reference byte that starts no UTF-8 sequence, and a code from 256 up,
// is its character.
TEST(TemplateSerializer, MemoTextReferencesAreTheTemplatesUtf8Bytes) {
  const struct {
    const char* value;
    std::u16string text;
  } cases[] = {
      {"&#208;&#159;x", u"Пx"},
      {"&#208;&#159;&#208;&#176;", u"Па"},
      {"&#194;&#171;&#208;&#159;&#194;&#187;", u"«П»"},
      {"&#1055;&#233;", u"Пé"},         // characters
      {"&#171;&#208;&#159;", u"«П"},    // a stray byte, then a sequence
      {"\xD0\x9F&#208;&#159;", u"ПП"},  // UTF-8 as it is beside its references
      {"a&#13;&#10;b&amp;", u"a\r\nb&"},
  };
  Template t;
  const std::string xml = Write(t.report);
  const std::string written = "Text=\"[Data.&#34;Value&#34;]\"";
  ASSERT_NE(xml.find(written), std::string::npos) << xml;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    for (const std::string attribute : {"Text", "u"}) {
      std::string changed = xml;
      changed.replace(changed.find(written), written.size(), attribute + "=\"" + c.value + "\"");
      Template back;
      back.memo->Memo()->Clear();
      EXPECT_TRUE(Read(back.report, changed).empty());
      EXPECT_EQ(back.memo->Memo()->GetTextStr(), c.text + u"\r\n") << attribute;
    }
  }
}

// A prepared page's object is read from its template's attributes and its
// own in turn: the same object as from the two joined, and a text of its own
// replaces the template's (which is then not read at all).
TEST(TemplateSerializer, TwoAttributeTextsReadAsOne) {
  Template t;
  t.memo->Memo()->SetTextStr(u"template text");
  TfrxXMLSerializer s(nullptr);
  const AnsiString line = s.WriteComponentStr(t.memo);
  const struct {
    const char* name;
    AnsiString first, more;
    double left;
    std::u16string text;
  } cases[] = {
      {"own text and position", line, " Left=\"3\" u=\"" + rtl::WideToUtf8(u"ю") + "\"", 3, u"ю\r\n"},
      {"own text in the 8-bit form", line, "x=\"b\"", 0, u"b\r\n"},
      {"no text of its own", line, "  Left=\"5\"  ", 5, u"template text\r\n"},
      {"nothing of its own", line, "", 0, u"template text\r\n"},
      {"a blank template", "  ", "TfrxTestMemoView Left=\"7\"", 7, u""},
      // Stored cell texts: plain ASCII, references, and what is neither.
      {"a plain cell", line, "u=\"07.03.13\"", 0, u"07.03.13\r\n"},
      {"lines by reference", line, "u=\"a&#13;&#10;b\"", 0, u"a\r\nb\r\n"},
      {"an escaped ampersand and quote", line, "u=\"x&amp;y&quot;\"", 0, u"x&y\"\r\n"},
      {"a reference beyond ASCII", line, "u=\"&#1078;\"", 0, u"ж\r\n"},
      {"an empty text", line, "u=\"\"", 0, u""},
      {"a long plain text", line, "u=\"" + AnsiString(300, '7') + "\"", 0, std::u16string(300, u'7') + u"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrxTestBand joinedHolder(nullptr), holder(nullptr);
    TfrxXMLSerializer reader(nullptr);
    auto* joined = dynamic_cast<TfrxTestMemoView*>(reader.ReadComponentStr(&joinedHolder, c.first + " " + c.more));
    auto* made = dynamic_cast<TfrxTestMemoView*>(reader.ReadComponentStr(&holder, c.first, c.more, false));
    ASSERT_NE(joined, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Left(), c.left);
    EXPECT_EQ(made->Memo()->GetTextStr(), c.text);
    EXPECT_EQ(reader.WriteComponentStr(made), reader.WriteComponentStr(joined));
  }
  TfrxTestBand holder(nullptr);
  EXPECT_EQ(s.ReadComponentStr(&holder, " ", "  ", false), nullptr);
}

TEST(TemplateSerializer, HostileTemplatesGiveErrorsNeverACrash) {
  RegisterTestClasses();
  std::vector<std::string> inputs = {
      RandomBytes(4000, 1),
      "<?xml version=\"1.0\"?><TfrxTestReport><TfrxTestPage Name=\"P\"><TfrxTestBand",
      "<?xml version=\"1.0\"?><TfrxTestReport><TfrxTestView Name=\"V\" Left=\"1e999999\" Width=\"-\" Top=\"\"/>"
      "</TfrxTestReport>",
      "<?xml version=\"1.0\"?><TfrxTestReport><TfrxTestView Name=\"V\" Name=\"W\" Font.Font.Font=\"1\" Link=\"V\"/>"
      "</TfrxTestReport>",
      "<?xml version=\"1.0\"?><TfrxTestReport><TfrxTestView Name=\"bad name\" PropData=\"ZZ0\" "
      "Caption=\"&#99999999999;\"/>"
      "</TfrxTestReport>",
  };
  std::string deep = "<?xml version=\"1.0\"?><TfrxTestReport>";
  for (int i = 0; i < 5000; ++i) deep += "<TfrxTestView>";
  for (int i = 0; i < 5000; ++i) deep += "</TfrxTestView>";
  deep += "</TfrxTestReport>";
  inputs.push_back(deep);
  for (const std::string& in : inputs) {
    TfrxTestReport report;
    try {
      Read(&report, in);
    } catch (const report::TfrxInvalidXMLException&) {
    }
  }
  TfrxTestReport report;
  const auto errors = Read(&report, deep);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(report.GetAllObjects().size(), static_cast<std::size_t>(TfrxXMLSerializer::kMaxDepth));
}

// Prepared pages re-apply each template to many objects through a cache of
// the template's taken-apart attributes: every object read so (the first,
// which makes the plan, and those after it) is the one the plain read makes,
// with the same error lines, whatever the template holds.
TEST(TemplateSerializer, CachedTemplatesGiveWhatThePlainReadGives) {
  RegisterTestClasses();
  const AnsiString ju = rtl::WideToUtf8(u"ж");
  const struct {
    const char* name;
    std::string first, more;
  } cases[] = {
      {"font, geometry and flags",
       "TfrxTestMemoView Left=\"1.5\" Top=\"2\" Width=\"94.48825\" Height=\"18.89765\" Font.Name=\"Arial\" "
       "Font.Size=\"-13\" Font.Style=\"3\" Font.Color=\"255\" ParentFont=\"False\" Align=\"baRight\" "
       "Restrictions=\"5\" AutoWidth=\"True\" Visible=\"0\"",
       " l=\"10\" t=\"20\" w=\"30\" h=\"4,5\""},
      {"strings, variants and a template text",
       "TfrxTestMemoView Caption=\"a&#38;b " + ju + "\" Value=\"" + ju + "\" u=\"" + ju +
           "\" Lines.Text=\"x&#13;&#10;y\"",
       " Left=\"3\""},
      {"the object's own text replaces the template's", "TfrxTestMemoView x=\"old\" Text=\"older\" Font.Size=\"9\"",
       " u=\"" + ju + "\""},
      {"values that do not convert and names that are unknown",
       "TfrxTestMemoView Left=\"abc\" Align=\"baNowhere\" Font.Size=\"big\" Restrictions=\"\" Font.NoSuch=\"1\" "
       "NoSuch.Size=\"1\" Caption.Size=\"2\" NoSuch=\"3\" l=\"\" Tag=\"99999999999999999999\" Top=\"6\"",
       " Width=\"1e999999\""},
      {"values beyond what their property holds, refused naming the attribute",
       "TfrxTestMemoView Font.Charset=\"999\" Align=\"77\" Font.Charset=\"-1\" Tag=\"5\"", " Font.Charset=\"204\""},
      {"names, references and stored data",
       "TfrxTestMemoView Name=\"Renamed\" Link=\"nil\" PropData=\"zz\" Align=\"2\"", ""},
      {"one-letter and odd names", "TfrxTestMemoView a=\"1\" u=\"\" x=\"\" Font.=\"1\" .Size=\"2\" Font.Size.X=\"3\"",
       " Top=\"1\""},
      {"no attributes", "TfrxTestMemoView", " Left=\"2\""},
      {"a plain view", "TfrxTestView Left=\"4\" Font.Name=\"Courier New\" Caption=\"c\" l=\"9\" u=\"q\"", " t=\"1\""},
      {"a sub-object's name in any case, and the object's own",
       "TfrxTestMemoView Font.name=\"Times New Roman\" Font.NAME=\"Arial&#38;\" Name=\"Own\" Font.Size=\"9\"",
       " u=\"07.03.13\""},
      {"texts of the object: plain, with references, and not ASCII", "TfrxTestMemoView Font.Size=\"9\"",
       " u=\"a&#13;&#10;b\" u=\"20,0\" u=\"" + ju + "\" u=\"x&amp;y\""},
  };
  report::TfrxTemplateCache cache;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrxTestBand plainHolder(nullptr);
    TfrxXMLSerializer plain(nullptr), writer(nullptr);
    plain.OldFormat = false;
    writer.SerializeDefaultValues = true;
    TfrxComponent* expected = plain.ReadComponentStr(&plainHolder, c.first, c.more, true);
    ASSERT_NE(expected, nullptr);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      TfrxTestBand holder(nullptr);
      TfrxXMLSerializer cached(nullptr);
      cached.OldFormat = false;
      cached.SetTemplateCache(&cache);
      TfrxComponent* made = cached.ReadComponentStr(&holder, c.first, c.more, true);
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(writer.WriteComponentStr(made), writer.WriteComponentStr(expected));
      EXPECT_EQ(made->Name(), expected->Name());
      EXPECT_EQ(cached.Errors().Text(), plain.Errors().Text());
    }
  }
  EXPECT_GT(cache.Size(), 0u);

  // A value its property cannot hold is refused by the cached read too,
  // naming the attribute (the errors come sorted), and the property keeps
  // what it had.
  {
    TfrxTestBand refusedHolder(nullptr);
    TfrxXMLSerializer refusing(nullptr);
    refusing.SetTemplateCache(&cache);
    TfrxComponent* refused = refusing.ReadComponentStr(
        &refusedHolder, "TfrxTestMemoView Font.Charset=\"999\" Font.Charset=\"-1\"", "", true);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(
        refusing.Errors().Text(),
        "Invalid property value: Font.Charset=-1 (0..255)\r\nInvalid property value: Font.Charset=999 (0..255)\r\n");
    EXPECT_EQ(refused->Font()->Charset(), 1);
  }

  // Another text where the old one lay is read as itself, not as the old one.
  std::string text = "TfrxTestMemoView Left=\"1\" Font.Size=\"10\"";
  TfrxTestBand holder(nullptr);
  TfrxXMLSerializer reader(nullptr);
  reader.SetTemplateCache(&cache);
  EXPECT_EQ(reader.ReadComponentStr(&holder, text, "", true)->Left(), 1);
  text[text.find('1')] = '7';
  TfrxComponent* changed = reader.ReadComponentStr(&holder, text, "", true);
  EXPECT_EQ(changed->Left(), 7);
  EXPECT_EQ(changed->Font()->Size(), 10);
}

// A serializer reading prepared pages remembers the classes it has looked
// up by name: whatever the order and spelling of the names, each object is
// of the class the plain look-up finds, and an unknown name raises as before.
TEST(TemplateSerializer, RememberedClassNamesMakeTheClassesThePlainLookUpMakes) {
  RegisterTestClasses();
  std::vector<std::string> names = {"TfrxTestMemoView", "TfrxTestView", "TfrxTestMemoView", "tfrxtestmemoview",
                                    "TfrxNoSuchView",   "TfrxTestView", "TfrxNoSuchView"};
  // More spellings than the serializer keeps.
  for (unsigned bits = 0; bits < 24; ++bits) {
    std::string name = "TfrxTestView";
    for (unsigned i = 0; i < 5; ++i)
      if (bits & (1u << i)) name[4 + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[4 + i])));
    names.push_back(name);
    names.push_back(bits % 3 ? "TfrxTestMemoView" : "TFRXNOSUCHVIEW");
  }
  auto read = [](TfrxXMLSerializer& s, const std::string& name) -> std::string {
    TfrxTestBand holder(nullptr);
    try {
      TfrxComponent* made = s.ReadComponentStr(&holder, name + " Left=\"1\"", "", true);
      return made ? made->ClassName() : "nil";
    } catch (const rtl::EClassNotFound& e) {
      return "raised " + e.Message();
    }
  };
  report::TfrxTemplateCache cache;
  TfrxXMLSerializer plain(nullptr), remembering(nullptr);
  remembering.SetTemplateCache(&cache);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string expected = read(plain, name);
    EXPECT_EQ(read(remembering, name), expected);
    EXPECT_NE(expected, "nil");
  }
  EXPECT_EQ(read(remembering, "TfrxNoSuchView"), "raised Class TfrxNoSuchView not found");
}

// Random values of every stored kind the test view has (floats of many
// magnitudes, 8-bit and wide texts, an enumeration, a set, a variant and a
// string list) are written, read by Python's XML parser and compared with
// what was set, then read back by us.
TEST(TemplateSerializer, RandomValuesReadByPythonAndBackByUs) {
  if (RunTool("/usr/bin/python3 -c 'print(1)'") != "1\n") GTEST_SKIP() << "needs python3";
  rtl::FormatSettingsScope scope(rtl::FormatSettings{});
  rtl::CurrentFormatSettings().DecimalSeparator = '.';
  std::mt19937 random(105);
  auto text8 = [&](int n) {
    // Every byte that names a character in code page 1251 and that XML 1.0
    // allows, CR and LF among the controls. A tab is written as it is, and
    // XML readers turn a tab inside an attribute into a blank: left out.
    AnsiString s;
    while (static_cast<int>(s.size()) < n) {
      const unsigned char c = static_cast<unsigned char>(random() % 256);
      if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x98) continue;
      s += static_cast<char>(c);
    }
    return s;
  };
  auto number = [&]() {
    const long double mantissa = static_cast<long double>(static_cast<std::int64_t>(random() % 2000001) - 1000000);
    static const long double scales[] = {1, 0.1L, 0.001L, 1e-7L, 1000, 1e12L};
    return mantissa * scales[random() % 6];
  };
  std::string expected,
      script =
          "import sys,xml.etree.ElementTree as E\n"
          "for m in E.parse(sys.argv[1]).getroot().iter('TfrxTestMemoView'):\n"
          "  print(m.get('Name'), ' '.join(repr(float(m.get(k))) for k in "
          "('Left','Top','Width','Height')), m.get('Align', 'baNone'), m.get('Restrictions', '0'),"
          " *[(m.get(k) or '').encode(c).hex() or '-' for k, c in (('Caption', 'cp1251'), ('Text', 'utf-8'),"
          " ('Value', 'cp1251'), ('Lines.Text', 'cp1251'))])\n";
  Template t;
  std::vector<TfrxTestMemoView*> memos;
  static const char* const aligns[] = {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"};
  auto hex = [](const std::string& b) {
    std::string h;
    for (unsigned char c : b) h += "0123456789abcdef"[c >> 4], h += "0123456789abcdef"[c & 15];
    return h.empty() ? std::string("-") : h;
  };
  for (int i = 0; i < 60; ++i) {
    auto* m = i ? new TfrxTestMemoView(t.band) : t.memo;
    m->SetName("Memo" + std::to_string(i + 1));
    m->SetBounds(number(), number(), number(), number());
    const int align = static_cast<int>(random() % 7);
    m->SetAlign(static_cast<report::TfrxAlign>(align));
    m->SetRestrictions(static_cast<unsigned>(random() % 16));
    const AnsiString caption = text8(static_cast<int>(random() % 12));
    m->SetCaption(caption);
    std::u16string wide;
    for (int n = static_cast<int>(random() % 10); n > 0; --n) {
      char16_t c = static_cast<char16_t>(0x20 + random() % 0xD7E0);  // below the surrogates
      wide += c;
    }
    m->Memo()->SetTextStr(wide);
    const AnsiString value = text8(static_cast<int>(1 + random() % 8));
    m->SetValue(rtl::Variant(value));
    m->Lines()->SetText(text8(static_cast<int>(random() % 8)));
    memos.push_back(m);
  }
  const std::string xml = Write(t.report);
  const std::string out =
      RunTool("/usr/bin/python3 " + SaveTemp("random.py", script) + " " + SaveTemp("random.xml", xml) + " 2>&1");
  std::istringstream lines(out);
  std::size_t seen = 0;
  for (std::string line; std::getline(lines, line); ++seen) {
    std::istringstream f(line);
    std::string name, align, restrictions, caption, text, value, list;
    double bounds[4];
    f >> name >> bounds[0] >> bounds[1] >> bounds[2] >> bounds[3] >> align >> restrictions;
    f >> caption >> text >> value >> list;
    ASSERT_LT(seen, memos.size()) << out.substr(0, 500);
    const TfrxTestMemoView* m = memos[seen];
    SCOPED_TRACE(name);
    EXPECT_EQ(name, m->Name());
    const long double want[4] = {m->Left(), m->Top(), m->Width(), m->Height()};
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(bounds[k], static_cast<double>(want[k]), 1e-13 * std::max(1.0, std::fabs(bounds[k]))) << k;
    EXPECT_EQ(align, aligns[m->Align()]);
    EXPECT_EQ(restrictions, std::to_string(m->Restrictions()));
    EXPECT_EQ(caption, hex(m->Caption()));
    std::string memoText = rtl::WideToUtf8(m->Memo()->GetTextStr());  // less its closing line end
    if (memoText.size() >= 2 && memoText.compare(memoText.size() - 2, 2, "\r\n") == 0)
      memoText.resize(memoText.size() - 2);
    EXPECT_EQ(text, hex(memoText));
    EXPECT_EQ(value, hex(m->Value().AsString()));
    AnsiString listText = m->Lines()->Text();
    if (listText.size() >= 2) listText.resize(listText.size() - 2);
    EXPECT_EQ(list, hex(listText));
  }
  EXPECT_EQ(seen, memos.size()) << out.substr(0, 800);

  Template back;
  EXPECT_TRUE(Read(back.report, xml).empty());
  for (const TfrxTestMemoView* m : memos) {
    auto* b = dynamic_cast<TfrxTestMemoView*>(back.report->FindObject(m->Name()));
    ASSERT_NE(b, nullptr) << m->Name();
    SCOPED_TRACE(m->Name());
    EXPECT_EQ(rtl::FloatToStr(b->Left()), rtl::FloatToStr(m->Left()));
    EXPECT_EQ(rtl::FloatToStr(b->Height()), rtl::FloatToStr(m->Height()));
    EXPECT_EQ(b->Align(), m->Align());
    EXPECT_EQ(b->Restrictions(), m->Restrictions());
    EXPECT_EQ(b->Caption(), m->Caption());
    EXPECT_EQ(b->Memo()->GetTextStr(), m->Memo()->GetTextStr());
    EXPECT_EQ(b->Value().AsString(), m->Value().AsString());
    EXPECT_EQ(b->Lines()->Text(), m->Lines()->Text());
  }
}
