#include "platform/gui/forms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menus.h"
#include "platform/gui/placement.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/scope_guard.h"

namespace gui {

using namespace rtl::literals;

namespace {
// The client size a form's window has as a normal window, kept with the
// window: the toolkit's own record of it is lost when a new native window
// passes through the normal state on its way to being maximised again.
constexpr const char* kNormalSize = "zarnikNormalSize";
void KeepNormalSize(QWidget* w, const QSize& size) { w->setProperty(kNormalSize, size); }
QSize KeptNormalSize(const QWidget* w) { return w->property(kNormalSize).toSize(); }
}  // namespace

namespace {
QMenuBar* MenuBarOf(QWidget* w) { return w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); }

// The client area: it paints through the form's canvas once the form
// draws (OnPaint, or code drawing on Canvas), else as a plain widget.
class ClientArea : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void(QPainter&)> paint;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (paint) paint(p);
  }
};
}  // namespace

TForm::TForm(TComponent* owner) : TControl(owner) {
  auto* window = new QWidget(nullptr, Qt::Window);
  auto* client = new ClientArea(window);
  client->paint = [this](QPainter& p) { PaintClientArea(p); };
  clientArea_ = client;
  Attach(window, clientArea_);
  window->hide();
  SetVisible(false);
  window->resize(320, 240);
  LayoutFrame();
  Screen->AddForm(this);
}

TForm::~TForm() {
  Destroying();
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    detail::HandleCurrentException();
  }
  if (Application->MainForm() == this) Application->SetMainForm(nullptr);
  Screen->RemoveForm(this);
}

QWidget* TForm::ClientHandle() const { return clientArea_; }

gfx::TCanvas& TForm::Canvas() {
  if (!canvasBitmap_) {
    canvasBitmap_ = std::make_unique<gfx::TBitmap>();
    canvasBitmap_->SetPixelFormat(gfx::pf32bit);
  }
  if (canvasBitmap_->Width() != ClientWidth() || canvasBitmap_->Height() != ClientHeight()) {
    canvasBitmap_->SetSize(std::max(0, ClientWidth()), std::max(0, ClientHeight()));
    FillCanvas();
  }
  if (!painting_) {
    // Drawn outside a paint: shown by the next one, which is asked for now.
    canvasUsed_ = true;
    clientArea_->update();
  }
  return canvasBitmap_->Canvas();
}

void TForm::FillCanvas() {
  gfx::TCanvas& c = canvasBitmap_->Canvas();
  c.Brush().SetColor(Color() == clDefault ? clBtnFace : Color());
  c.FillRect(Rect(0, 0, canvasBitmap_->Width(), canvasBitmap_->Height()));
}

void TForm::PaintClientArea(QPainter& painter) {
  if (!OnPaint && !canvasUsed_) return;
  if (OnPaint) {
    painting_ = true;
    Canvas();
    FillCanvas();
    detail::Guarded([&] { OnPaint(this); });
    painting_ = false;
  }
  if (canvasBitmap_) painter.drawImage(0, 0, detail::ImageOfBitmap(*canvasBitmap_));
}

void TForm::SetCaption(const AnsiString& text) {
  TControl::SetCaption(text);
  Handle()->setWindowTitle(detail::ToQ(text));
}

void TForm::LayoutFrame() {
  int menuHeight = 0;
  if (QMenuBar* bar = MenuBarOf(Handle())) {
    if (menu_) {
      menuHeight = bar->sizeHint().height();
      bar->setGeometry(0, 0, Handle()->width(), menuHeight);
      bar->show();
    } else {
      bar->hide();
    }
  }
  clientArea_->setGeometry(0, menuHeight, Handle()->width(), std::max(0, Handle()->height() - menuHeight));
}

void TForm::DoResize() {
  LayoutFrame();
  TControl::DoResize();
}

