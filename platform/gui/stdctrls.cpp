/*
 * Wraps toolkit widgets behind the library's control classes. Each constructor creates one widget,
 * hands it to Attach and gives it a default size; most also connect the widget's signals to the
 * control's events, run inside Guarded. Every getter and setter afterwards casts Handle() back to
 * the widget type its constructor created, so a control's methods rely on that widget staying
 * attached. Text crosses between AnsiString and QString through ToQ and FromQ, except a combo box
 * of names, which goes through rtl's native text. Small widget subclasses, a proxy style and a
 * validator in anonymous namespaces are installed by the constructors and setters that need them.
 */
#include "platform/gui/stdctrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include "platform/gui/canvas_delegate_p.h"
#include "platform/gui/forms.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/rtl/files.h"

namespace gui {

using detail::FromQ;
using detail::Guarded;
using detail::ToQ;

// ---- TButton ---------------------------------------------------------------

TButton::TButton(TComponent* owner) : TControl(owner) {
  auto* b = new QPushButton;
  // Turned off so that a focused button does not take the default role by itself; only SetDefault
  // gives it, and KeyDown answers Enter on a focused button.
  b->setAutoDefault(false);
  Attach(b);
  b->resize(75, 25);
  // Every press, by mouse, key or the toolkit's default handling, runs Click, which applies the
  // form roles and modal result before the handlers run.
  QObject::connect(b, &QPushButton::clicked, context_, [this] { Guarded([&] { Click(); }); });
}

void TButton::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  static_cast<QPushButton*>(Handle())->setText(ToQ(text));
}

void TButton::SetDefault(bool d) {
  // Kept so that Click can hand the role to the form later, when the button was not yet on a form
  // here.
  default_ = d;
  static_cast<QPushButton*>(Handle())->setDefault(d);
  if (TForm* f = ParentForm())
    f->SetDefaultButton(d ? this : (f->DefaultButton() == this ? nullptr : f->DefaultButton()));
}

void TButton::SetCancel(bool c) {
  cancel_ = c;
  // The same rule as SetDefault: clearing takes the cancel role away only from this button.
  if (TForm* f = ParentForm()) f->SetCancelButton(c ? this : (f->CancelButton() == this ? nullptr : f->CancelButton()));
}

void TButton::Click() {
  if (TForm* f = ParentForm()) {
    // The roles may have been set before the button was put on its form.
    if (default_ && !f->DefaultButton()) f->SetDefaultButton(this);
    if (cancel_ && !f->CancelButton()) f->SetCancelButton(this);
    // The modal result is set before TControl::Click, so the click handlers already see it.
    if (modalResult_ != mrNone) f->SetModalResult(modalResult_);
  }
  TControl::Click();
}

void TButton::KeyDown(Word& key, TShiftState shift) {
  // The base runs first, so an OnKeyDown handler that sets key to 0 stops the button from
  // clicking.
  TControl::KeyDown(key, shift);
  if (key != VK_RETURN || !shift.Empty() || !Enabled()) return;
  // The toolkit's button answers Enter only as a default button: a focused
  // one is pressed here once, and the key goes no further.
  key = 0;
  Click();
}

// ---- TLabel ----------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  auto* l = new QLabel;
  // Plain text keeps a caption that contains '<' from being read as rich text.
  l->setTextFormat(Qt::PlainText);
  Attach(l);
}

void TLabel::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  static_cast<QLabel*>(Handle())->setText(ToQ(text));
  // An auto-sized label follows its new text at once.
  Fit();
}

void TLabel::Fit() {
  // A wrapping label keeps the size it was given; only a single-line label is resized to its hint.
  if (autoSize_ && !wordWrap_) {
    QSize s = Handle()->sizeHint();
    Handle()->resize(s);
  }
}

void TLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Qt::Alignment q = a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  // The text always sits at the top, whatever the horizontal alignment.
  static_cast<QLabel*>(Handle())->setAlignment(q | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool w) {
  wordWrap_ = w;
  static_cast<QLabel*>(Handle())->setWordWrap(w);
}

void TLabel::SetAutoSize(bool a) {
  autoSize_ = a;
  Fit();
}

// A transparent label leaves its background unfilled, so the parent shows through.
void TLabel::SetTransparent(bool t) { Handle()->setAutoFillBackground(!t); }

// The buddy is the control the label's accelerator focuses; nullptr clears it.
void TLabel::SetFocusControl(TControl* c) { static_cast<QLabel*>(Handle())->setBuddy(c ? c->Handle() : nullptr); }

// ---- TEdit -----------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TEdit(owner, false) {}

