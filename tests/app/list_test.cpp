// The process list, the note files, the notes dialog and the configuration
// file, through the main window in a scratch program folder.
#include <random>
#include <set>
#include <sstream>

#include "app/NoteEdit.h"
#include "app/NoteFile.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/simulate.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/inifiles.h"
#include "tests/app/form_fixture.h"
#include "tests/app/header_builder.h"
#include "tests/app/independent_models.h"
#include "tests/support/external_tools.h"

using namespace rtl::literals;
using apptest::ReadFile;

namespace {

class ListTest : public apptest::FormFixture {
 public:
  // An archive file with a valid header for the given start.
  void AddArchive(int year, int month, int day, int hour, int minute, int points = 10, int period = 5,
                  int channels = 3) {
    const app::TProcessHeader h = apptest::MakeHeader({.min = minute,
                                                       .hour = hour,
                                                       .day = day,
                                                       .month = month,
                                                       .year = year,
                                                       .points = points,
                                                       .period = period,
                                                       .channels = channels});
    std::string bytes(h.Bytes.begin(), h.Bytes.end());
    bytes.append(std::size_t(points * channels * 2), '\x11');
    std::ofstream(DataFile(app::ProcessFileName(h)), std::ios::binary) << bytes;
  }
  std::string Ini(const char* section, const char* key) {
    return rtl::GetPrivateProfileString(section, key, "<none>", 100, (folder / "Zarnik.ini").string());
  }
  void WriteIni(const std::string& text) { std::ofstream(folder / "Zarnik.ini") << text; }
  std::vector<std::string> DateColumn() {
    std::vector<std::string> d;
    for (int r = 1; r < Rows(); ++r) d.push_back(Cell(0, r) + " " + Cell(5, r));
    return d;
  }
};

}  // namespace

TEST(ProcessListSort, ExchangeSortByteOrder) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<std::string> sorted;
  } cases[] = {
      {{"B", "B", "A"}, {"A", "B", "B"}},
      {{"Цех"_cp, "Line", ""}, {"", "Line", "Цех"_cp}},
      {{"а"_cp, "Я"_cp, "Ё"_cp, "ё"_cp, "А"_cp}, {"Ё"_cp, "ё"_cp, "А"_cp, "Я"_cp, "а"_cp}},
      {{"ab", "a", "9", "Z", "z"}, {"9", "Z", "a", "ab", "z"}},
  };
  for (const auto& c : cases) {
    std::vector<rtl::AnsiString> keys(c.keys.begin(), c.keys.end());
    std::vector<rtl::AnsiString> names = keys;
    app::TForm1::SortNames(names, keys);
    EXPECT_EQ(keys, c.sorted);
  }
  // Equal keys are never swapped, yet the order is not kept: B1, B2, A give A, B2, B1.
  std::vector<rtl::AnsiString> keys = {"B", "B", "A"}, names = {"B1", "B2", "A"};
  app::TForm1::SortNames(names, keys);
  EXPECT_EQ(names, (std::vector<rtl::AnsiString>{"A", "B2", "B1"}));
}

TEST_F(ListTest, EmptyArchiveGivesOneEmptyRow) {
  Create();
  EXPECT_EQ(Rows(), 2);
  EXPECT_TRUE(form->ProcessListEmpty());
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Cell(c, 1), "");
  EXPECT_EQ(Cell(0, 0), "Дата"_cp);
  EXPECT_EQ(Cell(4, 0), "Всего отсчетов"_cp);
  EXPECT_EQ(Cell(5, 0), "Вид продукции"_cp);
  EXPECT_EQ(Cell(6, 0), "Место установки"_cp);
  EXPECT_EQ(form->RowFileName(1), "");
  EXPECT_EQ(form->RowFileName(-1), "");
  EXPECT_EQ(form->RowFileName(5), "");
  // A missing folder gives an empty list too.
  std::filesystem::remove_all(folder / "Data");
  form->RefreshProcessList();
  EXPECT_TRUE(form->ProcessListEmpty());
}

