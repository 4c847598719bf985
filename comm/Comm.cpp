/*
 * Drives one serial port: TThreadComm opens the device, applies line settings and time-outs, and
 * serves reads, writes, queue counts and modem lines, mostly under one critical section. After
 * Open, a TCommEventThread blocks in the shared port's WaitCommEvent and hands each event mask to
 * the GUI thread through Synchronize, where HandleCommEvent passes it on to the On* handlers.
 * Close stops that thread before the port is closed; a close made from inside a handler parks the
 * thread in a retired list and waits for it later. Free helpers turn the enumerations into driver
 * values, and class-info builders publish the settings and handlers for stored forms.
 */
#include "comm/Comm.h"

#include <atomic>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/variant.h"

namespace comm {

using namespace serial;

namespace {

// Indexed by TBaudRate ordinal, so the fifteen entries must stay in the enumeration's order, e.g.
// br9600 (ordinal 6) gives 9600.
constexpr DWORD kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Indexed by TCommEventType ordinal, evBreak through evTxEmpty; EventMaskOf relies on this order.
constexpr DWORD kEventBits[] = {EV_BREAK, EV_CTS, EV_DSR, EV_ERR, EV_RING, EV_RLSD, EV_RXCHAR, EV_RXFLAG, EV_TXEMPTY};

// Each message takes one integer through %d: a system error code, or -1 where there is none.
constexpr const char* kAlreadyOpen = "Port already assigned (open) (Error: %d)";
constexpr const char* kBuffersFailed = "Error initializing Read/Write Buffers (Error: %d)";
constexpr const char* kDcbFailed = "Error updating DataControlBlock (Error: %d)";
constexpr const char* kTimeoutsFailed = "Error updating CommTimeouts (Error: %d)";
constexpr const char* kEscapeFailed = "EscapeCommFunction failure (Error: %d)";
constexpr const char* kNotOpen = "Port not open (Error: %d)";

// Tests bit number member of a set stored one bit per ordinal, e.g. set 0x41 holds ordinals 0 and
// 6 (evBreak, evRxChar).
bool Has(unsigned set, unsigned member) { return (set >> member) & 1u; }

}  // namespace

// An ordinal past br256000 falls back to 9600 instead of reading beyond the table.
DWORD BaudRateValue(TBaudRate rate) { return rate <= br256000 ? kBaudRates[rate] : 9600; }

std::uint8_t ParityValue(TParity parity) {
  switch (parity) {
    case paOdd: return ODDPARITY;
    case paEven: return EVENPARITY;
    case paMark: return MARKPARITY;
    case paSpace: return SPACEPARITY;
    // paNone and any unknown value both map to no parity.
    default: return NOPARITY;
  }
}

std::uint8_t StopBitsValue(TStopBits stopBits) {
  // sb10 and anything that is neither sb15 nor sb20 give one stop bit.
  return stopBits == sb15 ? ONE5STOPBITS : stopBits == sb20 ? TWOSTOPBITS : ONESTOPBIT;
}

// The ordinal counts up from four bits: da4 gives 4, da8 gives 8.
std::uint8_t DataBitsValue(TDataBits dataBits) { return static_cast<std::uint8_t>(4 + dataBits); }

DWORD EventMaskOf(TCommEventTypes events) {
  DWORD mask = 0;
  // Walks ordinals 0..8 and ORs the driver bit of each member present, e.g. EventSet({evCts,
  // evRxChar}) = 0x42 gives EV_CTS | EV_RXCHAR; bits above evTxEmpty are ignored.
  for (unsigned e = evBreak; e <= evTxEmpty; ++e)
    if (Has(events, e)) mask |= kEventBits[e];
  return mask;
}

// The traditional rule is 19200 divided by the rate's ordinal; the lowest
// rate (ordinal 0) takes the divisor 1 rather than dividing by zero.
DWORD WriteTimeoutMultiplier(TBaudRate rate) { return 19200 / (rate == br110 ? 1u : unsigned(rate)); }

// --- TCommEventChars ---

void TCommEventChars::SetEventChar(int index, char c) {
  // Indexes outside 1..5 are dropped silently, and then the port is not touched.
  if (index < 1 || index > 5) return;
  chars_[index - 1] = c;
  // UpdateDataControlBlock does nothing while the port is closed, so a change made then is only
  // held until Open applies the block.
  if (owner_) owner_->UpdateDataControlBlock();
}

void TCommEventChars::Assign(const rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<const TCommEventChars*>(source)) {
    // Copies only the characters; unlike SetEventChar it does not push them to an open port.
    for (int i = 0; i < 5; ++i) chars_[i] = other->chars_[i];
    return;
  }
  rtl::TPersistent::Assign(source);
}

