/*
 * Builds the extension controls on Qt widgets: a timer, shapes, a custom-painted control and paint
 * box, a scroll bar, an image, a splitter and a bevel. Most controls create a HookWidget whose
 * paint or mouse function captures the control, then Attach it and give it a default size.
 * TCustomControl and TImage draw through a gfx::TBitmap that ImageOfBitmap turns into a QImage on
 * each paint. User callbacks and overridable steps run inside Guarded, and property setters store
 * the value and then Invalidate or push it to the Qt widget.
 */
#include "platform/gui/extctrls.h"

#include <QFrame>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "platform/gui/qt_bridge_p.h"

namespace gui {

using detail::Guarded;

namespace {
// A widget whose painting and mouse dragging are handed to functions.
class HookWidget : public QWidget {
 public:
  // When empty, paintEvent draws nothing at all, not even the base widget's painting.
  std::function<void(QPainter&)> paint;
  // When set, it receives press, move and release alike and must tell them apart by the event's
  // type; when empty, the base class handles all three.
  std::function<void(QMouseEvent*)> mouse;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!paint) return;
    QPainter p(this);
    paint(p);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (mouse)
      mouse(e);
    else
      QWidget::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (mouse)
      mouse(e);
    else
      QWidget::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (mouse)
      mouse(e);
    else
      QWidget::mouseReleaseEvent(e);
  }
};

}  // namespace

// ---- TTimer ----------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  detail::EnsureQtApp();
  timer_ = new QTimer;
  timer_->setTimerType(Qt::PreciseTimer);
  // The timer itself is the connection's context. OnTimer is read on each tick, so it can be set
  // or cleared after construction.
  QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
    Guarded([&] {
      if (OnTimer) OnTimer(this);
    });
  });
  // Applies the initial enabled and interval state, so a timer that starts enabled with a nonzero
  // interval runs at once.
  Restart();
}

TTimer::~TTimer() {
  // Stopping before disposal keeps a pending timeout from calling the lambda, which captures this,
  // after the TTimer is gone.
  timer_->stop();
  detail::DisposeLater(timer_);
}

void TTimer::SetEnabled(bool e) {
  // Setting the same value returns early, so the running countdown is not restarted.
  if (enabled_ == e) return;
  enabled_ = e;
  Restart();
}

void TTimer::SetInterval(unsigned ms) {
  if (interval_ == ms) return;
  interval_ = ms;
  Restart();
}

void TTimer::Restart() {
  // Each change stops the timer first, so a new interval always counts a full period from the
  // moment it is set.
  timer_->stop();
  // A zero interval never fires, as a disabled timer.
  if (enabled_ && interval_ > 0) timer_->start(static_cast<int>(interval_));
}

// ---- TShape ----------------------------------------------------------------

TShape::TShape(TComponent* owner) : TControl(owner) {
  auto* w = new HookWidget;
  w->paint = [this](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(detail::ToQColor(pen_));
    p.setBrush(detail::ToQColor(brush_));
    // Shrinking by one pixel keeps the pen's right and bottom edges inside the widget.
    QRect r = Handle()->rect().adjusted(0, 0, -1, -1);
    int side = std::min(r.width(), r.height());
    // Centres the largest square. For a 100x60 widget, r is 99x59, side is 59 and the square
    // starts at (20, 0).
    QRect sq((r.width() - side) / 2, (r.height() - side) / 2, side, side);
    switch (shape_) {
      case stRectangle: p.drawRect(r); break;
      case stSquare: p.drawRect(sq); break;
      case stRoundRect: p.drawRoundedRect(r, 4, 4); break;
      case stRoundSquare: p.drawRoundedRect(sq, 4, 4); break;
      case stEllipse: p.drawEllipse(r); break;
      case stCircle: p.drawEllipse(sq); break;
    }
  };
  Attach(w);
  w->resize(65, 65);
}

void TShape::SetShape(TShapeType s) {
  shape_ = s;
  Invalidate();
}
void TShape::SetBrushColor(TColor c) {
  brush_ = c;
  Invalidate();
}
void TShape::SetPenColor(TColor c) {
  pen_ = c;
  Invalidate();
}

// ---- TPaintBox -------------------------------------------------------------

namespace detail {
QImage ImageOfBitmap(const gfx::TBitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  std::vector<std::uint32_t> px = b.ToRGB32();
  for (int y = 0; y < b.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
    const std::uint32_t* src = px.data() + static_cast<std::size_t>(y) * b.Width();
    // Alpha is forced to 0xFF so the RGB32 image is opaque whatever ToRGB32 leaves in the top
    // byte; px must hold Width*Height values.
    for (int x = 0; x < b.Width(); ++x) row[x] = src[x] | 0xFF000000u;
  }
  return img;
}
}  // namespace detail