TEdit::TEdit(TComponent* owner, bool) : TControl(owner) {
  auto* e = new QLineEdit;
  Attach(e);
  e->resize(121, 21);
  // textChanged fires for setText as well as for typing, so OnChange runs on both. When a broken
  // pair is cut out, setText fires this again with the whole text, and OnChange runs only for that
  // one. Example: "ab" plus a lone high surrogate, cursor 3, becomes "ab" with cursor 2.
  QObject::connect(e, &QLineEdit::textChanged, context_, [this, e](const QString& text) {
    // The toolkit cuts what is typed or pasted at the maximum length, also
    // between the halves of a character beyond the basic plane (an emoji):
    // such a half is no character, so it goes, and the change is the text
    // without it.
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text.at(i).isHighSurrogate() && (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())) {
        QString whole = text;
        whole.remove(i, 1);
        const int cursor = e->cursorPosition();
        e->setText(whole);
        // The removed half was before the cursor only when the cursor was past i, so only then
        // does it move back one place.
        e->setCursorPosition(cursor > i ? cursor - 1 : cursor);
        return;
      }
    }
    Guarded([&] {
      if (OnChange) OnChange(this);
    });
  });
}

// Read from the widget each time, so it shows what the user typed.
AnsiString TEdit::Caption() const { return FromQ(static_cast<QLineEdit*>(Handle())->text()); }

void TEdit::SetCaption(const AnsiString& text) {
  auto* e = static_cast<QLineEdit*>(Handle());
  // The maximum counts characters as shown: a name's kept character is one
  // (two for one beyond the basic plane), and it is never cut in its middle.
  QString q = ToQ(maxLength_ > 0 ? rtl::LeftOfText(text, static_cast<std::size_t>(maxLength_)) : text);
  // Comparing first keeps an unchanged text from firing textChanged and so OnChange.
  if (e->text() != q) e->setText(q);
}

rtl::WideString TEdit::WideText() const { return static_cast<QLineEdit*>(Handle())->text().toStdU16String(); }

void TEdit::SetWideText(const rtl::WideString& text) {
  auto* e = static_cast<QLineEdit*>(Handle());
  QString q = QString::fromStdU16String(text);
  // The cut counts UTF-16 units. Example: maxLength 3 and "ab" followed by an emoji: the third
  // unit is a high surrogate, so the text is cut to 2 units, "ab".
  if (maxLength_ > 0 && q.size() > maxLength_)
    q.truncate(q.at(maxLength_ - 1).isHighSurrogate() ? maxLength_ - 1 : maxLength_);
  if (e->text() != q) e->setText(q);
}

void TEdit::SetMaxLength(int n) {
  maxLength_ = n;
  // Zero or less means no limit; 32767 is the toolkit's own default maximum.
  static_cast<QLineEdit*>(Handle())->setMaxLength(n > 0 ? n : 32767);
}

namespace {
// The application's style, but a password is echoed as the edit's own
// character (the desktop style's is a dot).
class TPasswordCharStyle : public QProxyStyle {
 public:
  // Builds a fresh style of the application style's name for this edit alone, so the shared style
  // is not changed.
  explicit TPasswordCharStyle(QChar c) : QProxyStyle(QApplication::style()->name()), c_(c) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // The hint's value is the character's code; every other hint comes from the base style.
    if (hint == SH_LineEdit_PasswordCharacter) return c_.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }

 private:
  QChar c_;
};
}  // namespace

void TEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  auto* e = static_cast<QLineEdit*>(Handle());
  QStyle* old = e->style();
  if (c) {
    // The char goes through ToQ, so a 1251 character is echoed as its Unicode character.
    auto* style = new TPasswordCharStyle(ToQ(std::string(1, c)).at(0));
    style->setParent(e);  // freed with the edit
    e->setStyle(style);
  } else {
    e->setStyle(nullptr);
  }
  // The old style is taken before the switch and deleted only when it is one of these proxies; the
  // application's style is never deleted here.
  if (dynamic_cast<TPasswordCharStyle*>(old)) delete old;
  e->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

bool TEdit::ReadOnly() const { return static_cast<QLineEdit*>(Handle())->isReadOnly(); }
void TEdit::SetReadOnly(bool r) { static_cast<QLineEdit*>(Handle())->setReadOnly(r); }

void TEdit::SetNumbersOnly(bool n) {
  auto* e = static_cast<QLineEdit*>(Handle());
  // The edit has one validator slot, shared with SetAnsiOnly: setting either replaces the other,
  // and turning either off removes both.
  e->setValidator(n ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e) : nullptr);
}

namespace {
// Leaves out what 1251 lacks, keeping the cursor after what it typed.
class TAnsiOnlyValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Drops every character that is neither ASCII nor found in the 1251 table, moving the cursor
  // back by one for each dropped one before it. Example: "aXb" with pos 2, X not in the table,
  // gives "ab" with pos 1. The input is cleaned, so it is always Acceptable.
  State validate(QString& input, int& pos) const override {
    QString kept;
    kept.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
      const char16_t c = input.at(i).unicode();
      if (c < 0x80 || rtl::detail::ReverseLookup(rtl::detail::kCp1251High, c) >= 0)
        kept += input.at(i);
      else if (i < pos)
        --newPos;
    }
    input = kept;
    pos = newPos;
    return Acceptable;
  }
};
}  // namespace

