#include "app/NoteEdit.h"

#include <algorithm>
#include <string>

#include "app/FormMain.h"
#include "platform/gui/dialogs.h"
#include "platform/rtl/codepage_tables.h"
#include "platform/rtl/files.h"

namespace app {

using namespace rtl::literals;
using namespace gui;

namespace {

bool In1251(char32_t c) { return rtl::detail::ReverseLookup(rtl::detail::kCp1251High, c) >= 0; }

// Adds to lost (UTF-8) each character of the edit's text that 1251 lacks and
// lost does not hold yet; true when the text has one.
bool CollectLost(const TEdit& edit, std::string& lost) {
  const std::string text = rtl::WideToUtf8(edit.WideText());
  bool found = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t n = std::max<std::size_t>(1, rtl::Utf8SequenceAt(text, i, c));
    if (!In1251(c)) {
      found = true;
      const std::string one = text.substr(i, n);
      if (lost.find(one) == std::string::npos) lost += one;
    }
    i += n;
  }
  return found;
}

// The edit's text as a note keeps it: without the characters 1251 lacks.
rtl::AnsiString Kept(const TEdit& edit) {
  std::u16string kept;
  const std::u16string text = edit.WideText();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // half of a character beyond the BMP, which 1251 lacks
    if (In1251(c)) kept += c;
  }
  return rtl::WideToAnsi(kept);
}

}  // namespace

TfrmNoteEdit::TfrmNoteEdit(TComponent* owner, TForm1& main) : TForm(owner), main_(main) {
  SetName("frmNoteEdit");
  SetCaption("Примечания к текущему процессу"_cp);
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 520, 190);

  CheckBoxTitle = new TCheckBox(this);
  CheckBoxTitle->SetParent(this);
  CheckBoxTitle->SetCaption("Редактировать названия примечаний"_cp);
  CheckBoxTitle->SetBounds(8, 8, 300, 20);
  CheckBoxTitle->OnClick = [this](TObject* s) { CheckBoxTitleClick(s); };
  // The dialog opens for typing a note: the box that unlocks the titles
  // comes after the edits.
  CheckBoxTitle->SetTabOrder(1);

  auto box = [this](int left, TEdit*& title, TEdit*& note) {
    auto* g = new TGroupBox(this);
    g->SetParent(this);
    g->SetBounds(left, 32, 248, 90);
    title = new TEdit(this);
    title->SetParent(g);
    title->SetBounds(8, 20, 232, 22);
    title->SetEnabled(false);
    title->SetMaxLength(kNoteTitleMaxLength);
    // Notes and titles are kept in 1251. The edits show what is typed or
    // pasted as it is, and Save asks before it drops what 1251 lacks.
    note = new TEdit(this);
    note->SetParent(g);
    note->SetBounds(8, 54, 232, 22);
    note->SetMaxLength(static_cast<int>(kNoteMaxLength));
    return g;
  };
  GroupBox1 = box(8, EditTitle1, EditNote1);
  GroupBox2 = box(264, EditTitle2, EditNote2);

  btnCancel = new TButton(this);
  btnCancel->SetParent(this);
  btnCancel->SetCaption("Отмена"_cp);
  btnCancel->SetBounds(336, 132, 80, 26);
  btnCancel->SetCancel(true);
  btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
  btnSave = new TButton(this);
  btnSave->SetParent(this);
  btnSave->SetCaption("Сохранить"_cp);
  btnSave->SetBounds(424, 132, 80, 26);
  btnSave->SetDefault(true);
  btnSave->OnClick = [this](TObject* s) { btnSaveClick(s); };

  EditTitle1->SetText(main_.NoteTitle(1));
  EditTitle2->SetText(main_.NoteTitle(2));
  fileName_ = main_.RowFileName(main_.StringGridProcessList->Row());
  EditNote1->SetText(TForm1::ReadNote(fileName_, 1));
  EditNote2->SetText(TForm1::ReadNote(fileName_, 2));
  changed1_ = changed2_ = false;
  EditNote1->OnChange = [this](TObject*) { changed1_ = true; };
  EditNote2->OnChange = [this](TObject*) { changed2_ = true; };
}

void TfrmNoteEdit::CheckBoxTitleClick(TObject*) {
  EditTitle1->SetEnabled(CheckBoxTitle->Checked());
  EditTitle2->SetEnabled(CheckBoxTitle->Checked());
}

void TfrmNoteEdit::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

void TfrmNoteEdit::btnSaveClick(TObject*) {
  // A character 1251 lacks cannot be kept: the user learns which ones before
  // they are dropped, and may go back to the edit that holds them.
  std::string lost;
  TEdit* first = nullptr;
  for (TEdit* e : {EditNote1, EditTitle1, EditNote2, EditTitle2})
    if (CollectLost(*e, lost) && !first) first = e;
  if (first) {
    const AnsiString text = "Примечания и их названия хранятся в кодировке Windows-1251, в ней нет символов: "_cp +
                            rtl::FromNativeText(lost) + "\nСохранить без них?"_cp;
    if (MessageBox(text, Caption(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
      if (first->Enabled()) first->SetFocus();
      return;
    }
  }
  if (changed1_) TForm1::WriteNote(fileName_, 1, Kept(*EditNote1));
  if (changed2_) TForm1::WriteNote(fileName_, 2, Kept(*EditNote2));
  const AnsiString title1 = Kept(*EditTitle1), title2 = Kept(*EditTitle2);
  if (title1 != main_.NoteTitle(1)) {
    main_.SetNoteTitle(1, title1);
    TForm1::IniWrite("Config", "Note1Name", title1);
  }
  if (title2 != main_.NoteTitle(2)) {
    main_.SetNoteTitle(2, title2);
    TForm1::IniWrite("Config", "Note2Name", title2);
  }
  SetModalResult(mrOk);
}

}  // namespace app