// --- TCommEventThread ---

TCommEventThread::TCommEventThread(std::shared_ptr<Port> port, TCommEventTypes events, DWORD suspendTime)
    : rtl::TThread(true), port_(std::move(port)), suspendTime_(suspendTime) {
  // Replaces the EV_ALL mask that CreateHandle set, so only the monitored events wake the loop.
  port_->SetCommMask(EventMaskOf(events));
}

TCommEventThread::~TCommEventThread() {
  // Clearing the callback first makes any hand-over still queued do nothing; CancelWait then wakes
  // the blocked wait so the loop sees Terminated before WaitFor joins it.
  SetCallback(nullptr);
  Terminate();
  port_->CancelWait();
  WaitFor();
}

void TCommEventThread::SetCallback(Callback callback) {
  std::lock_guard<std::mutex> lock(callbackMutex_);
  callback_ = std::move(callback);
}

namespace {
std::atomic<int> runningEventThreads{0};
}

int TCommEventThread::Running() { return runningEventThreads.load(); }

void TCommEventThread::Execute() {
  // The count goes up when the loop starts and the guard brings it down on every exit path,
  // including an exception.
  ++runningEventThreads;
  rtl::ScopeGuard count([] { --runningEventThreads; });
  while (!Terminated()) {
    DWORD mask = 0;
    if (!port_->WaitCommEvent(mask)) break;  // the port closed or the wait was cancelled
    if (Terminated()) break;
    if (mask == 0) continue;  // the event mask was changed
    // Stored before the hand-over so the GUI-side lambda reads the mask of this event.
    eventMask_ = mask;
    rtl::Synchronize([this] {
      Callback callback;
      {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        // Copied under the mutex so a concurrent SetCallback(nullptr) cannot swap it while it is
        // being called.
        callback = callback_;
      }
      if (callback) callback(this, eventMask_);
    });
  }
  // Drops anything still queued in both directions once the loop has ended.
  port_->PurgeComm(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

// --- TThreadComm ---

TThreadComm::TThreadComm(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TThreadComm::~TThreadComm() {
  try {
    // Exceptions from closing are swallowed because a destructor must not throw.
    Close();
  } catch (...) {
  }
  // Destroying each retired thread waits for it, so none outlives the component.
  retiredThreads_.clear();
}

void TThreadComm::RaiseCommError(const char* message, long code) {
  // The code is passed as a 64-bit integer argument to the message's single %d.
  throw rtl::Exception(rtl::Format(message, {rtl::Variant(static_cast<std::int64_t>(code))}));
}

void TThreadComm::Open() {
  const char* error = nullptr;
  long code = 0;
  {
    // The lock is released before any error is raised at the end.
    std::lock_guard<rtl::TCriticalSection> guard(lock_);
    try {
      if (open_) {
        error = kAlreadyOpen;
        code = -1;
      } else {
        // Threads retired by an earlier close from a handler are waited for before a new thread is
        // made.
        CollectRetiredThreads();
        // If no port can be made, open_ stays false and Open returns without raising.
        CreateHandle();
        if (open_) {
          UpdateCommTimeouts();
          UpdateDataControlBlock();
          // A buffer failure is only recorded: the event thread is still started and the error is
          // raised after the lock is released, with the port left open.
          if (!handle_->SetupComm(readBufSize_, writeBufSize_)) {
            error = kBuffersFailed;
            code = static_cast<long>(GetLastError());
          }
          eventThread_ = std::make_unique<TCommEventThread>(handle_, monitorEvents_, suspendTime_);
          // The callback is set before Start so the first event already reaches HandleCommEvent.
          eventThread_->SetCallback([this](TCommEventThread* thread, DWORD mask) { HandleCommEvent(thread, mask); });
          eventThread_->Start();
        }
      }
    } catch (...) {
      // The time-outs or the line settings were refused: leave no half-open port.
      if (open_) DestroyHandle();
      throw;
    }
  }
  // kAlreadyOpen carries -1, so it always raises; a buffer failure raises only when the system
  // reported a nonzero code.
  if (error && code != 0) RaiseCommError(error, code);
}

void TThreadComm::StopEventThread() {
  if (!eventThread_) return;
  // Same order as the thread's destructor: silence hand-overs, ask the loop to end, then wake its
  // wait.
  eventThread_->SetCallback(nullptr);
  eventThread_->Terminate();
  if (handle_) handle_->CancelWait();
  if (dispatchDepth_ > 0) {
    // Called from a handler the thread is waiting on: it ends as soon as the
    // handler returns.
    retiredThreads_.push_back(std::move(eventThread_));
    return;
  }
  eventThread_->WaitFor();  // serves hand-overs still queued, which now do nothing
  eventThread_.reset();
}

void TThreadComm::CollectRetiredThreads() {
  // Inside a handler only the threads that have left their loop are joined:
  // the one whose hand-over runs the handler would wait for itself.
  std::erase_if(retiredThreads_, [this](const std::unique_ptr<TCommEventThread>& thread) {
    // With no handler running every retired thread is removed and waited for; inside one, only
    // those already finished.
    return dispatchDepth_ == 0 || thread->Finished();
  });
}

void TThreadComm::Close() {
  std::lock_guard<rtl::TCriticalSection> guard(lock_);
  if (open_) {
    // The thread is stopped while handle_ is still set, so StopEventThread can cancel its wait on
    // this port.
    StopEventThread();
    DestroyHandle();
  }
  // Runs even when closed, so threads parked by a close from a handler are waited for by a later
  // Close.
  CollectRetiredThreads();
}

void TThreadComm::CheckOpen() {
  // Raises when the port is open, with code -1.
  if (open_) RaiseCommError(kAlreadyOpen, -1);
}

void TThreadComm::CreateHandle() {
  // The name is 1251 like every 8-bit text; the system takes it in its own form.
  std::unique_ptr<Port> port = CreatePort(rtl::NativePath(deviceName_));
  if (!port) return;
  handle_ = std::move(port);
  // open_ is set before the type check so that DestroyHandle below clears it again.
  open_ = true;
  // Only a character device is kept; anything else is closed and Open sees open_ false.
  if (handle_->GetFileType() != FILE_TYPE_CHAR) {
    DestroyHandle();
    return;
  }
  handle_->SetCommMask(EV_ALL);
}

void TThreadComm::DestroyHandle() {
  // The port is closed explicitly because the event thread and a running dispatch may still hold
  // shared references to it.
  if (handle_) handle_->Close();
  handle_.reset();
  open_ = false;
}

int TThreadComm::Read(char* buffer, unsigned long count) {
  std::lock_guard<rtl::TCriticalSection> guard(lock_);
  if (!open_) return -1;
  // Pending line errors are cleared first so the read is not blocked by them.
  handle_->ClearCommError(nullptr, nullptr);
  // A zero count returns 0 after clearing errors; -1 above means closed.
  if (count == 0) return 0;
  DWORD read = 0;
  // On failure errors are cleared again and the bytes read so far are still returned.
  if (!handle_->ReadFile(buffer, static_cast<DWORD>(count), read)) handle_->ClearCommError(nullptr, nullptr);
  return static_cast<int>(read);
}

int TThreadComm::Write(const char* buffer, unsigned long count) {
  std::lock_guard<rtl::TCriticalSection> guard(lock_);
  if (!open_) return -1;
  DWORD written = 0;
  // Returns the bytes written even on failure, which may be fewer than count.
  if (!handle_->WriteFile(buffer, static_cast<DWORD>(count), written)) handle_->ClearCommError(nullptr, nullptr);
  return static_cast<int>(written);
}

int TThreadComm::InQueCount() {
  if (!open_) return -1;
  COMSTAT stat;
  DWORD errors = 0;
  // A device that has gone counts as closed.
  if (!handle_->ClearCommError(&errors, &stat)) return -1;
  // ClearCommError fills stat as well as clearing errors, so the count is read in the same call.
  return static_cast<int>(stat.cbInQue);
}

int TThreadComm::OutQueCount() {
  if (!open_) return -1;
  COMSTAT stat;
  DWORD errors = 0;
  if (!handle_->ClearCommError(&errors, &stat)) return -1;
  return static_cast<int>(stat.cbOutQue);
}

void TThreadComm::PurgeIn() {
  if (open_) handle_->PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR);
}

void TThreadComm::PurgeOut() {
  if (open_) handle_->PurgeComm(PURGE_TXABORT | PURGE_TXCLEAR);
}

bool TThreadComm::GetModemState(int line) {
  if (!open_) return false;
  DWORD bit;
  switch (line) {
    case mlCTS: bit = MS_CTS_ON; break;
    case mlDSR: bit = MS_DSR_ON; break;
    case mlRING: bit = MS_RING_ON; break;
    case mlRLSD: bit = MS_RLSD_ON; break;
    default: return false;
  }
  DWORD status = 0;
  if (!handle_->GetCommModemStatus(status)) return false;
  return (status & bit) != 0;
}

bool TThreadComm::GetComState(int which) {
  if (!open_) return false;
  COMSTAT stat;
  DWORD errors = 0;
  if (!handle_->ClearCommError(&errors, &stat)) return false;
  switch (which) {
    case 2: return stat.fDsrHold;
    case 3: return stat.fRlsdHold;
    case 4: return stat.fXoffHold;
    case 5: return stat.fXoffSent;
    // Only 2..5 select another flag; 1, 0 and any other number read the CTS hold.
    default: return stat.fCtsHold;
  }
}

void TThreadComm::EscapeComm(int code) {
  if (!open_) RaiseCommError(kNotOpen, -1);
  bool ok;
  DWORD error;
  {
    std::lock_guard<rtl::TCriticalSection> guard(lock_);
    ok = handle_->EscapeCommFunction(static_cast<DWORD>(code));
    // Read inside the lock right after the call, so no other call on this component changes it
    // first.
    error = GetLastError();
  }
  if (!ok) RaiseCommError(kEscapeFailed, static_cast<long>(error));
}

void TThreadComm::SetDTRState(bool state) { EscapeComm(state ? SETDTR : CLRDTR); }
void TThreadComm::SetRTSState(bool state) { EscapeComm(state ? SETRTS : CLRRTS); }
// A false state sends SETXOFF.
void TThreadComm::SetXONState(bool state) { EscapeComm(state ? SETXON : SETXOFF); }

void TThreadComm::SetBREAKState(bool state) {
  EscapeComm(state ? SETBREAK : CLRBREAK);
  std::lock_guard<rtl::TCriticalSection> guard(lock_);
  // After the break changes, both queues are aborted and cleared.
  if (open_) handle_->PurgeComm(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

// Takes no lock: callers either hold lock_ (Open) or go through UpdateDataControlBlockLock.
void TThreadComm::UpdateDataControlBlock() {
  if (!open_) return;
  handle_->SetupComm(readBufSize_, writeBufSize_);
  // Starts from the driver's current block, so fields not set below keep their values.
  handle_->GetCommState(dcb_);
  dcb_.BaudRate = BaudRateValue(baudRate_);
  dcb_.Parity = ParityValue(parity_);
  dcb_.StopBits = StopBitsValue(stopBits_);
  dcb_.ByteSize = DataBitsValue(dataBits_);
  dcb_.XonChar = eventChars_.XOnChar();
  dcb_.XoffChar = eventChars_.XOffChar();
  dcb_.ErrorChar = eventChars_.ErrorChar();
  dcb_.EofChar = eventChars_.EofChar();
  dcb_.EvtChar = eventChars_.EvtChar();
  // Both limits are fixed at 1024 bytes regardless of the buffer sizes.
  dcb_.XonLim = 1024;
  dcb_.XoffLim = 1024;
  // Each flag is the option bit of the same ordinal, e.g. options_ = 0x01 sets only fParity.
  dcb_.fParity = Has(options_, coParityCheck);
  dcb_.fDsrSensitivity = Has(options_, coDsrSensitivity);
  dcb_.fTXContinueOnXoff = Has(options_, coIgnoreXOff);
  dcb_.fErrorChar = Has(options_, coErrorChar);
  dcb_.fNull = Has(options_, coNullStrip);
  if (!handle_->SetCommState(dcb_)) RaiseCommError(kDcbFailed, static_cast<long>(GetLastError()));
}

void TThreadComm::UpdateDataControlBlockLock() {
  // Setters use this form because they may run while the event thread's hand-over or another
  // caller uses the port.
  std::lock_guard<rtl::TCriticalSection> guard(lock_);
  UpdateDataControlBlock();
}

void TThreadComm::UpdateCommTimeouts() {
  if (!open_) return;
  COMMTIMEOUTS t;
  // Together with a zero multiplier, reads are bounded by readTimeout_ alone.
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = static_cast<DWORD>(readTimeout_);
  // For example br9600 (ordinal 6) gives 19200 / 6 = 3200 and br115200 (ordinal 12) gives 1600.
  t.WriteTotalTimeoutMultiplier = WriteTimeoutMultiplier(baudRate_);
  t.WriteTotalTimeoutConstant = 0;
  if (!handle_->SetCommTimeouts(t)) RaiseCommError(kTimeoutsFailed, static_cast<long>(GetLastError()));
}

void TThreadComm::HandleCommEvent(rtl::TThread* /*sender*/, unsigned long mask) {
  if (!open_) return;
  // The depth tells StopEventThread and CollectRetiredThreads that a handler is running; the guard
  // restores it even if a handler throws.
  ++dispatchDepth_;
  rtl::ScopeGuard depth([this] { --dispatchDepth_; });
  // A handler may close the port: keep it alive for the rest of the dispatch.
  std::shared_ptr<Port> port = handle_;
  DWORD errors = 0;
  COMSTAT stat;
  // One call supplies the error bits for OnError, the waiting count for OnRxChar and the status
  // for OnComStatEvent.
  port->ClearCommError(&errors, &stat);
  if ((mask & EV_BREAK) && OnBreak) OnBreak(this);
  if ((mask & EV_CTS) && OnCts) OnCts(this);
  if ((mask & EV_DSR) && OnDsr) OnDsr(this);
  if ((mask & EV_ERR) && OnError) OnError(this, static_cast<int>(errors));
  if ((mask & EV_RING) && OnRing) OnRing(this);
  if ((mask & EV_RLSD) && OnRlsd) OnRlsd(this);
  // An RXCHAR event with nothing left in the queue does not call OnRxChar.
  if ((mask & EV_RXCHAR) && stat.cbInQue > 0 && OnRxChar) OnRxChar(this, stat.cbInQue);
  if ((mask & EV_RXFLAG) && OnRxFlag) OnRxFlag(this);
  if ((mask & EV_TXEMPTY) && OnTxEmpty) OnTxEmpty(this);
  // Called on every dispatch, whatever bits the mask holds.
  if (OnComStatEvent) OnComStatEvent(this, static_cast<DWORD>(mask), stat);
}

// --- property setters ---

void TThreadComm::SetDeviceName(const rtl::AnsiString& name) {
  // Like the other setters in this group, the change is ignored silently while the port is open.
  if (!open_) deviceName_ = name;
}
void TThreadComm::SetReadBufSize(std::uint16_t size) {
  if (!open_) readBufSize_ = size;
}
void TThreadComm::SetWriteBufSize(std::uint16_t size) {
  if (!open_) writeBufSize_ = size;
}
void TThreadComm::SetSuspendTime(std::uint32_t t) {
  if (!open_) suspendTime_ = t;
}
void TThreadComm::SetMonitorEvents(TCommEventTypes events) {
  // Bits above the nine events are dropped, e.g. 0xFFFF becomes 0x1FF.
  if (!open_) monitorEvents_ = events & kAllCommEvents;
}
// An unchanged value does nothing; a changed one is applied at once to an open port through the
// locked update.
void TThreadComm::SetBaudRate(TBaudRate rate) { SetLineSetting(baudRate_, rate); }
void TThreadComm::SetParity(TParity parity) { SetLineSetting(parity_, parity); }
void TThreadComm::SetStopBits(TStopBits stopBits) { SetLineSetting(stopBits_, stopBits); }
void TThreadComm::SetDataBits(TDataBits dataBits) { SetLineSetting(dataBits_, dataBits); }
void TThreadComm::SetOptions(TCommOptions options) { SetLineSetting(options_, options); }
void TThreadComm::SetFlowControl(TFlowControl flow) { SetLineSetting(flowControl_, flow); }

// --- published properties ---

namespace {

// Names are listed in ordinal order, so a stored name maps back to the enumeration value at the
// same position.
const rtl::TEnumType& BaudRateType() {
  static const rtl::TEnumType type{"TBaudRate",
                                   {"br110", "br300", "br600", "br1200", "br2400", "br4800", "br9600", "br14400",
                                    "br19200", "br38400", "br56000", "br57600", "br115200", "br128000", "br256000"}};
  return type;
}
const rtl::TEnumType& ParityType() {
  static const rtl::TEnumType type{"TParity", {"paNone", "paOdd", "paEven", "paMark", "paSpace"}};
  return type;
}
const rtl::TEnumType& StopBitsType() {
  static const rtl::TEnumType type{"TStopBits", {"sb10", "sb15", "sb20"}};
  return type;
}
const rtl::TEnumType& DataBitsType() {
  static const rtl::TEnumType type{"TDataBits", {"da4", "da5", "da6", "da7", "da8"}};
  return type;
}
const rtl::TEnumType& FlowControlType() {
  static const rtl::TEnumType type{"TFlowControl", {"fcNone", "fcCTS", "fcDTR", "fcSoftware", "fcDefault"}};
  return type;
}
// The set's element names follow TCommEventType order, one bit per ordinal as EventSet builds it.
const rtl::TSetType& CommEventTypesType() {
  static const rtl::TEnumType element{
      "TCommEventType",
      {"evBreak", "evCts", "evDsr", "evError", "evRing", "evRlsd", "evRxChar", "evRxFlag", "evTxEmpty"}};
  static const rtl::TSetType type{"TCommEventTypes", &element};
  return type;
}
const rtl::TSetType& CommOptionsType() {
  static const rtl::TEnumType element{
      "TCommOption", {"coParityCheck", "coDsrSensitivity", "coIgnoreXOff", "coErrorChar", "coNullStrip"}};
  static const rtl::TSetType type{"TCommOptions", &element};
  return type;
}

}  // namespace

// The five characters share one setter by index.
const rtl::TClassInfo& TCommEventChars::StaticClass() {
  using C = TCommEventChars;
  // The defaults match the initial contents of chars_ in the header.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<C>("TCommEventChars", &rtl::TPersistent::StaticClass())
          .Property("XOnChar", &C::XOnChar, [](C& c, char v) { c.SetEventChar(1, v); })
          .Default(17)
          .Property("XOffChar", &C::XOffChar, [](C& c, char v) { c.SetEventChar(2, v); })
          .Default(19)
          .Property("ErrorChar", &C::ErrorChar, [](C& c, char v) { c.SetEventChar(3, v); })
          .Default(0)
          .Property("EofChar", &C::EofChar, [](C& c, char v) { c.SetEventChar(4, v); })
          .Default(0)
          .Property("EvtChar", &C::EvtChar, [](C& c, char v) { c.SetEventChar(5, v); })
          .Default(0)
          .Build();
  return info;
}

const rtl::TClassInfo& TThreadComm::StaticClass() {
  // Publishes nothing itself; TComm adds the properties.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TThreadComm>("TThreadComm", &rtl::TComponent::StaticClass()).Build();
  return info;
}

// DeviceName (a string) and the two sets are stored unless empty; a form
// that stores no MonitorEvents keeps the constructor's nine events.
const rtl::TClassInfo& TComm::StaticClass() {
  using C = TComm;
  // Each default matches the field's initial value in TThreadComm.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<C>("TComm", &TThreadComm::StaticClass())
          .Creatable()
          .Property("DeviceName", &C::DeviceName, &C::SetDeviceName)
          .Property("ReadTimeout", &C::ReadTimeout, &C::SetReadTimeout)
          .Default(1000)
          .Property("WriteTimeout", &C::WriteTimeout, &C::SetWriteTimeout)
          .Default(1000)
          .Property("ReadBufSize", &C::ReadBufSize, &C::SetReadBufSize)
          .Default(4096)
          .Property("WriteBufSize", &C::WriteBufSize, &C::SetWriteBufSize)
          .Default(2048)
          .Property("SuspendTime", &C::SuspendTime, &C::SetSuspendTime)
          .Default(5)
          .Set("MonitorEvents", CommEventTypesType(), &C::MonitorEvents, &C::SetMonitorEvents)
          .Default(0)
          .Enum("BaudRate", BaudRateType(), &C::BaudRate, &C::SetBaudRate)
          .Default(br9600)
          .Enum("Parity", ParityType(), &C::Parity, &C::SetParity)
          .Default(paNone)
          .Enum("StopBits", StopBitsType(), &C::StopBits, &C::SetStopBits)
          .Default(sb10)
          .Enum("DataBits", DataBitsType(), &C::DataBits, &C::SetDataBits)
          .Default(da8)
          .Property(
              "EventChars", [](const C& c) { return c.EventChars(); }, &C::SetEventChars)
          .Set("Options", CommOptionsType(), &C::Options, &C::SetOptions)
          .Default(0)
          .Enum("FlowControl", FlowControlType(), &C::FlowControl, &C::SetFlowControl)
          .Default(fcDefault)
          .Event("OnBreak")
          .Event("OnCts")
          .Event("OnDsr")
          .Event("OnRing")
          .Event("OnRlsd")
          .Event("OnError")
          .Event("OnRxChar")
          .Event("OnRxFlag")
          .Event("OnTxEmpty")
          .Event("OnComStatEvent")
          .Build();
  return info;
}

// Registers the class info TComm::StaticClass builds, so stored forms can create a TComm by name.
void Register() { rtl::RegisterClass(TComm::StaticClass()); }

}  // namespace comm
