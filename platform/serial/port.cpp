// The port: queues, time-outs, events and the I/O thread that connects them
// to whatever backend stands behind the port.
#include "platform/serial/port.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/serial/backend_p.h"
#include "platform/serial/backends_p.h"
#include "platform/serial/port_map.h"

namespace serial {

namespace {
// Counts I/O threads that are inside IoLoop. It goes up on entry and down when the loop breaks. A
// detached thread keeps counting until its loop ends.
std::atomic<int> runningThreads{0};
using Clock = std::chrono::steady_clock;
}  // namespace

// An atomic load, so any thread may call this without taking a port's locks.
int RunningPortThreads() { return runningThreads.load(); }

namespace detail {

// Joins a backend to blocking Win32-style calls. The backend pushes bytes, line changes and errors
// in through the BackendSink callbacks, which fill rx_, errors_ and history_ under m_. The I/O
// thread moves tx_ to the backend and polls its descriptor. Program threads block on cv_ until
// these change. Every backend call is made under controlMutex_. When both locks are needed,
// controlMutex_ is taken first, then m_.
class PortImpl : public BackendSink {
 public:
  explicit PortImpl(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}
  // Closing here stops and joins the I/O thread before the members it uses are destroyed.
  ~PortImpl() override { Close(); }

  bool Start() {
    // The pipe is non-blocking so that Wake never blocks and the drain loop in IoLoop stops once
    // the pipe is empty.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
      SetLastError(ErrorFromErrno(errno));
      backend_->Stop();
      return false;
    }
    // From here on the backend may call Received, ModemChanged, LineErrors and Disconnected on
    // this object.
    backend_->Start(this);
    {
      std::lock_guard<std::mutex> control(controlMutex_);
      backend_->Configure(dcb_);  // raw mode at the default settings
    }
    // The thread is started last, once the pipe and the started backend it polls exist.
    io_ = std::thread([this] { IoLoop(); });
    return true;
  }

  void Close() {
    {
      // Bytes a write has accepted still go out, unless the line is dead or
      // the output is held.
      std::unique_lock<std::mutex> lock(m_);
      // A second Close, such as the destructor's after Port::Close, returns here at once.
      if (closed_) return;
      // Waits at most one second for tx_ to drain, but not on the I/O thread, which is the thread
      // that drains it. Bytes still queued when the second ends are dropped.
      if (io_.joinable() && io_.get_id() != std::this_thread::get_id())
        cv_.wait_for(lock, std::chrono::seconds(1), [&] { return tx_.empty() || broken_ || xoffHeld_; });
      // Blocked ReadFile, WriteFile and WaitCommEvent calls see this after the notify and fail
      // with ERROR_OPERATION_ABORTED.
      closed_ = true;
    }
    cv_.notify_all();
    // Breaks the I/O thread out of poll so that it sees closed_.
    Wake();
    if (io_.joinable()) {
      // A thread cannot join itself, so a Close that runs on the I/O thread detaches it instead.
      if (io_.get_id() == std::this_thread::get_id())
        io_.detach();
      else
        io_.join();
    }
    {
      std::lock_guard<std::mutex> control(controlMutex_);
      // After a join, no WriteSome or OnReadable call is still running when the backend stops.
      backend_->Stop();
    }
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
    // With -1 stored, a later Wake does nothing and the descriptors are not closed twice.
    wake_[0] = wake_[1] = -1;
  }

  // --- BackendSink ---
  void Received(const std::uint8_t* data, std::size_t count) override {
    std::lock_guard<std::mutex> lock(m_);
    if (closed_ || count == 0) return;
    DWORD events = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // A stripped NUL raises no event and takes no room in the queue.
      if (data[i] == 0 && dcb_.fNull) continue;  // NUL stripping: the byte is gone on arrival
      events |= EV_RXCHAR;
      // The first byte that does not fit ends the call, and the rest of the batch is dropped. For
      // example, with capacity 4096 and 4090 bytes queued, 10 arriving bytes keep 6 and lose 4,
      // with CE_RXOVER and EV_ERR raised.
      if (rx_.size() >= rxCapacity_) {
        errors_ |= CE_RXOVER;
        events |= EV_ERR;
        break;
      }
      rx_.push_back(data[i]);
      if (static_cast<char>(data[i]) == dcb_.EvtChar) events |= EV_RXFLAG;
    }
    // Raised even when the mask lacks EV_RXCHAR; RaiseLocked still wakes waiting readers.
    RaiseLocked(events);
  }