void TEdit::SetAnsiOnly(bool a) {
  auto* e = static_cast<QLineEdit*>(Handle());
  e->setValidator(a ? new TAnsiOnlyValidator(e) : nullptr);
}

// Any border style but bsNone draws the edit's frame.
void TEdit::SetBorderStyle(TBorderStyle b) { static_cast<QLineEdit*>(Handle())->setFrame(b != bsNone); }

int TEdit::SelStart() const {
  auto* e = static_cast<QLineEdit*>(Handle());
  // With a selection this is where it starts; without one it is the cursor.
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
void TEdit::SetSelStart(int s) { static_cast<QLineEdit*>(Handle())->setCursorPosition(s); }
int TEdit::SelLength() const { return static_cast<int>(static_cast<QLineEdit*>(Handle())->selectedText().size()); }
void TEdit::SetSelLength(int n) {
  auto* e = static_cast<QLineEdit*>(Handle());
  // Selects n characters from the cursor, so call SetSelStart first, since moving the cursor drops
  // the selection.
  e->setSelection(e->cursorPosition(), n);
}
void TEdit::SelectAll() { static_cast<QLineEdit*>(Handle())->selectAll(); }

int TEdit::TextWidth() const {
  auto* e = static_cast<QLineEdit*>(Handle());
  // displayText measures what is shown, so a password is measured in its echo characters; one
  // pixel is added.
  return QFontMetrics(e->font()).horizontalAdvance(e->displayText()) + 1;
}

int TEdit::TextRoom() const {
  auto* e = static_cast<QLineEdit*>(Handle());
  // The frame the edit draws itself, its contents and text margins, and the
  // 2 pixels on each side the edit keeps clear.
  QStyleOptionFrame panel;
  panel.initFrom(e);
  panel.rect = e->contentsRect();
  // An edit without a frame has no frame width to take off.
  panel.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, e) : 0;
  panel.midLineWidth = 0;
  panel.state |= QStyle::State_Sunken;
  panel.features = QStyleOptionFrame::None;
  const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &panel, e).marginsRemoved(e->textMargins());
  // Example: contents 117 pixels wide after frame and margins leave 113 for text.
  return r.width() - 2 * 2;
}

// ---- TMaskEdit -------------------------------------------------------------

namespace {

// The mask turned into the toolkit's syntax, with one literal flag per position of the shown text
// for Caption to drop literals by, and the save-literals and blank fields.
struct ParsedMask {
  QString qtMask;
  std::vector<bool> literal;  // per position of the edit text
  bool saveLiterals = true;
  char blank = '_';
};

// Example: "00/00;0;*" gives rest "0;*", so saveLiterals false and blank '*', qtMask "99/99;*" and
// literal flags false, false, true, false, false.
ParsedMask ParseMask(const AnsiString& mask) {
  ParsedMask p;
  std::string body = mask;
  std::string rest;
  // The fields after the mask: ";1;_" (save literals, blank character).
  auto cut = body.find(';');
  if (cut != std::string::npos) {
    rest = body.substr(cut + 1);
    body = body.substr(0, cut);
    // Only a '0' in the first field turns saving literals off; any other character keeps it on.
    if (!rest.empty()) p.saveLiterals = rest[0] != '0';
    auto second = rest.find(';');
    // The blank changes only when a character follows the second ';'.
    if (second != std::string::npos && second + 1 < rest.size()) p.blank = rest[second + 1];
  }
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    char q = 0;
    switch (c) {
      // Required and optional digits swap letters between the two syntaxes: this mask's '0' is the
      // toolkit's '9' and its '9' the toolkit's '0'.
      case '0': q = '9'; break;
      case '9': q = '0'; break;
      case '#': q = '#'; break;
      case 'L': q = 'A'; break;
      case 'l': q = 'a'; break;
      case 'A': q = 'N'; break;
      case 'a': q = 'n'; break;
      case 'C': q = 'X'; break;
      case 'c': q = 'x'; break;
      case '>':
      // Case marks take no place in the text, so they get no literal flag.
      case '<': out += c; continue;
      case '\\':
        // The escaped character becomes a literal position; a lone backslash at the end is
        // dropped.
        if (i + 1 < body.size()) {
          out += '\\';
          out += body[++i];
          p.literal.push_back(true);
        }
        continue;
      default: break;
    }
    if (q) {
      out += q;
      p.literal.push_back(false);
    } else {
      // A literal that Qt would read as a mask character is escaped.
      if (std::string("AaNnXx90DdHhBb#<>!;[]{}\\").find(c) != std::string::npos) out += '\\';
      out += c;
      p.literal.push_back(true);
    }
  }
  // The toolkit reads "mask;blank" as the mask and its blank character.
  p.qtMask = ToQ(out) + QChar(';') + ToQ(std::string(1, p.blank));
  return p;
}

}  // namespace

TMaskEdit::TMaskEdit(TComponent* owner) : TEdit(owner, true) {}

