// The report object measured against readers and writers we did not write:
// saved templates read back with Python's XML reader (expat), templates
// written by Python (whole and damaged) loaded into a running program's
// report, and the stored password against a few lines of Python that shift
// each byte by ten. The Python scripts sit beside each test; the tests skip
// where python3 is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "report/res/vuzRes.h"
#include "report/vuzClass.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassServices.h"
#include "report/vuzDataSet.h"
#include "report_fakes.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

using namespace report;
using namespace report_test;
using namespace rtl::literals;

namespace {

const std::string kErrorsHeading = std::string("Были обнаружены следующие ошибки:"_cp) + "\r\n";

class ReportObjectOutside : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = support::FindTool("python3");
    if (python_.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
    ReportClassesStartup();
    if (!rtl::GetClassInfo("TfrxUserDataSet")) rtl::RegisterClass(TfrxUserDataSet::StaticClass());
  }
  void TearDown() override {
    if (!python_.empty()) ReportClassesShutdown();
  }

  // Runs a Python script with its arguments; its standard output.
  std::string Python(const std::string& name, const std::string& script, const std::string& args) {
    const std::string path = folder_.File(name);
    support::WriteFile(path, script);
    return support::CommandOutput(python_ + " " + path + " " + args + " 2>&1");
  }

  std::string python_;
  support::ScratchFolder folder_{"report-outside"};
  ReportHooksScope hooks;
  gui::DialogScript noBlockingDialogs;
};

// Every attribute of a saved report's root element, sorted, one a line, as
// Python reads it; the dates only as "date" (they are "now").
const char* const kRootAttributes = R"PY(
import sys, xml.etree.ElementTree as E
for path in sys.argv[1:]:
    root = E.parse(path).getroot()
    print('[%s %s]' % (root.tag, path.rsplit('/', 1)[-1]))
    for k in sorted(root.attrib):
        v = root.attrib[k]
        if k.endswith('Date') or k.endswith('LastChange'):
            float(v.replace(',', '.'))
            v = 'date'
        print('%s=%r' % (k, v))
)PY";

}  // namespace

// ---------------------------------------------------------------- stored properties

