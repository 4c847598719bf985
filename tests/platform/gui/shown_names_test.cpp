// A name the program holds with kept bytes (a file, a folder, a printer whose
// name 1251 cannot spell) is shown by every control as the name itself, as a
// message box shows it, and the control measures what it shows.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "platform/gui/actions.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/grids.h"
#include "platform/gui/menus.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/files.h"

namespace {

using rtl::AnsiString;

// "копия_Müller_é_日本😀.bin" as the program holds it: Cyrillic in 1251,
// the rest as kept bytes.
const std::string kShown =
    "\xD0\xBA\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x8F_M\xC3\xBCller_\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80.bin";
const AnsiString kHeld = rtl::FromNativePath(kShown);

struct ControlKind {
  const char* kind;
  // Puts the name on a fresh control of the kind (owned by the form) and
  // answers what the toolkit shows and what the program reads back.
  std::function<std::pair<QString, AnsiString>(gui::TForm&, const AnsiString&)> showAndRead;
};

template <class C>
C* Put(gui::TForm& form) {
  auto* c = new C(&form);
  c->SetParent(&form);
  return c;
}

std::vector<ControlKind> Kinds() {
  using namespace gui;
  return {
      {"window caption",
       [](TForm& f, const AnsiString& n) {
         f.SetCaption(n);
         return std::pair{f.Handle()->windowTitle(), f.Caption()};
       }},
      {"label",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TLabel>(f);
         c->SetCaption(n);
         return std::pair{static_cast<QLabel*>(c->Handle())->text(), c->Caption()};
       }},
      {"button",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TButton>(f);
         c->SetCaption(n);
         return std::pair{static_cast<QPushButton*>(c->Handle())->text(), c->Caption()};
       }},
      {"edit",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TEdit>(f);
         c->SetText(n);
         return std::pair{static_cast<QLineEdit*>(c->Handle())->text(), c->Text()};
       }},
      {"masked edit without a mask",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TMaskEdit>(f);
         c->SetText(n);
         return std::pair{static_cast<QLineEdit*>(c->Handle())->text(), c->Text()};
       }},
      {"memo",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TMemo>(f);
         c->SetText(n);
         return std::pair{static_cast<QPlainTextEdit*>(c->Handle())->toPlainText(), c->Lines().at(0)};
       }},
      {"check box",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TCheckBox>(f);
         c->SetCaption(n);
         return std::pair{static_cast<QCheckBox*>(c->Handle())->text(), c->Caption()};
       }},
      {"radio button",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TRadioButton>(f);
         c->SetCaption(n);
         return std::pair{static_cast<QRadioButton*>(c->Handle())->text(), c->Caption()};
       }},
      {"group box",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TGroupBox>(f);
         c->SetCaption(n);
         return std::pair{static_cast<QGroupBox*>(c->Handle())->title(), c->Caption()};
       }},
      {"panel",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TPanel>(f);
         c->SetCaption(n);
         return std::pair{c->Handle()->findChild<QLabel*>()->text(), c->Caption()};
       }},
      {"combo box item",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TComboBox>(f);
         c->SetItems({"a", n});
         c->SetItemIndex(1);
         return std::pair{static_cast<QComboBox*>(c->Handle())->currentText(), c->Item(1)};
       }},
      {"editable combo box",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TComboBox>(f);
         c->SetStyle(csDropDown);
         c->SetCaption(n);
         return std::pair{static_cast<QComboBox*>(c->Handle())->currentText(), c->Caption()};
       }},
      {"list box item",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TListBox>(f);
         c->AddItem(n);
         return std::pair{static_cast<QListWidget*>(c->Handle())->item(0)->text(), c->Items().at(0)};
       }},
      {"grid cell",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TStringGrid>(f);
         c->SetColCount(2);
         c->SetRowCount(2);
         c->SetCells(1, 1, n);
         QAbstractItemModel* m = static_cast<QTableView*>(c->Handle())->model();
         const QModelIndex at = m->index(m->rowCount() - 1, 1);  // grid row 1 is the last
         // An edit of the cell writes back what the editor holds.
         m->setData(at, m->data(at, Qt::EditRole), Qt::EditRole);
         return std::pair{m->data(at, Qt::DisplayRole).toString(), c->Cells(1, 1)};
       }},
      {"tree item",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TTreeView>(f);
         TTreeNode* node = c->AddChild(nullptr, n);
         return std::pair{static_cast<QTreeWidget*>(c->Handle())->topLevelItem(0)->text(0), node->Text()};
       }},
      {"tab",
       [](TForm& f, const AnsiString& n) {
         auto* pages = Put<TPageControl>(f);
         auto* sheet = new TTabSheet(&f);
         sheet->SetPageControl(pages);
         sheet->SetCaption(n);
         return std::pair{static_cast<QTabWidget*>(pages->Handle())->tabText(0), sheet->Caption()};
       }},
      {"tool button",
       [](TForm& f, const AnsiString& n) {
         auto* bar = Put<TToolBar>(f);
         bar->SetShowCaptions(true);
         auto* c = new TToolButton(&f);
         c->SetParent(bar);
         c->SetCaption(n);
         return std::pair{static_cast<QToolButton*>(c->Handle())->text(), c->Caption()};
       }},
      {"speed button",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TSpeedButton>(f);
         c->SetCaption(n);
         return std::pair{static_cast<QToolButton*>(c->Handle())->text(), c->Caption()};
       }},
      {"hint",
       [](TForm& f, const AnsiString& n) {
         auto* c = Put<TButton>(f);
         c->SetHint(n + "|long");
         return std::pair{c->Handle()->toolTip(), c->Hint().substr(0, n.size())};
       }},
      {"menu item",
       [](TForm& f, const AnsiString& n) {
         auto* menu = new TMainMenu(&f);
         auto* item = new TMenuItem(&f);
         menu->Items()->Add(item);
         item->SetCaption(n);
         return std::pair{item->NativeEntry()->text(), item->Caption()};
       }},
      {"action",
       [](TForm& f, const AnsiString& n) {
         auto* list = new TActionList(&f);
         auto* a = new TAction(&f);
         a->SetActionList(list);
         a->SetCaption(n);
         a->SetHint(n);
         return std::pair{a->Native()->text(), a->Caption()};
       }},
      {"clipboard text",
       [](TForm&, const AnsiString& n) {
         Clipboard().SetAsText(n);
         return std::pair{QApplication::clipboard()->text(), Clipboard().AsText()};
       }},
  };
}

