// Every edit of every dialog the program shows that takes a number, walked
// with numbers at their extremes: each value is typed key by key (through
// the edit's own key filter) and, as a paste would put it, set whole, then
// OK is pressed. A value must be refused (the field red, or a Russian
// message above a window that stays up) or bounded: what the dialog gives
// its caller is a finite number within the field's range. The dialogs are
// the program's own, opened as the program opens them; the export filters
// are those the program's start-up registers, and an edit a dialog holds
// that the table does not know fails the test, so a new numeric edit joins
// the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CalibrFigures.h"
#include "app/CalibrTC.h"
#include "app/Job.h"
#include "app/JobFigures.h"
#include "app/ProgramStartup.h"
#include "app/ReportEngineStartup.h"
#include "app/ShrinkBase.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/image/vuzExportImage.h"
#include "export/image/vuzExportImage_gui.h"
#include "export/pdf/vuzExportPDF.h"
#include "export/text/vuzExportTXT.h"
#include "export/text/vuzExportTXT_gui.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/format.h"
#include "platform/rtl/stringlists.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/textcase.h"
#include "preview/vuzPageSettings_gui.h"
#include "preview/vuzPrintDialog_gui.h"
#include "preview/vuzPrinter.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "report/vuzUtils.h"
#include "tests/app/form_fixture.h"
#include "tests/app/recorder_report_of.h"
#include "tests/preview/recording_printer.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;

namespace {

using rtl::AnsiString;

// The values every numeric field is walked with; each field adds its own
// limits and the values just beyond them.
const char* const kExtremes[] = {"1e40",       "-1e40",       "1e-50", "-0",  "0",   "12345678901234567890",
                                 "2147483648", "-2147483649", "NaN",   "inf", "INF", "",
                                 "1,5",        " 7 "};

// A result the caller takes: empty when sound, else what is wrong.
using Verdict = std::function<std::string()>;

struct Field {
  std::string name;
  // The edit in the shown dialog.
  std::function<gui::TEdit*(gui::TForm&)> edit;
  // The field's limits and the values one beyond them.
  std::vector<std::string> limits;
  // A value the field takes (the test would pass vacuously were OK never
  // accepted).
  std::string good;
  // Makes the field count (a radio button that enables it).
  std::function<void(gui::TForm&)> prepare = nullptr;
  // Where given, the whole number the caller took and the field's range:
  // a text taken without a word must be a number, taken as itself or
  // bounded to the range (twenty digits must not become 1).
  std::function<long double()> value = nullptr;
  long double low = 0, high = 0;
};

struct Place {
  std::string name;
  // Opens the dialog as the program opens it; returns once it has closed.
  std::function<void()> open;
  std::vector<Field> fields;
  // How many other edits the dialog holds, which take text, not a number.
  int textEdits = 0;
  // What the caller got, checked after every close.
  Verdict result;
  // OK as the user gives it (Enter in the field by default).
  std::function<void(gui::TForm&, gui::TEdit&)> ok;
  // Puts the caller's values back before each case.
  std::function<void()> reset;
  // The faults found and not mended yet: reported, not failed. Each is
  // listed in the closing note; mending one takes it out of here.
  std::function<bool(const Field&, const std::string&)> known;
};

bool Finite(long double v) { return std::isfinite(v); }

std::string Within(const char* what, long double v, long double low, long double high) {
  if (Finite(v) && v >= low && v <= high) return {};
  return std::string(what) + " = " + std::to_string(static_cast<double>(v));
}

// A page-number list as the exports and the print run read it: digits,
// commas, dashes and blanks, each number within the int range.
// The pages an export or the print run takes from a page-number list: each
// a page of the report (an entry that names none is skipped there).
std::string PageList(const char* what, const AnsiString& text, int total = 5) {
  rtl::TStringList list;
  try {
    report::vuzParsePageNumbers(text, list, total);
  } catch (const rtl::Exception& e) {
    return std::string(what) + " stop the export: " + e.Message();
  }
  if (list.Count() > total + 1) return std::string(what) + " give " + std::to_string(list.Count()) + " pages";
  for (int i = 0; i < list.Count(); ++i) {
    int n = 0;
    if (!rtl::TryStrToInt(list.Strings(i), n)) return std::string(what) + " give the page " + list.Strings(i);
  }
  return {};
}

void Edits(gui::TControl& c, std::vector<gui::TEdit*>& out) {
  if (auto* e = dynamic_cast<gui::TEdit*>(&c)) out.push_back(e);
  for (int i = 0; i < c.ControlCount(); ++i) Edits(*c.Controls(i), out);
}

void BringForward(gui::TControl& c) {
  for (gui::TControl* p = &c; p; p = p->Parent())
    if (auto* page = dynamic_cast<gui::TTabSheet*>(p); page && page->PageControl())
      page->PageControl()->SetActivePage(page);
}

bool Russian(const AnsiString& text) {
  for (unsigned char c : text)
    if (c >= 0xC0) return true;
  return false;
}

template <class T>
T* Named(gui::TForm& f, const char* name) {
  return dynamic_cast<T*>(f.FindComponent(name));
}

std::function<gui::TEdit*(gui::TForm&)> ByName(const char* name) {
  return [name](gui::TForm& f) { return Named<gui::TEdit>(f, name); };
}

void Pump() {
  for (int i = 0; i < 5; ++i) gui::Application->ProcessMessages();
}

class NumbersAtTheirExtremes : public apptest::FormFixture {
 protected:
  void SetUp() override {
    model = std::make_unique<sim::RecorderModel>();
    Create();
    form->Show();
  }