TCustomControl::TCustomControl(TComponent* owner) : TControl(owner), bitmap_(std::make_unique<gfx::TBitmap>()) {
  bitmap_->SetPixelFormat(gfx::pf32bit);
  auto* w = new HookWidget;
  // Strong focus lets the control take focus by tab and by click; TPaintBox turns this off.
  w->setFocusPolicy(Qt::StrongFocus);
  // Pointer moves reach the handlers with no button held too (read-outs).
  w->setMouseTracking(true);
  w->paint = [this](QPainter& p) {
    // Paint redraws the bitmap on every paint event, and the whole bitmap is then drawn at the
    // origin.
    Guarded([&] { Paint(); });
    p.drawImage(0, 0, detail::ImageOfBitmap(*bitmap_));
  };
  Attach(w);
  w->resize(105, 105);
}

TCustomControl::~TCustomControl() = default;

gfx::TCanvas& TCustomControl::Canvas() {
  // The bitmap is resized lazily to the control's current size on each access, so drawing always
  // covers the whole control.
  if (bitmap_->Width() != Width() || bitmap_->Height() != Height()) bitmap_->SetSize(Width(), Height());
  return bitmap_->Canvas();
}

void TCustomControl::Paint() {
  gfx::TCanvas& c = Canvas();
  // The background is filled before OnPaint, with clBtnFace standing in for clDefault, so OnPaint
  // draws on a cleared canvas.
  c.Brush().SetColor(Color() == clDefault ? clBtnFace : Color());
  c.FillRect(Rect(0, 0, Width(), Height()));
  if (OnPaint) OnPaint(this);
}

TPaintBox::TPaintBox(TComponent* owner) : TCustomControl(owner) { Handle()->setFocusPolicy(Qt::NoFocus); }

// ---- TScrollBar ------------------------------------------------------------

namespace {
// Valid only for controls whose attached widget is a QScrollBar, as TScrollBar's constructor
// attaches.
QScrollBar* Scroll(const TControl* c) { return static_cast<QScrollBar*>(c->Handle()); }
}  // namespace

TScrollBar::TScrollBar(TComponent* owner) : TControl(owner) {
  auto* b = new QScrollBar(Qt::Horizontal);
  b->setRange(0, 100);
  Attach(b);
  b->resize(121, 17);
  // Qt emits valueChanged for SetPosition as well as for user moves, so OnChange fires in both
  // cases.
  QObject::connect(b, &QScrollBar::valueChanged, context_, [this] {
    Guarded([&] {
      if (OnChange) OnChange(this);
    });
  });
}

void TScrollBar::SetKind(TScrollBarKind k) {
  kind_ = k;
  Scroll(this)->setOrientation(k == sbVertical ? Qt::Vertical : Qt::Horizontal);
}
int TScrollBar::Min() const { return min_; }
void TScrollBar::SetMin(int v) {
  min_ = v;
  ApplyRange();
}
int TScrollBar::Max() const { return max_; }
void TScrollBar::SetMax(int v) {
  max_ = v;
  ApplyRange();
}
int TScrollBar::Position() const { return Scroll(this)->value(); }
void TScrollBar::SetPosition(int v) { Scroll(this)->setValue(v); }
int TScrollBar::PageSize() const { return page_; }
void TScrollBar::SetPageSize(int v) {
  page_ = std::max(0, v);
  ApplyRange();
}
// The position runs from Min to Max - PageSize + 1, as a page-sized thumb allows.
void TScrollBar::ApplyRange() {
  // With Min 0, Max 100 and PageSize 10 the range is 0..91; with PageSize 0 or 1 it is 0..100; a
  // Max below Min collapses the range to Min.
  Scroll(this)->setRange(min_, std::max(min_, max_ - std::max(0, page_ - 1)));
  // A PageSize of 0 leaves the page step alone. SetPageSize and SetLargeChange both write the page
  // step, so the later call wins.
  if (page_ > 0) Scroll(this)->setPageStep(page_);
}
int TScrollBar::SmallChange() const { return Scroll(this)->singleStep(); }
void TScrollBar::SetSmallChange(int v) { Scroll(this)->setSingleStep(v); }
int TScrollBar::LargeChange() const { return Scroll(this)->pageStep(); }
void TScrollBar::SetLargeChange(int v) { Scroll(this)->setPageStep(v); }

// ---- TImage ----------------------------------------------------------------