TEST_F(ListTest, RowsSortedByStartOrNoteAndTheRowNumberKept) {
  AddArchive(13, 3, 7, 9, 5, 91, 10);
  AddArchive(12, 12, 31, 23, 59);
  AddArchive(13, 1, 5, 0, 0, 1);
  std::ofstream(DataFile("130101_0000.bin")) << "";  // cannot give a header: an empty row
  std::ofstream(DataFile("notes.bin")) << "x";       // not an archive name
  Create();
  ASSERT_EQ(Rows(), 5);
  EXPECT_EQ(Cell(0, 1), "31.12.12");
  EXPECT_EQ(Cell(1, 1), "23:59");
  EXPECT_EQ(Cell(0, 2), "");  // 130101_0000.bin holds no header: its row stays empty
  EXPECT_EQ(Cell(1, 2), "");
  EXPECT_EQ(Cell(0, 4), "07.03.13");
  EXPECT_EQ(Cell(2, 4), "15:00");
  EXPECT_EQ(Cell(3, 4), "10");
  EXPECT_EQ(Cell(4, 4), "91");
  EXPECT_EQ(Cell(2, 3), "0:00");
  EXPECT_EQ(form->StringGridProcessList->Row(), 4);  // the last one
  EXPECT_EQ(form->RowFileName(4), "130307_0905.bin");
  EXPECT_TRUE(form->ADeleteGaugeProcess->Enabled());  // the click handler ran

  // Notes: sorted by note 1, the same row number stays current.
  app::TForm1::WriteNote("121231_2359.bin", 1, "Цех"_cp);
  app::TForm1::WriteNote("130307_0905.bin", 1, "Line");
  form->StringGridProcessList->SetRow(2);
  form->ASortByNote1Execute(form->ASortByNote1);
  EXPECT_EQ(Ini("Config", "Sort"), "byNote1");
  EXPECT_TRUE(form->ASortByNote1->Checked());
  EXPECT_FALSE(form->ASortByDateTime->Checked());
  // The two without a note come first, in the order the folder lists them.
  auto dates = DateColumn();
  EXPECT_EQ(std::vector<std::string>(dates.begin() + 2, dates.end()),
            (std::vector<std::string>{"07.03.13 Line", std::string("31.12.12 ") + "Цех"_cp}));
  EXPECT_EQ(form->StringGridProcessList->Row(), 2);
  form->ASortByDateTime->Execute();
  EXPECT_EQ(Ini("Config", "Sort"), "ByDateTime");
  EXPECT_EQ(Cell(0, 1), "31.12.12");
}

TEST_F(ListTest, SavedTestNeedsTheRowAndTheFullSize) {
  AddArchive(13, 3, 7, 9, 5, 91, 10, 4);
  Create();
  app::TProcessHeader h = app::Recorder().Current;
  EXPECT_TRUE(form->IsProcessSaved(h));
  std::string bytes = ReadFile(DataFile("130307_0905.bin"));
  bytes.pop_back();
  std::ofstream(DataFile("130307_0905.bin"), std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_FALSE(form->IsProcessSaved(h));
  h.Bytes[5] = 6;  // another start: no row
  EXPECT_FALSE(form->IsProcessSaved(h));
}

TEST_F(ListTest, NoteFilesExistOnlyWithANote) {
  Create();
  const std::string name = "130307_0905.bin";
  const auto note = DataFile("130307_0905.note");
  app::TForm1::WriteNote(name, 1, "");
  EXPECT_FALSE(std::filesystem::exists(note));
  app::TForm1::WriteNote(name, 2, "Сушило 3"_cp);
  EXPECT_TRUE(std::filesystem::exists(note));
  EXPECT_EQ(app::TForm1::ReadNote(name, 2), "Сушило 3"_cp);
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), "");
  app::TForm1::WriteNote(name, 1, "Кирпич"_cp);
  app::TForm1::WriteNote(name, 2, "");
  EXPECT_TRUE(std::filesystem::exists(note));
  app::TForm1::WriteNote(name, 1, "");
  EXPECT_FALSE(std::filesystem::exists(note));
  // A long note is stored whole but reads back cut to 510 characters.
  const std::string longNote(600, 'x');
  app::TForm1::WriteNote(name, 1, longNote);
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), longNote.substr(0, 510));
  EXPECT_EQ(app::TForm1::ReadNote("", 1), "");
}

TEST(NoteFileText, NotesReadBackExactly) {
  struct Case {
    const char* what;
    std::string text;
    int note;
    std::string expected;
  } cases[] = {
      {"blanks and quotes kept", "[Note]\r\nNote1=  \"quoted\"  \r\n", 1, "  \"quoted\"  "},
      {"second key", "[Note]\r\nNote1=a\r\nNote2= b \r\n", 2, " b "},
      {"key case and blanks around the key", "[note]\n  NOTE2 =x=y\n", 2, "x=y"},
      {"another section's key", "[Other]\nNote1=no\n[Note]\nNote2=yes\n", 1, ""},
      {"the first of two", "[Note]\nNote1=first\nNote1=second\n", 1, "first"},
      {"cut to 510", "[Note]\nNote1=" + std::string(600, 'x') + "\n", 1, std::string(510, 'x')},
      {"no section", "Note1=loose\n", 1, ""},
      {"last line without a break", "[Note]\nNote1=end", 1, "end"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::NoteFromText(c.text, c.note), c.expected) << c.what;
}

TEST_F(ListTest, NotesKeepBlanksAndQuotesAndHostileNoteFilesAreHarmless) {
  Create();
  const std::string name = "130307_0905.bin";
  app::TForm1::WriteNote(name, 1, "  \"quoted\"  ");
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), "  \"quoted\"  ");
  // A note file of nothing but line breaks, far beyond what two notes fill,
  // reads as no note; a named pipe in its place does not stall.
  std::ofstream(DataFile("130307_0905.note"), std::ios::binary | std::ios::trunc) << std::string(1 << 20, '\n');
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), "");
  std::filesystem::remove(DataFile("130307_0905.note"));
  ASSERT_EQ(std::system(("mkfifo '" + DataFile("130307_0905.note").string() + "'").c_str()), 0);
  EXPECT_EQ(app::TForm1::ReadNote(name, 2), "");
}