  enum class Entry { Typed, Pasted };

  // One value into one field, then OK: what happened, or the fault.
  void Walk(const Place& place, const Field& field, const std::string& value, Entry entry) {
    const std::string where =
        place.name + " / " + field.name + " / \"" + value + "\" " + (entry == Entry::Typed ? "typed" : "pasted");
    SCOPED_TRACE(where);
    if (place.reset) place.reset();
    gui::DialogScript script;
    script.ChooseFile(rtl::FromNativePath((folder / "out.file").string()));
    enum { None, Red, Message, Silent, Missing } refusal = None;
    bool closedAfterRefusal = false;
    gui::TEdit* edit = nullptr;
    AnsiString shown;  // what the field shows when OK is pressed
    script.OnModal([&](gui::TForm& f) {
      if (field.prepare) field.prepare(f);
      edit = field.edit(f);
      if (!edit) {
        refusal = Missing;
        f.SetModalResult(gui::mrCancel);
        return;
      }
      BringForward(*edit);
      edit->SetFocus();
      if (entry == Entry::Pasted) {
        edit->SetText(value);
      } else {
        edit->SetText("");
        gui::simulate::PressKey(*edit, gui::VK_HOME);  // a mask edit keeps its blanks
        gui::simulate::TypeText(*edit, value);
      }
      Pump();
      shown = edit->Text();
      if (place.ok)
        place.ok(f, *edit);
      else
        gui::simulate::PressKey(*edit, gui::VK_RETURN);
      Pump();
      if (f.ModalResult() != gui::mrNone) return;  // closing, or refused in its close
      refusal = edit->Font().Color() == gui::clRed ? Red : Silent;
      f.SetModalResult(gui::mrCancel);
    });
    // Taken only when the window refused to close: it stays up.
    script.OnModal([&](gui::TForm& f) {
      const auto& boxes = script.MessageBoxes();
      refusal = !boxes.empty() && Russian(boxes.back().Text) ? Message : Silent;
      closedAfterRefusal = true;
      f.SetModalResult(gui::mrCancel);
    });
    place.open();
    ASSERT_NE(refusal, Missing) << "the field is not in the dialog";
    std::vector<std::string> faults;
    if (refusal == Silent)
      faults.push_back("refused without a word: the field is not red and no Russian message shows");
    if (const std::string fault = place.result(); !fault.empty())
      faults.push_back("the dialog gave its caller " + fault);
    if (refusal == None && field.value) {
      const std::string t = rtl::Trim(shown);
      char* end = nullptr;
      const long double n = std::strtold(t.c_str(), &end);
      const bool number = !t.empty() && end == t.c_str() + t.size() && std::isfinite(n) &&
                          t.find_first_not_of("-0123456789") == std::string::npos;
      if (!number)
        faults.push_back("taken without a word as " + std::to_string(static_cast<double>(field.value())));
      else if (field.value() != std::clamp(n, field.low, field.high))
        faults.push_back("neither taken as typed nor bounded: " + std::to_string(static_cast<double>(field.value())));
    }
    if (value == field.good && refusal != None)
      faults.push_back("a value the field takes was refused (shown \"" + shown + "\")");
    for (const std::string& fault : faults) {
      if (place.known && place.known(field, value)) {
        std::cout << "known, not mended: " << where << ": " << fault << std::endl;
        ++known_;
      } else {
        ADD_FAILURE() << fault;
      }
    }
    ++cases_;
    (void)closedAfterRefusal;
  }

