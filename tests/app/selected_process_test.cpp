// One process in every output of the main window. In each state the window
// can reach (the three sort orders, a note changed, a row chosen by the mouse
// or the keys, rows deleted, the archive cleared, a .zrn opened, a read that
// adds processes, a damaged or unreadable file in the list), the highlighted
// row, the chart, the table, the copies, "Печать графика", "Печать отчета",
// "Сохранить…", the notes dialog and the deletion all name the same process.
// Which process a text names is found by decoding every archive file here,
// from the bytes, not through the program's own header code.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/NoteEdit.h"
#include "platform/chart/preview_dialog.h"
#include "platform/gfx/bitmap.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/strings.h"
#include "preview/vuzPreviewForm_gui.h"
#include "report/gui/vuzClass_gui.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "tests/app/form_fixture.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;
using rtl::AnsiString;

namespace {

// An archive file as its bytes say: the start, the point count, the period
// and the channels of its 16-byte header.
struct Decoded {
  std::string file;  // YYMMDD_HHMM.bin
  int minute = 0, hour = 0, day = 0, month = 0, year = 0, points = 0, period = 0, channels = 0;
  bool whole = false;  // a header is there at all
  bool valid = false;  // a process the window can show

  std::string Two(int v) const {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
  }
  // The list's date and time cells.
  AnsiString ListDate() const { return Two(day) + "." + Two(month) + "." + Two(year); }
  AnsiString ListTime() const { return std::to_string(hour) + ":" + Two(minute); }
  // The chart's title line.
  AnsiString Title() const {
    static const std::string months[] = {"янв"_cp, "фев"_cp, "мар"_cp, "апр"_cp, "май"_cp, "июн"_cp,
                                         "июл"_cp, "авг"_cp, "сен"_cp, "окт"_cp, "ноя"_cp, "дек"_cp};
    return "Начало "_cp + std::to_string(day) + " " + months[month - 1] + " " + std::to_string(2000 + year) + ", " +
           std::to_string(hour) + ":" + Two(minute);
  }
  // The table's first row: the date and time of point 1; with relative
  // time no date and the elapsed time 00:00.
  AnsiString TableDate(bool relative) const { return relative ? AnsiString() : ListDate(); }
  AnsiString TableTime(bool relative) const { return relative ? AnsiString("00:00") : Two(hour) + ":" + Two(minute); }
};

Decoded Decode(const std::filesystem::path& path) {
  Decoded d;
  d.file = path.filename().string();
  const std::string b = support::ReadFile(path);
  if (b.size() < 16) return d;
  auto u8 = [&](int i) { return static_cast<int>(static_cast<unsigned char>(b[static_cast<std::size_t>(i)])); };
  d.whole = true;
  d.minute = u8(5);
  d.hour = u8(6);
  d.day = u8(7);
  d.month = u8(8);
  d.year = u8(9);
  d.points = u8(10) | (u8(11) << 8);
  d.period = u8(12);
  d.channels = u8(13);
  const int start = u8(0) | (u8(1) << 8) | ((u8(2) & 1) << 16);
  d.valid = start >= 0x340 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour <= 23 &&
            d.minute <= 59 && d.points > 0 && d.channels >= 3 && d.channels <= 5;
  return d;
}

// A 3-channel archive file made here: its header and points of plausible raw words.
std::string ArchiveBytes(int year, int month, int day, int hour, int minute, int points) {
  std::string b = {0x40,
                   0x03,
                   0x20,
                   0x00,
                   0x00,
                   char(minute),
                   char(hour),
                   char(day),
                   char(month),
                   char(year),
                   char(points & 0xFF),
                   char(points >> 8),
                   10,
                   3,
                   0,
                   0};
  for (int k = 0; k < points; ++k)
    for (int word : {6000 + 10 * k, 1500 + 5 * k, 10000 - 7 * k}) {
      b += char(word & 0xFF);
      b += char(word >> 8);
    }
  return b;
}

// The memos of a prepared page's title band and its master rows.
struct PageTexts {
  std::vector<AnsiString> title;
  std::vector<std::vector<AnsiString>> rows;
};

AnsiString Trimmed(AnsiString s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

PageTexts TextsOf(report::TfrxComponent* page) {
  PageTexts t;
  for (report::TfrxComponent* band : page->Objects()) {
    std::vector<AnsiString> memos;
    for (report::TfrxComponent* o : band->Objects())
      if (auto* m = dynamic_cast<report::TfrxMemoView*>(o)) memos.push_back(Trimmed(m->AnsiText()));
    if (band->ClassName() == "TfrxMasterData") t.rows.push_back(memos);
    if (band->ClassName() == "TfrxReportTitle") t.title = memos;
  }
  return t;
}

std::vector<AnsiString> Lines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != AnsiString::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

std::vector<AnsiString> Cells(const AnsiString& line) {
  std::vector<AnsiString> cells;
  std::size_t at = 0;
  for (std::size_t end; (end = line.find('\t', at)) != AnsiString::npos; at = end + 1)
    cells.push_back(line.substr(at, end - at));
  cells.push_back(line.substr(at));
  return cells;
}

class SelectedProcess;

struct Case {
  const char* name;
  // Files put into the archive before the window starts.
  std::function<void(SelectedProcess&)> before;
  // What the user does after the start-up read.
  std::function<void(SelectedProcess&)> steps;
  // Whether the highlighted row's process is on show (false: a damaged file
  // or an empty list, where the views and their outputs show nothing).
  bool shown;
};

class SelectedProcess : public apptest::FormFixture, public ::testing::WithParamInterface<Case> {
 public:
  void SetUp() override {
    report::ReportClassesGuiStartup();
    preview::vuzPreviewGuiStartup();
    model = std::make_unique<sim::RecorderModel>();
    sim::AddDemoProcesses(*model);
  }
  void TearDown() override {
    chart::SetChartPrintSink(nullptr);
    report::vuzReportHooks().CreatePreviewForm = nullptr;
    report::ReportClassesGuiShutdown();
  }

  void Start() {
    Create();
    form->SetBounds(0, 0, 900, 650);
    form->Show();
    FirstTick();
    form->FormResize(form.get());
    Settle();
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) gui::Application->ProcessMessages();
  }

  // The archive files by name, decoded.
  std::map<std::string, Decoded> Archive() {
    std::map<std::string, Decoded> m;
    for (auto& e : std::filesystem::directory_iterator(folder / "Data"))
      if (e.path().extension() == ".bin") m[e.path().filename().string()] = Decode(e.path());
    return m;
  }
  // The archive file whose list texts are these, "" when none is.
  std::string FileListedAs(const AnsiString& date, const AnsiString& time) {
    if (date.empty()) return {};
    for (const auto& [name, d] : Archive())
      if (d.whole && d.ListDate() == date && d.ListTime() == time) return name;
    return "?" + date + " " + time;
  }

  // --- the user's steps ---
  gui::TStringGrid& List() { return *form->StringGridProcessList; }
  void ClickRow(int row) {
    const gui::TRect r = List().CellRect(1, row);
    gui::simulate::Click(List(), r.Left + 4, r.Top + 4);
    Settle();
  }
  void Key(gui::Word key) {
    gui::simulate::PressKey(List(), key);
    Settle();
  }
  // The notes dialog, as Enter on the list opens it: note n of the current
  // process becomes text. Each action that may open a dialog has a script of
  // its own, so an answer no dialog took goes with it.
  void Note(int n, const AnsiString& text) {
    gui::DialogScript script;
    script.OnModal([n, text](gui::TForm& f) {
      auto& d = dynamic_cast<app::TfrmNoteEdit&>(f);
      (n == 1 ? d.EditNote1 : d.EditNote2)->SetText(text);
      d.btnSave->Click();
    });
    Key(gui::VK_RETURN);
  }
  void Delete() {
    gui::DialogScript script;
    script.AnswerMessageBox(gui::IDYES);
    form->ADeleteProgProcess->Execute();
    Settle();
  }
  void WriteArchiveFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder / "Data");
    support::WriteFile(DataFile(name), bytes);
  }

  bool Relative() { return form->ARelativeTime->Checked(); }

  // --- what each output names ---
  std::string Highlighted() {
    const gui::TGridRect sel = List().Selection();
    if (sel.Top < 1) return {};
    if (sel.Top != sel.Bottom || sel.Top != List().Row())
      return "rows " + std::to_string(sel.Top) + "-" + std::to_string(sel.Bottom) + " around row " +
             std::to_string(List().Row());
    return FileListedAs(List().Cells(0, sel.Top), List().Cells(1, sel.Top));
  }
  std::string ChartTitle() {
    std::vector<AnsiString>& lines = form->Chart1->TitleLines();
    if (lines.empty() || lines[0].empty()) return {};
    for (const auto& [name, d] : Archive())
      if (d.valid && d.Title() == lines[0]) return name;
    return "?" + lines[0];
  }
  // The table's first point and its number of points.
  std::string TableOf(const std::vector<AnsiString>& firstRow, int points) {
    if (points <= 0 || firstRow.size() < 2 || firstRow[1].empty()) return {};
    for (const auto& [name, d] : Archive())
      if (d.valid && d.TableDate(Relative()) == firstRow[0] && d.TableTime(Relative()) == firstRow[1] &&
          d.points == points)
        return name;
    return "?" + firstRow[0] + " " + firstRow[1] + " x " + std::to_string(points);
  }
  std::string Table() {
    gui::TStringGrid& t = *form->StringGridData;
    return TableOf(t.RowCells(1), t.RowCount() - 1);
  }
  std::string Curve() {
    const int n = form->Series1->Count();
    if (n == 0) return {};
    for (const auto& [name, d] : Archive())
      if (d.valid && d.points == n) return name;
    return "? " + std::to_string(n) + " points";
  }
  std::string CopiedTable() {
    gui::Clipboard().SetAsText("");
    form->ACopyData->Execute();
    const std::vector<AnsiString> lines = Lines(gui::Clipboard().AsText());
    if (lines.size() < 2) return {};
    return TableOf(Cells(lines[1]), int(lines.size()) - 1);
  }
  // The first two columns selected down the table: the first point and the count.
  std::string CopiedCell() {
    gui::Clipboard().SetAsText("");
    form->StringGridData->SetSelection({0, 1, 1, form->StringGridData->RowCount() - 1});
    form->ACopySelected->Execute();
    const std::vector<AnsiString> lines = Lines(gui::Clipboard().AsText());
    if (lines.empty()) return {};
    return TableOf(Cells(lines[0]), int(lines.size()));
  }
  // The chart's copy: at the chart's size, its title the chart's.
  std::string CopiedChart() {
    gui::Clipboard().Clear();
    form->ACopyGraphic->Execute();
    gfx::TBitmap b;
    if (!gui::Clipboard().GetBitmap(b)) return {};
    // The chart and the table share one place; the one on show has its size.
    gui::TControl& view = form->Chart1->Visible() ? static_cast<gui::TControl&>(*form->Chart1)
                                                  : static_cast<gui::TControl&>(*form->StringGridData);
    if (b.Width() != view.Width() || b.Height() != view.Height())
      return "? " + std::to_string(b.Width()) + "x" + std::to_string(b.Height());
    return ChartTitle();
  }
  // "Печать графика": the printed page's text, read by an outside reader,
  // names the process by the chart's title.
  std::string PrintedChart() {
    std::string pdf;
    chart::SetChartPrintSink([&](const std::string& doc) {
      pdf = doc;
      return true;
    });
    std::string titleDuring = "(no preview)";
    gui::DialogScript script;
    script.OnModal([&](gui::TForm& preview) {
      titleDuring = ChartTitle();
      if (auto* b = dynamic_cast<gui::TButton*>(preview.FindComponent("PrintButton"))) b->Click();
      if (preview.ModalResult() == gui::mrNone) preview.SetModalResult(gui::mrCancel);
    });
    form->APrintGraph->Execute();
    Settle();
    chart::SetChartPrintSink(nullptr);
    if (titleDuring == "(no preview)") return {};
    // The page names its process by the chart's title only when the title is on.
    if (pdf.empty() || !form->Chart1->TitleVisible() || !support::IsProgram("/usr/bin/pdftotext")) return titleDuring;
    const std::filesystem::path file = folder / "chart.pdf";
    support::WriteFile(file, pdf);
    const std::string text = support::CommandOutput("/usr/bin/pdftotext '" + file.string() + "' - 2>&1");
    for (const auto& [name, d] : Archive())
      if (d.valid && text.find(rtl::AnsiToUtf8(d.Title())) != std::string::npos) return name;
    return titleDuring.empty() ? std::string() : "? printed page without " + titleDuring;
  }
  // "Печать отчета": the title band's start and point count, and the rows.
  std::string PrintedReport() {
    std::string named = "(no preview)";
    gui::DialogScript script;
    script.OnModal([&](gui::TForm& window) {
      preview::TfrxPreviewForm* preview = preview::vuzPreviewFormOf(&window);
      named = "? not the preview";
      if (!preview) return window.SetModalResult(gui::mrCancel);
      preview::TfrxPreview& control = preview::vuzPreviewFormControl(*preview);
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      gui::Application->ProcessMessages();
      while ((control.Building() || control.PageCount() == 0) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gui::Application->ProcessMessages();
      }
      named = ReportNames();
      gui::simulate::PressKey(window, gui::VK_ESCAPE);
      if (window.ModalResult() == gui::mrNone) window.Close();
    });
    form->APrintReport->Execute();
    Settle();
    return named == "(no preview)" ? std::string() : named;
  }
  std::string ReportNames() {
    for (report::TfrxReport* r : {form->vuzReport1, form->vuzReport2, form->vuzReport3}) {
      report::TfrxCustomPreviewPages* pages = r->PreviewPages();
      if (!pages || pages->GetCount() == 0) continue;
      const PageTexts first = TextsOf(pages->GetPage(0));
      int rows = 0;
      for (int i = 0; i < pages->GetCount(); ++i) rows += int(TextsOf(pages->GetPage(i)).rows.size());
      if (first.title.size() < 4) return "? title band";
      for (const auto& [name, d] : Archive())
        if (first.title[1] == "Дата и время "_cp + d.ListDate() + ", " + d.ListTime() &&
            first.title[3] == "Отсчетов: "_cp + std::to_string(d.points) && rows == d.points)
          return name;
      return "? " + first.title[1] + " / " + first.title[3] + " over " + std::to_string(rows) + " rows";
    }
    return "? no pages";
  }
  std::string Saved() {
    const std::filesystem::path target = folder / "saved.zrn";
    std::filesystem::remove(target);
    gui::DialogScript script;
    script.ChooseFile(rtl::FromNativePath(target.string()));
    form->AFileSave->Execute();
    if (!std::filesystem::exists(target)) return {};
    const Decoded d = Decode(target);
    const std::string saved = support::ReadFile(target);
    const std::string name = d.whole ? FileListedAs(d.ListDate(), d.ListTime()) : "? saved file without a header";
    const std::string archive = support::ReadFile(DataFile(name));
    if (archive.empty() || saved.compare(0, archive.size(), archive) != 0) return "? saved bytes of " + name;
    return name;
  }
  // The notes dialog: the note file its note goes into.
  std::string Noted() {
    const AnsiString mark = "метка"_cp;
    Note(2, mark);
    for (auto& e : std::filesystem::directory_iterator(folder / "Data"))
      if (e.path().extension() == ".note" && support::ReadFile(e.path()).find("Note2=" + mark) != std::string::npos)
        return e.path().stem().string() + ".bin";
    return {};
  }
  std::string Deleted() {
    const std::map<std::string, Decoded> before = Archive();
    Delete();
    const std::map<std::string, Decoded> after = Archive();
    std::string gone;
    for (const auto& [name, d] : before)
      if (!after.count(name)) gone += (gone.empty() ? "" : " ") + name;
    return gone;
  }

  // Every output's process, the views' outputs and the file actions apart.
  std::map<std::string, std::string> ViewOutputs() {
    return {{"chart title", ChartTitle()},
            {"chart curve", Curve()},
            {"table", Table()},
            {"Скопировать таблицу", CopiedTable()},
            {"Копировать выделенное", CopiedCell()},
            {"Скопировать график", CopiedChart()},
            {"Печать графика", PrintedChart()},
            {"Печать отчета", PrintedReport()}};
  }
};