void TForm::SetBounds(int left, int top, int width, int height) {
  QWidget* w = Handle();
  if (constraints_.MinWidth > 0) width = std::max(width, constraints_.MinWidth);
  if (constraints_.MinHeight > 0) height = std::max(height, constraints_.MinHeight);
  if (constraints_.MaxWidth > 0) width = std::min(width, constraints_.MaxWidth);
  if (constraints_.MaxHeight > 0) height = std::min(height, constraints_.MaxHeight);
  // The size is the window's own, the position its frame's: a window placed
  // at 0, 0 keeps its title bar on screen.
  if (FixedSize()) {
    // Code may still size a fixed window: the fixed size follows it.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  w->resize(std::max(0, width), std::max(0, height));
  if (FixedSize()) ApplySizeLimits();
  w->move(left, top);
  // Once the window is on the screen, a move places its client area where
  // asked on some window managers, so that the frame lands above and left
  // of it and a stored place creeps by the frame on every round trip: the
  // frame itself is placed.
  if (QWindow* window = w->windowHandle(); window && w->isVisible()) window->setFramePosition(QPoint(left, top));
  normalPos_ = {left, top};
  KeepNormalSize(w, QSize(std::max(0, width), std::max(0, height)));
  DoResize();
}

void TForm::NoteMoved() {
  if (Handle()->isVisible() && WindowState() == wsNormal && pendingState_ == wsNormal) normalPos_ = {Left(), Top()};
}

void TForm::NoteFrame() {
  QWidget* w = Handle();
  if (!w->isVisible()) return;
  // A window of a fixed size (a fixed border, or equal constraints as the
  // borderless progress window has) refuses full screen: a window manager
  // asked for it by the user or another program would take its frame off
  // and put it in the corner at its own size, so the state is given back.
  const TSizeConstraints& c = constraints_;
  const bool ownSize =
      FixedSize() || (c.MinWidth > 0 && c.MinWidth == c.MaxWidth && c.MinHeight > 0 && c.MinHeight == c.MaxHeight);
  if (ownSize && (w->windowState() & Qt::WindowFullScreen)) {
    w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
    return;
  }
  // Also called when the window state changed. A window whose normal
  // place the window manager does not know (pendingState_ maximised, see
  // SetVisible and ApplyWindowFlags) gets its frame put back there once
  // it has stayed normal for a moment (a new native window may pass
  // through the normal state on its way to being maximised again); until
  // then the moves of the restoring are not its normal place.
  if (pendingState_ != wsNormal && WindowState() == wsNormal) {
    // The client area's place comes from the frame's widths once the
    // window system knows the normal frame (a frame position would be
    // taken as the client area's while the maximised frame is what it
    // knows); a window without a frame has its client area there.
    auto place = [this](const auto& self, int tries, int settled, QPoint asked) -> void {
      QWidget* shown = Handle();
      if (pendingState_ == wsNormal || !shown->isVisible() || WindowState() != wsNormal) return;
      QWindow* window = shown->windowHandle();
      if (!window) return;
      const QRect frame = shown->frameGeometry(), client = shown->geometry();
      const bool framed =
          frame != client || borderStyle_ == bsNone || QGuiApplication::platformName() == QLatin1String("offscreen");
      if (!framed && tries > 0) {
        QTimer::singleShot(100, context_, [self, tries, asked] { self(self, tries - 1, 0, asked); });
        return;
      }
      // There (and at its size) twice in a row: the moves from now on are
      // the window's own. The toolkit may still shift a new window by its
      // frame once it learns the frame's widths.
      const QPoint at(normalPos_.X, normalPos_.Y);
      const QSize size = KeptNormalSize(shown);
      const bool there = frame.topLeft() == at && (!size.isValid() || size == shown->size());
      if ((there && settled > 0) || tries <= 0) {
        pendingState_ = wsNormal;
        return;
      }
      if (!there) {
        if (size.isValid() && size != shown->size()) shown->resize(size);
        // First the client area's place from the frame's widths; when that
        // did not bring the frame there, the place asked for is corrected
        // by how far the frame landed from the last one asked (a native
        // window may take the place asked for as its frame's).
        asked = asked.x() == std::numeric_limits<int>::min() ? at + (client.topLeft() - frame.topLeft())
                                                             : at - (frame.topLeft() - asked);
        window->setPosition(asked);
      }
      QTimer::singleShot(150, context_, [self, tries, there, asked] { self(self, tries - 1, there ? 1 : 0, asked); });
    };
    QTimer::singleShot(250, context_, [place] {
      place(place, 20, 0, QPoint(std::numeric_limits<int>::min(), std::numeric_limits<int>::min()));
    });
  }
  const QRect frame = w->frameGeometry(), client = w->geometry();
  if (frame == client) return;  // not framed (yet)
  const TRect widths{client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom()};
  if (frameKnown_ && widths == knownFrame_) return;
  frameKnown_ = true;
  knownFrame_ = widths;
  const QSize sized = w->size();
  if (OnFrameKnown) OnFrameKnown(this);
  // The handler may have sized the window to fit its frame: a centred
  // window is centred again at its new size.
  if (w->size() != sized && w->isVisible() && WindowState() == wsNormal && pendingState_ == wsNormal) PlaceOnShow();
}

void TForm::NoteMoveSize() {
  if (!OnMoveSizeEnd || moveSizeEndDue_ || !Handle()->isVisible()) return;
  // A drag moves the window step by step: the handler runs once the steps
  // waiting now have been handled.
  moveSizeEndDue_ = true;
  QTimer::singleShot(0, context_, [this] {
    moveSizeEndDue_ = false;
    if (OnMoveSizeEnd && Handle()->isVisible()) detail::Guarded([&] { OnMoveSizeEnd(this); });
  });
}

int TForm::OuterWidth() const { return Handle()->frameGeometry().width(); }
int TForm::OuterHeight() const { return Handle()->frameGeometry().height(); }

int TForm::ClientWidth() const { return clientArea_->width(); }
int TForm::ClientHeight() const { return clientArea_->height(); }
void TForm::SetClientWidth(int w) { SetBounds(Left(), Top(), w, Height()); }
void TForm::SetClientHeight(int h) { SetBounds(Left(), Top(), Width(), h + (Height() - ClientHeight())); }

TRect TForm::NormalBounds() const {
  const QWidget* w = Handle();
  if (WindowState() == wsNormal) return BoundsRect();
  QRect r = w->normalGeometry();
  if (!r.isValid()) r = w->geometry();
  // The toolkit's normal position is the frame's only until the window has
  // been shown normal: the position is kept apart, as the frame's.
  return Bounds(normalPos_.X, normalPos_.Y, r.width(), r.height());
}

void TForm::SetConstraints(const TSizeConstraints& c) {
  constraints_ = c;
  ApplySizeLimits();
  SetBounds(Left(), Top(), Width(), Height());
}

void TForm::ApplySizeLimits() {
  QWidget* w = Handle();
  if (FixedSize()) {
    // Equal minimum and maximum sizes: the window manager offers no resizing.
    w->setFixedSize(w->size());
    return;
  }
  const TSizeConstraints& c = constraints_;
  w->setMinimumSize(c.MinWidth, c.MinHeight);
  w->setMaximumSize(c.MaxWidth > 0 ? c.MaxWidth : QWIDGETSIZE_MAX, c.MaxHeight > 0 ? c.MaxHeight : QWIDGETSIZE_MAX);
}

void TForm::SetBorderStyle(TFormBorderStyle s) {
  borderStyle_ = s;
  ApplyWindowFlags();
  ApplySizeLimits();
}

void TForm::SetFormStyle(TFormStyle s) {
  formStyle_ = s;
  ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
  QWidget* w = Handle();
  bool wasVisible = w->isVisible();
  const bool wasActive = wasVisible && w->isActiveWindow();
  // The new frame does not move the normal place (showing the new window
  // tells the frameless window's client area as its place).
  const TPoint normalAt = normalPos_;
  const Qt::WindowStates kept = w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  QSize normal = KeptNormalSize(w);
  if (!normal.isValid()) normal = w->normalGeometry().size();
  if (wasVisible && !kept && pendingState_ == wsNormal) KeepNormalSize(w, normal = w->size());
  Qt::WindowFlags f = Qt::Window;
  switch (borderStyle_) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    // A dialog has a title and a close box only: no minimising, no maximising.
    case bsDialog: f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    // A single border may be minimised, as on the desktop the forms were
    // made for, but not maximised: its size is fixed.
    case bsSingle:
      f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
      break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool; break;
    case bsSizeable: break;
  }
  if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(f);
  if (!wasVisible) return;
  // A shown window gets a new native window, which the window manager has
  // not maximised while the toolkit still believes so and would ask for
  // nothing: the new one is mapped at the normal size and asked for the
  // state again, and its normal place comes back when it is restored.
  if (kept) {
    w->setWindowState(w->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    if (normal.isValid()) w->resize(normal);
    w->move(normalPos_.X, normalPos_.Y);
  }
  w->show();
  normalPos_ = normalAt;
  if (kept) {
    w->setWindowState(w->windowState() | kept);
    pendingState_ = wsMaximized;
  }
  // The window that had the keys keeps them.
  if (wasActive) w->activateWindow();
}

void TForm::SetMenu(TMainMenu* m) {
  menu_ = m;
  QMenuBar* bar = MenuBarOf(Handle());
  if (m && !bar) bar = new QMenuBar(Handle());
  if (m) m->Items()->SetTarget(bar);
  LayoutFrame();
  Realign();
}

namespace {
// What the window system's frame adds around a window: known once the
// window has been shown.
QMargins FrameMarginsOf(const QWidget* w) {
  const QRect frame = w->frameGeometry(), client = w->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}
TRect ToRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }
}  // namespace