  void WalkAll(const Place& place) {
    for (const Field& field : place.fields) {
      std::vector<std::string> values(std::begin(kExtremes), std::end(kExtremes));
      values.insert(values.end(), field.limits.begin(), field.limits.end());
      values.push_back(field.good);
      for (const std::string& v : values)
        for (Entry e : {Entry::Typed, Entry::Pasted}) Walk(place, field, v, e);
    }
  }

  // Every edit of the dialog is a field of the table or one of its text
  // edits.
  void CheckEditsKnown(const Place& place) {
    gui::DialogScript script;
    script.OnModal(
        [&](gui::TForm& f) {
          std::vector<gui::TEdit*> edits;
          Edits(f, edits);
          std::set<gui::TEdit*> numeric;
          for (const Field& field : place.fields) {
            gui::TEdit* e = field.edit(f);
            EXPECT_NE(e, nullptr) << place.name << ": no field " << field.name;
            numeric.insert(e);
          }
          int others = 0;
          for (gui::TEdit* e : edits) others += !numeric.count(e);
          EXPECT_EQ(others, place.textEdits)
              << place.name << ": an edit the table does not know; a numeric one joins the table as a field";
          f.SetModalResult(gui::mrCancel);
        });
    if (place.reset) place.reset();
    place.open();
  }