// A new report, a changed report after Clear, and a report whose every
// published property differs from its default, each saved to a file and
// read with expat: what is stored and what is not follows the property
// tables (the defaults are left out, SwapPageSize and the unpublished
// fields never appear, the printer's name comes back as Unicode), and
// Clear resets exactly the fields each option class lists.
TEST_F(ReportObjectOutside, ASavedTemplateHoldsWhatThePropertyTablesSay) {
  {
    TfrxReport fresh;
    fresh.SaveToFile(folder_.File("fresh.fr3"));
  }
  auto changeEverything = [](TfrxReport& r) {
    r.SetDotMatrixReport(true);
    r.SetIniFile("my.ini");
    r.SetOldStyleProgress(true);
    r.SetShowProgress(false);
    r.SetStoreInDFM(false);
    r.SetScriptLanguage("C++Script");
    r.ScriptText()->SetText("{\r\n}\r\n");
    r.SetDataSetName("Rows");
    TfrxEngineOptions& e = *r.EngineOptions();
    e.ConvertNulls = false;
    e.DoublePass = true;
    e.MaxMemSize = 11;
    e.PrintIfEmpty = false;
    e.NewSilentMode = simSilent;
    e.TempDir = "/t";
    e.UseFileCache = true;
    e.IgnoreDevByZero = true;
    e.DestroyForms = false;
    e.EnableThreadSafe = true;
    e.UseGlobalDataSetList = false;
    TfrxPreviewOptions& p = *r.PreviewOptions();
    p.AllowEdit = false;
    p.Buttons = (1u << pbPrint) | (1u << pbNoEmail);
    p.DoubleBuffered = false;
    p.Maximized = false;
    p.MDIChild = true;
    p.Modal = false;
    p.OutlineExpand = false;
    p.OutlineVisible = true;
    p.OutlineWidth = 121;
    p.PagesInCache = 51;
    p.ThumbnailVisible = true;
    p.ShowCaptions = true;
    p.Zoom = 2;
    p.ZoomMode = zmManyPages;
    p.PictureCacheInFile = true;
    p.RTLPreview = true;
    TfrxPrintOptions& o = *r.PrintOptions();
    o.Copies = 2;
    o.Collate = false;
    o.PageNumbers = "1-3";
    o.Printer = "Office";
    o.PrintMode = pmScale;
    o.PrintOnSheet = 4;
    o.PrintPages = ppEven;
    o.Reverse = true;
    o.ShowDialog = false;
    o.SwapPageSize = true;
    o.PagesOnSheet = 2;
    o.SplicingLine = 5;
    o.Duplex = dmVertical;
    TfrxReportOptions& ro = *r.ReportOptions();
    ro.Author = "Автор"_cp;
    ro.Compressed = true;
    ro.InitString = "init";
    ro.Name = "Отчёт"_cp;
    ro.Description()->SetText("one\r\ntwo\r\n");
    ro.VersionBuild = "4";
    ro.VersionMajor = "1";
    ro.VersionMinor = "2";
    ro.VersionRelease = "3";
    ro.HiddenPassword = "hidden";
    ro.InfoOnly = false;
    r.OnRunDialogs = "RunDialogs";
    r.OnStartReport = "StartReport";
    r.OnStopReport = "StopReport";
    r.OnReportPrint = "ReportPrint";
  };
  {
    TfrxReport cleared;
    changeEverything(cleared);
    cleared.Clear();
    cleared.EngineOptions()->EnableThreadSafe = false;  // not a stored option: Clear leaves it
    cleared.SaveToFile(folder_.File("cleared.fr3"));
  }
  {
    TfrxReport changed;
    changeEverything(changed);
    changed.SaveToFile(folder_.File("changed.fr3"));
  }
  const std::string defaults =
      "DotMatrixReport='False'\n"
      "IniFile='\\\\Software\\\\Dodo Vavezev'\n"
      "PreviewOptions.Buttons='4095'\n"
      "PreviewOptions.Zoom='1'\n"
      "PrintOptions.Printer='По умолчанию'\n"
      "ReportOptions.CreateDate='date'\n"
      "ReportOptions.Description.Text=''\n"
      "ReportOptions.LastChange='date'\n"
      "ScriptLanguage='PascalScript'\n"
      "ScriptText.Text='begin\\r\\n\\r\\nend.'\n"
      "Version='4.14'\n";
  const std::string changed =
      "DataSetName='Rows'\n"
      "DotMatrixReport='True'\n"
      "EngineOptions.ConvertNulls='False'\n"
      "EngineOptions.DoublePass='True'\n"
      "EngineOptions.IgnoreDevByZero='True'\n"
      "EngineOptions.MaxMemSize='11'\n"
      "EngineOptions.NewSilentMode='simSilent'\n"
      "EngineOptions.PrintIfEmpty='False'\n"
      "EngineOptions.SilentMode='True'\n"
      "EngineOptions.TempDir='/t'\n"
      "EngineOptions.UseFileCache='True'\n"
      "IniFile='my.ini'\n"
      "OldStyleProgress='True'\n"
      "OnReportPrint='ReportPrint'\n"
      "OnRunDialogs='RunDialogs'\n"
      "OnStartReport='StartReport'\n"
      "OnStopReport='StopReport'\n"
      "PreviewOptions.AllowEdit='False'\n"
      "PreviewOptions.Buttons='16385'\n"
      "PreviewOptions.DoubleBuffered='False'\n"
      "PreviewOptions.MDIChild='True'\n"
      "PreviewOptions.Maximized='False'\n"
      "PreviewOptions.Modal='False'\n"
      "PreviewOptions.OutlineExpand='False'\n"
      "PreviewOptions.OutlineVisible='True'\n"
      "PreviewOptions.OutlineWidth='121'\n"
      "PreviewOptions.PagesInCache='51'\n"
      "PreviewOptions.PictureCacheInFile='True'\n"
      "PreviewOptions.ShowCaptions='True'\n"
      "PreviewOptions.ThumbnailVisible='True'\n"
      "PreviewOptions.Zoom='2'\n"
      "PreviewOptions.ZoomMode='zmManyPages'\n"
      "PrintOptions.Collate='False'\n"
      "PrintOptions.Copies='2'\n"
      "PrintOptions.PageNumbers='1-3'\n"
      "PrintOptions.PrintMode='pmScale'\n"
      "PrintOptions.PrintOnSheet='4'\n"
      "PrintOptions.PrintPages='ppEven'\n"
      "PrintOptions.Printer='Office'\n"
      "PrintOptions.Reverse='True'\n"
      "PrintOptions.ShowDialog='False'\n"
      "ReportOptions.Author='Автор'\n"
      "ReportOptions.Compressed='True'\n"
      "ReportOptions.CreateDate='date'\n"
      "ReportOptions.Description.Text='one\\r\\ntwo'\n"
      "ReportOptions.InitString='init'\n"
      "ReportOptions.LastChange='date'\n"
      "ReportOptions.Name='Отчёт'\n"
      "ReportOptions.VersionBuild='4'\n"
      "ReportOptions.VersionMajor='1'\n"
      "ReportOptions.VersionMinor='2'\n"
      "ReportOptions.VersionRelease='3'\n"
      "ScriptLanguage='C++Script'\n"
      "ScriptText.Text='{\\r\\n}'\n"
      "ShowProgress='False'\n"
      "StoreInDFM='False'\n"
      "Version='4.14'\n";
  const std::string out =
      Python("root.py", kRootAttributes,
             folder_.File("fresh.fr3") + " " + folder_.File("cleared.fr3") + " " + folder_.File("changed.fr3"));
  // Clear resets only what each option class lists: the program-wide
  // settings and the other options stay.
  const std::string cleared =
      "DotMatrixReport='False'\n"
      "EngineOptions.MaxMemSize='11'\n"
      "EngineOptions.NewSilentMode='simSilent'\n"
      "EngineOptions.PrintIfEmpty='False'\n"
      "EngineOptions.SilentMode='True'\n"
      "EngineOptions.TempDir='/t'\n"
      "EngineOptions.UseFileCache='True'\n"
      "IniFile='my.ini'\n"
      "OldStyleProgress='True'\n"
      "OnReportPrint='ReportPrint'\n"
      "PreviewOptions.AllowEdit='False'\n"
      "PreviewOptions.Buttons='16385'\n"
      "PreviewOptions.DoubleBuffered='False'\n"
      "PreviewOptions.MDIChild='True'\n"
      "PreviewOptions.Maximized='False'\n"
      "PreviewOptions.Modal='False'\n"
      "PreviewOptions.PictureCacheInFile='True'\n"
      "PreviewOptions.ShowCaptions='True'\n"
      "PreviewOptions.Zoom='2'\n"
      "PreviewOptions.ZoomMode='zmManyPages'\n"
      "PrintOptions.Printer='По умолчанию'\n"
      "ReportOptions.CreateDate='date'\n"
      "ReportOptions.Description.Text=''\n"
      "ReportOptions.LastChange='date'\n"
      "ScriptLanguage='PascalScript'\n"
      "ScriptText.Text='begin\\r\\n\\r\\nend.'\n"
      "ShowProgress='False'\n"
      "StoreInDFM='False'\n"
      "Version='4.14'\n";
  EXPECT_EQ(out, "[TfrxReport fresh.fr3]\n" + defaults + "[TfrxReport cleared.fr3]\n" + cleared +
                     "[TfrxReport changed.fr3]\n" + changed);
}