// A note longer than the notes dialog keeps (written through WriteNote, or
// a note file made elsewhere) reads back cut to 510 characters, and the
// other note of the same file still reads back, in the list too. Fails
// while only a fixed prefix of the note file is read: note 2 behind a long
// note 1 is lost to the list, the sort, the notes dialog and saved files.
TEST_F(ListTest, ALongNoteLeavesTheOtherNoteReadable) {
  AddArchive(13, 3, 7, 9, 5);
  Create();
  const std::string name = "130307_0905.bin";
  const std::string longNote(5000, 'x');
  app::TForm1::WriteNote(name, 1, longNote);
  app::TForm1::WriteNote(name, 2, "Сушило 3"_cp);
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), longNote.substr(0, 510));
  EXPECT_EQ(app::TForm1::ReadNote(name, 2), "Сушило 3"_cp);
  form->RefreshProcessList();
  EXPECT_EQ(Cell(6, 1), "Сушило 3"_cp);
}

// A file whose name and header disagree is named by its file: deleting its
// row removes that file, never the one its header would name.
TEST_F(ListTest, RowsStandForTheirOwnFiles) {
  AddArchive(13, 3, 7, 9, 5);
  std::filesystem::copy_file(DataFile("130307_0905.bin"), DataFile("130101_0000.bin"));
  Create();
  ASSERT_EQ(Rows(), 3);
  EXPECT_EQ(form->RowFileName(1), "130101_0000.bin");
  EXPECT_EQ(form->RowFileName(2), "130307_0905.bin");
  form->StringGridProcessList->SetSelection({0, 1, 6, 1});
  form->ADeleteProgProcessExecute(nullptr);
  EXPECT_EQ(DataFiles(), std::vector<std::string>{"130307_0905.bin"});
  EXPECT_EQ(form->RowFileName(1), "130307_0905.bin");
}

TEST_F(ListTest, NotesDialogSavesWhatChangedCancelWritesNothing) {
  AddArchive(13, 3, 7, 9, 5);
  Create();
  // Cancel: nothing written, yet the list is rebuilt.
  dialogs.OnModal([](gui::TForm& f) {
    auto& d = dynamic_cast<app::TfrmNoteEdit&>(f);
    d.EditNote1->SetText("Кирпич"_cp);
    d.btnCancel->Click();
  });
  form->ANoteEditExecute(form->ANoteEdit);
  EXPECT_FALSE(std::filesystem::exists(DataFile("130307_0905.note")));

  // Save: the note and a title; the edits are limited to what reads back.
  dialogs.OnModal([](gui::TForm& f) {
    auto& d = dynamic_cast<app::TfrmNoteEdit&>(f);
    EXPECT_EQ(d.EditNote1->MaxLength(), 510);
    EXPECT_EQ(d.EditTitle1->MaxLength(), 39);
    EXPECT_FALSE(d.EditTitle1->Enabled());
    d.CheckBoxTitle->SetChecked(true);
    d.CheckBoxTitleClick(nullptr);
    EXPECT_TRUE(d.EditTitle1->Enabled());
    d.EditNote1->SetText("Кирпич"_cp);
    d.EditTitle2->SetText("Сушило"_cp);
    d.btnSave->Click();
  });
  gui::Word enter = gui::VK_RETURN;
  form->FormKeyDown(form.get(), enter, {});
  EXPECT_EQ(app::TForm1::ReadNote("130307_0905.bin", 1), "Кирпич"_cp);
  EXPECT_EQ(app::TForm1::ReadNote("130307_0905.bin", 2), "");
  EXPECT_EQ(Cell(5, 1), "Кирпич"_cp);
  EXPECT_EQ(Cell(6, 0), "Сушило"_cp);
  EXPECT_EQ(form->ASortByNote2->Caption(), "По столбцу \"Сушило\""_cp);
  EXPECT_EQ(Ini("Config", "Note2Name"), "Сушило"_cp);
  EXPECT_EQ(Ini("Config", "Note1Name"), "<none>");
}