std::string Describe(const std::map<std::string, std::string>& outputs) {
  std::string s;
  for (const auto& [what, name] : outputs) s += "\n  " + what + ": " + (name.empty() ? "(none)" : name);
  return s;
}

TEST_P(SelectedProcess, EveryOutputNamesTheHighlightedProcess) {
  support::Watchdog watchdog(std::chrono::seconds(240));
  const Case& c = GetParam();
  if (c.before) c.before(*this);
  Start();
  if (c.steps) c.steps(*this);

  const std::string highlighted = Highlighted();
  if (c.shown)
    ASSERT_FALSE(highlighted.empty()) << "a process is highlighted";
  else
    ASSERT_TRUE(highlighted.empty() || !Archive()[highlighted].valid) << "nothing shown can be highlighted";
  const std::string onShow = c.shown ? highlighted : std::string();
  std::map<std::string, std::string> outputs = ViewOutputs();
  outputs["Сохранить…"] = Saved();
  for (const auto& [what, name] : outputs) {
    // Saving copies the highlighted file, whatever its header holds.
    const std::string expected = what == "Сохранить…" ? highlighted : onShow;
    EXPECT_EQ(name, expected) << what << " in \"" << c.name << "\", highlighted " << highlighted << Describe(outputs);
  }

  // The notes dialog writes to the highlighted process; the list it
  // rebuilds still shows the process it highlights; the deletion removes it.
  if (highlighted.empty() || highlighted[0] == '?') return;
  EXPECT_EQ(Noted(), highlighted) << "notes dialog";
  const std::string afterNotes = Highlighted();
  if (c.shown) {
    EXPECT_EQ(ChartTitle(), afterNotes) << "after the notes dialog";
    EXPECT_EQ(Table(), afterNotes) << "after the notes dialog";
  }
  EXPECT_EQ(Deleted(), afterNotes) << "deletion";
  const std::string last = Highlighted();
  EXPECT_EQ(ChartTitle(), Archive()[last].valid ? last : std::string()) << "after the deletion";
  EXPECT_EQ(Table(), Archive()[last].valid ? last : std::string()) << "after the deletion";
}