// Each option class's Assign, field by field: which are copied and which not.
TEST_F(ReportObjectOutside, EachOptionClassCopiesExactlyItsListedFields) {
  struct Field {
    const char* name;
    bool copied;
    bool same;  // the target holds the source's value after Assign
  };
  auto check = [](const char* cls, const std::vector<Field>& fields) {
    for (const Field& f : fields) EXPECT_EQ(f.same, f.copied) << cls << "." << f.name;
  };
  {
    TfrxEngineOptions s, d;
    s.ConvertNulls = false, s.DoublePass = true, s.MaxMemSize = 1, s.PrintIfEmpty = false;
    s.NewSilentMode = simReThrow, s.TempDir = "t", s.UseFileCache = true, s.IgnoreDevByZero = true;
    s.DestroyForms = false, s.EnableThreadSafe = true, s.UseGlobalDataSetList = false;
    d.Assign(&s);
    check("EngineOptions", {{"ConvertNulls", true, !d.ConvertNulls},
                            {"DoublePass", true, d.DoublePass},
                            {"MaxMemSize", true, d.MaxMemSize == 1},
                            {"PrintIfEmpty", true, !d.PrintIfEmpty},
                            {"NewSilentMode", true, d.NewSilentMode == simReThrow},
                            {"TempDir", true, d.TempDir == "t"},
                            {"UseFileCache", true, d.UseFileCache},
                            {"IgnoreDevByZero", true, d.IgnoreDevByZero},
                            {"DestroyForms", false, !d.DestroyForms},
                            {"thread-safe", false, d.EnableThreadSafe},
                            {"global list", false, !d.UseGlobalDataSetList}});
  }
  {
    TfrxPreviewOptions s, d;
    s.AllowEdit = false, s.Buttons = 1, s.DoubleBuffered = false, s.Maximized = false, s.MDIChild = true;
    s.Modal = false, s.OutlineExpand = false, s.OutlineVisible = true, s.OutlineWidth = 1, s.PagesInCache = 1;
    s.ThumbnailVisible = true, s.ShowCaptions = true, s.Zoom = 4, s.ZoomMode = zmPageWidth;
    s.PictureCacheInFile = true, s.RTLPreview = true;
    d.Assign(&s);
    check("PreviewOptions", {{"AllowEdit", true, !d.AllowEdit},
                             {"Buttons", true, d.Buttons == 1},
                             {"DoubleBuffered", true, !d.DoubleBuffered},
                             {"Maximized", true, !d.Maximized},
                             {"MDIChild", true, d.MDIChild},
                             {"Modal", true, !d.Modal},
                             {"OutlineExpand", true, !d.OutlineExpand},
                             {"OutlineVisible", true, d.OutlineVisible},
                             {"OutlineWidth", true, d.OutlineWidth == 1},
                             {"PagesInCache", true, d.PagesInCache == 1},
                             {"ThumbnailVisible", true, d.ThumbnailVisible},
                             {"ShowCaptions", true, d.ShowCaptions},
                             {"Zoom", true, d.Zoom == 4},
                             {"ZoomMode", true, d.ZoomMode == zmPageWidth},
                             {"PictureCacheInFile", true, d.PictureCacheInFile},
                             {"right-to-left", true, d.RTLPreview}});
  }
  {
    TfrxPrintOptions s, d;
    s.Copies = 3, s.Collate = false, s.PageNumbers = "2", s.Printer = "P", s.PrintMode = pmJoin;
    s.PrintOnSheet = 2, s.PrintPages = ppOdd, s.Reverse = true, s.ShowDialog = false, s.SwapPageSize = true;
    s.PagesOnSheet = 4, s.SplicingLine = 7, s.Duplex = dmHorizontal;
    d.Assign(&s);
    check("PrintOptions", {{"Copies", true, d.Copies == 3},
                           {"Collate", true, !d.Collate},
                           {"PageNumbers", true, d.PageNumbers == "2"},
                           {"Printer", true, d.Printer == "P"},
                           {"PrintMode", true, d.PrintMode == pmJoin},
                           {"PrintOnSheet", true, d.PrintOnSheet == 2},
                           {"PrintPages", true, d.PrintPages == ppOdd},
                           {"Reverse", true, d.Reverse},
                           {"ShowDialog", true, !d.ShowDialog},
                           {"splicing line", true, d.SplicingLine == 7},
                           {"SwapPageSize", false, d.SwapPageSize},
                           {"pages on sheet", false, d.PagesOnSheet == 4},
                           {"Duplex", false, d.Duplex == dmHorizontal}});
  }
  {
    TfrxReportOptions s, d;
    s.Author = "a", s.Compressed = true, s.ConnectionName = "c", s.CreateDate = 1, s.InitString = "i";
    s.Name = "n", s.LastChange = 2, s.Password = "p", s.VersionBuild = "b", s.VersionMajor = "ma";
    s.VersionMinor = "mi", s.VersionRelease = "r", s.HiddenPassword = "h", s.PrevPassword = "v", s.InfoOnly = true;
    s.Description()->SetText("d");
    gfx::TBitmap bitmap(3, 2);
    s.Picture()->SetGraphic(&bitmap);
    d.Assign(&s);
    check("ReportOptions", {{"Author", true, d.Author == "a"},
                            {"Compressed", true, d.Compressed},
                            {"ConnectionName", true, d.ConnectionName == "c"},
                            {"CreateDate", true, d.CreateDate == 1},
                            {"Description", true, d.Description()->Text() == "d\r\n"},
                            {"InitString", true, d.InitString == "i"},
                            {"Name", true, d.Name == "n"},
                            {"LastChange", true, d.LastChange == 2},
                            {"Password", true, d.Password == "p"},
                            {"Picture", true, d.Picture()->Width() == 3 && d.Picture()->Height() == 2},
                            {"VersionBuild", true, d.VersionBuild == "b"},
                            {"VersionMajor", true, d.VersionMajor == "ma"},
                            {"VersionMinor", true, d.VersionMinor == "mi"},
                            {"VersionRelease", true, d.VersionRelease == "r"},
                            {"preset password", false, d.HiddenPassword == "h"},
                            {"previous password", false, d.PrevPassword == "v"},
                            {"information only", false, d.InfoOnly}});
  }
}