void TMaskEdit::SetEditMask(const AnsiString& mask) {
  mask_ = mask;
  // An empty mask removes the toolkit's mask.
  static_cast<QLineEdit*>(Handle())->setInputMask(mask.empty() ? QString() : ParseMask(mask).qtMask);
}

AnsiString TMaskEdit::Caption() const {
  auto* e = static_cast<QLineEdit*>(Handle());
  if (mask_.empty()) return FromQ(e->text());
  // The mask is parsed again on each call; positions past the literal flags count as input
  // positions.
  ParsedMask p = ParseMask(mask_);
  AnsiString shown = FromQ(e->displayText());
  AnsiString out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    bool lit = i < p.literal.size() && p.literal[i];
    // Example with "00/00;0;*" and shown "12/3*": the '/' is dropped and the '*' becomes a space,
    // giving "123 ".
    if (lit && !p.saveLiterals) continue;
    out += (!lit && shown[i] == p.blank) ? ' ' : shown[i];
  }
  return out;
}

void TMaskEdit::SetCaption(const AnsiString& text) {
  auto* e = static_cast<QLineEdit*>(Handle());
  QString q = ToQ(text);
  // No maximum applies here; the toolkit fits the text to the mask.
  if (e->text() != q) e->setText(q);
}

// ---- TCheckBox, TRadioButton -----------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TControl(owner) {
  auto* b = new QCheckBox;
  Attach(b);
  b->resize(97, 17);
  // toggled fires for SetChecked too, so OnClick runs on changes from code as well as from the
  // user, and Click reaches it through SetChecked.
  QObject::connect(b, &QCheckBox::toggled, context_, [this] {
    Guarded([&] {
      if (OnClick) OnClick(this);
    });
  });
}

void TCheckBox::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  static_cast<QCheckBox*>(Handle())->setText(ToQ(text));
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Handle())->isChecked(); }
void TCheckBox::SetChecked(bool c) { static_cast<QCheckBox*>(Handle())->setChecked(c); }
void TCheckBox::Click() { SetChecked(!Checked()); }

namespace {
// As on the desktop: an arrow key that moves the focus onto a radio button
// of the group checks it (and so runs its click). The toolkit moves the
// focus alone when no button of the group was checked, so a user could not
// choose with the keys where none was chosen yet.
class RadioWidget : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // The key is read before the base handler, which may move the focus to another button.
    const int key = e->key();
    QRadioButton::keyPressEvent(e);
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right) return;
    auto* now = qobject_cast<QRadioButton*>(window()->focusWidget());
    // Clicking the newly focused button checks it and, through toggled, runs its OnClick; a button
    // that is already checked or disabled, or not in an exclusive group, is left alone.
    if (now && now != this && now->autoExclusive() && now->isEnabled() && !now->isChecked()) now->click();
  }
};
}  // namespace

TRadioButton::TRadioButton(TComponent* owner) : TControl(owner) {
  auto* b = new RadioWidget;
  Attach(b);
  b->resize(113, 17);
  QObject::connect(b, &QRadioButton::toggled, context_, [this](bool on) {
    // Only the button that turns on runs OnClick, so the one a group unchecks gives no click.
    if (!on) return;
    Guarded([&] {
      if (OnClick) OnClick(this);
    });
  });
}

void TRadioButton::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  static_cast<QRadioButton*>(Handle())->setText(ToQ(text));
}

bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Handle())->isChecked(); }

void TRadioButton::SetChecked(bool c) {
  auto* b = static_cast<QRadioButton*>(Handle());
  if (c) {
    b->setChecked(true);
  } else {
    // An exclusive group never unchecks its checked button by itself.
    b->setAutoExclusive(false);
    b->setChecked(false);
    // Exclusivity comes back at once; the group then has no checked button.
    b->setAutoExclusive(true);
  }
}

void TRadioButton::Click() { SetChecked(true); }

// ---- TGroupBox -------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TControl(owner) {
  auto* g = new QGroupBox;
  Attach(g);
  g->resize(185, 105);
}

void TGroupBox::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  static_cast<QGroupBox*>(Handle())->setTitle(ToQ(text));
  // The title's height changes the contents area, so the children are aligned again.
  Realign();
}

TRect TGroupBox::AlignRect() const {
  auto* g = static_cast<QGroupBox*>(Handle());
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.lineWidth = 1;
  // The label part is asked for only when there is a title, so an untitled box reserves no room
  // for one.
  opt.subControls = QStyle::SC_GroupBoxFrame | (g->title().isEmpty() ? QStyle::SC_None : QStyle::SC_GroupBoxLabel);
  QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, g);
  // Rect takes right and bottom, so they are made from left plus width and top plus height.
  return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// ---- TComboBox -------------------------------------------------------------

namespace {
QComboBox* Combo(const TControl* c) { return static_cast<QComboBox*>(c->Handle()); }
}  // namespace

