/*
 * Builds the common controls on Qt widgets: each constructor creates a widget, hands it to Attach
 * and connects its signals to the control's events through Guarded. Setters called from code block
 * the widget's signals, so OnChange runs only for changes the user makes. The status bar draws its
 * own panels from panels_. The tree view owns a TTreeNode for each item, and each item stores a
 * pointer back to its node. A page control keeps pages_ in step with its tabs and makes the active
 * sheet the only visible one. Tool and speed buttons keep grouped check states, and the toolbar
 * places its buttons in rows.
 */
#include "platform/gui/comctrls.h"

#include <QDateTimeEdit>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gui/imglist.h"
#include "platform/gui/menus.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/datetime.h"

namespace gui {

using detail::FromQ;
using detail::Guarded;
using detail::ToQ;

namespace {

// A bare widget whose drawing is done by the stored callback; when paint is empty, nothing is
// drawn.
class PaintedWidget : public QWidget {
 public:
  std::function<void(QPainter&)> paint;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (paint) paint(p);
  }
};

// Wraps premultiplied ARGB pixels without copying them, then copy() gives the pixmap data of its
// own, so the caller keeps ownership of pixels.
QPixmap PixmapOf(int width, int height, const std::uint32_t* pixels, int strideBytes) {
  QImage img(reinterpret_cast<const uchar*>(pixels), width, height, strideBytes, QImage::Format_ARGB32_Premultiplied);
  return QPixmap::fromImage(img.copy());
}

// Any alignment other than centre or right justify comes out left; the text is always centred
// vertically.
Qt::Alignment QtAlign(TAlignment a) {
  return (a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

// ---- TStatusBar ------------------------------------------------------------

namespace {
// A panel's frame ends this far before the next panel; its text keeps this
// margin from the frame on either side.
constexpr int kPanelGap = 2;
constexpr int kPanelMargin = 3;
}  // namespace

TStatusBar::TStatusBar(TComponent* owner) : TControl(owner) {
  auto* w = new PaintedWidget;
  // Fills the background, then draws each panel as a sunken frame: dark top and left edges, light
  // bottom and right edges, text inside. In simple mode one panel covering the bar replaces the
  // list.
  w->paint = [this](QPainter& p) {
    QWidget* self = Handle();
    p.fillRect(self->rect(), self->palette().window());
    QPen dark(self->palette().dark().color());
    QPen light(self->palette().light().color());
    auto drawPanel = [&](QRect r, const AnsiString& text, TAlignment a) {
      p.setPen(dark);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(light);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
      p.setPen(self->palette().windowText().color());
      // The text stays kPanelMargin in from each side of the frame and 1 pixel in from its top and
      // bottom.
      p.drawText(r.adjusted(kPanelMargin, 1, -kPanelMargin, -1), static_cast<int>(QtAlign(a)), ToQ(text));
    };
    if (simplePanel_) {
      // The frame starts 2 pixels down, the same top that PanelRect gives each panel.
      drawPanel(self->rect().adjusted(0, 2, -1, -1), simpleText_, taLeftJustify);
      return;
    }
    for (int i = 0; i < PanelCount(); ++i) {
      TRect r = PanelRect(i);
      // The frame stops kPanelGap short of the panel's slot. A panel 50 wide at x 0 gets a frame
      // 48 wide, which leaves a 2-pixel gap before the next panel.
      drawPanel(QRect(r.Left, r.Top, r.Width() - kPanelGap, r.Height()), panels_[static_cast<std::size_t>(i)].Text,
                panels_[static_cast<std::size_t>(i)].Alignment);
    }
  };
  Attach(w);
  w->resize(300, 19);
  // Docks the bar at its parent's bottom edge; the resize only sets a starting height.
  SetAlign(alBottom);
}

void TStatusBar::AddPanel(int width, const AnsiString& text, TAlignment alignment) {
  panels_.push_back({text, width, alignment});
  Invalidate();
}

void TStatusBar::ClearPanels() {
  panels_.clear();
  Invalidate();
}

AnsiString TStatusBar::PanelText(int i) const {
  // An index out of range gives an empty string, whereas Panels() throws for one.
  return i >= 0 && i < PanelCount() ? panels_[static_cast<std::size_t>(i)].Text : AnsiString();
}

void TStatusBar::SetPanelText(int i, const AnsiString& text) {
  if (i < 0 || i >= PanelCount()) return;
  panels_[static_cast<std::size_t>(i)].Text = text;
  Invalidate();
}

void TStatusBar::SetPanelWidth(int i, int width) {
  if (i < 0 || i >= PanelCount()) return;
  panels_[static_cast<std::size_t>(i)].Width = width;
  Invalidate();
}

void TStatusBar::SetPanelAlignment(int i, TAlignment a) {
  if (i < 0 || i >= PanelCount()) return;
  panels_[static_cast<std::size_t>(i)].Alignment = a;
  Invalidate();
}

// x is the sum of the widths of the panels before i. With widths 100, 50 and 80 in a bar 300 wide,
// panel 2 starts at 150 and is 150 wide, not 80, because the last panel stretches to the right
// edge; if the others already pass that edge, its width is 0. i must be a valid index.
TRect TStatusBar::PanelRect(int i) const {
  int x = 0;
  for (int k = 0; k < i && k < PanelCount(); ++k) x += panels_[static_cast<std::size_t>(k)].Width;
  int w = i == PanelCount() - 1 ? std::max(0, Width() - x) : panels_[static_cast<std::size_t>(i)].Width;
  return Rect(x, 2, x + w, Height());
}

// Each panel covers Left up to but not including Right, so a point on a boundary belongs to the
// panel on its right.
int TStatusBar::PanelAt(int x) const {
  for (int i = 0; i < PanelCount(); ++i) {
    TRect r = PanelRect(i);
    if (x >= r.Left && x < r.Right) return i;
  }
  return -1;
}

int TStatusBar::PanelTextWidth(int i) const {
  const AnsiString text = PanelText(i);
  if (text.empty()) return 0;
  // Matches what paint leaves for text: two margins and the gap. Text 60 pixels wide needs 60 +
  // 2*3 + 2 = 68.
  return Handle()->fontMetrics().horizontalAdvance(ToQ(text)) + 2 * kPanelMargin + kPanelGap;
}

void TStatusBar::SetSimplePanel(bool s) {
  simplePanel_ = s;
  Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& t) {
  simpleText_ = t;
  Invalidate();
}

// ---- TDateTimePicker -------------------------------------------------------

namespace {
QDateTimeEdit* Picker(const TControl* c) { return static_cast<QDateTimeEdit*>(c->Handle()); }

// The runtime's calendar does the arithmetic: before 30 December 1899 the
// fraction of a date still counts forward from midnight.
QDateTime FromDays(TDateTime t) {
  int y, mo, d, h, mi, s, ms;
  // The value is clamped into the runtime's range before it is decoded, so out-of-range values
  // land on the nearest end.
  rtl::DecodeDateTime(std::clamp(t, rtl::kMinDateTime, rtl::kMaxDateTime), y, mo, d, h, mi, s, ms);
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TDateTime ToDays(const QDateTime& dt) {
  // An invalid Qt value reads as day 0.
  if (!dt.isValid()) return 0;
  const QDate d = dt.date();
  const QTime t = dt.time();
  return rtl::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}
}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* owner) : TControl(owner) {
  auto* e = new QDateTimeEdit;
  e->setDateTimeRange(QDateTime(QDate(1753, 1, 1), QTime(0, 0)), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
  Attach(e);
  e->resize(186, 21);
  // Sets the default date display format; signals are blocked inside SetKind.
  SetKind(dtkDate);
  // Code setters block this signal, so only the user's edits reach OnChange.
  QObject::connect(e, &QDateTimeEdit::dateTimeChanged, context_, [this] {
    Guarded([&] {
      if (OnChange) OnChange(this);
    });
  });
}

void TDateTimePicker::SetKind(TDateTimeKind k) {
  kind_ = k;
  QSignalBlocker block(Picker(this));
  Picker(this)->setDisplayFormat(k == dtkTime ? QStringLiteral("H:mm:ss") : QStringLiteral("dd.MM.yyyy"));
}

void TDateTimePicker::SetFormat(const AnsiString& format) {
  QString f = ToQ(format);
  // The format's "tt" becomes Qt's "AP" AM/PM marker; the rest of the format is passed to Qt as it
  // stands.
  f.replace(QStringLiteral("tt"), QStringLiteral("AP"));
  QSignalBlocker block(Picker(this));
  Picker(this)->setDisplayFormat(f);
}

TDateTime TDateTimePicker::DateTime() const { return ToDays(Picker(this)->dateTime()); }

void TDateTimePicker::SetDateTime(TDateTime t) {
  QSignalBlocker block(Picker(this));
  Picker(this)->setDateTime(FromDays(t));
}

// Milliseconds since midnight divided by the milliseconds in a day: 12:00 gives 43200000 /
// 86400000 = 0.5.
TDateTime TDateTimePicker::Time() const { return Picker(this)->time().msecsSinceStartOfDay() / 86400000.0; }

void TDateTimePicker::SetTime(TDateTime t) {
  QSignalBlocker block(Picker(this));
  // Only the time of the decoded value is applied; the picker's date stays.
  Picker(this)->setTime(FromDays(t).time());
}

TDateTime TDateTimePicker::Date() const {
  const QDate d = Picker(this)->date();
  // A whole day number with no fraction, or 0 when the date is invalid.
  return d.isValid() ? rtl::EncodeDate(d.year(), d.month(), d.day()) : 0;
}

void TDateTimePicker::SetDate(TDateTime d) {
  QSignalBlocker block(Picker(this));
  Picker(this)->setDate(FromDays(d).date());
}

// ---- TTreeView -------------------------------------------------------------

namespace {
QTreeWidgetItem* ItemOf(const TTreeNode* n, void* item) {
  (void)n;
  // The node argument is not used; item_ is the toolkit item stored by AddChild.
  return static_cast<QTreeWidgetItem*>(item);
}
// The role under which each tree item keeps a pointer to the TTreeNode that owns it.
constexpr int kNodeRole = Qt::UserRole + 1;
}  // namespace

AnsiString TTreeNode::Text() const { return FromQ(ItemOf(this, item_)->text(0)); }
void TTreeNode::SetText(const AnsiString& t) { ItemOf(this, item_)->setText(0, ToQ(t)); }
int TTreeNode::Count() const { return ItemOf(this, item_)->childCount(); }
// Goes from the child item back to its node through the pointer stored in the item.
TTreeNode* TTreeNode::Item(int i) const { return tree_->NodeOf(ItemOf(this, item_)->child(i)); }
// A top-level item has no parent item, so NodeOf gets null and gives nullptr.
TTreeNode* TTreeNode::Parent() const { return tree_->NodeOf(ItemOf(this, item_)->parent()); }
int TTreeNode::Index() const {
  QTreeWidgetItem* it = ItemOf(this, item_);
  // Counts among the siblings under the parent, or among the tree's top-level items.
  return it->parent() ? it->parent()->indexOfChild(it) : it->treeWidget()->indexOfTopLevelItem(it);
}
bool TTreeNode::Expanded() const { return ItemOf(this, item_)->isExpanded(); }
void TTreeNode::SetExpanded(bool e) { ItemOf(this, item_)->setExpanded(e); }
bool TTreeNode::Selected() const { return ItemOf(this, item_)->isSelected(); }
void TTreeNode::Expand(bool recurse) {
  SetExpanded(true);
  if (recurse)
    for (int i = 0; i < Count(); ++i) Item(i)->Expand(true);
}
void TTreeNode::Collapse(bool recurse) {
  SetExpanded(false);
  if (recurse)
    for (int i = 0; i < Count(); ++i) Item(i)->Collapse(true);
}

namespace {
QTreeWidget* Tree(const TControl* c) { return static_cast<QTreeWidget*>(c->Handle()); }
}  // namespace

TTreeView::TTreeView(TComponent* owner) : TControl(owner) {
  auto* t = new QTreeWidget;
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  Attach(t);
  RegisterInner(t->viewport());
  t->resize(121, 97);
  // The new current item may be null, for example after the tree empties, and OnChange then gets a
  // nullptr node.
  QObject::connect(t, &QTreeWidget::currentItemChanged, context_, [this](QTreeWidgetItem* now) {
    Guarded([&] {
      if (OnChange) OnChange(this, NodeOf(now));
    });
  });
  QObject::connect(t, &QTreeWidget::itemClicked, context_, [this] {
    Guarded([&] {
      if (TControl::OnClick) TControl::OnClick(this);
    });
  });
}

TTreeView::~TTreeView() = default;

TTreeNode* TTreeView::NodeOf(void* item) const {
  if (!item) return nullptr;
  // Reads back the pointer that AddChild stored under kNodeRole.
  return static_cast<TTreeNode*>(static_cast<QTreeWidgetItem*>(item)->data(0, kNodeRole).value<void*>());
}

// The node is owned by nodes_, which holds every node at every level, so Count() counts them all.
// The pointer returned stays valid until Clear or the tree's destruction.
TTreeNode* TTreeView::AddChild(TTreeNode* parent, const AnsiString& text) {
  auto node = std::make_unique<TTreeNode>();
  QTreeWidgetItem* item =
      parent ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent->item_)) : new QTreeWidgetItem(Tree(this));
  item->setText(0, ToQ(text));
  node->tree_ = this;
  node->item_ = item;
  item->setData(0, kNodeRole, QVariant::fromValue<void*>(node.get()));
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

void TTreeView::Clear() {
  {
    // Blocks signals while the items go, so currentItemChanged does not give OnChange a node. The
    // nodes are freed only after their items are gone.
    QSignalBlocker block(Tree(this));
    Tree(this)->clear();
  }
  // Every TTreeNode pointer handed out before now dangles.
  nodes_.clear();
}

int TTreeView::TopCount() const { return Tree(this)->topLevelItemCount(); }
TTreeNode* TTreeView::TopItem(int i) const { return NodeOf(Tree(this)->topLevelItem(i)); }
TTreeNode* TTreeView::Selected() const { return NodeOf(Tree(this)->currentItem()); }
void TTreeView::SetSelected(TTreeNode* n) {
  Tree(this)->setCurrentItem(n ? static_cast<QTreeWidgetItem*>(n->item_) : nullptr);
}
void TTreeView::FullExpand() { Tree(this)->expandAll(); }
void TTreeView::FullCollapse() { Tree(this)->collapseAll(); }
void TTreeView::MakeVisible(TTreeNode* n) {
  if (n) Tree(this)->scrollToItem(static_cast<QTreeWidgetItem*>(n->item_));
}
TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
  QTreeWidget* t = Tree(this);
  // x and y are in the tree widget's coordinates, while itemAt works in the viewport's, so the
  // point is mapped first.
  return NodeOf(t->itemAt(t->viewport()->mapFrom(t, QPoint(x, y))));
}

// ---- TPageControl, TTabSheet -----------------------------------------------

namespace {
QTabWidget* Tabs(const TControl* c) { return static_cast<QTabWidget*>(c->Handle()); }
}  // namespace

TTabSheet::TTabSheet(TComponent* owner) : TControl(owner) {
  auto* w = new QWidget;
  Attach(w);
}

TTabSheet::~TTabSheet() {
  // Removes the sheet from its page control, so pages_ keeps no pointer to a freed sheet.
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetParent(TControl* parent) {
  if (auto* pc = dynamic_cast<TPageControl*>(parent)) {
    SetPageControl(pc);
    return;
  }
  SetPageControl(nullptr);
  // Leaving the page control comes first, so the sheet is no longer a page when it moves to its
  // new parent.
  TControl::SetParent(parent);
}

void TTabSheet::SetVisible(bool v) {
  // Inside a page control the call is ignored, because FollowActivePage alone decides which sheet
  // shows.
  if (!pageControl_) TControl::SetVisible(v);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
  // Re-setting the same control does nothing. Otherwise the sheet leaves the old control before it
  // joins the new one.
  if (pc == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = pc;
  LinkParent(pc);
  if (pc) pc->InsertPage(this);
}

void TTabSheet::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  if (pageControl_) Tabs(pageControl_)->setTabText(PageIndex(), ToQ(text));
}

void TTabSheet::SetTabVisible(bool v) {
  tabVisible_ = v;
  if (pageControl_) Tabs(pageControl_)->setTabVisible(PageIndex(), v);
}

// The tab index comes from the tab widget; a sheet outside a page control gives -1.
int TTabSheet::PageIndex() const { return pageControl_ ? Tabs(pageControl_)->indexOf(Handle()) : -1; }

TPageControl::TPageControl(TComponent* owner) : TControl(owner) {
  auto* t = new QTabWidget;
  Attach(t);
  t->resize(289, 193);
  QObject::connect(t, &QTabWidget::currentChanged, context_, [this] {
    // The sheets' Visible flags are updated before OnChange runs, so the handler sees the new page
    // as the visible one.
    FollowActivePage();
    Guarded([&] {
      if (OnChange) OnChange(this);
    });
  });
}

TPageControl::~TPageControl() {
  while (!pages_.empty()) pages_.back()->SetPageControl(nullptr);
}

// The tab widget shows the current page and hides the others; showing the
// new page here would draw it over the active one.
void TPageControl::InsertPage(TTabSheet* p) {
  pages_.push_back(p);
  // Adding the first tab makes it current; blocking signals keeps that from running OnChange.
  QSignalBlocker block(Tabs(this));
  Tabs(this)->addTab(p->Handle(), ToQ(p->Caption()));
  FollowActivePage();
}

// The sheets' Visible says which page is shown, the active one alone.
void TPageControl::FollowActivePage() {
  const QWidget* shown = Tabs(this)->currentWidget();
  // Calls the base SetVisible directly, because TTabSheet::SetVisible ignores calls while the
  // sheet is in a page control.
  for (TTabSheet* p : pages_) p->TControl::SetVisible(p->Handle() == shown);
}

void TPageControl::RemovePage(TTabSheet* p) {
  auto it = std::find(pages_.begin(), pages_.end(), p);
  if (it == pages_.end()) return;
  pages_.erase(it);
  QSignalBlocker block(Tabs(this));
  int i = Tabs(this)->indexOf(p->Handle());
  if (i >= 0) Tabs(this)->removeTab(i);
  // Removing a tab does not delete the page widget, so the sheet's widget is detached from the tab
  // widget here.
  p->Handle()->setParent(nullptr);
  FollowActivePage();
}

TTabSheet* TPageControl::ActivePage() const {
  // With no tabs the index is -1, widget(-1) is null, no page matches and the result is nullptr.
  int i = Tabs(this)->currentIndex();
  QWidget* w = Tabs(this)->widget(i);
  for (TTabSheet* p : pages_)
    if (p->Handle() == w) return p;
  return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* p) {
  if (!p) return;
  QSignalBlocker block(Tabs(this));
  Tabs(this)->setCurrentWidget(p->Handle());
  FollowActivePage();
}

int TPageControl::ActivePageIndex() const {
  TTabSheet* p = ActivePage();
  auto it = std::find(pages_.begin(), pages_.end(), p);
  // The index into pages_, which keeps the order in which sheets were inserted.
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int i) {
  // An index out of range is ignored.
  if (i >= 0 && i < PageCount()) SetActivePage(pages_[static_cast<std::size_t>(i)]);
}

// ---- TUpDown ---------------------------------------------------------------

namespace {
// The arrows of an up-down: next first, then previous.
std::pair<QToolButton*, QToolButton*> UpDownArrows(QWidget* w) {
  // Direct children come in creation order, so the up arrow made first is taken as next; value()
  // gives nullptr for a missing button.
  const auto buttons = w->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
  return {buttons.value(0), buttons.value(1)};
}
}  // namespace

TUpDown::TUpDown(TComponent* owner) : TControl(owner) {
  auto* w = new QWidget;
  auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(w);
  up->setArrowType(Qt::UpArrow);
  auto* down = new QToolButton(w);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The arrows share the control's size, however narrow: side by side,
    // a button's own minimum would push its neighbour out.
    b->setMinimumSize(1, 1);
    // Holding an arrow down repeats its clicked signal, so the position keeps stepping.
    b->setAutoRepeat(true);
    layout->addWidget(b);
  }
  Attach(w);
  w->resize(17, 21);
  // The up arrow steps to the next value and the down arrow to the previous one.
  QObject::connect(up, &QToolButton::clicked, context_, [this] { Guarded([&] { Step(btNext); }); });
  QObject::connect(down, &QToolButton::clicked, context_, [this] { Guarded([&] { Step(btPrev); }); });
}

void TUpDown::SetAssociate(TEdit* e) {
  associate_ = e;
  if (!e) return;
  // Puts the arrows right of the edit, at its top and height, with their own width kept;
  // SetPosition then writes the position into the edit.
  SetBounds(e->Left() + e->Width(), e->Top(), Width(), e->Height());
  SetPosition(position_);
}

void TUpDown::SetMin(int v) {
  min_ = v;
  // Clamps the stored position to the new range again and rewrites the edit.
  SetPosition(position_);
}

void TUpDown::SetMax(int v) {
  max_ = v;
  SetPosition(position_);
}

// The edit's text wins only when all of it parses as an int. "42" gives 42, clamped to Min..Max;
// "42x", "" or an out-of-range number leaves position_ (stoi throws for no digits or overflow).
int TUpDown::Position() const {
  // The associated edit may have been typed into.
  if (associate_) {
    try {
      std::size_t used = 0;
      AnsiString t = associate_->Text();
      int v = std::stoi(t, &used);
      if (used == t.size()) return std::clamp(v, min_, max_);
    } catch (...) {
    }
  }
  return position_;
}

void TUpDown::SetPosition(int v) {
  // The bounds are ordered first, so Min above Max still clamps: Min 10, Max 0 and v 15 give 10.
  position_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (associate_) associate_->SetText(std::to_string(position_));
}

void TUpDown::SetOrientation(TUDOrientation o) {
  orientation_ = o;
  QWidget* w = Handle();
  auto [next, previous] = UpDownArrows(w);
  auto* layout = static_cast<QBoxLayout*>(w->layout());
  // Horizontal: the previous arrow (left) stands first, the next one right.
  layout->removeWidget(next);
  layout->removeWidget(previous);
  if (o == udHorizontal) {
    layout->setDirection(QBoxLayout::LeftToRight);
    next->setArrowType(Qt::RightArrow);
    previous->setArrowType(Qt::LeftArrow);
    layout->addWidget(previous);
    layout->addWidget(next);
  } else {
    layout->setDirection(QBoxLayout::TopToBottom);
    next->setArrowType(Qt::UpArrow);
    previous->setArrowType(Qt::DownArrow);
    layout->addWidget(next);
    layout->addWidget(previous);
  }
}

void TUpDown::Step(TUDBtnType button) {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return;
  // Starts from Position(), so a value typed into the edit counts. With Min 0, Max 10, Increment 3
  // and position 9, next gives 12: that wraps to 0 when Wrap is set and stays at 10 otherwise.
  int p = Position() + (button == btNext ? increment_ : -increment_);
  if (p > max_) p = wrap_ ? min_ : max_;
  if (p < min_) p = wrap_ ? max_ : min_;
  SetPosition(p);
  if (OnClick) OnClick(this, button);
}

// ---- TToolBar, TToolButton, TSpeedButton -----------------------------------

TToolBar::TToolBar(TComponent* owner) : TControl(owner) {
  auto* w = new QWidget;
  Attach(w);
  // 4 leaves 2 pixels above and below the buttons, matching the top of 2 that Realign gives row 0.
  w->resize(300, buttonHeight_ + 4);
  SetAlign(alTop);
}

void TToolBar::SetButtonHeight(int h) {
  buttonHeight_ = h;
  // The bar sizes itself to its buttons.
  SetHeight(h + 4);
  Realign();
}

void TToolBar::SetShowCaptions(bool s) {
  showCaptions_ = s;
  // Setting each tool button's caption again runs ApplyCaption, which reads ShowCaptions.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) b->SetCaption(b->Caption());
  Realign();
}

void TToolBar::SetImages(TImageList* images) {
  images_ = images;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) b->ApplyCaption();
}

void TToolBar::SetWrapable(bool w) {
  wrapable_ = w;
  Realign();
}

namespace {
// Each shown control's row and left edge on a bar of that width: a
// wrapping bar starts a new row for a control that would pass its right edge.
template <class Place>
int LayOutBar(const TToolBar& bar, int width, Place place) {
  // A control wraps only when its row already holds one (x > 2), so a control wider than the bar
  // still gets a row to itself. Hidden controls are skipped, and an empty bar counts 1 row. At
  // width 100, buttons 40 wide sit at x 2 and 42; the third would end at 122, past 98, so it
  // starts row 1 and the result is 2.
  int x = 2, row = 0;
  for (int i = 0; i < bar.ControlCount(); ++i) {
    TControl* c = bar.Controls(i);
    if (!c->Visible()) continue;
    if (bar.Wrapable() && x > 2 && x + c->Width() > width - 2) {
      x = 2;
      ++row;
    }
    place(*c, x, row);
    x += c->Width();
  }
  return row + 1;
}
}  // namespace

int TToolBar::HeightAt(int width) const {
  if (!wrapable_) return Height();
  // A dry run of the layout that places nothing and only counts rows.
  return LayOutBar(*this, width, [](TControl&, int, int) {}) * buttonHeight_ + 4;
}

void TToolBar::Realign() {
  if (Realigning()) return;
  rows_ = LayOutBar(*this, Width(), [this](TControl& c, int x, int row) {
    // Every control is made buttonHeight_ tall in its row and keeps its own width.
    c.Handle()->setGeometry(x, 2 + row * buttonHeight_, c.Width(), buttonHeight_);
  });
  const int height = rows_ * buttonHeight_ + 4;
  if (wrapable_ && height != Height()) {
    // The parent places what lies below the bar again; when it is the
    // parent's own layout that sizes the bar now, that layout reads the new
    // height next and this call returns at once.
    Handle()->resize(Width(), height);
    if (Parent()) Parent()->Realign();
  }
}

namespace {
QToolButton* Tool(const TControl* c) { return static_cast<QToolButton*>(c->Handle()); }
}  // namespace

TToolButton::TToolButton(TComponent* owner) : TControl(owner) {
  auto* b = new QToolButton;
  b->setAutoRaise(true);
  // Tool and speed buttons never take the focus from the control in use.
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  Attach(b);
  b->resize(23, 22);
  QObject::connect(b, &QToolButton::clicked, context_, [this] { Guarded([&] { Click(); }); });
}

void TToolButton::SetParent(TControl* parent) {
  TControl::SetParent(parent);
  // The new parent decides whether captions show and which image list applies, so the button's
  // face is set again.
  ApplyCaption();
}

void TToolButton::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  ApplyCaption();
}