// ---------------------------------------------------------------- templates written elsewhere

namespace {

// A template as another program writes it: every engine and preview option
// away from its default, the program-wide settings too, and a page.
const char* const kWriteTemplates = R"PY(
import sys
folder = sys.argv[1]
attrs = [
    ('Version', '4.14'), ('IniFile', 'template.ini'), ('OldStyleProgress', 'True'),
    ('ShowProgress', 'False'), ('StoreInDFM', 'False'),
    ('EngineOptions.ConvertNulls', 'False'), ('EngineOptions.DoublePass', 'True'),
    ('EngineOptions.IgnoreDevByZero', 'True'), ('EngineOptions.MaxMemSize', '77'),
    ('EngineOptions.NewSilentMode', 'simReThrow'), ('EngineOptions.PrintIfEmpty', 'False'),
    ('EngineOptions.TempDir', '/template/tmp'), ('EngineOptions.UseFileCache', 'True'),
    ('PreviewOptions.AllowEdit', 'False'), ('PreviewOptions.Buttons', '1'),
    ('PreviewOptions.DoubleBuffered', 'False'), ('PreviewOptions.MDIChild', 'True'),
    ('PreviewOptions.Maximized', 'False'), ('PreviewOptions.Modal', 'False'),
    ('PreviewOptions.OutlineExpand', 'False'), ('PreviewOptions.OutlineVisible', 'True'),
    ('PreviewOptions.OutlineWidth', '333'), ('PreviewOptions.PagesInCache', '7'),
    ('PreviewOptions.PictureCacheInFile', 'True'), ('PreviewOptions.ShowCaptions', 'True'),
    ('PreviewOptions.ThumbnailVisible', 'True'), ('PreviewOptions.Zoom', '3'),
    ('PreviewOptions.ZoomMode', 'zmManyPages'),
    ('ReportOptions.Author', '&#1040;&#1074;&#1090;&#1086;&#1088;'),
]
head = '<?xml version="1.0" encoding="utf-8"?>\r\n<TfrxReport ' + ' '.join('%s="%s"' % a for a in attrs) + '>'
page = '<TfrxReportPage Name="Page1"><TfrxMemoView Name="Memo1" Left="10" Top="20" Width="30" Height="40"/></TfrxReportPage>'
whole = (head + page + '</TfrxReport>').encode('utf-8')
files = {
    'whole.fr3': whole,
    'bare.fr3': b'<?xml version="1.0" encoding="utf-8"?>\r\n<TfrxReport Version="9.9"/>',
    'cut_in_a_tag.fr3': whole[:whole.index(b'Height=') + 9],
    'unknown_class.fr3': whole.replace(b'TfrxMemoView', b'TfrxNoSuchView'),
    'not_xml.fr3': b'\x00\x01 this is not a template \xff',
    'empty.fr3': b'',
    'bad_value.fr3': whole.replace(b'OutlineWidth="333"', b'OutlineWidth="wide"'),
}
for name, data in files.items():
    open(folder + '/' + name, 'wb').write(data)
print(len(files))
)PY";