namespace {
// A combo box that tells when its list opens and gives the list its width.
class ComboWidget : public QComboBox {
 public:
  // The combo box's hooks: beforePopup, afterPopup and afterHide run its OnDropDown, OnListShown
  // and OnCloseUp.
  std::function<void()> beforePopup, afterPopup, afterHide;
  // The delegate that draws the items when their owner draws them, else
  // nullptr.
  std::function<detail::CanvasDelegate*()> ownerDraw;
  // Zero leaves the list the width the toolkit gives it.
  int listWidth = 0;
  void showPopup() override {
    // OnDropDown runs before the list is sized and shown, so items it adds are measured.
    if (beforePopup) beforePopup();
    if (listWidth > 0) view()->setMinimumWidth(listWidth);
    QComboBox::showPopup();
    if (afterPopup) afterPopup();
  }
  void hidePopup() override {
    // hidePopup can be called on a closed list (SetDroppedDown(false)); OnCloseUp runs only when
    // the list was showing.
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen && afterHide) afterHide();
  }

 protected:
  // An owner-drawn box draws its current item in the closed box as in the
  // list (a picture beside the name, say), as owner-drawn combo boxes do on
  // the desktop the forms were made for; the style draws the frame and arrow.
  void paintEvent(QPaintEvent* e) override {
    detail::CanvasDelegate* d = ownerDraw ? ownerDraw() : nullptr;
    // An editable box, a box with no current item, or one not owner drawn is painted by the
    // toolkit alone.
    if (!d || isEditable() || currentIndex() < 0) {
      QComboBox::paintEvent(e);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox box;
    initStyleOption(&box);
    // With no text or icon the style draws only the frame and the arrow; the delegate fills the
    // edit field.
    box.currentText.clear();
    box.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, box);
    QStyleOptionViewItem item;
    item.initFrom(this);
    item.rect = style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, this);
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (hasFocus()) item.state |= QStyle::State_HasFocus;
    // The extra state marks this one paint as the closed box's, and is cleared so items drawn in
    // the list later do not see it.
    d->extraState = detail::odComboBoxEdit;
    d->paint(&painter, item, model()->index(currentIndex(), modelColumn(), rootModelIndex()));
    d->extraState = 0;
  }
};
}  // namespace

TComboBox::TComboBox(TComponent* owner) : TControl(owner) {
  auto* c = new ComboWidget;
  c->beforePopup = [this] {
    Guarded([&] {
      if (OnDropDown) OnDropDown(this);
    });
  };
  c->afterPopup = [this] {
    Guarded([&] {
      if (OnListShown) OnListShown(this);
    });
  };
  c->afterHide = [this] {
    Guarded([&] {
      if (OnCloseUp) OnCloseUp(this);
    });
  };
  c->ownerDraw = [this]() -> detail::CanvasDelegate* {
    // Owner drawing needs both an OnDrawItem handler and one of the two owner-draw styles.
    if (!OnDrawItem || (style_ != csOwnerDrawFixed && style_ != csOwnerDrawVariable)) return nullptr;
    return static_cast<detail::CanvasDelegate*>(delegate_);
  };
  Attach(c);
  RegisterInner(c->view());
  c->resize(145, 21);
  // The toolkit's box starts out not editable, so this makes it editable and connects its line
  // edit.
  SetStyle(csDropDown);
  // activated comes from the user's choice only, so setting the index from code runs neither
  // handler; OnSelect runs before OnChange.
  QObject::connect(c, &QComboBox::activated, context_, [this] {
    Guarded([&] {
      if (OnSelect) OnSelect(this);
      if (OnChange) OnChange(this);
    });
  });
}

TComboBox::~TComboBox() {
  // Both callbacks capture this; clearing them keeps the delegate and the widget from calling into
  // the control after this point.
  if (delegate_) static_cast<detail::CanvasDelegate*>(delegate_)->draw = nullptr;
  static_cast<ComboWidget*>(Combo(this))->ownerDraw = nullptr;
}

void TComboBox::InstallDelegate() {
  // The delegate is made once and kept; the combo box is its parent.
  if (delegate_) return;
  auto* d = new detail::CanvasDelegate(Combo(this));
  d->fixedHeight = itemHeight_;
  d->draw = [this](gfx::TCanvas&, const QModelIndex& index, TRect rect, unsigned state) {
    // Returns false, with nothing drawn, when the box is not owner drawn or has no handler;
    // otherwise OnDrawItem gets the row, rectangle and state, and it returns true.
    if (!OnDrawItem || (style_ != csOwnerDrawFixed && style_ != csOwnerDrawVariable)) return false;
    OnDrawItem(this, index.row(), rect, state);
    return true;
  };
  Combo(this)->setItemDelegate(d);
  delegate_ = d;
}

gfx::TCanvas& TComboBox::Canvas() {
  InstallDelegate();
  // Asking for the canvas installs the delegate when it is not there yet.
  return static_cast<detail::CanvasDelegate*>(delegate_)->Canvas();
}

void TComboBox::SetListWidth(int w) {
  listWidth_ = w;
  static_cast<ComboWidget*>(Combo(this))->listWidth = w;
}