void TForm::PlaceOnShow() {
  if (position_ != poScreenCenter && position_ != poDesktopCenter && position_ != poMainFormCenter &&
      position_ != poOwnerFormCenter)
    return;
  QWidget* w = Handle();
  TForm* other = nullptr;
  if (position_ == poMainFormCenter) other = Application->MainForm();
  if (position_ == poOwnerFormCenter) other = dynamic_cast<TForm*>(Owner());
  if (other && (other == this || !other->Visible())) other = nullptr;
  // The window that tells the screen and the frame: the one it is centred
  // on, else the main window.
  TForm* main = Application->MainForm();
  const QWidget* near = other ? other->Handle() : (main && main != this && main->Visible() ? main->Handle() : nullptr);
  QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // A window not shown yet has no frame: it will get the one the desktop
  // gave the other window, unless it is borderless and gets none.
  QMargins frame = FrameMarginsOf(w);
  if (frame.isNull() && near && !(w->windowFlags() & Qt::FramelessWindowHint)) frame = FrameMarginsOf(near);
  const int frameWidth = w->width() + frame.left() + frame.right();
  const int frameHeight = w->height() + frame.top() + frame.bottom();
  // Centred on the other window (on the screen when there is none), then
  // moved inside the screen's free area, as the desktop does with the
  // windows it places.
  const TRect on = other ? ToRect(other->Handle()->frameGeometry()) : ToRect(area);
  const TPoint at = CentredFramePos(on, frameWidth, frameHeight, ToRect(area));
  // The position is the frame's, as SetBounds places it.
  w->move(at.X, at.Y);
  if (QWindow* window = w->windowHandle(); window && w->isVisible()) window->setFramePosition(QPoint(at.X, at.Y));
  normalPos_ = at;
}

