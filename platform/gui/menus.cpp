/*
 * Mirrors a tree of menu items onto Qt actions and menus. Each item keeps its own caption, check,
 * enabled, visible, shortcut and image state, or defers to an attached action, and UpdateNative
 * copies that state onto the QAction that stands for the item in its parent. An item with children
 * gets a QMenu of its own and enters its parent as that menu's action, so adding the first child
 * or removing the last one makes the parent Rebuild. Rebuild empties the target widget (a menu bar
 * or popup given through SetTarget, else the item's own QMenu) and re-adds the children's entries
 * in order. TMenu owns a root item that holds the image list; TPopupMenu points that root at its
 * QMenu, runs OnPopup and OnClose around showing it, and can swap in a proxy style that draws the
 * items as list rows.
 */
#include "platform/gui/menus.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <functional>

#include "platform/gui/imglist.h"
#include "platform/gui/qt_bridge_p.h"

namespace gui {

namespace {
// "Файл" with an accelerator "&Файл" is shown by Qt the same way; a shortcut
// that belongs to an action is shown after a tab, not registered twice.
QString MenuText(const AnsiString& caption, TShortCut sc) {
  QString t = detail::ToQ(caption);
  // A zero shortcut adds nothing; otherwise the key sequence follows a tab in the platform's
  // native text form.
  if (sc) t += QChar('\t') + detail::ToKeySequence(sc).toString(QKeySequence::NativeText);
  return t;
}
}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
  detail::EnsureQtApp();
  // The action has no Qt parent. The destructor hands it to DisposeLater rather than deleting it,
  // so an OnClick that destroys its own item does not free the action while it is still emitting
  // triggered.
  native_ = new QAction;
  // native_ is the connection's context object, so the connection ends with the action. The signal
  // goes through Click, which applies the enabled check and the action-or-OnClick choice; Guarded
  // keeps a handler's exception out of Qt's frames.
  QObject::connect(native_, &QAction::triggered, native_, [this] { detail::Guarded([&] { Click(); }); });
}

// The order matters: the action stops notifying this item first, then the children are only
// detached (their parent_ cleared, not deleted) so their own destructors never call Remove on this
// item, then this item leaves its parent, which rebuilds the parent's widget without it.
TMenuItem::~TMenuItem() {
  if (action_) action_->RemoveClient(this);
  for (TMenuItem* child : std::vector<TMenuItem*>(items_)) child->parent_ = nullptr;
  items_.clear();
  if (parent_) parent_->Remove(this);
  detail::DisposeLater(native_);
  detail::DisposeLater(menu_);
}

// While an action is attached, each of these getters reads the action, and the item's own field is
// only the fallback for when none is set.
AnsiString TMenuItem::Caption() const { return action_ ? action_->Caption() : caption_; }
bool TMenuItem::Checked() const { return action_ ? action_->Checked() : checked_; }
bool TMenuItem::Enabled() const { return action_ ? action_->Enabled() : enabled_; }
bool TMenuItem::Visible() const { return action_ ? action_->Visible() : visible_; }
TShortCut TMenuItem::ShortCut() const { return action_ ? action_->ShortCut() : shortCut_; }
AnsiString TMenuItem::Hint() const { return action_ ? action_->Hint() : hint_; }

// A caption of "-" makes a separator. When a caption change turns a line into text or back, the
// entry's kind changes, so the parent rebuilds its widget.
void TMenuItem::SetCaption(const AnsiString& c) {
  bool wasLine = IsLine();
  caption_ = c;
  if (action_) action_->SetCaption(c);
  UpdateNative();
  if (wasLine != IsLine() && parent_) parent_->Rebuild();
}
// With an action the check state lives on the action alone: checked_ is not written and no radio
// grouping is applied here.
void TMenuItem::SetChecked(bool c) {
  if (action_) {
    action_->SetChecked(c);
    return;
  }
  // Only checking clears siblings: every other radio sibling with the same GroupIndex that is
  // checked gets unchecked, e.g. radio items in groups 1 and 2 under one parent stay independent.
  // Unchecking touches no sibling.
  if (c && radio_ && parent_) {
    for (TMenuItem* sib : parent_->items_)
      if (sib != this && sib->radio_ && sib->groupIndex_ == groupIndex_ && sib->checked_) {
        sib->checked_ = false;
        sib->UpdateNative();
      }
  }
  checked_ = c;
  UpdateNative();
}
// Unlike SetChecked, the item's own field is also kept, so the value shows again once the action
// is detached.
void TMenuItem::SetEnabled(bool e) {
  if (action_) action_->SetEnabled(e);
  enabled_ = e;
  UpdateNative();
}
void TMenuItem::SetVisible(bool v) {
  if (action_) action_->SetVisible(v);
  visible_ = v;
  UpdateNative();
}
void TMenuItem::SetRadioItem(bool r) {
  radio_ = r;
  UpdateNative();
}
// ShortCut() still reports the action's shortcut while one is attached; this only changes the
// fallback.
void TMenuItem::SetShortCut(TShortCut sc) {
  shortCut_ = sc;
  UpdateNative();
}