void TToolButton::SetImageIndex(int i) {
  imageIndex_ = i;
  ApplyCaption();
}

void TToolButton::SetDropdownMenu(TPopupMenu* m) {
  dropdown_ = m;
  Tool(this)->setMenu(m ? m->NativeMenu() : nullptr);
}

void TToolButton::ApplyCaption() {
  auto* bar = dynamic_cast<TToolBar*>(Parent());
  bool captions = bar && bar->ShowCaptions();
  // The bar's image list is used only for an index in range; otherwise the current icon, for
  // example one from SetGlyph, stays.
  if (bar && bar->Images() && imageIndex_ >= 0 && imageIndex_ < bar->Images()->Count()) {
    TImageList* il = bar->Images();
    // Wraps the list's pixels for one picture, then copies them into a pixmap the icon owns.
    QImage img(reinterpret_cast<const uchar*>(il->Pixels(imageIndex_).data()), il->Width(), il->Height(),
               QImage::Format_ARGB32_Premultiplied);
    Tool(this)->setIcon(QIcon(QPixmap::fromImage(img.copy())));
    Tool(this)->setIconSize(QSize(il->Width(), il->Height()));
  }
  Tool(this)->setText(ToQ(Caption()));
  // Captions shown on the bar give text beside the icon. Otherwise the button is text only if it
  // has no icon and icon only if it has one.
  Tool(this)->setToolButtonStyle(captions                      ? Qt::ToolButtonTextBesideIcon
                                 : Tool(this)->icon().isNull() ? Qt::ToolButtonTextOnly
                                                               : Qt::ToolButtonIconOnly);
  // On a bar a button is as wide as its picture and caption need.
  if (bar && style_ != tbsSeparator && style_ != tbsDivider) {
    // A button on a bar is never narrower than 23, its size when created.
    const int width = std::max(23, Tool(this)->sizeHint().width());
    if (width != Width()) SetWidth(width);
  }
}