TImage::TImage(TComponent* owner) : TControl(owner), picture_(std::make_unique<gfx::TBitmap>()) {
  auto* w = new HookWidget;
  w->paint = [this](QPainter& p) {
    if (picture_->Width() == 0 || picture_->Height() == 0) return;
    QImage img = detail::ImageOfBitmap(*picture_);
    QRect area = Handle()->rect();
    // Stretch wins over Center; with neither set, the image is drawn at the top-left, clipped by
    // the widget.
    if (stretch_) {
      p.drawImage(area, img);
    } else if (center_) {
      // A centred image larger than the area gets negative offsets, so its middle is shown.
      p.drawImage((area.width() - img.width()) / 2, (area.height() - img.height()) / 2, img);
    } else {
      p.drawImage(0, 0, img);
    }
  };
  Attach(w);
  w->resize(105, 105);
}

TImage::~TImage() = default;

gfx::TBitmap& TImage::Picture() { return *picture_; }

bool TImage::LoadFromFile(const AnsiString& fileName) {
  QImage img;
  // On a load failure the current picture is left unchanged.
  if (!img.load(detail::PathToQ(fileName))) return false;
  img = img.convertToFormat(QImage::Format_RGB32);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(img.width()) * img.height());
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
    // The alpha byte is masked off, so the bitmap receives only the 24-bit colour.
    for (int x = 0; x < img.width(); ++x) px[static_cast<std::size_t>(y) * img.width() + x] = row[x] & 0xFFFFFFu;
  }
  picture_->SetSize(img.width(), img.height());
  picture_->FromRGB32(px.data());
  Invalidate();
  return true;
}

void TImage::SetGraphic(const gfx::TGraphic& graphic) {
  picture_->Assign(graphic);
  Invalidate();
}

void TImage::SetStretch(bool s) {
  stretch_ = s;
  Invalidate();
}

void TImage::SetCenter(bool c) {
  center_ = c;
  Invalidate();
}

// ---- TSplitter -------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TControl(owner) {
  auto* w = new HookWidget;
  // Holds the last pointer position between mouse events for the lambda.
  auto dragStart = std::make_shared<int>(0);
  w->mouse = [this, dragStart](QMouseEvent* e) {
    bool vertical = Align() == alTop || Align() == alBottom;
    // Global coordinates keep the delta steady while the splitter itself moves under the cursor.
    int pos = vertical ? static_cast<int>(e->globalPosition().y()) : static_cast<int>(e->globalPosition().x());
    if (e->type() == QEvent::MouseButtonPress) {
      *dragStart = pos;
    } else if (e->buttons() & Qt::LeftButton) {
      Guarded([&] { MoveBy(pos - *dragStart); });
      *dragStart = pos;
    }
  };
  Attach(w);
  w->resize(3, 100);
  SetAlign(alLeft);
  SetCursor(crHSplit);
}

TControl* TSplitter::Neighbour() const {
  // The control aligned to the same side just before the splitter.
  TControl* p = Parent();
  if (!p) return nullptr;
  TControl* best = nullptr;
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    // Hidden controls, the splitter itself and controls aligned to other sides are skipped; the
    // last match in Controls order is returned.
    if (c == this || c->Align() != Align() || !c->Visible()) continue;
    bool before = false;
    switch (Align()) {
      case alLeft: before = c->Left() + c->Width() <= Left(); break;
      case alRight: before = c->Left() >= Left() + Width(); break;
      case alTop: before = c->Top() + c->Height() <= Top(); break;
      case alBottom: before = c->Top() >= Top() + Height(); break;
      default: break;
    }
    if (before) best = c;
  }
  return best;
}

void TSplitter::MoveBy(int delta) {
  TControl* n = Neighbour();
  if (!n || delta == 0) return;
  switch (Align()) {
    // Dragging toward the neighbour shrinks it and dragging away grows it, never below minSize_.
    // Width 120, delta -100 and minSize_ 30 give 30.
    case alLeft: n->SetWidth(std::max(minSize_, n->Width() + delta)); break;
    case alRight: n->SetWidth(std::max(minSize_, n->Width() - delta)); break;
    case alTop: n->SetHeight(std::max(minSize_, n->Height() + delta)); break;
    case alBottom: n->SetHeight(std::max(minSize_, n->Height() - delta)); break;
    default: return;
  }
  // Realigning after the resize lets the splitter and the remaining aligned controls follow the
  // new size.
  if (Parent()) Parent()->Realign();
  if (OnMoved) OnMoved(this);
}

TBevel::TBevel(TComponent* owner) : TControl(owner) {
  auto* f = new QFrame;
  f->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Attach(f);
  f->resize(50, 50);
}

}  // namespace gui