// Notes and their titles are kept in 1251. The dialog's edits show what the
// user types or pastes as it is; a character 1251 lacks is not dropped
// unseen: Save asks first, naming the characters. Yes saves without them,
// No leaves the dialog open on the edit that holds them and saves nothing.
// The dialog opens on note 1's edit, so typing and Enter save a note at once.
TEST_F(ListTest, NotesDialogAsksBeforeLosingWhatANoteCannotKeepAndOpensOnNote1) {
  AddArchive(13, 3, 7, 9, 5);
  Create();
  enum Way { Typed, Pasted };
  const struct Case {
    Way way;
    std::string text;   // UTF-8, as the user's keyboard or clipboard gives it
    std::string lost;   // UTF-8, the characters the question names ("": no question)
    int answer;         // to the question
    std::string saved;  // 1251, as the note keeps it
  } cases[] = {
      {Typed, "M\xC3\xBCller", "\xC3\xBC", gui::IDYES, "Mller"},
      {Pasted, "M\xC3\xBCller", "\xC3\xBC", gui::IDYES, "Mller"},
      {Typed, "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB4\xD1\x83\xD0\xBA\xD1\x82 \xC3\xBC\xF0\x9F\x98\x80 1",
       "\xC3\xBC\xF0\x9F\x98\x80", gui::IDYES, "Продукт  1"_cp},
      {Pasted, "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB4\xD1\x83\xD0\xBA\xD1\x82 \xC3\xBC\xF0\x9F\x98\x80 1",
       "\xC3\xBC\xF0\x9F\x98\x80", gui::IDYES, "Продукт  1"_cp},
      {Typed, "ab", "", 0, "ab"},
      // 日本 typed, and No: nothing is saved, the earlier note stays.
      {Typed, "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", gui::IDNO, "ab"},
      {Pasted, "x\xE6\x97\xA5\xE6\x9C\xACy", "\xE6\x97\xA5\xE6\x9C\xAC", gui::IDYES, "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.way == Typed ? " typed" : " pasted"));
    std::string shownNote, shownTitle;
    bool stayedOpen = false, focusOnNote = false;
    const std::size_t boxes = dialogs.MessageBoxes().size();
    if (c.answer) dialogs.AnswerMessageBox(c.answer);
    dialogs.OnModal([&](gui::TForm& f) {
      auto& d = dynamic_cast<app::TfrmNoteEdit&>(f);
      EXPECT_EQ(d.ActiveControl(), d.EditNote1);
      gui::simulate::Click(*d.CheckBoxTitle, 5, 5);
      for (gui::TEdit* e : {d.EditNote1, d.EditTitle2}) {
        e->SelectAll();
        if (c.way == Typed) {
          gui::simulate::TypeText(*e, rtl::FromNativeText(c.text));
        } else {
          gui::Clipboard().SetAsText(rtl::FromNativeText(c.text));
          gui::simulate::PressKey(*e, 'V', gui::TShiftState{gui::TShiftState::ssCtrl});
        }
      }
      shownNote = rtl::NativeText(d.EditNote1->Text());
      shownTitle = rtl::NativeText(d.EditTitle2->Text());
      gui::simulate::PressKey(*d.EditNote1, gui::VK_RETURN);
      stayedOpen = d.ModalResult() == gui::mrNone;
      focusOnNote = d.ActiveControl() == d.EditNote1;
      if (stayedOpen) d.SetModalResult(gui::mrAbort);
    });
    const std::string titleBefore = Ini("Config", "Note2Name");
    form->ANoteEditExecute(form->ANoteEdit);
    EXPECT_EQ(shownNote, c.text);
    EXPECT_EQ(shownTitle, c.text);
    if (c.lost.empty()) {
      EXPECT_EQ(dialogs.MessageBoxes().size(), boxes);
    } else {
      ASSERT_EQ(dialogs.MessageBoxes().size(), boxes + 1);
      const gui::MessageBoxRecord& box = dialogs.MessageBoxes().back();
      EXPECT_EQ(box.Text, "Примечания и их названия хранятся в кодировке Windows-1251, в ней нет символов: "_cp +
                              rtl::FromNativeText(c.lost) + "\nСохранить без них?"_cp);
      EXPECT_EQ(box.Flags & 0xF, unsigned(gui::MB_YESNO));
    }
    EXPECT_EQ(stayedOpen, c.answer == gui::IDNO);
    if (c.answer == gui::IDNO) {
      EXPECT_TRUE(focusOnNote);
    }
    EXPECT_EQ(app::TForm1::ReadNote("130307_0905.bin", 1), c.saved);
    EXPECT_EQ(Ini("Config", "Note2Name"), c.answer == gui::IDNO ? titleBefore : c.saved);
  }
  EXPECT_EQ(dialogs.PendingAnswers(), 0);

  // Opened afresh, the focus is on note 1: what is typed there and Enter
  // are saved.
  dialogs.OnModal([&](gui::TForm& f) {
    gui::TControl* focused = f.ActiveControl();
    ASSERT_NE(focused, nullptr);
    dynamic_cast<gui::TEdit&>(*focused).SelectAll();
    gui::simulate::TypeText(*focused, "xy");
    gui::simulate::PressKey(*focused, gui::VK_RETURN);
    if (f.ModalResult() == gui::mrNone) f.SetModalResult(gui::mrAbort);
  });
  form->ANoteEditExecute(form->ANoteEdit);
  EXPECT_EQ(app::TForm1::ReadNote("130307_0905.bin", 1), "xy");
}

// The list under the mouse and the keys, as the user works it: a left click
// makes a row current and shows it, the right button pops the list's menu
// beside the pointer without moving the row, a double click or Enter opens
// the notes, Ctrl+R and Alt+R read from the recorder.
TEST_F(ListTest, MouseAndKeysOnTheShownList) {
  AddArchive(13, 3, 7, 9, 5);
  AddArchive(13, 3, 8, 9, 5);
  AddArchive(13, 3, 9, 9, 5);
  Create();
  form->SetBounds(0, 0, 800, 600);
  form->Show();
  gui::Application->ProcessMessages();
  gui::TStringGrid* g = form->StringGridProcessList;
  ASSERT_EQ(g->Row(), 3);
  const gui::TRect row1 = g->CellRect(2, 1), row2 = g->CellRect(2, 2);
  form->SetPanelText(0, "x");
  form->ADeleteProgProcess->SetEnabled(false);
  gui::simulate::Click(*g, row1.Left + 5, row1.Top + 5);
  EXPECT_EQ(g->Row(), 1);
  EXPECT_EQ(Panel(0), "");
  EXPECT_TRUE(form->ADeleteProgProcess->Enabled());

  gui::simulate::Click(*g, row2.Left + 5, row2.Top + 5, gui::mbRight);
  EXPECT_EQ(g->Row(), 1);
  const gui::TPoint at = g->ClientToScreen({row2.Left + 5, row2.Top + 5});
  EXPECT_TRUE(form->PopupMenuList->IsShown());
  EXPECT_EQ(form->PopupMenuList->PopupPoint(), (gui::TPoint{at.X + 3, at.Y + 3}));
  form->PopupMenuList->CloseMenu();
  std::vector<std::string> entries;
  gui::TMenuItem* items = form->PopupMenuList->Items();
  for (int i = 0; i < items->Count(); ++i) {
    std::string e = items->Items(i)->Caption();
    for (int j = 0; j < items->Items(i)->Count(); ++j)
      e += (j ? ", " : ": ") + std::string(items->Items(i)->Items(j)->Caption());
    entries.push_back(e);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{
                         "Добавить/редактировать примечания"_cp, "-",
                         "Сортировка процессов регистрации: По дате и времени, По столбцу \"Вид продукции\", "
                         "По столбцу \"Место установки\""_cp,
                         "-",
                         "Удаление процессов регистрации: Удаление процесса регистрации в приборе, Удаление процесса "
                         "регистрации на компьютере, Полное удаление процесса (в приборе и на компьютере), -, Очистка "
                         "архива в приборе, Очистка архива на компьютере"_cp,
                         "-", "Считать процесс регистрации из файла..."_cp,
                         "Сохранить выбранный процесс регистрации в файл..."_cp}));

  int notes = 0;
  auto noteDialog = [&](gui::TForm& f) {
    notes += dynamic_cast<app::TfrmNoteEdit*>(&f) != nullptr;
    f.SetModalResult(gui::mrCancel);
  };
  dialogs.OnModal(noteDialog);
  gui::simulate::DoubleClick(*g, row1.Left + 5, row1.Top + 5);
  EXPECT_EQ(notes, 1);
  for (gui::TControl* c : std::initializer_list<gui::TControl*>{g, form->StringGridData}) {
    dialogs.OnModal(noteDialog);
    gui::simulate::PressKey(*c, gui::VK_RETURN);
  }
  EXPECT_EQ(notes, 3);
  EXPECT_EQ(dialogs.PendingAnswers(), 0);

  struct Keys {
    gui::Word key;
    gui::TShiftState shift;
    int reads;
  } keys[] = {{'R', gui::TShiftState{gui::TShiftState::ssCtrl}, 1},
              {'R', gui::TShiftState{gui::TShiftState::ssAlt}, 1},
              {gui::VK_F3, gui::TShiftState{gui::TShiftState::ssAlt}, 0},
              {'R', {}, 0}};
  for (const Keys& k : keys) {
    const int before = Sent(0x01, 0xFE);
    gui::simulate::PressKey(*g, k.key, k.shift);
    EXPECT_EQ(Sent(0x01, 0xFE) - before, k.reads) << k.key;
  }
}