void TToolButton::SetStyle(TToolButtonStyle s) {
  style_ = s;
  QToolButton* b = Tool(this);
  b->setCheckable(s == tbsCheck);
  if (s == tbsSeparator || s == tbsDivider) {
    b->setEnabled(false);
    b->setText({});
    // A separator is disabled, blank and 8 wide; ApplyCaption is skipped below, so that width
    // stays.
    SetWidth(8);
  }
  b->setPopupMode(s == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
  if (s != tbsSeparator && s != tbsDivider) ApplyCaption();  // the drop-down arrow takes room
}

// A check button reads as down when checked; any other button reads as down while pressed.
bool TToolButton::Down() const { return Tool(this)->isChecked() || Tool(this)->isDown(); }

void TToolButton::SetDown(bool d) {
  if (style_ == tbsCheck) {
    // All grouped check buttons on one parent form a single group: checking one unchecks the
    // others.
    if (d && grouped_ && Parent()) {
      for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TToolButton*>(Parent()->Controls(i)))
          if (other != this && other->grouped_ && other->style_ == tbsCheck) Tool(other)->setChecked(false);
    }
    Tool(this)->setChecked(d);
  } else {
    Tool(this)->setDown(d);
  }
}

void TToolButton::SetGlyph(int width, int height, const std::uint32_t* pixels, int strideBytes) {
  Tool(this)->setIcon(QIcon(PixmapOf(width, height, pixels, strideBytes)));
  Tool(this)->setIconSize(QSize(width, height));
  ApplyCaption();
}

