// The widgets of a real window as the text-fits rules see them: each
// visible widget with its place in the window and, for those that show a
// text, the room the text needs in the widget's own font and style.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "platform/gui/describe_window_p.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/gui/text_fits.h"

namespace gui {

namespace {

// Widgets drawn as one piece: their inner parts are the toolkit's business.
bool Compound(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QTabBar*>(w) || qobject_cast<const QScrollBar*>(w) ||
         qobject_cast<const QProgressBar*>(w) || qobject_cast<const QAbstractButton*>(w);
}

std::string Plain(QString text) { return text.toStdString(); }

// A button's text as drawn: "&" marks the mnemonic and is not shown.
QString Shown(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QChar('&'));
  text.replace(QChar(1), QChar('&'));
  return text;
}

void Measure(QWidget* w, TWidgetFit& fit) {
  const QFontMetrics fm(w->font());
  fit.RoomWidth = w->width();
  fit.RoomHeight = w->height();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    fit.Kind = "label";
    const QString text = label->textFormat() == Qt::PlainText ? label->text() : Shown(label->text());
    fit.Text = Plain(text);
    // The panel's caption spans the panel under its controls; a label with
    // nothing in it shows nothing to cover.
    fit.Decoration = w->objectName() == QStringLiteral("caption") || (text.isEmpty() && label->pixmap().isNull());
    if (text.isEmpty()) return;
    const QRect room = label->contentsRect();
    fit.RoomWidth = room.width();
    fit.RoomHeight = room.height();
    const QRect need = label->wordWrap() ? fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text)
                                         : fm.boundingRect(QRect(0, 0, 100000, 100000), 0, text);
    fit.NeedWidth = need.width();
    fit.NeedHeight = need.height();
  } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
    fit.Kind = "group box";
    fit.Text = Plain(box->title());
    if (box->title().isEmpty()) return;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    // The title starts where the style puts it and must end inside the frame.
    fit.NeedWidth = title.left() + fm.horizontalAdvance(Shown(box->title())) + title.left();
    fit.NeedHeight = fm.height();
  } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    auto* b = static_cast<QAbstractButton*>(w);
    fit.Kind = qobject_cast<QCheckBox*>(w) ? "check box" : "radio button";
    fit.Text = Plain(Shown(b->text()));
    if (b->text().isEmpty()) return;
    fit.NeedWidth = b->sizeHint().width();
    fit.NeedHeight = fm.height();
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    fit.Kind = qobject_cast<QPushButton*>(w) ? "button" : "tool button";
    fit.Text = Plain(Shown(b->text()));
    auto* tool = qobject_cast<QToolButton*>(w);
    const bool textShown = !b->text().isEmpty() && (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly);
    if (!textShown) return;
    // The text with a little room on each side; a tool button's picture
    // beside or above it is the button's own sizing.
    fit.NeedWidth = tool ? tool->sizeHint().width() : fm.horizontalAdvance(Shown(b->text())) + 8;
    fit.NeedHeight = fm.height();
  } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    fit.Kind = "tabs";
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) fit.Text += (fit.Text.empty() ? "" : " | ") + Plain(tabs->tabText(i));
    // Every tab at its full size, without scroll arrows.
    fit.NeedWidth = tabs->sizeHint().width();
    // The bar may use the whole width of its page control.
    if (auto* owner = qobject_cast<QTabWidget*>(tabs->parentWidget())) fit.RoomWidth = owner->width();
  } else if (qobject_cast<QTabWidget*>(w) != nullptr) {
    fit.Kind = "page control";
  } else if (auto* frame = qobject_cast<QFrame*>(w)) {
    fit.Kind = "frame";
    TControl* c = detail::ControlAt(w);
    fit.Decoration = frame->children().isEmpty() || (c && dynamic_cast<TBevel*>(c));
  } else {
    fit.Kind = qobject_cast<QStackedWidget*>(w) ? "pages" : "widget";
  }
}

void Walk(QWidget* window, QWidget* w, int parent, std::vector<TWidgetFit>& out) {
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isWindow() || !child->isVisibleTo(window) || child->width() <= 0 || child->height() <= 0)
      continue;
    TWidgetFit fit;
    const QPoint at = child->mapTo(window, QPoint(0, 0));
    fit.Bounds = {at.x(), at.y(), at.x() + child->width(), at.y() + child->height()};
    fit.Parent = parent;
    Measure(child, fit);
    out.push_back(fit);
    const int index = static_cast<int>(out.size()) - 1;
    if (!Compound(child)) Walk(window, child, index, out);
  }
}

}  // namespace

std::vector<TWidgetFit> DescribeWindow(TControl& window) { return detail::DescribeQtWindow(window.Handle()); }

namespace detail {
std::vector<TWidgetFit> DescribeQtWindow(QWidget* window) {
  std::vector<TWidgetFit> out;
  Walk(window, window, -1, out);
  return out;
}
}  // namespace detail

}  // namespace gui
