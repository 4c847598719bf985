/*
 * Imitates a user by sending synthesized Qt events synchronously with sendEvent: keys and typed
 * text, clicks, double clicks, drags, wheel turns, pointer moves and tooltip queries, the pointer
 * events going to the child widget under the point. A static hovered widget records where the
 * simulated pointer is, so pointer actions first send Leave and Enter along the widget chains that
 * changed. The dialog helpers schedule a self-retrying timer step that waits for the next modal
 * widget, records its title, text, fields, frame and screen into a shared TDialogSeen, can fill
 * labelled fields or save a PNG, presses a key in it and rejects it a second later if it is still
 * open.
 */
#include "platform/gui/simulate.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/describe_window_p.h"
#include "platform/gui/qt_bridge_p.h"

namespace gui::simulate {

namespace {

QWidget* KeyTarget(TControl& control) {
  QWidget* w = control.Handle();
  // Composite widgets pass their keys to the widget that takes the focus.
  if (QWidget* proxy = w->focusProxy()) w = proxy;
  return w;
}

// Only Shift, Ctrl and Alt are carried over; any other state in s is dropped.
Qt::KeyboardModifiers ModsOf(TShiftState s) {
  Qt::KeyboardModifiers m;
  if (s.Contains(TShiftState::ssShift)) m |= Qt::ShiftModifier;
  if (s.Contains(TShiftState::ssCtrl)) m |= Qt::ControlModifier;
  if (s.Contains(TShiftState::ssAlt)) m |= Qt::AltModifier;
  return m;
}

QString TextOf(Word key, TShiftState shift, char ch) {
  // An explicit character always wins over the key, even with Ctrl or Alt held.
  if (ch) return detail::ToQ(std::string_view(&ch, 1));
  if (shift.Contains(TShiftState::ssCtrl) || shift.Contains(TShiftState::ssAlt)) return {};
  if (key == VK_RETURN) return QStringLiteral("\r");
  if (key == VK_ESCAPE) return QString(QChar(27));
  if (key == VK_BACK) return QStringLiteral("\b");
  if (key == VK_SPACE) return QStringLiteral(" ");
  if (key >= '0' && key <= '9') return QString(QChar(key));
  // Letters are lowercase unless Shift is held: key 'A' (65) without Shift gives 'a' (65 + 32 =
  // 97).
  if (key >= 'A' && key <= 'Z') return QString(QChar(shift.Contains(TShiftState::ssShift) ? key : key + 32));
  return {};
}

}  // namespace

void PressKey(TControl& control, Word key, TShiftState shift, char ch) {
  QWidget* target = KeyTarget(control);
  int qtKey = detail::QtKeyOf(key);
  // A character whose key has no Qt code is sent as Key_unknown with its text, so widgets that
  // read text() still receive it.
  if (qtKey == 0 && ch) qtKey = Qt::Key_unknown;
  QString text = TextOf(key, shift, ch);
  QKeyEvent press(QEvent::KeyPress, qtKey, ModsOf(shift), text);
  // Press and release are delivered in turn, before this returns, with the same modifiers and
  // text.
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, ModsOf(shift), text);
  QCoreApplication::sendEvent(target, &release);
}