bool TComboBox::ReadOnly() const {
  QComboBox* c = Combo(this);
  // A box that cannot be edited reports false.
  return c->isEditable() && c->lineEdit()->isReadOnly();
}

void TComboBox::SetReadOnly(bool r) {
  QComboBox* c = Combo(this);
  // The flag is not kept, so read-only set before the box becomes editable has no effect.
  if (c->isEditable()) c->lineEdit()->setReadOnly(r);
}

void TComboBox::SetItemHeight(int h) {
  itemHeight_ = h;
  // The delegate is installed even for a box that is not owner drawn, so the height applies to
  // every style.
  InstallDelegate();
  static_cast<detail::CanvasDelegate*>(delegate_)->fixedHeight = h;
}

void TComboBox::SetStyle(TComboBoxStyle s) {
  style_ = s;
  QComboBox* c = Combo(this);
  if (s == csOwnerDrawFixed || s == csOwnerDrawVariable) InstallDelegate();
  // csDropDown and csSimple can be edited; every other style cannot.
  bool editable = s == csDropDown || s == csSimple;
  if (c->isEditable() == editable) return;
  c->setEditable(editable);
  if (editable) {
    // The toolkit makes a new line edit each time the box becomes editable, so it is connected
    // again each time; textEdited comes from typing only.
    RegisterInner(c->lineEdit());
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, context_, [this] {
      Guarded([&] {
        if (OnChange) OnChange(this);
      });
    });
  }
}

namespace {
// A combo box's text and the toolkit's: names keep what 1251 lacks.
QString ComboToQ(bool names, const AnsiString& text) {
  // A name's text goes through the native form, so characters 1251 lacks survive the round trip.
  return names ? QString::fromStdString(rtl::NativeText(text)) : ToQ(text);
}
AnsiString ComboFromQ(bool names, const QString& text) {
  return names ? rtl::FromNativePath(text.toStdString()) : FromQ(text);
}
}  // namespace

void TComboBox::SetItems(const std::vector<AnsiString>& items) {
  QComboBox* c = Combo(this);
  // Clearing also empties an editable box's text, so it is saved first and put back.
  QString text = c->currentText();
  c->clear();
  for (const auto& i : items) c->addItem(ComboToQ(itemsAreNames_, i));
  // No item is chosen after new items come in.
  c->setCurrentIndex(-1);
  if (c->isEditable()) c->setEditText(text);
}

std::vector<AnsiString> TComboBox::Items() const {
  std::vector<AnsiString> v;
  for (int i = 0; i < ItemCount(); ++i) v.push_back(Item(i));
  return v;
}

void TComboBox::AddItem(const AnsiString& item) {
  QComboBox* c = Combo(this);
  // Adding to an empty box makes the toolkit choose the first item; restoring the old index, -1
  // here, undoes that.
  int keep = c->currentIndex();
  QString text = c->currentText();
  c->addItem(ComboToQ(itemsAreNames_, item));
  c->setCurrentIndex(keep);
  if (c->isEditable()) c->setEditText(text);
}

void TComboBox::ClearItems() { Combo(this)->clear(); }
int TComboBox::ItemCount() const { return Combo(this)->count(); }
AnsiString TComboBox::Item(int i) const { return ComboFromQ(itemsAreNames_, Combo(this)->itemText(i)); }
int TComboBox::ItemIndex() const { return Combo(this)->currentIndex(); }
// An index past the end chooses no item.
void TComboBox::SetItemIndex(int i) { Combo(this)->setCurrentIndex(i < ItemCount() ? i : -1); }
AnsiString TComboBox::Caption() const { return ComboFromQ(itemsAreNames_, Combo(this)->currentText()); }

void TComboBox::SetCaption(const AnsiString& text) {
  QComboBox* c = Combo(this);
  if (c->isEditable()) {
    c->setEditText(ComboToQ(itemsAreNames_, text));
    c->lineEdit()->setCursorPosition(0);  // a narrow box shows the text's start
  } else {
    // The match is exact and case-sensitive; text that matches no item chooses none.
    c->setCurrentIndex(c->findText(ComboToQ(itemsAreNames_, text)));
  }
}

bool TComboBox::DroppedDown() const { return Combo(this)->view()->isVisible(); }
void TComboBox::SetDroppedDown(bool d) {
  if (d)
    Combo(this)->showPopup();
  else
    Combo(this)->hidePopup();
}
// The row highlighted in the list, which can differ from ItemIndex while the list is open.
int TComboBox::ListItemIndex() const { return Combo(this)->view()->currentIndex().row(); }
void TComboBox::SetListItemIndex(int i) {
  QComboBox* c = Combo(this);
  c->view()->setCurrentIndex(c->model()->index(i, c->modelColumn(), c->rootModelIndex()));
}
// The number of items the open list shows before it scrolls.
int TComboBox::DropDownCount() const { return Combo(this)->maxVisibleItems(); }
void TComboBox::SetDropDownCount(int n) { Combo(this)->setMaxVisibleItems(n); }