  void ModemChanged(DWORD status) override {
    std::lock_guard<std::mutex> lock(m_);
    // Only lines whose state flipped raise an event. For example, with modem_ at CTS|DSR and
    // status CTS, changed is DSR, giving EV_DSR. modem_ starts at 0, so the first report raises an
    // event for every line that is on.
    DWORD changed = (status ^ modem_) & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
    modem_ = status & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
    DWORD events = 0;
    if (changed & MS_CTS_ON) events |= EV_CTS;
    if (changed & MS_DSR_ON) events |= EV_DSR;
    if (changed & MS_RLSD_ON) events |= EV_RLSD;
    if (changed & MS_RING_ON) events |= EV_RING;
    RaiseLocked(events);
  }

  void LineErrors(DWORD errors) override {
    std::lock_guard<std::mutex> lock(m_);
    // Errors pile up until ClearCommError reads and clears them.
    errors_ |= errors;
    DWORD events = 0;
    if (errors & CE_BREAK) events |= EV_BREAK;
    // Only these four bits raise EV_ERR; other bits are recorded without an event.
    if (errors & (CE_FRAME | CE_OVERRUN | CE_RXPARITY | CE_RXOVER)) events |= EV_ERR;
    RaiseLocked(events);
  }

  void Disconnected() override {
    std::lock_guard<std::mutex> lock(m_);
    // Readers and writers fail with ERROR_IO_DEVICE from now on, but bytes already in rx_ can
    // still be read.
    broken_ = true;
    cv_.notify_all();
  }