namespace {
// A character the program can only keep as a name's kept bytes: typed as
// an input method would give it, with no key of its own.
void TypeCharacter(TControl& control, const QString& character) {
  QWidget* target = KeyTarget(control);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
  QCoreApplication::sendEvent(target, &release);
}

// A character of 1251, typed by its key where it has one.
void TypeAnsiCharacter(TControl& control, char c) {
  auto u = static_cast<unsigned char>(c);
  // Lowercase letters map to their uppercase key, digits and uppercase letters to themselves,
  // anything else to key 0: 'q' (113) gives key 81 with text "q". Shift is never set; the
  // character carries the case.
  Word key = (u >= 'a' && u <= 'z')                             ? static_cast<Word>(u - 32)
             : (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ? u
                                                                : 0;
  PressKey(control, key, {}, c);
}
}  // namespace

void TypeText(TControl& control, const AnsiString& text) {
  // A text without the byte 0x98 is typed byte by byte.
  if (text.find('\x98') == AnsiString::npos) {
    for (char c : text) TypeAnsiCharacter(control, c);
    return;
  }
  const QString shown = detail::ToQ(text);
  for (qsizetype i = 0; i < shown.size();) {
    // A high surrogate followed by another unit makes n 2, so a character outside the Basic
    // Multilingual Plane goes out as one event.
    const qsizetype n = shown.at(i).isHighSurrogate() && i + 1 < shown.size() ? 2 : 1;
    const QString character = shown.mid(i, n);
    const AnsiString held = detail::FromQ(character);
    // A character that converts back to one byte is typed by its key; one that does not is sent as
    // bare text.
    if (held.size() == 1)
      TypeAnsiCharacter(control, held[0]);
    else
      TypeCharacter(control, character);
    i += n;
  }
}

namespace {

// The widget the simulated pointer is over.
QPointer<QWidget>& Hovered() {
  // A QPointer clears itself when its widget is destroyed, so a hovered widget that was deleted
  // reads as null.
  static QPointer<QWidget> hovered;
  return hovered;
}

// The chain from a widget up to its window.
std::vector<QWidget*> UpToWindow(QWidget* w) {
  std::vector<QWidget*> chain;
  // The chain stops at the first window; a null widget gives an empty chain.
  for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) chain.push_back(w);
  return chain;
}

// Leave events for the widgets the pointer left, innermost first, and
// enter events for those it came over, outermost first; the widgets both
// chains share see nothing.
void HoverTo(QWidget* target, QPointF global) {
  // E.g. moving from button B in panel P of window W to edit E in P: chains [B, P, W] and [E, P,
  // W] drop their shared tail P, W, so B gets Leave and E gets Enter.
  QWidget* old = Hovered();
  if (old == target) return;
  std::vector<QWidget*> left = UpToWindow(old), entered = UpToWindow(target);
  while (!left.empty() && !entered.empty() && left.back() == entered.back()) {
    left.pop_back();
    entered.pop_back();
  }
  // The new widget is recorded before any event goes out, so a handler that moves the pointer
  // again starts from it.
  Hovered() = target;
  for (QWidget* w : left) {
    QPointer<QWidget> alive(w);
    QEvent leave(QEvent::Leave);
    if (alive) QCoreApplication::sendEvent(w, &leave);
  }
  for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
    // Each Enter carries the point mapped into that widget.
    const QPointF local = (*it)->mapFromGlobal(global);
    QEnterEvent enter(local, local, global);
    QCoreApplication::sendEvent(*it, &enter);
  }
}

void SendMouse(TControl& control, int x, int y, TMouseButton button, bool dbl, TShiftState shift = {}) {
  QWidget* top = control.Handle();
  QPoint p(x, y);
  // The deepest child at the point, else the control's own widget; coordinates are relative to the
  // control.
  QWidget* target = top->childAt(p);
  if (!target) target = top;
  HoverTo(target, top->mapToGlobal(QPointF(p)));
  QPoint local = target->mapFrom(top, p);
  QPointF global = top->mapToGlobal(QPointF(p));
  Qt::MouseButton b = button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
  // The press lists the button as held; the release holds none.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, b, b, ModsOf(shift));
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), global, b, Qt::NoButton, ModsOf(shift));
  QCoreApplication::sendEvent(target, &release);
  // The double-click pair follows the first press and release, as Qt orders them, and carries no
  // modifiers.
  if (dbl) {
    QMouseEvent dblPress(QEvent::MouseButtonDblClick, QPointF(local), global, b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dblPress);
    QMouseEvent dblRelease(QEvent::MouseButtonRelease, QPointF(local), global, b, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dblRelease);
  }
}
}  // namespace