// The notes dialog under real keys: typed text, then Enter or Esc where the
// focus is. Enter saves unless it is pressed on "Отмена", which cancels.
TEST_F(ListTest, NotesDialogAnswersEnterAndEscWhereverTheFocusIs) {
  AddArchive(13, 3, 7, 9, 5);
  Create();
  enum Target { Note1, Title2, CheckBox, CancelButton };
  struct Case {
    Target target;
    gui::Word key;
    bool saved;
  } cases[] = {{Note1, gui::VK_RETURN, true},  {Title2, gui::VK_RETURN, true},  {CheckBox, gui::VK_RETURN, true},
               {Note1, gui::VK_ESCAPE, false}, {Title2, gui::VK_ESCAPE, false}, {CancelButton, gui::VK_RETURN, false}};
  int i = 0;
  for (const Case& c : cases) {
    const std::string note = "Note " + std::to_string(++i), title = "Title " + std::to_string(i);
    dialogs.OnModal([&](gui::TForm& f) {
      auto& d = dynamic_cast<app::TfrmNoteEdit&>(f);
      gui::simulate::Click(*d.CheckBoxTitle, 5, 5);
      ASSERT_TRUE(d.EditTitle2->Enabled());
      d.EditNote1->SetText("");
      gui::simulate::TypeText(*d.EditNote1, note);
      d.EditTitle2->SetText("");
      gui::simulate::TypeText(*d.EditTitle2, title);
      gui::TControl* targets[] = {d.EditNote1, d.EditTitle2, d.CheckBoxTitle, d.btnCancel};
      gui::simulate::PressKey(*targets[c.target], c.key);
      // A key that answered nothing would leave the dialog open.
      if (d.ModalResult() == gui::mrNone) {
        ADD_FAILURE() << "the key answered nothing, case " << i;
        d.SetModalResult(gui::mrAbort);
      }
    });
    const std::string noteBefore = app::TForm1::ReadNote("130307_0905.bin", 1), titleBefore = Cell(6, 0);
    form->ANoteEditExecute(form->ANoteEdit);
    EXPECT_EQ(app::TForm1::ReadNote("130307_0905.bin", 1), c.saved ? note : noteBefore) << i;
    EXPECT_EQ(Cell(6, 0), c.saved ? title : titleBefore) << i;
  }
}