  int cases_ = 0, known_ = 0;
  support::Watchdog watchdog{std::chrono::minutes(8)};
};

TEST_F(NumbersAtTheirExtremes, EveryNumericEditOfEveryDialog) {
  const app::TProgramStartup startup;
  app::TReportEngineStartup engine;
  preview::vuzResetPrinters();
  preview::vuzPrinters().AddPrinter(std::make_unique<preview_test::RecordingPrinter>(true, "Recorder"));
  preview::vuzPrinters().SetPrinterIndex(0);
  apptest::RecorderReportOf rr(scratch.Path(), 100);
  ASSERT_TRUE(rr.Loaded());
  report::TfrxReport& r = rr.Report();
  ASSERT_TRUE(rr.Prepare()) << r.Errors().Text();

  std::vector<Place> places;

  // --- the recorder program's own dialogs ---
  app::TRecordingJob job;
  {
    Place p;
    p.name = "job";
    p.reset = [&] { job = {0, 1441, 1}; };
    p.open = [&] {
      app::TfrmJob d(form.get(), job, 3);
      d.ShowModal();
    };
    auto of = [](gui::TForm& f) -> app::TfrmJob& { return dynamic_cast<app::TfrmJob&>(f); };
    p.fields = {
        {"duration", [of](gui::TForm& f) { return of(f).EditDuration; }, {"0", "1", "1000", "1001"}, "48"},
        {"period", [of](gui::TForm& f) { return of(f).EditPointPeriod; }, {"0", "1", "240", "241", "256"}, "2"}};
    p.textEdits = 2;  // the point count and the memory share, shown only
    p.result = [&] {
      std::string s = Within("period", job.Period, 1, app::kJobPeriodByteMax);
      if (s.empty()) s = Within("points", job.Points, 1, app::JobPointLimit(3));
      return s;
    };
    places.push_back(p);
  }
  float base = 150000;
  {
    Place p;
    p.name = "shrink base";
    p.reset = [&] { base = 150000; };
    p.open = [&] {
      app::TfrmShrinkBase d(form.get(), base);
      d.ShowModal();
    };
    p.fields = {{"base", ByName("EditShrinkBase"), {"0.001", "0.0005", "99999", "1e30"}, "120"}};
    p.result = [&] {
      std::string s = Within("base, µm", base, 1e-30L, 3e38L);
      if (s.empty()) s = Within("stored base, µm", app::StoredShrinkBase(), 1e-30L, 3e38L);
      return s;
    };
    places.push_back(p);
  }
  {
    Place p;
    p.name = "calibration";
    p.reset = [&] {
      line->model.a1 = app::FloatWord(1.5f);
      line->model.a0 = app::FloatWord(0.25f);
      clock.Advance(3000);
    };
    p.open = [&] {
      app::TfrmCalibrTC d(form.get(), *form);
      d.ShowModal();
    };
    auto of = [](gui::TForm& f) -> app::TfrmCalibrTC& { return dynamic_cast<app::TfrmCalibrTC&>(f); };
    auto modeT = [of](gui::TForm& f) { of(f).RadioButtonT->Click(); };
    p.ok = [of](gui::TForm& f, gui::TEdit&) { of(f).btnWrite->Click(); };
    p.fields = {{"A1",
                 [of](gui::TForm& f) { return of(f).EditA1; },
                 {"3.4e38", "3.5e38", "1e-45", "0.5", "0,5", "0.0", "-0", "-3.69731403e28"},
                 "2.5",
                 modeT},
                {"A0", [of](gui::TForm& f) { return of(f).EditA0; }, {"-3.4e38", "-3.5e38"}, "-0,125", modeT}};
    p.result = [&] {
      // Every case writes in mode T: an A1 the recorder reads as another
      // mode's marker (0 is mode U, 0.5 the debug mode) changes the mode.
      if (app::CalibrModeFromA1(line->model.a1) != app::TCalibrMode::T)
        return "another mode's marker as A1: " + std::string(app::CoefficientText(line->model.a1));
      for (std::uint32_t w : {line->model.a1, line->model.a0})
        if (!std::isfinite(app::WordFloat(w))) return std::string("a coefficient that is no number");
      return std::string();
    };
    places.push_back(p);
  }

  // --- the preview's dialogs ---
  preview::TfrxPrintSettings print;
  {
    Place p;
    p.name = "print";
    p.reset = [&] { print = {}; };
    p.open = [&] { preview::vuzShowPrintDialog(&r, print); };
    p.fields = {{"copies",
                 ByName("CopiesE"),
                 {"0", "1", "32767", "32768"},
                 "3",
                 nullptr,
                 [&] { return static_cast<long double>(print.Copies); },
                 1,
                 32767},
                {"page numbers", ByName("PageNumbersE"), {"1-2147483647", "2147483648-1"}, "1-2"}};
    p.result = [&] {
      std::string s = Within("copies", print.Copies, 1, 32767);
      if (s.empty()) s = PageList("page numbers", print.PageNumbers);
      return s;
    };
    places.push_back(p);
  }
  // The preview asks for the settings of a prepared page.
  auto* page = dynamic_cast<report::TfrxReportPage*>(r.PreviewPages()->GetPage(0));
  ASSERT_NE(page, nullptr);
  {
    Place p;
    p.name = "page settings";
    p.reset = [&] {
      page->SetPaperWidth(210);
      page->SetPaperHeight(297);
      page->SetLeftMargin(10);
      page->SetTopMargin(10);
      page->SetRightMargin(10);
      page->SetBottomMargin(10);
    };
    p.open = [&] {
      bool all = false;
      preview::vuzShowPageSettings(&r, page, all);
    };
    // Centimetres: sides from 1 mm to 200 inches.
    const std::vector<std::string> sides = {"0.09", "0.1", "508", "508.1"};
    p.fields = {{"width", ByName("WidthE"), sides, "20"},
                {"height", ByName("HeightE"), sides, "25"},
                {"left margin", ByName("MarginLeftE"), {"-0.1", "508"}, "1"},
                {"top margin", ByName("MarginTopE"), {"-0.1", "508"}, "1"},
                {"right margin", ByName("MarginRightE"), {"-0.1", "508"}, "1"},
                {"bottom margin", ByName("MarginBottomE"), {"-0.1", "508"}, "1"}};
    p.result = [&] {
      std::string s = Within("width, mm", page->PaperWidth(), 1, 5080);
      if (s.empty()) s = Within("height, mm", page->PaperHeight(), 1, 5080);
      for (long double m : {page->LeftMargin(), page->TopMargin(), page->RightMargin(), page->BottomMargin()})
        if (s.empty()) s = Within("margin, mm", m, 0, 5080);
      return s;
    };
    places.push_back(p);
  }

  // --- every export filter the program registers, by kind ---
  struct FilterRow {
    std::vector<Field> fields;
    int textEdits;
    std::function<std::string(report::TfrxCustomExportFilter&)> result;
  };
  const Field pages{"page numbers", ByName("PageNumbersE"), {"1-2147483647", "2147483648-1"}, "1-2"};
  auto pageResult = [](report::TfrxCustomExportFilter& f) { return PageList("page numbers", f.PageNumbers); };
  const std::vector<std::string> quality = {"-1", "0", "100", "101"};
  report::TfrxBIFFExport* biff = nullptr;  // the program's, found below
  for (int i = 0; i < report::vuzExportFilters().Count() && !biff; ++i)
    biff = dynamic_cast<report::TfrxBIFFExport*>(report::vuzExportFilters().GetExportFilterItem(i)->Filter);
  ASSERT_NE(biff, nullptr);
  std::map<std::string, FilterRow> filterRows = {
      {"TfrxPDFExport",
       {{pages, {"quality", ByName("QualityE"), quality, "80"}},
        8,  // six document texts and two passwords
        [&](report::TfrxCustomExportFilter& f) {
          std::string s = pageResult(f);
          return s.empty() ? Within("quality", dynamic_cast<report::TfrxPDFExport&>(f).Quality, 0, 100) : s;
        }}},
      {"TfrxBIFFExport",
       {{pages,
         {"rows a sheet",
          ByName("edChunk"),
          {"0", "1", "65536", "65537"},
          "50",
          [](gui::TForm& f) { Named<gui::TRadioButton>(f, "rbChunks")->SetChecked(true); },
          [&] { return static_cast<long double>(biff->ChunkSize()); },
          1,
          65536}},
        11,  // nine document texts and two passwords
        [&](report::TfrxCustomExportFilter& f) {
          std::string s = pageResult(f);
          return s.empty() ? Within("rows a sheet", dynamic_cast<report::TfrxBIFFExport&>(f).ChunkSize(), 0, 65536) : s;
        }}},
      {"TfrxTXTExport",
       {{{"page numbers", ByName("E_Range"), {"1-2147483647", "2147483648-1"}, "1-2"},
         {"scale x", ByName("E_ScaleX"), {"0", "1", "10000", "10001"}, "150"},
         {"scale y", ByName("E_ScaleY"), {"0", "1", "10000", "10001"}, "150"},
         {"shown page", ByName("EPage"), {"0", "1", "2", "3"}, "1"}},
        0,
        [&](report::TfrxCustomExportFilter& f) {
          auto& t = dynamic_cast<report::TfrxTXTExport&>(f);
          std::string s = pageResult(f);
          if (s.empty()) s = Within("scale x", t.ScaleWidth, 0.01L, 100);
          if (s.empty()) s = Within("scale y", t.ScaleHeight, 0.01L, 100);
          return s;
        }}},
  };
  for (const char* kind : {"TfrxRTFExport", "TfrxHTMLExport", "TfrxODSExport", "TfrxODTExport", "TfrxXLSExport"})
    filterRows[kind] = {{pages}, 0, pageResult};

  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  std::set<std::string> kinds;
  for (int i = 0; i < filters.Count(); ++i) {
    report::TfrxCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
    const std::string kind = filter->ClassName();
    if (!kinds.insert(kind).second) continue;
    auto row = filterRows.find(kind);
    if (row == filterRows.end()) {
      ADD_FAILURE() << "the export " << kind << " is not in the table";
      continue;
    }
    Place p;
    p.name = "export " + kind;
    filter->Report = &r;
    const bool temp = filter->ExportToTemp;
    p.reset = [filter, temp] {
      filter->PageNumbers.clear();
      filter->ExportToTemp = temp;
    };
    p.open = [filter] { filter->ShowModal(); };
    p.fields = row->second.fields;
    p.textEdits = row->second.textEdits;
    auto result = row->second.result;
    p.result = [filter, result] { return result(*filter); };
    places.push_back(p);
  }
  EXPECT_EQ(kinds.size(), filterRows.size()) << "a kind of the table the program no longer registers";

  report::TfrxJPEGExport jpeg(nullptr);
  jpeg.Report = &r;
  {
    Place p;
    p.name = "picture export";
    p.open = [&] { report::vuzShowIMGExportDialog(jpeg); };
    p.reset = [&] { jpeg.PageNumbers.clear(); };
    p.fields = {pages,
                {"quality", ByName("Quality"), quality, "80"},
                {"resolution",
                 ByName("Resolution"),
                 {std::to_string(report::TfrxCustomImageExport::kMinResolution - 1),
                  std::to_string(report::TfrxCustomImageExport::kMinResolution),
                  std::to_string(report::TfrxCustomImageExport::kMaxResolution),
                  std::to_string(report::TfrxCustomImageExport::kMaxResolution + 1)},
                 "150"}};
    p.result = [&] {
      std::string s = pageResult(jpeg);
      if (s.empty()) s = Within("quality", jpeg.JPEGQuality, 0, 100);
      if (s.empty())
        s = Within("resolution", jpeg.Resolution, report::TfrxCustomImageExport::kMinResolution,
                   report::TfrxCustomImageExport::kMaxResolution);
      return s;
    };
    places.push_back(p);
  }
  report::TfrxTXTExport txt(nullptr);
  txt.Report = &r;
  {
    Place p;
    p.name = "text export printer";
    p.open = [&] { report::vuzShowPrnInitDialog(txt); };
    p.reset = [&] { txt.Copies = 1; };
    p.fields = {{"copies",
                 ByName("E1"),
                 {"0", "1", "9999", "10000", "99999"},
                 "3",
                 nullptr,
                 [&] { return static_cast<long double>(txt.Copies); },
                 1,
                 9999}};
    p.result = [&] { return Within("copies", txt.Copies, 1, 9999); };
    places.push_back(p);
  }

  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    CheckEditsKnown(place);
    WalkAll(place);
  }
  std::cout << "cases: " << cases_ << " in " << places.size() << " dialogs, " << known_ << " known faults" << std::endl;
  preview::vuzResetPrinters();
}