  // --- the calls of Port ---
  bool SetupComm(DWORD in, DWORD out) {
    // Under the control lock: no read from the device is under way that was
    // sized for the old queue.
    std::lock_guard<std::mutex> control(controlMutex_);
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!CheckOpenLocked()) return false;
      // A zero size becomes 1, so RxRoom and the write room can come back nonzero. A size below
      // what is queued leaves the excess in place: new input is refused until reads bring the
      // queue under the limit.
      rxCapacity_ = std::max<DWORD>(in, 1);
      txCapacity_ = std::max<DWORD>(out, 1);
    }
    cv_.notify_all();  // writers may have more room now
    Wake();            // the I/O thread sizes its next read anew
    return true;
  }

  bool GetCommState(DCB& dcb) {
    std::lock_guard<std::mutex> lock(m_);
    if (!CheckOpenLocked()) return false;
    dcb = dcb_;
    return true;
  }

  bool SetCommState(const DCB& dcb) {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!IsOpen()) return Fail(ERROR_INVALID_HANDLE);
    // Accepts 5 to 8 data bits and parity and stop-bit codes up to SPACEPARITY and TWOSTOPBITS.
    // The backend is configured before dcb_ is stored, so a failure keeps the old settings.
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
        dcb.StopBits > TWOSTOPBITS)
      return Fail(ERROR_INVALID_PARAMETER);
    if (!backend_->Configure(dcb)) return false;
    {
      std::lock_guard<std::mutex> lock(m_);
      dcb_ = dcb;
    }
    Wake();
    return true;
  }

  bool GetCommTimeouts(COMMTIMEOUTS& t) {
    std::lock_guard<std::mutex> lock(m_);
    if (!CheckOpenLocked()) return false;
    t = timeouts_;
    return true;
  }

  bool SetCommTimeouts(const COMMTIMEOUTS& t) {
    std::lock_guard<std::mutex> lock(m_);
    if (!CheckOpenLocked()) return false;
    // ReadFile and WriteFile copy the time-outs when they start, so a change affects only later
    // calls.
    timeouts_ = t;
    return true;
  }

  bool ClearCommError(DWORD* errors, COMSTAT* stat) {
    DWORD backendOut = 0;
    {
      std::lock_guard<std::mutex> control(controlMutex_);
      if (!IsOpen()) return Fail(ERROR_INVALID_HANDLE);
      // The backend's queue is read under the control lock alone and m_ is taken afterwards, so
      // the locks are never taken in the reverse order.
      backendOut = backend_->OutQueue();
    }
    std::lock_guard<std::mutex> lock(m_);
    // A device that has gone (a network port whose server stopped, an
    // unplugged adapter) fails once what it sent has been read; what is
    // still queued for it will never leave.
    if (broken_ && rx_.empty()) return Fail(ERROR_IO_DEVICE);
    if (broken_) backendOut = 0;
    if (errors) *errors = errors_;
    // Reading the errors clears them; the next call reports only new ones.
    errors_ = 0;
    if (stat) {
      *stat = COMSTAT{};
      stat->fXoffHold = xoffHeld_;
      stat->cbInQue = static_cast<DWORD>(rx_.size());
      // Counts bytes still in tx_ plus what the backend holds but has not sent.
      stat->cbOutQue = broken_ ? 0 : static_cast<DWORD>(tx_.size()) + backendOut;
    }
    return true;
  }

  bool PurgeComm(DWORD flags) {
    // Any unknown bit rejects the whole call before anything is purged.
    if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> control(controlMutex_);
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!CheckOpenLocked()) return false;
      // The abort counters only grow. A ReadFile or WriteFile in progress compares them with the
      // value it captured and fails with ERROR_OPERATION_ABORTED, so every purge differs from the
      // one before.
      if (flags & PURGE_RXABORT) ++rxAbort_;
      if (flags & PURGE_TXABORT) ++txAbort_;
      if (flags & PURGE_RXCLEAR) rx_.clear();
      if (flags & PURGE_TXCLEAR) {
        tx_.clear();
        // Tells a Transmit whose chunk was copied before this clear not to erase bytes from the
        // new tx_.
        ++txPurge_;
      }
    }
    cv_.notify_all();
    // The backend's own buffers are purged outside m_, still under the control lock.
    if (flags & (PURGE_RXCLEAR | PURGE_TXCLEAR)) backend_->Purge(flags & PURGE_RXCLEAR, flags & PURGE_TXCLEAR);
    Wake();
    return true;
  }

  bool ReadFile(void* buffer, DWORD count, DWORD& read) {
    read = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::unique_lock<std::mutex> lock(m_);
    if (!CheckOpenLocked()) return false;
    // A zero-length read succeeds at once without waiting.
    if (count == 0) return true;
    const COMMTIMEOUTS t = timeouts_;
    // Immediate mode returns whatever is queued, even nothing.
    const bool immediate =
        t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    // Waits up to the constant for the first byte, then returns with whatever has arrived.
    const bool firstByteReturns = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                                  t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD;
    std::optional<Clock::time_point> deadline;
    const Clock::time_point start = Clock::now();
    if (firstByteReturns) {
      deadline = start + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
    } else {
      // Worked in 64 bits so the product cannot wrap. For example, multiplier 10, count 100 and
      // constant 50 give a 1050 ms deadline. A total of zero means no deadline.
      std::uint64_t total = std::uint64_t(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
      if (total != 0) deadline = start + std::chrono::milliseconds(total);
    }
    // The interval time-out starts only after the first byte and runs from the last batch copied.
    const bool useInterval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;
    const std::uint64_t abortMark = rxAbort_;
    Clock::time_point lastByte = start;
    for (;;) {
      DWORD n = std::min<DWORD>(count - read, static_cast<DWORD>(rx_.size()));
      if (n) {
        // A full queue meant the I/O thread had stopped polling for input; Wake lets it read again
        // now that room is made.
        if (rx_.size() >= rxCapacity_) Wake();  // the I/O thread may fetch more now
        std::copy_n(rx_.begin(), n, out + read);
        rx_.erase(rx_.begin(), rx_.begin() + n);
        read += n;
        lastByte = Clock::now();
      }
      if (read == count || immediate || (firstByteReturns && read > 0)) return true;
      if (closed_ || rxAbort_ != abortMark) return Fail(ERROR_OPERATION_ABORTED);
      if (broken_) return Fail(ERROR_IO_DEVICE);
      std::optional<Clock::time_point> until = deadline;
      if (useInterval && read > 0) {
        auto intervalEnd = lastByte + std::chrono::milliseconds(t.ReadIntervalTimeout);
        // The earlier of the total deadline and the interval end applies.
        if (!until || intervalEnd < *until) until = intervalEnd;
      }
      if (until) {
        // A time-out with an empty queue ends the read as a success with fewer bytes. If bytes
        // slipped in, the loop copies them first and the next wait times out at once.
        if (cv_.wait_until(lock, *until) == std::cv_status::timeout && rx_.empty()) return true;
      } else {
        cv_.wait(lock);
      }
    }
  }

  bool WriteFile(const void* buffer, DWORD count, DWORD& written) {
    written = 0;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::unique_lock<std::mutex> lock(m_);
    if (!CheckOpenLocked()) return false;
    // A dead device refuses the write before anything is queued.
    if (broken_) return Fail(ERROR_IO_DEVICE);
    const COMMTIMEOUTS t = timeouts_;
    std::uint64_t total = std::uint64_t(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
    std::optional<Clock::time_point> deadline;
    if (total != 0) deadline = Clock::now() + std::chrono::milliseconds(total);
    const std::uint64_t abortMark = txAbort_;
    while (written < count) {
      std::size_t room = txCapacity_ > tx_.size() ? txCapacity_ - tx_.size() : 0;
      if (room) {
        DWORD n = std::min<DWORD>(count - written, static_cast<DWORD>(room));
        // Takes as many bytes as fit and returns once all are queued, not once they are sent.
        tx_.insert(tx_.end(), in + written, in + written + n);
        written += n;
        // Arms EV_TXEMPTY, which IoLoop raises once both queues are empty.
        txEmptyArmed_ = true;
        lock.unlock();
        Wake();
        lock.lock();
        continue;
      }
      if (closed_ || txAbort_ != abortMark) return Fail(ERROR_OPERATION_ABORTED);
      if (broken_) return Fail(ERROR_IO_DEVICE);
      if (deadline) {
        // If room appeared by the deadline the loop keeps queuing; otherwise it returns success
        // with written below count.
        if (cv_.wait_until(lock, *deadline) == std::cv_status::timeout && tx_.size() >= txCapacity_)
          return true;  // a write time-out: success with fewer bytes
      } else {
        cv_.wait(lock);
      }
    }
    return true;
  }

  bool SetCommMask(DWORD mask) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!CheckOpenLocked()) return false;
      // Bits outside EV_ALL are dropped, and events collected under the old mask are discarded.
      mask_ = mask & EV_ALL;
      history_ = 0;
      // A waiting WaitCommEvent sees the new generation and returns success with no events.
      ++maskGeneration_;
    }
    cv_.notify_all();
    return true;
  }

  bool GetCommMask(DWORD& mask) {
    std::lock_guard<std::mutex> lock(m_);
    if (!CheckOpenLocked()) return false;
    mask = mask_;
    return true;
  }

  bool WaitCommEvent(DWORD& events) {
    events = 0;
    std::unique_lock<std::mutex> lock(m_);
    if (!CheckOpenLocked()) return false;
    const std::uint64_t generation = maskGeneration_;
    // Returns at once if events were collected before the call.
    cv_.wait(lock, [&] { return closed_ || cancelled_ || history_ != 0 || maskGeneration_ != generation; });
    if (closed_ || cancelled_) return Fail(ERROR_OPERATION_ABORTED);
    if (maskGeneration_ != generation) return true;
    // Hands over every event since the last wait and clears them.
    events = history_;
    history_ = 0;
    return true;
  }

  void CancelWait() {
    {
      std::lock_guard<std::mutex> lock(m_);
      cancelled_ = true;
    }
    cv_.notify_all();
  }

  bool EscapeCommFunction(DWORD function) {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!IsOpen()) return Fail(ERROR_INVALID_HANDLE);
    switch (function) {
      case SETRTS:
      case CLRRTS:
      case SETDTR:
      case CLRDTR: {
        // Both lines are sent together, and rts_ and dtr_ change only if the backend accepted
        // them.
        bool rts = rts_, dtr = dtr_;
        if (function == SETRTS) rts = true;
        if (function == CLRRTS) rts = false;
        if (function == SETDTR) dtr = true;
        if (function == CLRDTR) dtr = false;
        if (!backend_->SetControlLines(rts, dtr)) return false;
        rts_ = rts;
        dtr_ = dtr;
        break;
      }
      case SETBREAK:
      case CLRBREAK:
        if (!backend_->SetBreak(function == SETBREAK)) return false;
        break;
      case SETXON:
      case SETXOFF: {
        // As if the device had sent XON or XOFF: the transmit queue waits
        // from XOFF until XON.
        std::lock_guard<std::mutex> lock(m_);
        // Transmit sends nothing while this is set; SETXON clears it.
        xoffHeld_ = function == SETXOFF;
        break;
      }
      default: return Fail(ERROR_INVALID_PARAMETER);
    }
    // Lets the I/O thread resume sending after SETXON.
    Wake();
    return true;
  }

  bool GetCommModemStatus(DWORD& status) {
    std::lock_guard<std::mutex> control(controlMutex_);
    if (!IsOpen()) return Fail(ERROR_INVALID_HANDLE);
    if (!backend_->ModemStatus(status)) return false;
    status &= MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON;
    return true;
  }

 private:
  static bool Fail(DWORD code) {
    SetLastError(code);
    return false;
  }
  // Takes m_ briefly; callers already hold controlMutex_, which keeps the lock order.
  bool IsOpen() {
    std::lock_guard<std::mutex> lock(m_);
    return !closed_;
  }
  // The caller must hold m_.
  bool CheckOpenLocked() { return closed_ ? Fail(ERROR_INVALID_HANDLE) : true; }

  // history_ keeps only masked events. For example, mask EV_CTS and events EV_RXCHAR|EV_CTS store
  // only EV_CTS, yet readers are still woken by the EV_RXCHAR branch.
  void RaiseLocked(DWORD events) {
    if (events & mask_) {
      history_ |= events & mask_;
      cv_.notify_all();
    }
    if (events & EV_RXCHAR) cv_.notify_all();  // readers wait for bytes
  }

  std::size_t RxRoom() {
    std::lock_guard<std::mutex> lock(m_);
    return rx_.size() >= rxCapacity_ ? 0 : rxCapacity_ - rx_.size();
  }

  // On a full pipe the write fails, which does no harm because poll already sees the pipe as
  // readable.
  void Wake() {
    if (wake_[1] >= 0) {
      char c = 1;
      [[maybe_unused]] ssize_t r = ::write(wake_[1], &c, 1);
    }
  }

  // Moves queued bytes to the backend; answers true when the backend could
  // not take them all (the thread then waits until it can write).
  bool Transmit() {
    std::vector<std::uint8_t> chunk;
    std::uint64_t purgeMark;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (tx_.empty() || broken_ || xoffHeld_) return false;
      // Copies at most 4096 bytes and releases m_ before calling the backend, so writers and
      // readers are not held up by a slow device.
      std::size_t n = std::min<std::size_t>(tx_.size(), 4096);
      chunk.assign(tx_.begin(), tx_.begin() + n);
      purgeMark = txPurge_;
    }
    long taken;
    {
      std::lock_guard<std::mutex> control(controlMutex_);
      taken = backend_->WriteSome(chunk.data(), chunk.size());
    }
    std::lock_guard<std::mutex> lock(m_);
    // A negative count means the line is dead; the port turns broken and CE_FRAME is recorded.
    if (taken < 0) {
      broken_ = true;
      errors_ |= CE_FRAME;
      cv_.notify_all();
      return false;
    }
    // After a purge the copied bytes are gone from tx_, so nothing is erased.
    if (txPurge_ == purgeMark) tx_.erase(tx_.begin(), tx_.begin() + taken);
    cv_.notify_all();  // writers wait for room
    // True when the backend took only part, which makes IoLoop wait for POLLOUT.
    return static_cast<std::size_t>(taken) < chunk.size();
  }

  void IoLoop() {
    ++runningThreads;
    // A negative descriptor means only the wake pipe and the timers drive the loop.
    const int fd = backend_->Fd();
    // A negative interval turns modem polling off.
    const int modemPoll = backend_->ModemPollMs();
    bool fdAlive = fd >= 0;
    DWORD lastModem = 0;
    bool haveModem = false;
    auto nextModemPoll = Clock::now();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_);
        if (closed_) break;
      }
      bool blocked = Transmit();
      bool waitDrain = false, rxFull = false, backendWrites = false;
      {
        DWORD out;
        {
          std::lock_guard<std::mutex> control(controlMutex_);
          out = backend_->OutQueue();
          backendWrites = backend_->WantsWrite();
        }
        std::lock_guard<std::mutex> lock(m_);
        // EV_TXEMPTY waits until the backend has also emptied; until then poll wakes every
        // millisecond to check.
        if (txEmptyArmed_ && tx_.empty()) {
          if (out == 0) {
            txEmptyArmed_ = false;
            RaiseLocked(EV_TXEMPTY);
          } else {
            waitDrain = true;
          }
        }
        rxFull = rx_.size() >= rxCapacity_;
      }
      if (modemPoll >= 0 && Clock::now() >= nextModemPoll) {
        DWORD status = 0;
        bool ok;
        {
          std::lock_guard<std::mutex> control(controlMutex_);
          ok = backend_->ModemStatus(status);
        }
        if (ok && (!haveModem || status != lastModem)) {
          lastModem = status;
          haveModem = true;
          // ModemChanged compares with modem_ again, so only real line changes raise events.
          ModemChanged(status);
        }
        nextModemPoll = Clock::now() + std::chrono::milliseconds(modemPoll);
      }

      pollfd fds[2];
      int nfds = 0;
      // The wake pipe always sits in slot 0, so fds[1] is the device whenever nfds is 2.
      fds[nfds++] = {wake_[0], POLLIN, 0};
      if (fdAlive) {
        short ev = 0;
        if (!rxFull) ev |= POLLIN;
        if (blocked || backendWrites) ev |= POLLOUT;
        // With the queue full and nothing to send the device stays out of
        // the wait: a hang-up it reports could not be served yet and would
        // only spin the loop until the program reads again.
        fds[nfds++] = {ev ? fd : -1, ev, 0};
      }
      // The shortest wait wins. For example, waitDrain together with a 100 ms modem poll gives 1
      // ms.
      int timeout = -1;
      auto shorten = [&](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
      if (waitDrain) shorten(1);
      if (rxFull) shorten(5);
      if (blocked && !fdAlive) shorten(1);
      if (modemPoll >= 0) shorten(modemPoll);
      int r = ::poll(fds, nfds, timeout);
      // An interrupted poll is retried; any other failure ends the thread.
      if (r < 0 && errno != EINTR) break;
      if (r <= 0) continue;
      if (fds[0].revents & POLLIN) {
        char buf[64];
        // Empties the pipe so that several Wake calls cause only one pass.
        while (::read(wake_[0], buf, sizeof buf) > 0) {
        }
      }
      if (nfds > 1 && (fds[1].revents & POLLOUT)) {
        std::lock_guard<std::mutex> control(controlMutex_);
        backend_->OnWritable();
      }
      if (nfds > 1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        bool alive;
        {
          // The room is taken now, not before the wait: the queue may have
          // shrunk meanwhile, and bytes read beyond it would be lost. The
          // control lock keeps it from shrinking until the read is done.
          std::lock_guard<std::mutex> control(controlMutex_);
          const std::size_t room = RxRoom();
          // With no room nothing is read and the device counts as alive.
          alive = room == 0 || backend_->OnReadable(room);
        }
        if (!alive) {
          fdAlive = false;
          // The device leaves the poll set for good before readers and writers learn it has gone.
          Disconnected();
        }
      }
    }
    --runningThreads;
  }

  std::unique_ptr<Backend> backend_;
  std::mutex controlMutex_;  // serialises calls into the backend; taken before m_
  std::mutex m_;             // the queues and state below
  std::condition_variable cv_;
  std::deque<std::uint8_t> rx_, tx_;
  // Default sizes until SetupComm changes them.
  std::size_t rxCapacity_ = 4096, txCapacity_ = 2048;
  DCB dcb_;
  COMMTIMEOUTS timeouts_;
  // errors_ holds CE_ bits until ClearCommError, history_ holds pending masked events, and modem_
  // holds the last reported line state.
  DWORD errors_ = 0, mask_ = 0, history_ = 0, modem_ = 0;
  // Generation and purge counters compared against captured marks; they only grow.
  std::uint64_t maskGeneration_ = 0, rxAbort_ = 0, txAbort_ = 0, txPurge_ = 0;
  bool rts_ = true, dtr_ = true;
  bool closed_ = false, cancelled_ = false, broken_ = false, txEmptyArmed_ = false;
  bool xoffHeld_ = false;  // output held by SETXOFF until SETXON
  // The read end is polled by IoLoop and the write end is used by Wake; -1 once closed.
  int wake_[2] = {-1, -1};
  std::thread io_;
};

}  // namespace detail