// The settings of the running program, all away from their defaults where
// the template is at them and the other way round.
void SetProgramSettings(TfrxReport& r, TfrxCustomPreview* preview) {
  r.SetPreview(preview);
  r.SetIniFile("program.ini");
  r.SetOldStyleProgress(false);
  r.SetShowProgress(true);
  r.SetStoreInDFM(true);
  TfrxEngineOptions& e = *r.EngineOptions();
  e.ConvertNulls = false;  // the template's or the default comes instead
  e.DoublePass = true;
  e.IgnoreDevByZero = true;
  e.MaxMemSize = 20;
  e.NewSilentMode = simMessageBoxes;
  e.PrintIfEmpty = true;
  e.TempDir = "/program/tmp";
  e.UseFileCache = false;
  e.DestroyForms = false;
  e.UseGlobalDataSetList = false;
  TfrxPreviewOptions& p = *r.PreviewOptions();
  p.AllowEdit = true;
  p.Buttons = 0x7FFF;
  p.DoubleBuffered = true;
  p.MDIChild = false;
  p.Maximized = true;
  p.Modal = true;
  p.OutlineExpand = false;
  p.OutlineVisible = true;
  p.OutlineWidth = 200;
  p.PagesInCache = 9;
  p.PictureCacheInFile = false;
  p.ShowCaptions = false;
  p.ThumbnailVisible = true;
  p.Zoom = 2;
  p.ZoomMode = zmPageWidth;
  p.RTLPreview = true;
}

// Each setting after a load, in the program settings' terms.
std::string Settings(const TfrxReport& r, const TfrxCustomPreview* preview) {
  const TfrxEngineOptions& e = *r.EngineOptions();
  const TfrxPreviewOptions& p = *r.PreviewOptions();
  std::ostringstream s;
  s << std::boolalpha << "IniFile=" << r.IniFile() << " OldStyleProgress=" << r.OldStyleProgress()
    << " ShowProgress=" << r.ShowProgress() << " StoreInDFM=" << r.StoreInDFM()
    << " Preview=" << (r.Preview() == preview) << "\n"
    << "ConvertNulls=" << e.ConvertNulls << " DoublePass=" << e.DoublePass << " IgnoreDevByZero=" << e.IgnoreDevByZero
    << " MaxMemSize=" << e.MaxMemSize << " NewSilentMode=" << e.NewSilentMode << " PrintIfEmpty=" << e.PrintIfEmpty
    << " TempDir=" << e.TempDir << " UseFileCache=" << e.UseFileCache << " DestroyForms=" << e.DestroyForms
    << " ThreadSafe=" << e.EnableThreadSafe << " GlobalList=" << e.UseGlobalDataSetList << "\n"
    << "AllowEdit=" << p.AllowEdit << " Buttons=" << p.Buttons << " DoubleBuffered=" << p.DoubleBuffered
    << " MDIChild=" << p.MDIChild << " Maximized=" << p.Maximized << " Modal=" << p.Modal
    << " OutlineExpand=" << p.OutlineExpand << " OutlineVisible=" << p.OutlineVisible
    << " OutlineWidth=" << p.OutlineWidth << " PagesInCache=" << p.PagesInCache
    << " PictureCacheInFile=" << p.PictureCacheInFile << " ShowCaptions=" << p.ShowCaptions
    << " ThumbnailVisible=" << p.ThumbnailVisible << " Zoom=" << static_cast<double>(p.Zoom)
    << " ZoomMode=" << p.ZoomMode << " RTL=" << p.RTLPreview;
  return s.str();
}

// The program's own settings, with the eight a template decides: the
// template's (or their defaults when the template has none).
std::string ExpectedSettings(bool convertNulls, bool doublePass, bool ignoreDevByZero, bool outlineExpand,
                             bool outlineVisible, int outlineWidth, int pagesInCache, bool thumbnailVisible) {
  std::ostringstream s;
  s << std::boolalpha << "IniFile=program.ini OldStyleProgress=false ShowProgress=true StoreInDFM=true Preview=true\n"
    << "ConvertNulls=" << convertNulls << " DoublePass=" << doublePass << " IgnoreDevByZero=" << ignoreDevByZero
    << " MaxMemSize=20 NewSilentMode=0 PrintIfEmpty=true TempDir=/program/tmp UseFileCache=false"
    << " DestroyForms=false ThreadSafe=false GlobalList=false\n"
    << "AllowEdit=true Buttons=32767 DoubleBuffered=true MDIChild=false Maximized=true Modal=true"
    << " OutlineExpand=" << outlineExpand << " OutlineVisible=" << outlineVisible << " OutlineWidth=" << outlineWidth
    << " PagesInCache=" << pagesInCache << " PictureCacheInFile=false ShowCaptions=false"
    << " ThumbnailVisible=" << thumbnailVisible << " Zoom=2 ZoomMode=2 RTL=true";
  return s.str();
}

}  // namespace