TEST(ShownNames, EveryControlShowsANameAsItselfAndReadsItBack) {
  for (const ControlKind& k : Kinds()) {
    SCOPED_TRACE(k.kind);
    gui::TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    const auto [shown, read] = k.showAndRead(form, kHeld);
    EXPECT_EQ(shown.toStdString(), kShown);
    EXPECT_EQ(read, kHeld);
  }
}

// Texts of 1251 alone show and read back as always, the Cyrillic, the "\",
// and the byte 1251 leaves unassigned when no kept byte follows it.
TEST(ShownNames, TextsOf1251ShowAsBefore) {
  const struct {
    AnsiString held;
    std::string shown;
  } cases[] = {
      {"\xCA\xEE\xEF\xE8\xFF a\\b", "\xD0\x9A\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x8F a\\b"},
      {"x\x98y", "x\xC2\x98y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    gui::TForm form(nullptr);
    for (const ControlKind& k : Kinds()) {
      SCOPED_TRACE(k.kind);
      const auto [shown, read] = k.showAndRead(form, c.held);
      EXPECT_EQ(shown.toStdString(), c.shown);
      EXPECT_EQ(read, c.held);
    }
  }
}

// The status bar measures the name as it draws it: a panel as wide as its
// text, and the text's ink ends where the measure says.
TEST(ShownNames, AStatusPanelMeasuresAndDrawsTheName) {
  gui::TForm form(nullptr);
  form.SetBounds(0, 0, 900, 200);
  auto* bar = Put<gui::TStatusBar>(form);
  bar->AddPanel(800, kHeld);
  bar->AddPanel(50);
  form.Show();
  const QFontMetrics fm = bar->Handle()->fontMetrics();
  const int advance = fm.horizontalAdvance(QString::fromStdString(kShown));
  const int escaped = fm.horizontalAdvance(QString::fromStdString(rtl::AnsiToUtf8(kHeld)));
  ASSERT_GT(escaped, advance + 40);  // the fixture tells the two apart
  EXPECT_NEAR(bar->PanelTextWidth(0), advance + 8, 2);

  const QImage shot = bar->Handle()->grab().toImage();
  const QRgb background = shot.pixel(shot.width() / 2 + 300, shot.height() / 2);
  int inkRight = -1;
  for (int x = 4; x < 790; ++x)
    for (int y = 4; y < shot.height() - 3; ++y)
      if (shot.pixel(x, y) != background) inkRight = x;
  EXPECT_LE(inkRight, 3 + advance + 2);
  EXPECT_GE(inkRight, 3 + advance / 2);
}

// An edit with a maximum length cuts a name only between whole characters,
// whichever way the name comes in: set by the program as kept bytes or in
// UTF-16, typed, or pasted. The maximum counts what the edit shows (one unit
// per character, two beyond the basic plane).
TEST(ShownNames, AnEditWithAMaximumCutsOnlyBetweenWholeCharacters) {
  const QString whole = QString::fromStdString(kShown);
  const struct {
    const char* way;
    std::function<void(gui::TEdit&)> put;
    // Typing goes on after a character that did not fit: a shorter one after
    // it may still fit.
    bool typed;
  } ways[] = {
      {"set", [](gui::TEdit& e) { e.SetText(kHeld); }, false},
      {"set wide", [&](gui::TEdit& e) { e.SetWideText(whole.toStdU16String()); }, false},
      {"typed", [](gui::TEdit& e) { gui::simulate::TypeText(e, kHeld); }, true},
      {"pasted",
       [](gui::TEdit& e) {
         gui::Clipboard().SetAsText(kHeld);
         gui::simulate::PressKey(e, 'V', gui::ssCtrl);
       },
       false},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    for (int max = 1; max <= whole.size(); ++max) {
      SCOPED_TRACE(max);
      gui::TForm form(nullptr);
      auto* e = Put<gui::TEdit>(form);
      e->SetMaxLength(max);
      form.Show();
      e->SetFocus();
      w.put(*e);
      // The longest start of the name that fits and ends on a whole
      // character; typed, every later character that still fits.
      const int fits = whole.at(max - 1).isHighSurrogate() ? max - 1 : max;
      QString expected = whole.left(fits);
      for (qsizetype i = fits; w.typed && i < whole.size(); ++i)
        if (!whole.at(i).isSurrogate() && expected.size() < max) expected += whole.at(i);
      EXPECT_EQ(static_cast<QLineEdit*>(e->Handle())->text().toStdString(), expected.toStdString());
      EXPECT_EQ(e->Text(), rtl::FromNativeText(expected.toStdString()));
      EXPECT_EQ(e->WideText(), expected.toStdU16String());
    }
  }
}

}  // namespace