void TForm::SetVisible(bool v) {
  if (v == Visible() && v == Handle()->isVisible()) return;
  if (v) {
    bool first = !shownOnce_;
    shownOnce_ = true;
    // A centred window is centred on each showing, as its size or the
    // screen may have changed since the last one.
    PlaceOnShow();
    // Shown again, the window would be mapped with its last frame position
    // taken as its client area's: the frame is placed.
    if (QWindow* window = Handle()->windowHandle(); window && !first && WindowState() == wsNormal)
      window->setFramePosition(QPoint(normalPos_.X, normalPos_.Y));
    // Shown again soon after it hid with the focus, the window is still the
    // toolkit's focus window: the focus the window manager gives it is no
    // change to the toolkit, which leaves it inactive. Once the window
    // manager has had the time to give it, it is made the active one.
    if (!first) {
      QTimer::singleShot(300, context_, [this] {
        QWidget* w = Handle();
        if (w->isVisible() && w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle() &&
            !QApplication::activeWindow())
          QApplication::setActiveWindow(w);
      });
    }
    // A window mapped maximised has its normal place taken as its client
    // area's by the window manager: the frame's is put back when the
    // window is first restored.
    if (first && (Handle()->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) pendingState_ = wsMaximized;
    if (first) KeepNormalSize(Handle(), Handle()->size());
    if (OnShow) OnShow(this);
    TControl::SetVisible(true);
    LayoutFrame();
    // A window system that frames a window as it maps it (the offscreen
    // one) sends no later move or resize to tell it by.
    NoteFrame();
    Realign();
    FocusFirstControl();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) Handle()->raise();
    Handle()->activateWindow();
    Screen->NoteActivated(this);
  } else {
    if (OnHide && Handle()->isVisible()) OnHide(this);
    TControl::SetVisible(false);
    if (inFront_) {
      inFront_ = false;
      Handle()->setWindowModality(Qt::NonModal);
    }
  }
}