void Wheel(TControl& control, int x, int y, int delta, TShiftState shift) {
  QWidget* top = control.Handle();
  QWidget* target = top->childAt(QPoint(x, y));
  if (!target) target = top;
  HoverTo(target, top->mapToGlobal(QPointF(x, y)));
  QPointF local = QPointF(target->mapFrom(top, QPoint(x, y)));
  QPointF global = top->mapToGlobal(QPointF(x, y));
  // delta goes into the vertical angle delta, with no pixel delta; 120 is one standard wheel step.
  QWheelEvent ev(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, ModsOf(shift), Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(target, &ev);
}

void DragWith(TControl& control, TMouseButton button, int x1, int y1, int x2, int y2) {
  QWidget* top = control.Handle();
  // The widget under the start point receives the whole drag, as a grab would, and the end point
  // is mapped into that widget even when it lies outside it.
  QWidget* target = top->childAt(QPoint(x1, y1));
  if (!target) target = top;
  HoverTo(target, top->mapToGlobal(QPointF(x1, y1)));
  Qt::MouseButton b = button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
  auto send = [&](QEvent::Type type, int x, int y, Qt::MouseButtons held) {
    QPoint local = target->mapFrom(top, QPoint(x, y));
    QPointF global = top->mapToGlobal(QPointF(x, y));
    QMouseEvent ev(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &ev);
  };
  send(QEvent::MouseButtonPress, x1, y1, b);
  // A single move straight to the end point; the move names no button but lists it as held, while
  // the release names it and holds none.
  send(QEvent::MouseMove, x2, y2, b);
  send(QEvent::MouseButtonRelease, x2, y2, Qt::NoButton);
}

void Drag(TControl& control, int x1, int y1, int x2, int y2) { DragWith(control, mbLeft, x1, y1, x2, y2); }

void MoveMouse(TControl& control, int x, int y) {
  QWidget* top = control.Handle();
  QWidget* target = top->childAt(QPoint(x, y));
  if (!target) target = top;
  QPoint local = target->mapFrom(top, QPoint(x, y));
  QPointF global = top->mapToGlobal(QPointF(x, y));
  // The hover events go out before the move, so Enter arrives first.
  HoverTo(target, global);
  QMouseEvent ev(QEvent::MouseMove, QPointF(local), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &ev);
}

// Hovering nothing sends Leave to the whole chain of the last hovered widget.
void MoveMouseAway() { HoverTo(nullptr, {}); }

AnsiString HintAt(TControl& control, int x, int y) {
  QWidget* top = control.Handle();
  QWidget* target = top->childAt(QPoint(x, y));
  if (!target) target = top;
  const QPoint global = top->mapToGlobal(QPoint(x, y));
  HoverTo(target, QPointF(global));
  QHelpEvent help(QEvent::ToolTip, target->mapFromGlobal(global), global);
  // Accepted beforehand, so the event ends unaccepted only when the widget ignores it.
  help.setAccepted(true);
  QCoreApplication::sendEvent(target, &help);
  // A widget that shows no tip ignores the event (a tip shown before may
  // still be fading out).
  const AnsiString shown = help.isAccepted() && QToolTip::isVisible() ? detail::FromQ(QToolTip::text()) : AnsiString();
  // Hidden afterwards so the next query starts with no tip shown.
  QToolTip::hideText();
  return shown;
}

void Click(TControl& control, int x, int y, TMouseButton button, TShiftState shift) {
  SendMouse(control, x, y, button, false, shift);
}
// A double click is always made with the left button and no modifiers.
void DoubleClick(TControl& control, int x, int y) { SendMouse(control, x, y, mbLeft, true); }

namespace {

// The label's text as the user reads it: no accelerator marks, no colon.
QString PlainLabel(QString text) {
  // Every '&' goes, a doubled one too: "&Name: " becomes "Name".
  text.remove(QChar('&'));
  text = text.trimmed();
  if (text.endsWith(QChar(':'))) text.chop(1);
  return text.trimmed();
}

// Types the text into the field the dialog's label names; false when no
// visible label of that text names a field.
bool TypeIntoLabelledField(QWidget* modal, const TDialogEntry& entry) {
  const QString wanted = PlainLabel(detail::ToQ(entry.Label));
  for (QLabel* label : modal->findChildren<QLabel*>()) {
    // The first visible label with a buddy whose plain text matches, ignoring case, wins.
    if (!label->isVisible() || !label->buddy() || PlainLabel(label->text()).compare(wanted, Qt::CaseInsensitive) != 0)
      continue;
    label->buddy()->setFocus(Qt::ShortcutFocusReason);
    // The focused widget is used rather than the buddy, since the buddy may hand its focus on; a
    // line edit's text is selected so the typed characters replace it.
    QWidget* field = QApplication::focusWidget() ? QApplication::focusWidget() : label->buddy();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    for (const QChar c : detail::ToQ(entry.Text)) {
      // Key code 0 with the character as text, one UTF-16 unit per event.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(field, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(field, &release);
    }
    return true;
  }
  return false;
}

// Once the next modal dialog is open, records what it shows (and grabs it
// when asked), runs the step on it and presses the key in its focused
// widget; a dialog still open a second later is closed.
std::shared_ptr<const TDialogSeen> InNextDialog(std::function<void(QWidget*, TDialogSeen&)> act, Word key,
                                                const std::string& pngPath, bool messageBoxOnly = false) {
  detail::EnsureQtApp();
  auto seen = std::make_shared<TDialogSeen>();
  auto tries = std::make_shared<int>(0);
  // The step holds itself only weakly (a strong hold would be a cycle that
  // is never freed); each pending timer holds it strongly until it runs.
  auto step = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weak = step;
  *step = [act = std::move(act), key, tries, weak, seen, pngPath, messageBoxOnly] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || (messageBoxOnly && !qobject_cast<QMessageBox*>(modal))) {
      if (auto self = weak.lock(); self && ++*tries < 500) QTimer::singleShot(2, [self] { (*self)(); });
      return;
    }
    seen->Seen = true;
    seen->Title = detail::FromQ(modal->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // As the user reads it: the invisible break opportunities of a long
      // word left out.
      const QString text = QString(box->text()).remove(QChar(0x200B));
      seen->Text = detail::FromQ(text);
      seen->ShownText = text.toStdString();
    } else {
      for (QLabel* label : modal->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) seen->Text += detail::FromQ(label->text()) + "\n";
    }
    seen->Widgets = detail::DescribeQtWindow(modal);
    for (QWidget* w : modal->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      // One entry per visible line edit or combo box, in findChildren order.
      if (auto* edit = qobject_cast<QLineEdit*>(w)) seen->Fields.push_back(edit->text().toStdString());
      if (auto* list = qobject_cast<QComboBox*>(w)) seen->Fields.push_back(list->currentText().toStdString());
    }
    const QRect frame = modal->frameGeometry();
    // Right and bottom are exclusive: QRect::right() is left + width - 1, so a frame at x 100 and
    // width 300 spans 100 to 400.
    seen->Frame = {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    if (const QScreen* screen = modal->screen()) {
      const QRect r = screen->geometry();
      seen->Screen = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    // Taken before act runs, so the close timer finds null if the dialog has been deleted.
    QPointer<QWidget> open(modal);
    if (act) act(modal, *seen);
    // Grabbed after act, so filled fields show in the image; Grabbed holds save()'s result.
    if (!pngPath.empty()) seen->Grabbed = modal->grab().save(QString::fromStdString(pngPath), "PNG");
    // The application's focus widget if it lies in the dialog, else the dialog's own focus widget,
    // else the dialog itself.
    QWidget* target = QApplication::focusWidget() && modal->isAncestorOf(QApplication::focusWidget())
                          ? QApplication::focusWidget()
                          : (modal->focusWidget() ? modal->focusWidget() : modal);
    int qtKey = detail::QtKeyOf(key);
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    QTimer::singleShot(1000, [open] {
      if (auto* d = qobject_cast<QDialog*>(open.data())) d->reject();
    });
  };
  // The first try waits for the event loop; the caller opens the dialog next, and its modal loop
  // runs the timers.
  QTimer::singleShot(0, [step] { (*step)(); });
  // seen fills in later, from the timers; read it once the dialog call has returned.
  return seen;
}

}  // namespace

std::shared_ptr<const TDialogSeen> PressKeyInNextDialog(Word key, const std::string& pngPath) {
  return InNextDialog(nullptr, key, pngPath);
}

// Waits past other modal widgets until a message box is the active one.
std::shared_ptr<const TDialogSeen> PressKeyInNextMessageBox(Word key) { return InNextDialog(nullptr, key, {}, true); }

std::shared_ptr<const TDialogSeen> FillNextDialog(std::vector<TDialogEntry> entries, Word key,
                                                  const std::string& pngPath) {
  return InNextDialog(
      [entries = std::move(entries)](QWidget* modal, TDialogSeen& seen) {
        // Entries are typed in their order before the key is pressed; those whose label names no
        // visible field go to NotFound.
        for (const TDialogEntry& e : entries)
          if (!TypeIntoLabelledField(modal, e)) seen.NotFound.push_back(e.Label);
      },
      key, pngPath);
}

}  // namespace gui::simulate