// A page list that does not read ("1e40", a page beyond the int range, text)
// reaching each caller of the page-list reader past the dialogs (a report's
// print options, an export filter's PageNumbers as a script or the program
// sets them): the reader raises the runtime's English conversion error, and
// every caller must turn it into a Russian text the user reads, with nothing
// printed and no file left.
TEST_F(NumbersAtTheirExtremes, EveryCallerOfAPageListSaysWhyInRussian) {
  const app::TProgramStartup startup;
  app::TReportEngineStartup engine;
  preview::vuzResetPrinters();
  auto printer = std::make_unique<preview_test::RecordingPrinter>(true, "Recorder");
  preview_test::RecordingPrinter& recording = *printer;
  preview::vuzPrinters().AddPrinter(std::move(printer));
  preview::vuzPrinters().SetPrinterIndex(0);
  apptest::RecorderReportOf rr(scratch.Path(), 100);
  ASSERT_TRUE(rr.Loaded());
  report::TfrxReport& r = rr.Report();
  ASSERT_TRUE(rr.Prepare()) << r.Errors().Text();

  struct Caller {
    std::string name;
    // Runs the caller with the list; true when it went ahead.
    std::function<bool(const AnsiString&)> run;
    // Whether it left anything: a job, a file.
    std::function<bool()> left;
  };
  std::vector<Caller> callers;
  callers.push_back({"print",
                     [&](const AnsiString& pages) {
                       r.PrintOptions()->ShowDialog = false;
                       r.PrintOptions()->PageNumbers = pages;
                       return r.Print();
                     },
                     [&] { return !recording.log.empty(); }});
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  for (int i = 0; i < filters.Count(); ++i) {
    report::TfrxCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
    const std::string ext = filter->DefaultExt.rfind('.', 0) == 0 ? filter->DefaultExt : "." + filter->DefaultExt;
    const std::string file = (folder / ("out-" + std::to_string(i) + ext)).string();
    callers.push_back({std::string("export ") + filter->ClassName(),
                       [&r, filter, file](const AnsiString& pages) {
                         filter->ShowDialog = false;
                         filter->ExportToTemp = false;
                         filter->FileName = rtl::FromNativePath(file);
                         filter->PageNumbers = pages;
                         return r.Export(filter);
                       },
                       [file] { return std::filesystem::exists(file); }});
  }
  for (const char* pages :
       {"1e40", "2147483648", "-2147483649", "12345678901234567890", "NaN", "inf", "a", "1,,2", "-0", "1-2147483648"}) {
    for (const Caller& c : callers) {
      SCOPED_TRACE(c.name + " \"" + pages + "\"");
      recording.log.clear();
      r.Errors().Clear();
      gui::DialogScript script;
      bool ran = false;
      try {
        ran = c.run(pages);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "raised to the caller: " << e.what();
      }
      std::string said = r.Errors().Text();
      for (const auto& box : script.MessageBoxes()) said += box.Text;
      EXPECT_FALSE(ran);
      EXPECT_FALSE(c.left()) << "something was left";
      EXPECT_TRUE(Russian(said)) << "the user reads: " << rtl::AnsiToUtf8(said);
      EXPECT_EQ(said.find("valid"), std::string::npos) << rtl::AnsiToUtf8(said);
    }
  }
  preview::vuzResetPrinters();
}

}  // namespace