// Templates written by Python, whole, bare and damaged, loaded into a report
// that holds a running program's settings: only ConvertNulls,
// IgnoreDevByZero, DoublePass and the five outline, cache and thumbnail
// options come from the template (from their defaults when it has none);
// every other engine and preview option, IniFile, Preview,
// OldStyleProgress, ShowProgress and StoreInDFM stay the program's, also
// when the read fails. A failed read is reported once, under the errors
// heading.
TEST_F(ReportObjectOutside, TemplatesWrittenElsewhereLeaveTheProgramsSettings) {
  ASSERT_EQ(Python("write.py", kWriteTemplates, folder_.Path()), "7\n");
  const std::string fromTemplate = ExpectedSettings(false, true, true, false, true, 333, 7, true);
  const std::string fromDefaults = ExpectedSettings(true, false, false, true, false, 120, 50, false);
  struct Case {
    const char* file;
    bool loads;     // the page and its memo were read
    bool reported;  // an error box under the heading
    const std::string* settings;
  };
  const Case cases[] = {
      {"whole.fr3", true, false, &fromTemplate},         {"bare.fr3", false, false, &fromDefaults},
      {"cut_in_a_tag.fr3", false, true, &fromDefaults},  // the document fails before the root is read
      {"unknown_class.fr3", false, true, &fromTemplate}, {"not_xml.fr3", false, true, &fromDefaults},
      {"empty.fr3", false, true, &fromDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    gui::DialogScript script;
    FakePreview preview(&hooks.log);
    TfrxReport r;
    SetProgramSettings(r, &preview);
    EXPECT_TRUE(r.LoadFromFile(folder_.File(c.file)));
    EXPECT_EQ(Settings(r, &preview), *c.settings);
    EXPECT_EQ(r.Version(), "4.14");
    EXPECT_EQ(r.FindObject("Memo1") != nullptr, c.loads) << r.Errors().Text();
    ASSERT_EQ(script.MessageBoxes().size(), c.reported ? 1u : 0u) << r.Errors().Text();
    if (c.reported) {
      EXPECT_EQ(script.MessageBoxes()[0].Text, kErrorsHeading + r.Errors().Text());
      EXPECT_EQ(script.MessageBoxes()[0].Icon(), gui::MB_ICONERROR);
      EXPECT_GE(r.Errors().Count(), 1);
    }
    if (c.loads) {
      EXPECT_EQ(r.ReportOptions()->Author, std::string("Автор"_cp));
      EXPECT_EQ(r.FindObject("Memo1")->Width(), 30);
    }
    r.SetPreview(nullptr);
  }
}

// A Python-written template without a data page, a page named "Data" and
// dialog components on two pages and in a band: the loaded report gets a
// data page at the first child position under another name, with the
// dialog components on it at Left 60, 124, 188, Top 20 in tree order; saved
// again, expat reads that order back.
TEST_F(ReportObjectOutside, ATemplateWithoutADataPageGetsOneFirst) {
  const char* const write = R"PY(
import sys
open(sys.argv[1], 'w').write('<?xml version="1.0" encoding="utf-8"?>\n<TfrxReport Version="4.14">'
  '<TfrxReportPage Name="Data"><TfrxUserDataSet Name="A" pLeft="5" pTop="7"/>'
  '<TfrxMasterData Name="MasterData1"><TfrxUserDataSet Name="B"/></TfrxMasterData></TfrxReportPage>'
  '<TfrxReportPage Name="Page2"><TfrxUserDataSet Name="C" pLeft="500" pTop="500"/></TfrxReportPage>'
  '</TfrxReport>')
)PY";
  // The dialog components' places are stored as binary property data
  // (a length-prefixed name, a value-type byte, a little-endian integer).
  const char* const read = R"PY(
import sys, xml.etree.ElementTree as E
def places(hexdata):
    data, at, out = bytes.fromhex(hexdata), 0, {}
    while at < len(data):
        n = data[at]; name = data[at + 1:at + 1 + n].decode(); at += 1 + n
        size = {2: 1, 3: 2, 4: 4}[data[at]]; at += 1
        out[name] = int.from_bytes(data[at:at + size], 'little', signed=True); at += size
    return out
root = E.parse(sys.argv[1]).getroot()
for page in root:
    items = []
    for c in page:
        if c.tag == 'TfrxUserDataSet':
            p = places(c.get('PropData', ''))
            items.append('%s:%s,%s' % (c.get('Name'), p.get('pLeft'), p.get('pTop')))
    print(page.tag, page.get('Name'), ' '.join(items))
)PY";
  Python("write.py", write, folder_.File("nodata.fr3"));
  TfrxReport r;
  ASSERT_TRUE(r.LoadFromFile(folder_.File("nodata.fr3")));
  EXPECT_EQ(r.Errors().Count(), 0) << r.Errors().Text();
  ASSERT_EQ(r.PagesCount(), 3);
  EXPECT_TRUE(r.Pages(0)->IsA("TfrxDataPage"));
  r.SaveToFile(folder_.File("saved.fr3"));
  EXPECT_EQ(Python("read.py", read, folder_.File("saved.fr3")),
            "TfrxDataPage DataPage1 A:60,20 B:124,20 C:188,20\n"
            "TfrxReportPage Data \n"
            "TfrxReportPage Page2 \n");
}

// ---------------------------------------------------------------- passwords