TEST_F(ListTest, KeepingTheCurrentRowInView) {
  for (int i = 0; i < 30; ++i) AddArchive(13, 1 + i / 28, 1 + i % 28, 8, 0);
  Create();
  form->SetBounds(0, 0, 800, 900);
  form->GroupBoxProcessList->SetHeight(220);
  form->Show();
  gui::Application->ProcessMessages();
  form->StringGridProcessList->Sync();
  ASSERT_GE(form->StringGridProcessList->VisibleRowCount(), 6);
  // The grid cannot scroll past its last row: the top row stops at n - v.
  const int v = form->StringGridProcessList->VisibleRowCount(), n = 31;
  struct Case {
    int row, top;
  } cases[] = {{10, 7}, {29, 25}, {30, 25}, {3, 1}, {5, 2}};
  for (const auto& c : cases) {
    form->StringGridProcessList->SetRow(c.row);
    form->KeepRowVisible();
    EXPECT_EQ(form->StringGridProcessList->TopRow(), std::min(c.top, n - v)) << c.row;
  }
}

// --- Zarnik.ini ---

TEST_F(ListTest, FirstStartWithoutConfiguration) {
  Create();
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Top(), 0);
  EXPECT_EQ(form->Width(), 360);
  EXPECT_EQ(form->Height(), 440);
  EXPECT_TRUE(form->ADataTable->Checked());
  EXPECT_FALSE(form->ADataGraphic->Checked());
  EXPECT_TRUE(form->AZoom10mm->Checked());
  EXPECT_TRUE(form->AZoomMm->Checked());
  EXPECT_TRUE(form->APoints->Checked());
  EXPECT_TRUE(form->ALegend->Checked());
  EXPECT_FALSE(form->ACalibr->Visible());
  EXPECT_FALSE(form->AFlash->Visible());
  EXPECT_TRUE(form->ASortByDateTime->Checked());
  EXPECT_FALSE(form->GroupBoxShrinkShift->Visible());
  EXPECT_EQ(Ini("Config", "Uses"), "1");
  EXPECT_EQ(Ini("Config", "COMPortNumber"), "1");
  EXPECT_EQ(line->deviceName, "\\\\.\\COM1");
  EXPECT_EQ(Panel(2), "COM1");
  EXPECT_TRUE(form->ACOM[0]->Checked());
  EXPECT_EQ(form->ACOM[1]->Caption(), "COM3");
  EXPECT_FALSE(form->ACOM[2]->Visible());
  EXPECT_FALSE(form->AProcStart->Enabled());
  EXPECT_TRUE(form->ADeleteProgProcess->Enabled());  // the one-row list was "clicked"
  EXPECT_EQ(rtl::CurrentFormatSettings().DecimalSeparator, ',');
}