void TForm::ShowInFront(TForm* owner) {
  QWidget* w = Handle();
  if (!w->isVisible()) {
    // The newest modal window takes the input, also over a form shown by
    // ShowModal; a window that is not modal would wait behind that one.
    w->setWindowModality(Qt::ApplicationModal);
    inFront_ = true;
    if (owner && owner != this) {
      w->winId();
      owner->Handle()->winId();
      if (QWindow* window = w->windowHandle()) window->setTransientParent(owner->Handle()->windowHandle());
    }
  }
  Show();
}

void KeepInFrontOf(TForm& window, TForm& owner) {
  if (&window == &owner) return;
  window.Handle()->winId();
  owner.Handle()->winId();
  if (QWindow* w = window.Handle()->windowHandle()) w->setTransientParent(owner.Handle()->windowHandle());
}

void TForm::ShowFloating() {
  QWidget* w = Handle();
  // A tip's kind of window: the window system neither activates it nor
  // closes an open pop-up for it.
  if (!(w->windowType() == Qt::ToolTip)) {
    const QRect geometry = w->geometry();
    w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    w->setGeometry(geometry);
  }
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  shownOnce_ = true;
  if (OnShow && !w->isVisible()) OnShow(this);
  TControl::SetVisible(true);
  if (!w->isVisible()) w->show();
  Realign();
}

TWindowState TForm::WindowState() const {
  Qt::WindowStates s = Handle()->windowState();
  if (s & Qt::WindowMinimized) return wsMinimized;
  if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
  // Maximised by code, perhaps before the window manager has mapped it:
  // the normal place it keeps may be the client area's, so the frame's is
  // put back when the window is restored.
  if (s == wsMaximized) pendingState_ = wsMaximized;
  Qt::WindowStates q = s == wsMaximized   ? Qt::WindowMaximized
                       : s == wsMinimized ? Qt::WindowMinimized
                                          : Qt::WindowNoState;
  // The window system applies the state (and the new size) asynchronously;
  // the resize that follows lays the form out.
  Handle()->setWindowState(q);
  LayoutFrame();
  Realign();
}

void TForm::SetModalResult(TModalResult r) {
  modalResult_ = r;
  if (r != mrNone && modalLoop_) modalLoop_->quit();
}

TModalResult TForm::ShowModal() {
  if (Visible() || !Enabled()) throw rtl::EInvalidOperation("Нельзя показать модально окно, которое уже открыто"_cp);
  if (detail::AnswerForNobody()) return ShowModalWhereAnswered(*this);
  QWidget* w = Handle();
  modalResult_ = mrNone;
  w->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  modalLoop_ = &loop;
  Application->EnterModal(&loop);
  rtl::ScopeGuard restore([&] {
    modalLoop_ = nullptr;
    Application->LeaveModal(&loop);
    Handle()->setWindowModality(Qt::NonModal);
  });

  std::function<void(TForm&)> script;
  DialogScript* scripting = DialogScript::Current();
  bool scripted = scripting && scripting->TakeModal(script);
  Show();
  if (scripted) {
    QTimer::singleShot(0, context_, [this, script] { detail::Guarded([&] { script(*this); }); });
  } else if (scripting) {
    // Under a test script a modal form nobody answers is cancelled.
    QTimer::singleShot(0, context_, [this] {
      if (modalResult_ == mrNone) SetModalResult(mrCancel);
    });
  }
  for (;;) {
    if (modalResult_ == mrNone && !Application->Terminated()) loop.exec();
    if (Application->Terminated()) {
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ == mrNone) continue;
    // Closing a modal form still asks OnCloseQuery and OnClose.
    bool can = true;
    TCloseAction action = caHide;
    detail::Guarded([&] {
      can = CloseQuery();
      if (can && OnClose) OnClose(this, action);
    });
    if (!can || action == caNone) {
      modalResult_ = mrNone;
      // Under a test script the window that stayed open (a value refused)
      // is answered again by the next script queued, as a user answers it;
      // with none left it is cancelled, as a form nobody answers is when
      // first shown (it waited for ever).
      if (scripting && scripting->TakeModal(script))
        QTimer::singleShot(0, context_, [this, script] { detail::Guarded([&] { script(*this); }); });
      else if (scripting)
        QTimer::singleShot(0, context_, [this] {
          if (modalResult_ == mrNone) SetModalResult(mrCancel);
        });
      continue;
    }
    break;
  }
  Hide();
  return modalResult_;
}