// The old action forgets this client before the new one learns of it, so the item is registered
// with at most one action; null makes the item's own fields show again.
void TMenuItem::SetAction(TAction* a) {
  if (action_) action_->RemoveClient(this);
  action_ = a;
  if (a) a->AddClient(this);
  UpdateNative();
}

void TMenuItem::ActionChanged() { UpdateNative(); }
// The action is already going, so no RemoveClient is called on it; the item falls back to its own
// state.
void TMenuItem::ActionDestroyed() {
  action_ = nullptr;
  UpdateNative();
}

// Text, enabled, visible and icon go to NativeEntry (the submenu's action once the item has
// children), while the check state goes to native_, the leaf action.
void TMenuItem::UpdateNative() {
  QAction* entry = NativeEntry();
  bool checked = Checked();
  // A line carries no text: some desktop styles draw a separator's text as a
  // section title, which would show the "-" itself.
  entry->setSeparator(IsLine());
  entry->setText(IsLine() ? QString() : MenuText(Caption(), ShortCut()));
  entry->setEnabled(Enabled());
  entry->setVisible(Visible());
  // An item is checkable only when checked or a radio item, so a plain unchecked item shows no
  // check box.
  native_->setCheckable(checked || radio_);
  native_->setChecked(checked);
  // The image list sits on the root of the tree, where TMenu stores it, so every item walks up to
  // find it; an attached action's ImageIndex overrides the item's own.
  const TMenuItem* root = this;
  while (root->parent_) root = root->parent_;
  TImageList* il = root->images_;
  int index = action_ ? action_->ImageIndex() : imageIndex_;
  // No list, or an index outside 0..Count()-1 (such as the default -1), clears the icon.
  if (il && index >= 0 && index < il->Count()) {
    // The QImage only wraps the list's pixel buffer, read as Width() x Height() premultiplied
    // ARGB32 pixels; copy() detaches it before the pixmap is made, so the icon does not point into
    // the list's storage.
    QImage img(reinterpret_cast<const uchar*>(il->Pixels(index).data()), il->Width(), il->Height(),
               QImage::Format_ARGB32_Premultiplied);
    entry->setIcon(QIcon(QPixmap::fromImage(img.copy())));
  } else {
    entry->setIcon(QIcon());
  }
}

QMenu* TMenuItem::EnsureMenu() {
  // A new menu changes which action stands for this item in its parent (menuAction instead of
  // native_), so the parent rebuilds to swap it in.
  if (!menu_) {
    menu_ = new QMenu;
    if (parent_) parent_->Rebuild();
  }
  return menu_;
}

QAction* TMenuItem::NativeEntry() {
  // An item with children stands in its parent as its submenu.
  if (!items_.empty()) return EnsureMenu()->menuAction();
  return native_;
}

// A menu bar or popup given here replaces the item's own QMenu as the widget its children fill;
// null goes back to the own QMenu, made on demand once there are children.
void TMenuItem::SetTarget(QWidget* target) {
  target_ = target;
  Rebuild();
}

// Everything is removed and re-added in order rather than patched, since a child's entry may have
// switched between native_ and its submenu action. Without a target and without children nothing
// happens, and no empty QMenu is created.
void TMenuItem::Rebuild() {
  QWidget* target = target_;
  if (!target) {
    if (items_.empty()) return;
    target = EnsureMenu();
  }
  for (QAction* a : target->actions()) target->removeAction(a);
  for (TMenuItem* child : items_) {
    child->UpdateNative();
    target->addAction(child->NativeEntry());
  }
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// An item already in a tree, even under this one, is first removed, so index counts the children
// after that removal. The index is clamped: with 4 children, -3 inserts first and 99 appends as
// the fifth.
void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item->parent_) item->parent_->Remove(item);
  bool hadChildren = !items_.empty();
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  // The first child of an item without a target turns it into a submenu: its entry is refreshed
  // and the parent rebuilt so the menu action replaces native_ there.
  if (!hadChildren && !target_) {
    EnsureMenu();
    UpdateNative();
    if (parent_) parent_->Rebuild();
  }
  Rebuild();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  // An item that is not a child is ignored. The removed item is detached but not deleted.
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  Rebuild();
  // Once the last child is gone, NativeEntry returns native_ again, so the parent rebuilds to show
  // the leaf action; the item's QMenu is kept.
  if (items_.empty() && parent_) parent_->Rebuild();
}