// Random passwords saved to files and read with expat; a few lines of
// Python lower each byte by ten (modulo 256) and compare. Only bytes whose
// stored form an XML reader keeps are drawn for expat: not the control
// characters XML has none for, nor a tab, which the writer leaves bare in
// the attribute and a conforming reader turns into a space. Every byte
// value survives the program's own save and load.
TEST_F(ReportObjectOutside, StoredPasswordsFollowTheShiftByTen) {
  std::vector<unsigned char> alphabet;
  for (int b = 0; b < 256; ++b) {
    const int stored = (b - 10 + 256) % 256;
    if (stored < 0x20 && stored != 0x0A && stored != 0x0D) continue;  // no XML character, or a bare tab
    if (stored == 0x98) continue;                                     // no 1251 character
    alphabet.push_back(static_cast<unsigned char>(b));
  }
  std::mt19937 random(20261213);
  std::string manifest;
  const int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) {
    std::string password;
    const int length = i == 0 ? 0 : static_cast<int>(random() % 16) + 1;
    for (int k = 0; k < length; ++k) password += static_cast<char>(alphabet[random() % alphabet.size()]);
    TfrxReport r;
    r.ReportOptions()->Password = password;
    r.SaveToFile(folder_.File("p" + std::to_string(i) + ".fr3"));
    EXPECT_EQ(r.ReportOptions()->Password, password);
    TfrxReport back;
    back.EngineOptions()->EnableThreadSafe = true;  // no password question
    back.LoadFromFile(folder_.File("p" + std::to_string(i) + ".fr3"));
    EXPECT_EQ(back.ReportOptions()->Password, password) << i;
    static const char* const kHex = "0123456789abcdef";
    manifest += "p" + std::to_string(i) + ".fr3 ";
    for (unsigned char ch : password) manifest += {kHex[ch >> 4], kHex[ch & 15]};
    manifest += "\n";
  }
  support::WriteFile(folder_.File("manifest.txt"), manifest);
  const char* const model = R"PY(
import sys, xml.etree.ElementTree as E
folder = sys.argv[1]
bad = []
n = 0
for line in open(folder + '/manifest.txt'):
    name, _, plain = line.rstrip('\n').partition(' ')
    plain = bytes.fromhex(plain)
    stored = E.parse(folder + '/' + name).getroot().get('ReportOptions.Password')
    expected = bytes((b - 10) % 256 for b in plain)
    if plain == b'':
        ok = stored is None
    else:
        ok = stored is not None and stored.encode('cp1251') == expected
    if not ok:
        bad.append(name)
    n += 1
print(n, 'checked', 'mismatches:', ' '.join(bad))
)PY";
  EXPECT_EQ(Python("model.py", model, folder_.Path()), std::to_string(kFiles) + " checked mismatches: \n");

  // Every byte value, in the program's own round trip.
  for (int b = 0; b < 256; ++b) {
    const std::string password = std::string("a") + static_cast<char>(b) + "z";
    TfrxReport r;
    r.ReportOptions()->Password = password;
    rtl::TMemoryStream stream;
    r.SaveToStream(stream);
    stream.SetPosition(0);
    TfrxReport back;
    back.EngineOptions()->EnableThreadSafe = true;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.ReportOptions()->Password, password) << b;
  }
}

// ---------------------------------------------------------------- files

// SaveToFile writes an absolute ParentReport relative to the folder of the
// file it writes, as Python's os.path.relpath reckons it, also when the
// parent lies beside that folder or above it; the saved template finds its
// parent again when loaded. Fault mended: a parent outside the template's
// folder stayed absolute, so a template moved with its parent lost it.
TEST_F(ReportObjectOutside, AnAbsoluteParentIsSavedRelativeToTheTemplatesFolder) {
  const std::string root = folder_.Path();
  for (const char* dir : {"lib", "reports", "reports/sub"}) std::filesystem::create_directories(root + dir);
  {
    TfrxReport parent;
    auto* page = new TfrxReportPage(&parent);
    page->SetName("Page1");
    auto* memo = new TfrxMemoView(page);
    memo->SetName("ParentMemo");
    for (const char* where : {"lib/base.fr3", "reports/base.fr3", "reports/sub/base.fr3", "top.fr3"})
      parent.SaveToFile(root + where);
  }
  struct Case {
    const char* parent;
    const char* child;
  };
  const Case cases[] = {{"lib/base.fr3", "reports/child1.fr3"},
                        {"reports/base.fr3", "reports/child2.fr3"},
                        {"reports/sub/base.fr3", "reports/child3.fr3"},
                        {"top.fr3", "reports/sub/child4.fr3"},
                        {"lib/base.fr3", "reports/sub/child5.fr3"}};
  std::string args, expected;
  for (const Case& c : cases) {
    TfrxReport child;
    child.SetParentReport(root + c.parent);
    ASSERT_NE(child.FindObject("ParentMemo"), nullptr) << child.Errors().Text();
    child.SaveToFile(root + c.child);
    args += " " + root + c.parent + " " + root + c.child;
    TfrxReport back;
    ASSERT_TRUE(back.LoadFromFile(root + c.child));
    EXPECT_EQ(back.Errors().Count(), 0) << c.child << ": " << back.Errors().Text();
    EXPECT_NE(back.FindObject("ParentMemo"), nullptr) << c.child;
  }
  const char* const relpath = R"PY(
import os, sys, xml.etree.ElementTree as E
a = sys.argv[1:]
for parent, child in zip(a[0::2], a[1::2]):
    stored = E.parse(child).getroot().get('ParentReport')
    print(stored == os.path.relpath(parent, os.path.dirname(child)), stored)
)PY";
  EXPECT_EQ(Python("relpath.py", relpath, args),
            "True ../lib/base.fr3\nTrue base.fr3\nTrue sub/base.fr3\nTrue ../../top.fr3\nTrue ../../lib/base.fr3\n");
}