// ---- TListBox --------------------------------------------------------------

namespace {
QListWidget* List(const TControl* c) { return static_cast<QListWidget*>(c->Handle()); }
}  // namespace

TListBox::TListBox(TComponent* owner) : TControl(owner) {
  auto* l = new QListWidget;
  Attach(l);
  RegisterInner(l->viewport());
  l->resize(121, 97);
  // Runs on a click on an item only; moving the current row with keys or from code runs no
  // OnClick.
  QObject::connect(l, &QListWidget::itemClicked, context_, [this] {
    Guarded([&] {
      if (OnClick) OnClick(this);
    });
  });
}

void TListBox::SetItems(const std::vector<AnsiString>& items) {
  ClearItems();
  for (const auto& i : items) AddItem(i);
}
std::vector<AnsiString> TListBox::Items() const {
  std::vector<AnsiString> v;
  for (int i = 0; i < ItemCount(); ++i) v.push_back(Item(i));
  return v;
}
void TListBox::AddItem(const AnsiString& item) { List(this)->addItem(ToQ(item)); }
void TListBox::ClearItems() { List(this)->clear(); }
int TListBox::ItemCount() const { return List(this)->count(); }
AnsiString TListBox::Item(int i) const {
  auto* it = List(this)->item(i);
  // An index out of range gives an empty text.
  return it ? FromQ(it->text()) : AnsiString();
}
int TListBox::ItemIndex() const { return List(this)->currentRow(); }
void TListBox::SetItemIndex(int i) { List(this)->setCurrentRow(i); }
bool TListBox::MultiSelect() const { return List(this)->selectionMode() == QAbstractItemView::ExtendedSelection; }
void TListBox::SetMultiSelect(bool m) {
  List(this)->setSelectionMode(m ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}
bool TListBox::Selected(int i) const {
  auto* it = List(this)->item(i);
  return it && it->isSelected();
}
void TListBox::SetSelected(int i, bool s) {
  if (auto* it = List(this)->item(i)) it->setSelected(s);
}
int TListBox::SelCount() const { return static_cast<int>(List(this)->selectedItems().size()); }
// The row at the viewport's top-left corner, -1 when the list is empty.
int TListBox::TopIndex() const { return List(this)->indexAt(QPoint(1, 1)).row(); }
void TListBox::SetTopIndex(int i) {
  if (auto* it = List(this)->item(i)) List(this)->scrollToItem(it, QAbstractItemView::PositionAtTop);
}
int TListBox::ItemAtPos(TPoint p) const {
  QListWidget* l = List(this);
  // The point is in the control's coordinates and is mapped into the viewport; a point on no item
  // gives -1.
  QPoint v = l->viewport()->mapFrom(l, QPoint(p.X, p.Y));
  return l->indexAt(v).row();
}

// ---- TMemo -----------------------------------------------------------------

namespace {
QPlainTextEdit* Plain(const TControl* c) { return static_cast<QPlainTextEdit*>(c->Handle()); }
}  // namespace

TMemo::TMemo(TComponent* owner) : TControl(owner) {
  auto* m = new QPlainTextEdit;
  Attach(m);
  RegisterInner(m->viewport());
  m->resize(185, 89);
  // textChanged fires for SetCaption and AddLine too, so OnChange runs on changes from code.
  QObject::connect(m, &QPlainTextEdit::textChanged, context_, [this] {
    Guarded([&] {
      if (OnChange) OnChange(this);
    });
  });
}

// The toolkit keeps lines split by '\n'; the caption has "\r\n". Example: "a\nb" becomes "a\r\nb".
AnsiString TMemo::Caption() const {
  AnsiString t = FromQ(Plain(this)->toPlainText());
  AnsiString out;
  for (char c : t) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void TMemo::SetCaption(const AnsiString& text) {
  AnsiString t;
  // Every '\r' is dropped, so "a\r\nb" becomes "a\nb" and a lone '\r' vanishes.
  for (char c : text)
    if (c != '\r') t += c;
  Plain(this)->setPlainText(ToQ(t));
}

rtl::WideString TMemo::WideText() const {
  rtl::WideString out;
  // The same line-break conversion as Caption, on UTF-16 text.
  for (char16_t c : Plain(this)->toPlainText().toStdU16String()) {
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}

void TMemo::SetWideText(const rtl::WideString& text) {
  rtl::WideString t;
  for (char16_t c : text)
    if (c != u'\r') t += c;
  Plain(this)->setPlainText(QString::fromStdU16String(t));
}

std::vector<AnsiString> TMemo::Lines() const {
  std::vector<AnsiString> v;
  QString all = Plain(this)->toPlainText();
  // An empty memo has no lines rather than one empty line; "a\n" gives "a" and an empty line.
  if (all.isEmpty()) return v;
  for (const QString& l : all.split(QChar('\n'))) v.push_back(FromQ(l));
  return v;
}

void TMemo::SetLines(const std::vector<AnsiString>& lines) {
  AnsiString t;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines are joined with '\n' only; SetCaption drops any '\r' inside a line.
    if (i) t += '\n';
    t += lines[i];
  }
  SetCaption(t);
}

// The line goes in as a new paragraph after the last one.
void TMemo::AddLine(const AnsiString& line) { Plain(this)->appendPlainText(ToQ(line)); }
bool TMemo::ReadOnly() const { return Plain(this)->isReadOnly(); }
void TMemo::SetReadOnly(bool r) { Plain(this)->setReadOnly(r); }
void TMemo::SetWordWrap(bool w) {
  Plain(this)->setLineWrapMode(w ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
void TMemo::SetScrollBars(TScrollStyle s) {
  auto* m = Plain(this);
  // ssNone leaves both bars shown as needed, not hidden; a named bar is always shown.
  m->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  m->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

// ---- TPanel ----------------------------------------------------------------

namespace {
// Found by the object name the constructor gives the label, so that name must not change.
QLabel* PanelCaption(const TControl* c) { return c->Handle()->findChild<QLabel*>(QStringLiteral("caption")); }
}  // namespace

TPanel::TPanel(TComponent* owner) : TControl(owner) {
  auto* f = new QFrame;
  auto* caption = new QLabel(f);
  caption->setObjectName(QStringLiteral("caption"));
  caption->setAlignment(Qt::AlignCenter);
  // Clicks go through the label to the panel.
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  Attach(f);
  f->resize(185, 41);
  UpdateFrame();
}

void TPanel::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  QLabel* l = PanelCaption(this);
  l->setText(ToQ(text));
  // The label covers the panel, and lower() puts it below the panel's other children so it never
  // hides them.
  l->setGeometry(Handle()->rect());
  l->lower();
}

void TPanel::DoResize() {
  // Keeps the caption label covering the panel after a resize.
  PanelCaption(this)->setGeometry(Handle()->rect());
  TControl::DoResize();
}

TRect TPanel::AlignRect() const {
  // Each bevel that is present takes one bevel width. Example: both bevels, width 2, panel 185x41:
  // inset 4, rectangle 4,4 to 181,37; std::max keeps the far edges from passing the near ones on a
  // small panel.
  int inset = (outer_ != bvNone ? bevelWidth_ : 0) + (inner_ != bvNone ? bevelWidth_ : 0);
  return Rect(inset, inset, std::max(inset, Width() - inset), std::max(inset, Height() - inset));
}

void TPanel::SetBevelOuter(TBevelCut b) {
  outer_ = b;
  UpdateFrame();
}
void TPanel::SetBevelInner(TBevelCut b) {
  inner_ = b;
  UpdateFrame();
}
void TPanel::SetBevelWidth(int w) {
  bevelWidth_ = w;
  UpdateFrame();
}

void TPanel::SetAlignment(TAlignment a) {
  PanelCaption(this)->setAlignment((a == taCenter         ? Qt::AlignHCenter
                                    : a == taRightJustify ? Qt::AlignRight
                                                          : Qt::AlignLeft) |
                                   Qt::AlignVCenter);
}

void TPanel::UpdateFrame() {
  auto* f = static_cast<QFrame*>(Handle());
  if (outer_ == bvNone && inner_ == bvNone) {
    f->setFrameStyle(QFrame::NoFrame);
  } else {
    // One frame draws both bevels, its shadow set by the outer bevel alone (raised unless it is
    // lowered) and its line one bevel width thick.
    f->setFrameStyle(QFrame::Panel | (outer_ == bvLowered ? QFrame::Sunken : QFrame::Raised));
    f->setLineWidth(bevelWidth_);
  }
}

// ---- TProgressBar ----------------------------------------------------------

namespace {
QProgressBar* Bar(const TControl* c) { return static_cast<QProgressBar*>(c->Handle()); }
}  // namespace

TProgressBar::TProgressBar(TComponent* owner) : TControl(owner) {
  auto* b = new QProgressBar;
  // A bar from 0 to 100 with no percentage text.
  b->setTextVisible(false);
  b->setRange(0, 100);
  b->setValue(0);
  Attach(b);
  b->resize(150, 16);
}

int TProgressBar::Min() const { return Bar(this)->minimum(); }
void TProgressBar::SetMin(int v) { Bar(this)->setMinimum(v); }
int TProgressBar::Max() const { return Bar(this)->maximum(); }
void TProgressBar::SetMax(int v) { Bar(this)->setMaximum(v); }
int TProgressBar::Position() const { return Bar(this)->value(); }
// Positions outside Min..Max are clamped to the nearer end.
void TProgressBar::SetPosition(int v) { Bar(this)->setValue(std::clamp(v, Min(), Max())); }
void TProgressBar::StepBy(int delta) {
  int p = Position() + delta;
  // Past the end the bar starts again from its minimum, as a stepped bar does.
  if (p > Max()) p = Min() + (p - Max());
  SetPosition(p);
}

}  // namespace gui