const Case kCases[] = {
    {"start-up: the last row", nullptr, nullptr, true},
    {"row 1 clicked", nullptr, [](SelectedProcess& t) { t.ClickRow(1); }, true},
    {"row 2 by the Up key", nullptr, [](SelectedProcess& t) { t.Key(gui::VK_UP); }, true},
    {"row 1 given note 1, by date", nullptr,
     [](SelectedProcess& t) {
       t.ClickRow(1);
       t.Note(1, "1");
     },
     true},
    {"row 1 given note 1, then sorted by note 1", nullptr,
     [](SelectedProcess& t) {
       t.ClickRow(1);
       t.Note(1, "1");
       t.form->ASortByNote1->Execute();
     },
     true},
    {"row 1 given note 2, then sorted by note 2", nullptr,
     [](SelectedProcess& t) {
       t.ClickRow(1);
       t.Note(2, "1");
       t.form->ASortByNote2->Execute();
     },
     true},
    {"sorted by note 1, row 1 clicked, sorted by date", nullptr,
     [](SelectedProcess& t) {
       t.ClickRow(1);
       t.Note(1, "b");
       t.ClickRow(3);
       t.Note(1, "a");
       t.form->ASortByNote1->Execute();
       t.ClickRow(1);
       t.form->ASortByDateTime->Execute();
     },
     true},
    {"sorted by note 1, row 1's note changed", nullptr,
     [](SelectedProcess& t) {
       t.form->ASortByNote1->Execute();
       t.ClickRow(1);
       t.Note(1, "я"_cp);
     },
     true},
    {"relative time and per cent, sorted by note 1 after row 1's note", nullptr,
     [](SelectedProcess& t) {
       t.form->ARelativeTime->Execute();
       t.form->AZoomProc->Execute();
       t.form->ADataGraphic->Execute();
       t.ClickRow(1);
       t.Note(1, "1");
       t.form->ASortByNote1->Execute();
     },
     true},
    {"row 2 deleted", nullptr,
     [](SelectedProcess& t) {
       t.ClickRow(2);
       t.Delete();
     },
     true},
    {"row 1 deleted, row 1 clicked, the read adds it back", nullptr,
     [](SelectedProcess& t) {
       t.ClickRow(1);
       t.Delete();
       t.ClickRow(1);
       t.clock.Advance(3000);
       t.form->ADataReadExecute(t.form->ADataRead);
       t.Settle();
     },
     true},
    {"every row deleted", nullptr,
     [](SelectedProcess& t) {
       for (int i = 0; i < 3; ++i) {
         t.ClickRow(1);
         t.Delete();
       }
     },
     false},
    {"archive cleared", nullptr,
     [](SelectedProcess& t) {
       t.ClickRow(1);
       t.dialogs.AnswerMessageBox(gui::IDYES);
       t.form->AClearProgArch->Execute();
     },
     false},
    {".zrn opened while row 3 is shown", nullptr,
     [](SelectedProcess& t) {
       const std::filesystem::path zrn = t.folder / "import.zrn";
       support::WriteFile(zrn, ArchiveBytes(13, 3, 2, 12, 0, 4) + "Note1:" + "a" + std::string(1, '\0'));
       t.ClickRow(3);
       t.form->ASortByNote1->Execute();
       t.dialogs.ChooseFile(rtl::FromNativePath(zrn.string()));
       t.form->AFileOpen->Execute();
     },
     true},
    {"a damaged file (month 13) clicked after a process was shown",
     [](SelectedProcess& t) { t.WriteArchiveFile("131301_0000.bin", ArchiveBytes(13, 13, 1, 0, 0, 4)); },
     [](SelectedProcess& t) {
       t.dialogs.AnswerOtherMessageBoxes(gui::IDOK);
       t.ClickRow(1);
       t.ClickRow(4);
     },
     false},
    // The chart's title on ("Показывать заголовок графика"): the printed
    // chart names its process, and the window is freed with a title drawn.
    {"the chart title on, row 1 given note 1, sorted by note 1", nullptr,
     [](SelectedProcess& t) {
       t.form->AGraphTitle->Execute();
       t.ClickRow(1);
       t.Note(1, "1");
       t.form->ASortByNote1->Execute();
     },
     true},
    {"the chart title on, a damaged file clicked after a process",
     [](SelectedProcess& t) { t.WriteArchiveFile("131301_0000.bin", ArchiveBytes(13, 13, 1, 0, 0, 4)); },
     [](SelectedProcess& t) {
       t.form->AGraphTitle->Execute();
       t.dialogs.AnswerOtherMessageBoxes(gui::IDOK);
       t.ClickRow(1);
       t.ClickRow(4);
     },
     false},
    {"a file shorter than a header sorts first, row 2 clicked",
     [](SelectedProcess& t) { t.WriteArchiveFile("000101_0000.bin", "short"); },
     [](SelectedProcess& t) { t.ClickRow(2); }, true},
};

// Named in messages by its name (its raw bytes include padding nobody set).
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string s;
  for (char ch : std::string(info.param.name)) s += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return std::to_string(info.index) + "_" + s.substr(0, 40);
}

INSTANTIATE_TEST_SUITE_P(States, SelectedProcess, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