TEST_F(ListTest, ConfigurationValuesAndTheirLimits) {
  struct Case {
    const char* ini;
    std::function<void(ListTest&)> check;
  } cases[] = {
      {"[Config]\nCOMPortNumber=0\n", [](ListTest& t) { EXPECT_EQ(t.Ini("Config", "COMPortNumber"), "1"); }},
      {"[Config]\nCOMPortNumber=51\n", [](ListTest& t) { EXPECT_EQ(t.Ini("Config", "COMPortNumber"), "1"); }},
      {"[Config]\nCOMPortNumber=3\n",
       [](ListTest& t) {
         EXPECT_EQ(t.Ini("Config", "COMPortNumber"), "3");
         EXPECT_EQ(t.line->deviceName, "\\\\.\\COM3");
         EXPECT_TRUE(t.form->ACOM[1]->Checked());
       }},
      {"[FormMain]\nLeft=-20\nWidth=100000\nTop=5\nHeight=500\n",
       [](ListTest& t) {
         EXPECT_EQ(t.form->Left(), 0);
         EXPECT_EQ(t.form->Width(), gui::Screen->Width());
         EXPECT_EQ(t.form->Top(), 5);
         EXPECT_EQ(t.form->Height(), 500);
       }},
      {"[Config]\nShrinkZoom=2x\nShrinkUnit=Proc\nUseShrinkShift=Y\nSort=ByDateTime\n",
       [](ListTest& t) {
         EXPECT_TRUE(t.form->AZoom20mm->Checked());
         EXPECT_TRUE(t.form->AZoomProc->Checked());
         EXPECT_TRUE(t.form->GroupBoxShrinkShift->Visible());
         EXPECT_TRUE(t.form->ASortByDateTime->Checked());
       }},
      {"[Config]\nShrinkZoom=abc\nSort=byNote2\nNote1Name=Product\nCalibr=Yes\nFlash=Y\n[FormMain]\nGraphVisible=1\n",
       [](ListTest& t) {
         EXPECT_TRUE(t.form->AZoomAuto->Checked());
         EXPECT_TRUE(t.form->ASortByNote2->Checked());
         EXPECT_EQ(t.form->ASortByNote1->Caption(), "По столбцу \"Product\""_cp);
         EXPECT_EQ(t.Cell(5, 0), "Product");
         EXPECT_TRUE(t.form->ACalibr->Visible());
         EXPECT_TRUE(t.form->AFlashFileRd->Visible());
         EXPECT_TRUE(t.form->ADataGraphic->Checked());
       }},
      // Text where a number belongs counts as the default instead of ending start-up.
      {"[Config]\nUses=many\nCOMPortNumber=one\n[FormMain]\nWidth=wide\nLeft=x\n",
       [](ListTest& t) {
         EXPECT_EQ(t.Ini("Config", "Uses"), "1");
         EXPECT_EQ(t.line->deviceName, "\\\\.\\COM1");
         EXPECT_EQ(t.form->Width(), 360);
         EXPECT_TRUE(t.form->Timer1 != nullptr);
       }},
      {"[Config]\nUses=41\n", [](ListTest& t) { EXPECT_EQ(t.Ini("Config", "Uses"), "42"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    std::filesystem::remove(folder / "Zarnik.ini");
    WriteIni(c.ini);
    Create();
    c.check(*this);
  }
}

TEST_F(ListTest, ClosingStoresTheBoundsAndPortChoiceIsStoredWhateverTheOutcome) {
  Create();
  form->SetBounds(30, 40, 500, 600);
  gui::TCloseAction action = gui::caFree;
  form->FormClose(form.get(), action);
  EXPECT_EQ(Ini("FormMain", "Maximized"), "0");
  EXPECT_EQ(Ini("FormMain", "Left"), "30");
  EXPECT_EQ(Ini("FormMain", "Width"), "500");
  EXPECT_FALSE(line->Enabled());

  // Choosing a missing port: Ignore, yet the number is stored.
  dialogs.AnswerMessageBox(gui::IDIGNORE);
  form->NewCOM_Port(7);
  EXPECT_EQ(Ini("Config", "COMPortNumber"), "7");
  EXPECT_EQ(Panel(2), "COM7");
  EXPECT_FALSE(form->ACOM[0]->Checked());
  // The port actions choose by their tag.
  form->ACOM[1]->Execute();
  EXPECT_EQ(Ini("Config", "COMPortNumber"), "3");
  EXPECT_TRUE(form->ACOM[1]->Checked());
}

// --- the list against an independent model, on the shown window ---

namespace {

// A note key as the model reads it: "_" for an empty one.
std::string HexOf(const std::string& s) { return s.empty() ? "_" : apptest::HexText(s); }

// Runs tests/app/independent/list_model.py over the requests, one answer a line.
std::vector<std::string> ListModel(const std::string& python, const std::filesystem::path& scratch,
                                   const std::string& requests) {
  std::ofstream(scratch / "list_model.in") << requests;
  std::istringstream out(support::CommandOutput(python + " " + apptest::IndependentModel("list_model.py") + " < " +
                                                (scratch / "list_model.in").string()));
  std::vector<std::string> lines;
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  return lines;
}

}  // namespace

// The shown window (under Xvfb with a window manager in list_xvfb, offscreen
// otherwise) against tests/app/independent/list_model.py: the column widths
// the layout gives for many window widths, the order of distinct note keys
// (bytes compared unsigned: digits, Latin, "Ё", capital and small Cyrillic,
// prefixes) and the top row that keeps the current row in view.
TEST_F(ListTest, ShownListAgreesWithAnIndependentModel) {
  const std::string python = support::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  const std::vector<std::string> pieces = {"",     "A",    "a",    "Z", "0",  "9",        "\xA8", "\xB8", "\xC0",
                                           "\xDF", "\xE0", "\xFF", " ", "ab", "\xC0\xC0", "-",    "Ц"_cp};
  std::mt19937 rng(2104);
  std::set<std::string> used;
  std::vector<std::string> keys;
  while (keys.size() < 31) {
    std::string k;
    const int len = int(rng() % 3);
    for (int i = 0; i < len; ++i) k += pieces[rng() % pieces.size()];
    if (!k.empty() && (k.front() == ' ' || k.back() == ' ')) continue;  // the note file trims blanks
    if (used.insert(k).second) keys.push_back(k);
  }
  for (int i = 0; i < 31; ++i) AddArchive(14, 1 + i / 28, 1 + i % 28, 7, 30);
  Create();
  for (int i = 0; i < 31; ++i) {
    const std::string name = form->RowFileName(i + 1);
    app::TForm1::WriteNote(name, 1, keys[std::size_t(i)]);
  }
  form->SetBounds(0, 0, 900, 700);
  form->Show();
  gui::Application->ProcessMessages();
  form->ASortByNote1Execute(form->ASortByNote1);
  gui::TStringGrid* g = form->StringGridProcessList;

  // Sort: the model's order of the keys against the rows' note column.
  std::string request = "sort";
  for (const auto& k : keys) request += " " + HexOf(k);
  request += "\n";
  // Column widths for many window widths.
  std::vector<int> clientWidths;
  std::vector<std::vector<int>> shown;
  for (int width = 420; width <= 1260; width += 47) {
    form->SetBounds(0, 0, width, 700);
    gui::Application->ProcessMessages();
    clientWidths.push_back(g->ClientWidth());
    std::vector<int> w;
    for (int c = 0; c < 7; ++c) w.push_back(g->ColWidths(c));
    shown.push_back(w);
    request += "widths " + std::to_string(g->ClientWidth()) + "\n";
  }
  // Keeping each row in view.
  g->Sync();
  const int n = g->RowCount(), v = g->VisibleRowCount();
  for (int r = 1; r < n; ++r)
    request += "keep " + std::to_string(n) + " " + std::to_string(v) + " " + std::to_string(r) + " 1\n";

  const std::vector<std::string> answers = ListModel(python, folder, request);
  ASSERT_EQ(answers.size(), 1 + clientWidths.size() + std::size_t(n - 1));
  std::istringstream order(answers[0]);
  std::vector<std::string> expected, rows;
  for (int idx; order >> idx;) expected.push_back(keys[std::size_t(idx)]);
  for (int r = 1; r < n; ++r) rows.push_back(Cell(5, r));
  EXPECT_EQ(rows, expected);
  for (std::size_t i = 0; i < clientWidths.size(); ++i) {
    std::string got;
    for (int w : shown[i]) got += (got.empty() ? "" : " ") + std::to_string(w);
    EXPECT_EQ(got, answers[1 + i]) << "client width " << clientWidths[i];
  }
  ASSERT_GE(v, 6) << "the list shows too few rows for the keep-in-view rule";
  for (int r = 1; r < n; ++r) {
    g->SetRow(r);
    form->KeepRowVisible();
    // The grid cannot scroll past its last row: the top row stops at n - v.
    const int top = std::stoi(answers[1 + clientWidths.size() + std::size_t(r - 1)]);
    EXPECT_EQ(g->TopRow(), std::min(top, n - v)) << "row " << r;
  }
}

// The list's rows and the status bar's panels in pixels on the shown window:
// rows 16 pixels high (and the grid line), the date and time columns 56 and
// 48 pixels wide, the port panel 42 pixels showing "COM1", the lamp's 20.
TEST_F(ListTest, RowsColumnsAndPanelsInPixels) {
  for (int i = 0; i < 3; ++i) AddArchive(13, 3, 7 + i, 9, 5);
  Create();
  form->SetBounds(0, 0, 900, 700);
  form->Show();
  gui::Application->ProcessMessages();
  gui::TStringGrid* g = form->StringGridProcessList;
  const gui::TRect r1 = g->CellRect(0, 1), r2 = g->CellRect(0, 2), t1 = g->CellRect(1, 1);
  EXPECT_EQ(r1.Height(), 16);
  EXPECT_EQ(r2.Top - r1.Top, 16 + g->GridLineWidth());
  EXPECT_EQ(r1.Width(), 56);
  EXPECT_EQ(t1.Width(), 48);
  EXPECT_EQ(t1.Left - r1.Left, 56 + g->GridLineWidth());
  // The panels as the layout sets them from the bar's width: the port panel
  // and the lamp keep 42 and 20 pixels, panel 1 takes 35 %, panel 0 the rest.
  const int w = form->StatusBar1->Width(), p1 = int(0.35 * w);
  const int widths[] = {w - p1 - 42 - 20 - 20, p1, 42, 20};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form->StatusBar1->PanelRect(i).Width(), widths[i]) << i;
  EXPECT_EQ(Panel(2), "COM1");
}