Port::Port(std::unique_ptr<detail::PortImpl> impl) : impl_(std::move(impl)) {}
// Closes through the impl; its own destructor then finds closed_ set and does nothing.
Port::~Port() { Close(); }

bool Port::SetupComm(DWORD in, DWORD out) { return impl_->SetupComm(in, out); }
bool Port::GetCommState(DCB& dcb) { return impl_->GetCommState(dcb); }
bool Port::SetCommState(const DCB& dcb) { return impl_->SetCommState(dcb); }
bool Port::GetCommTimeouts(COMMTIMEOUTS& t) { return impl_->GetCommTimeouts(t); }
bool Port::SetCommTimeouts(const COMMTIMEOUTS& t) { return impl_->SetCommTimeouts(t); }
bool Port::ClearCommError(DWORD* errors, COMSTAT* stat) { return impl_->ClearCommError(errors, stat); }
bool Port::PurgeComm(DWORD flags) { return impl_->PurgeComm(flags); }
bool Port::ReadFile(void* b, DWORD n, DWORD& r) { return impl_->ReadFile(b, n, r); }
bool Port::WriteFile(const void* b, DWORD n, DWORD& w) { return impl_->WriteFile(b, n, w); }
bool Port::SetCommMask(DWORD mask) { return impl_->SetCommMask(mask); }
bool Port::GetCommMask(DWORD& mask) { return impl_->GetCommMask(mask); }
bool Port::WaitCommEvent(DWORD& events) { return impl_->WaitCommEvent(events); }
void Port::CancelWait() { impl_->CancelWait(); }
bool Port::EscapeCommFunction(DWORD f) { return impl_->EscapeCommFunction(f); }
bool Port::GetCommModemStatus(DWORD& s) { return impl_->GetCommModemStatus(s); }
void Port::Close() { impl_->Close(); }

std::unique_ptr<Port> CreatePort(std::string_view deviceName) {
  std::string target;
  // ResolveDeviceName sets the last error when the name maps to no port.
  if (!ResolveDeviceName(deviceName, target)) return nullptr;
  std::unique_ptr<detail::Backend> backend = detail::OpenBackend(target);
  if (!backend) return nullptr;
  auto impl = std::make_unique<detail::PortImpl>(std::move(backend));
  // On a failed Start the impl is destroyed here and no Port is returned.
  if (!impl->Start()) return nullptr;
  // A successful open clears the last error.
  SetLastError(ERROR_SUCCESS);
  return std::unique_ptr<Port>(new Port(std::move(impl)));
}

}  // namespace serial