// LoadFromFile answers whether the file was there; a missing one leaves the
// report cleared and its file name forgotten, and with the flag that asks
// for the attempt anyway the open fails aloud.
TEST_F(ReportObjectOutside, LoadFromFileAnswersWhetherTheFileExisted) {
  TfrxReport r;
  new TfrxReportPage(&r);
  r.SaveToFile(folder_.File("there.fr3"));
  EXPECT_EQ(r.FileName(), folder_.File("there.fr3"));
  EXPECT_TRUE(r.LoadFromFile(folder_.File("there.fr3")));
  EXPECT_EQ(r.PagesCount(), 2);  // the page and the data page
  EXPECT_EQ(r.FileName(), folder_.File("there.fr3"));
  EXPECT_FALSE(r.LoadFromFile(folder_.File("missing.fr3")));
  EXPECT_EQ(r.PagesCount(), 0);
  EXPECT_EQ(r.FileName(), "");
  EXPECT_THROW(r.LoadFromFile(folder_.File("missing.fr3"), true), rtl::Exception);
}

// A compressed template saved to a file: the gzip writer patched its header
// by reading back from the destination, which the safe save's stream cannot
// do, so every such save failed ("Ошибка чтения: данные кончились раньше,
// чем ожидалось") and wrote nothing. Python's gzip reads the file, and the
// report loads it back.
TEST_F(ReportObjectOutside, ACompressedTemplateSavesToAFileThatGzipReads) {
  TfrxGZipCompressor compressor(nullptr);
  TfrxReport r;
  new TfrxReportPage(&r);
  r.ReportOptions()->Compressed = true;
  r.ReportOptions()->Author = "Ivanov";
  const std::string path = folder_.File("packed.fr3");
  ASSERT_NO_THROW(r.SaveToFile(path));
  EXPECT_EQ(Python("gunzip.py", "import gzip, sys\nprint(gzip.open(sys.argv[1]).read().decode('cp1251')[:5])\n", path),
            "<?xml\n");
  TfrxReport back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.ReportOptions()->Author, "Ivanov");
  EXPECT_EQ(back.PagesCount(), 2);
}

// Templates written by Python with a password (stored shifted down by ten)
// and information fields: the preset password is taken without a question,
// any other is asked for and a refused one empties the report; with the
// information-only flag the report is emptied too but keeps the author,
// description, version texts and dates read from the file.
TEST_F(ReportObjectOutside, PasswordsAndInformationOfAForeignTemplate) {
  const char* const write = R"PY(
import sys
password = ''.join(chr((ord(c) - 10) % 256) for c in 'open')
open(sys.argv[1], 'w').write('<?xml version="1.0" encoding="utf-8"?>\n<TfrxReport Version="4.14" '
  'ReportOptions.Password="%s" ReportOptions.Author="Ivanov" ReportOptions.Name="Log" '
  'ReportOptions.Description.Text="line1&#13;&#10;line2" ReportOptions.VersionMajor="2" '
  'ReportOptions.VersionMinor="7" ReportOptions.CreateDate="40000,5" ReportOptions.LastChange="40001,25">'
  '<TfrxReportPage Name="Page1"/></TfrxReport>' % password)
)PY";
  Python("write.py", write, folder_.File("locked.fr3"));
  struct Case {
    const char* preset;
    bool infoOnly;
    bool loaded;
    bool asked;
  };
  const Case cases[] = {{"open", false, true, false}, {"other", false, false, true}, {"", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + (c.infoOnly ? " info only" : ""));
    gui::DialogScript script;  // the password window nobody answers is cancelled
    int asked = 0;
    script.OnModal([&](gui::TForm& form) {
      ++asked;
      form.SetModalResult(gui::mrCancel);
    });
    TfrxReport r;
    r.EngineOptions()->NewSilentMode = simSilent;
    r.ReportOptions()->HiddenPassword = c.preset;
    r.ReportOptions()->InfoOnly = c.infoOnly;
    r.LoadFromFile(folder_.File("locked.fr3"));
    EXPECT_EQ(r.FindObject("Page1") != nullptr, c.loaded);
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    EXPECT_EQ(r.Errors().IndexOf("Неверный пароль"_cp) >= 0, c.asked);
    const TfrxReportOptions& o = *r.ReportOptions();
    if (c.loaded) {
      EXPECT_EQ(o.Password, "open");
      EXPECT_EQ(o.Name, "Log");
    } else {
      EXPECT_EQ(o.Password, "");
      EXPECT_EQ(o.Name, "");
    }
    const bool informed = c.loaded || c.infoOnly;
    EXPECT_EQ(o.Author, informed ? "Ivanov" : "");
    EXPECT_EQ(o.Description()->Text(), informed ? "line1\r\nline2\r\n" : "");
    EXPECT_EQ(o.VersionMajor + o.VersionMinor, informed ? "27" : "");
    if (informed) {
      EXPECT_DOUBLE_EQ(o.CreateDate, 40000.5);
      EXPECT_DOUBLE_EQ(o.LastChange, 40001.25);
    }
  }
}