void TToolButton::Click() {
  if (style_ == tbsSeparator || style_ == tbsDivider) return;
  // Qt has already toggled the check. If the button is now checked, SetDown(true) unchecks the
  // rest of its group. If it is unchecked and all-up is not allowed, it is checked again so that
  // one button stays down.
  if (style_ == tbsCheck && grouped_ && Tool(this)->isChecked()) SetDown(true);
  if (style_ == tbsCheck && grouped_ && !Tool(this)->isChecked() && !allowAllUp_) Tool(this)->setChecked(true);
  TControl::Click();
}

void TToolButton::ActionChanged() {
  if (!Action()) return;
  TControl::ActionChanged();
  // After the base update, a check button's state follows the action's Checked.
  if (style_ == tbsCheck) Tool(this)->setChecked(Action()->Checked());
}

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) {
  auto* b = new QToolButton;
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Attach(b);
  b->resize(23, 22);
  QObject::connect(b, &QToolButton::clicked, context_, [this] { Guarded([&] { Click(); }); });
}

void TSpeedButton::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  Tool(this)->setText(ToQ(text));
}

void TSpeedButton::SetGroupIndex(int g) {
  groupIndex_ = g;
  // Only buttons in a group above 0 can be checked.
  Tool(this)->setCheckable(g > 0);
}

bool TSpeedButton::Down() const { return Tool(this)->isChecked(); }

void TSpeedButton::SetDown(bool d) {
  // A button outside any group never stays down.
  if (groupIndex_ == 0) return;
  if (d && Parent()) {
    // Unchecks the buttons with the same GroupIndex on the same parent.
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)))
        if (other != this && other->groupIndex_ == groupIndex_) Tool(other)->setChecked(false);
  }
  Tool(this)->setChecked(d);
}

bool TSpeedButton::Flat() const { return Tool(this)->autoRaise(); }
void TSpeedButton::SetFlat(bool f) { Tool(this)->setAutoRaise(f); }

void TSpeedButton::SetGlyph(int width, int height, const std::uint32_t* pixels, int strideBytes) {
  Tool(this)->setIcon(QIcon(PixmapOf(width, height, pixels, strideBytes)));
  Tool(this)->setIconSize(QSize(width, height));
}

void TSpeedButton::Click() {
  if (groupIndex_ > 0) {
    // Qt has toggled the check already; a group keeps one button down.
    if (Tool(this)->isChecked())
      SetDown(true);
    else if (!allowAllUp_)
      Tool(this)->setChecked(true);
  }
  TControl::Click();
}

}  // namespace gui