// Items uses at(), so an index out of range throws std::out_of_range and nothing is removed.
void TMenuItem::Delete(int index) { Remove(Items(index)); }

void TMenuItem::Clear() {
  // A copy is walked because Remove erases from items_; each child is removed before it is
  // deleted, so its destructor finds no parent to notify.
  for (TMenuItem* child : std::vector<TMenuItem*>(items_)) {
    Remove(child);
    delete child;
  }
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  // -1 when the item is not a direct child.
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Depth-first in item order, first match wins: a match inside the first child's submenu beats one
// on the second child. Items with an action, or disabled or hidden ones, never match, but their
// children are still searched. A copy is walked since Click may change the tree.
bool TMenuItem::ExecuteShortCut(TShortCut sc) {
  for (TMenuItem* child : std::vector<TMenuItem*>(items_)) {
    if (!child->action_ && child->shortCut_ == sc && child->Enabled() && child->Visible()) {
      child->Click();
      return true;
    }
    if (child->ExecuteShortCut(sc)) return true;
  }
  return false;
}

void TMenuItem::Click() {
  // A disabled item, or one whose action is disabled, does nothing.
  if (!Enabled()) return;
  if (action_) {
    action_->Execute();
    // action_ is read again after Execute because the action can go away while it runs, which sets
    // action_ to null; OnClick runs only when there is no action or the action has no OnExecute.
    if (action_ && action_->OnExecute) return;
  }
  if (OnClick) OnClick(this);
}

// The root item has no owner; the menu's destructor deletes it.
TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) {}

TImageList* TMenu::Images() const { return items_->images_; }

void TMenu::SetImages(TImageList* images) {
  items_->images_ = images;
  // std::function lets the lambda call itself; the walk reaches every item below the root, and
  // ActionChanged re-runs UpdateNative, which fetches the icon from the new list.
  std::function<void(TMenuItem*)> refresh = [&](TMenuItem* item) {
    for (int i = 0; i < item->Count(); ++i) {
      item->Items(i)->ActionChanged();
      refresh(item->Items(i));
    }
  };
  refresh(items_);
}
TMenu::~TMenu() {
  // Children owned by nobody else go with the menu.
  for (int i = items_->Count() - 1; i >= 0; --i) {
    TMenuItem* child = items_->Items(i);
    if (!child->Owner()) delete child;
  }
  // The root's destructor detaches the children still in it (those with an owner) without deleting
  // them.
  delete items_;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {
  menu_ = new QMenu;
  // The root item fills menu_ directly instead of creating a QMenu of its own.
  Items()->SetTarget(menu_);
  // A drop-down button opens the menu itself: the handlers still run first.
  QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] {
    detail::Guarded([&] {
      // Popup has already run OnPopup before showing, and aboutToShow fires inside its popup()
      // call, so inPopup_ keeps it from running twice.
      if (OnPopup && !inPopup_) OnPopup(this);
    });
  });
  QObject::connect(menu_, &QMenu::aboutToHide, menu_, [this] {
    detail::Guarded([&] {
      if (OnClose) OnClose(this);
    });
  });
}

TPopupMenu::~TPopupMenu() {
  // The root stops pointing at the menu before it goes; DisposeLater covers this running from one
  // of the menu's own signals.
  Items()->SetTarget(nullptr);
  detail::DisposeLater(menu_);
}

void TPopupMenu::Popup(int x, int y) {
  popupPoint_ = {x, y};
  if (OnPopup) OnPopup(this);
  // Re-applying the target rebuilds the entries after OnPopup, so items it added, hid or renamed
  // show in this opening.
  Items()->SetTarget(menu_);
  inPopup_ = true;
  menu_->popup(QPoint(x, y));
  inPopup_ = false;
}

bool TPopupMenu::IsShown() const { return menu_->isVisible(); }
void TPopupMenu::CloseMenu() { menu_->hide(); }