bool TForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TForm::Close() {
  if (closing_) return;
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  closing_ = true;
  rtl::ScopeGuard reset([&] { closing_ = false; });
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree:
      Hide();
      Release();
      break;
    default: break;
  }
}

bool TForm::HandleCloseRequest() {
  Close();
  return true;
}

void TForm::Release() {
  QTimer::singleShot(0, QCoreApplication::instance(), [this] {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (Screen->Forms(i) == this) {
        delete this;
        return;
      }
  });
}

bool TForm::DragStep(bool press, int globalX, int globalY) {
  if (!dragByBody_) return false;
  if (press) {
    dragging_ = true;
    dragFrom_ = {globalX, globalY};
    return false;
  }
  if (!dragging_) return false;
  SetBounds(Left() + globalX - dragFrom_.X, Top() + globalY - dragFrom_.Y, Width(), Height());
  dragFrom_ = {globalX, globalY};
  return true;
}

bool TForm::Active() const { return Handle()->isActiveWindow(); }

void TForm::SetFocus() {
  Handle()->activateWindow();
  Screen->NoteActivated(this);
}

TControl* TForm::ActiveControl() const {
  QWidget* f = Handle()->focusWidget();
  TControl* c = f ? detail::ControlOf(f) : nullptr;
  return c == this ? nullptr : c;
}

void TForm::SetActiveControl(TControl* c) {
  if (c) c->SetFocus();
}

namespace {
TControl* FirstTabStop(const TControl* container) {
  std::vector<TControl*> children;
  for (int i = 0; i < container->ControlCount(); ++i) children.push_back(container->Controls(i));
  std::stable_sort(children.begin(), children.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TControl* c : children) {
    // Visible here means within the form: the form itself may not be shown yet.
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->TabStop()) return c;
    if (TControl* inner = FirstTabStop(c)) return inner;
  }
  return nullptr;
}
}  // namespace

TControl* TForm::FirstTabControl() const { return FirstTabStop(this); }

void TForm::FocusFirstControl() {
  // A control focused by code (in OnShow, or left from the last showing)
  // keeps the focus; otherwise the first one the user could tab to takes it,
  // so typing goes into the dialog at once.
  QWidget* current = Handle()->focusWidget();
  if (current && current != Handle() && current->isVisible() && current->isEnabled()) return;
  if (TControl* first = FirstTabControl()) first->SetFocus();
}

bool TForm::OpenMainMenu() {
  QMenuBar* bar = menu_ ? MenuBarOf(Handle()) : nullptr;
  if (!bar || !bar->isVisible()) return false;
  for (QAction* a : bar->actions()) {
    if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
      bar->setActiveAction(a);
      return true;
    }
  }
  return false;
}

bool GrabToPng(TControl& control, const AnsiString& fileName) {
  QPixmap p = control.Handle()->grab();
  return p.save(detail::PathToQ(fileName), "PNG");
}

namespace {
TGrabbedImage FromImage(const QImage& picture) {
  const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  TGrabbedImage out;
  out.Width = img.width();
  out.Height = img.height();
  out.Pixels.resize(static_cast<std::size_t>(out.Width) * out.Height);
  for (int y = 0; y < out.Height; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
    std::copy(row, row + out.Width, out.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.Width);
  }
  return out;
}
// A pop-up that is not open has no picture.
TGrabbedImage GrabPopup(QWidget* popup) {
  if (!popup || !popup->isVisible()) return {};
  return FromImage(popup->grab().toImage());
}
}  // namespace

TGrabbedImage GrabImage(TControl& control) { return FromImage(control.Handle()->grab().toImage()); }

TGrabbedImage GrabImage(TPopupMenu& menu) { return GrabPopup(menu.NativeMenu()); }

TGrabbedImage GrabDroppedList(TComboBox& box) { return GrabPopup(static_cast<QComboBox*>(box.Handle())->view()); }

}  // namespace gui

namespace gui {

void GrabToBitmap(TControl& control, gfx::TBitmap& out) {
  TGrabbedImage img = GrabImage(control);
  for (auto& p : img.Pixels) p &= 0xFFFFFFu;
  out.SetPixelFormat(gfx::pf24bit);
  out.SetSize(img.Width, img.Height);
  if (!img.Pixels.empty()) out.FromRGB32(img.Pixels.data());
}

}  // namespace gui