void TPopupMenu::SetWidth(int width) {
  // A positive width fixes both the minimum and maximum; zero or less lifts both limits, e.g.
  // SetWidth(200) then SetWidth(0) lets the menu size to its items again.
  if (width > 0) {
    menu_->setFixedWidth(width);
  } else {
    menu_->setMinimumWidth(0);
    menu_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

namespace {
// Menu items painted as a list's rows: the whole row for the text.
class TListLookStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Separators, submenu entries and every other element fall to the proxied style; only normal
    // items are drawn as rows.
    if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Normal) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    // A highlighted row needs both selection and enabling, so a disabled row under the pointer
    // stays plain; disabled text takes the placeholder colour.
    const bool marked = (item->state & State_Selected) && (item->state & State_Enabled);
    painter->save();
    painter->fillRect(item->rect, item->palette.brush(marked ? QPalette::Highlight : QPalette::Base));
    painter->setPen(item->palette.color(marked                          ? QPalette::HighlightedText
                                        : (item->state & State_Enabled) ? QPalette::Text
                                                                        : QPalette::PlaceholderText));
    painter->setFont(item->font);
    constexpr int kMargin = 2;
    // The text is inset 2 pixels on each side and elided by nothing, so a text wider than the row
    // is clipped.
    painter->drawText(item->rect.adjusted(kMargin, 0, -kMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->text);
    painter->restore();
  }
  // Rows of the height asked for in a one-pixel frame, as a list box has.
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Only the height changes, and only with RowHeight set; the width stays the proxied style's.
    if (type == CT_MenuItem && RowHeight > 0 && item && item->menuItemType == QStyleOptionMenuItem::Normal)
      s.setHeight(RowHeight);
    return s;
  }
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // With RowHeight set: a one-pixel panel frame, no margins, and scroll arrows one row high;
    // with RowHeight 0 every metric stays the proxied style's.
    if (RowHeight > 0) switch (metric) {
        case PM_MenuPanelWidth: return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth: return 0;
        case PM_MenuScrollerHeight: return RowHeight;
        default: break;
      }
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // Scrollable, so items beyond the maximum height set by SetListRows are reached by scrolling.
    if (hint == SH_Menu_Scrollable && RowHeight > 0) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (RowHeight > 0 && (element == PE_FrameMenu || element == PE_PanelMenu)) {
      painter->save();
      if (element == PE_PanelMenu) painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
      painter->setPen(option->palette.color(QPalette::Shadow));
      // With a one-pixel pen drawRect covers one pixel past the right and bottom edges, hence the
      // -1 adjustment to stay inside the rectangle.
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      painter->restore();
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  // 0 means the rows keep the proxied style's size and frame; only the item drawing changes.
  int RowHeight = 0;
};
}  // namespace

void TPopupMenu::SetListLook(bool list) {
  if (list) {
    auto* style = new TListLookStyle;
    // Parented to menu_ so it is destroyed with the menu; null restores the application's style.
    style->setParent(menu_);
    menu_->setStyle(style);
  } else {
    menu_->setStyle(nullptr);
  }
}

void TPopupMenu::SetListRows(int rowHeight, int rows) {
  // Nothing happens unless SetListLook(true) has set a TListLookStyle on the menu.
  auto* style = dynamic_cast<TListLookStyle*>(menu_->style());
  if (!style) return;
  // A negative height becomes 0. E.g. rowHeight 18 with rows 8 caps the menu at 18 * 8 + 2 = 146
  // pixels, the 2 being the frame's top and bottom pixel; rows 0 lifts the cap.
  style->RowHeight = std::max(0, rowHeight);
  if (style->RowHeight > 0 && rows > 0)
    menu_->setMaximumHeight(style->RowHeight * rows + 2);
  else
    menu_->setMaximumHeight(QWIDGETSIZE_MAX);
  // The rows take their new height the next time the menu lays them out.
  QEvent changed(QEvent::StyleChange);
  QCoreApplication::sendEvent(menu_, &changed);
}

// The size Qt asks for with the current items and style, whether the menu is open or not.
int TPopupMenu::PreferredHeight() const { return menu_->sizeHint().height(); }

TRect TPopupMenu::ShownBounds() const {
  if (!menu_->isVisible()) return {};
  // A top-level menu's geometry is in screen coordinates.
  const QRect r = menu_->geometry();
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

TMenuItem* NewItem(TComponent* owner, const AnsiString& caption, TShortCut sc, bool checked, bool enabled,
                   TNotifyEvent onClick, const AnsiString& name) {
  // The new item has no parent yet, so SetChecked clears no siblings, and it is not a radio item;
  // the name is set only when one is given.
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  item->SetShortCut(sc);
  item->SetChecked(checked);
  item->SetEnabled(enabled);
  item->OnClick = std::move(onClick);
  if (!name.empty()) item->SetName(name);
  return item;
}

TMenuItem* NewLine(TComponent* owner) {
  auto* item = new TMenuItem(owner);
  // "-" is exactly what IsLine tests for.
  item->SetCaption("-");
  return item;
}

TPoint MouseCursorPos() {
  // QCursor::pos needs the application object; the point is in global screen coordinates.
  detail::EnsureQtApp();
  QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

}  // namespace gui
