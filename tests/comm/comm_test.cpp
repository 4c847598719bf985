/*
 * Tests the TComm serial component at several levels: its tables from enum settings to line
 * values, its defaults and answers on a closed port, and opening and programming a pseudo
 * terminal. They also cover the hand-over of port events from the event thread to the main thread,
 * the threads' life across Open and Close, its published properties and stored form, and exchanges
 * with a simulated recorder and with two Python peers that log what reaches the line. Handlers run
 * only when the test pumps hand-overs, so tests wait through PumpUntil rather than sleeping, and
 * most line settings are made before Open.
 */
#include "comm/Comm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/rtl/classes.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"
#include "platform/serial/port_map.h"
#include "platform/serial/pty.h"
#include "platform/serial/rfc2217_server.h"
#include "tests/support/errors.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/simulated_recorder.h"
#include "tests/support/watchdog.h"

using namespace comm;

namespace {

// Polls until cond holds, serving hand-overs from the event thread meanwhile
// as the GUI thread's message loop would.
template <class F>
bool PumpUntil(F cond, int limitMs = 3000) {
  // The deadline is fixed once. The condition is tested before the clock, so a condition that
  // already holds returns true even when the limit has passed.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Each pass runs any hand-over the event thread has queued, so OnRxChar and the other handlers
    // run here on the main thread. Without it, a condition that depends on a handler would never
    // become true.
    rtl::CheckSynchronize(1);
  }
  return true;
}

// Each test gets a fresh pseudo terminal and a TComm named after its slave side but not yet
// opened, so a test can change settings that an open port ignores before calling Open.
class CommOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Valid());
    comm.SetDeviceName(pty.SlavePath());
  }
  // Reads the settings the kernel reports for the slave side. A failed read is recorded as a test
  // failure, but default-constructed settings are still returned.
  serial::LineSettings Slave() {
    serial::LineSettings s;
    EXPECT_TRUE(pty.SlaveSettings(s));
    return s;
  }
  serial::PseudoTerminal pty;
  TComm comm;
};

}  // namespace

TEST(CommTables, LineValuesOfEachSetting) {
  // The table is indexed by the enum's value, so the loop below relies on br110 through br256000
  // being consecutive from zero.
  const serial::DWORD rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                 19200, 38400, 56000, 57600, 115200, 128000, 256000};
  for (int r = br110; r <= br256000; ++r) EXPECT_EQ(BaudRateValue(TBaudRate(r)), rates[r]) << r;
  EXPECT_EQ(ParityValue(paNone), serial::NOPARITY);
  EXPECT_EQ(ParityValue(paOdd), serial::ODDPARITY);
  EXPECT_EQ(ParityValue(paEven), serial::EVENPARITY);
  EXPECT_EQ(ParityValue(paMark), serial::MARKPARITY);
  EXPECT_EQ(ParityValue(paSpace), serial::SPACEPARITY);
  EXPECT_EQ(StopBitsValue(sb15), serial::ONE5STOPBITS);
  EXPECT_EQ(DataBitsValue(da4), 4);
  EXPECT_EQ(DataBitsValue(da8), 8);
  // The masks pin the bit of each event: evRxChar with evTxEmpty gives bits 0 and 2, the full set
  // gives nine bits, and evBreak with evRing gives bits 6 and 8.
  EXPECT_EQ(EventMaskOf(EventSet({evRxChar, evTxEmpty})), 0x05u);
  EXPECT_EQ(EventMaskOf(kAllCommEvents), 0x1FFu);
  EXPECT_EQ(EventMaskOf(EventSet({evBreak, evRing})), 0x140u);
  // Slow rates do not grow the multiplier without bound: br110 and br300 both give 19200.
  EXPECT_EQ(WriteTimeoutMultiplier(br38400), 2133u);
  EXPECT_EQ(WriteTimeoutMultiplier(br300), 19200u);
  EXPECT_EQ(WriteTimeoutMultiplier(br110), 19200u);  // no division by zero
  EXPECT_EQ(WriteTimeoutMultiplier(br256000), 1371u);
}

TEST(Comm, Defaults) {
  TComm c;
  EXPECT_EQ(c.ClassName(), "TComm");
  EXPECT_FALSE(c.Enabled());
  EXPECT_EQ(c.DeviceName(), "Com2");
  EXPECT_EQ(c.ReadTimeout(), 1000);
  EXPECT_EQ(c.WriteTimeout(), 1000);
  EXPECT_EQ(c.ReadBufSize(), 4096);
  EXPECT_EQ(c.WriteBufSize(), 2048);
  EXPECT_EQ(c.SuspendTime(), 5u);
  EXPECT_EQ(c.MonitorEvents(), kAllCommEvents);
  EXPECT_EQ(c.BaudRate(), br9600);
  EXPECT_EQ(c.Parity(), paNone);
  EXPECT_EQ(c.StopBits(), sb10);
  EXPECT_EQ(c.DataBits(), da8);
  EXPECT_EQ(c.Options(), 0);
  EXPECT_EQ(c.FlowControl(), fcDefault);
  // 17 and 19 are the ASCII DC1 and DC3 control codes.
  EXPECT_EQ(c.EventChars()->XOnChar(), 17);
  EXPECT_EQ(c.EventChars()->XOffChar(), 19);
  EXPECT_EQ(c.EventChars()->EvtChar(), 0);
}

// On a port that was never opened, reads, writes and queue counts answer -1, purges and the DCB
// update do nothing, and every modem and status query is false. Only the modem-line setters raise.
TEST(Comm, ClosedPortAnswers) {
  TComm c;
  char buf[4] = {};
  EXPECT_EQ(c.Read(buf, 4), -1);
  EXPECT_EQ(c.Write(buf, 4), -1);
  EXPECT_EQ(c.InQueCount(), -1);
  EXPECT_EQ(c.OutQueCount(), -1);
  c.PurgeIn();
  c.PurgeOut();
  c.UpdateDataControlBlock();
  for (int line = 0; line <= 5; ++line) EXPECT_FALSE(c.GetModemState(line));
  for (int which = 0; which <= 6; ++which) EXPECT_FALSE(c.GetComState(which));
  EXPECT_EQ(support::ErrorOf([&] { c.SetRTSState(true); }), "Port not open (Error: -1)");
  EXPECT_EQ(support::ErrorOf([&] { c.SetDTRState(false); }), "Port not open (Error: -1)");
  EXPECT_EQ(support::ErrorOf([&] { c.SetBREAKState(true); }), "Port not open (Error: -1)");
  c.SetBaudRate(br38400);  // a line setter on a closed port only stores
  EXPECT_EQ(c.BaudRate(), br38400);
  c.Close();
}

// None of these names opens as a serial port: a COM name with no mapping, a plain file, /dev/null,
// and a pty already held open by holder. Open must not throw for any of them and must leave
// Enabled false.
TEST(Comm, DevicesThatDoNotOpenLeaveThePortClosedQuietly) {
  namespace fs = std::filesystem;
  const support::ScratchFolder scratch("zarnik-comm-not-a-device-");
  const fs::path file = scratch.File("plain-file");
  support::WriteFile(file, "x");
  serial::PseudoTerminal pty;
  TComm holder;
  holder.SetDeviceName(pty.SlavePath());
  holder.Open();
  ASSERT_TRUE(holder.Enabled());
  for (const std::string& name :
       {std::string("\\\\.\\COM201"), file.string(), std::string("/dev/null"), pty.SlavePath()}) {
    TComm c;
    c.SetDeviceName(name);
    EXPECT_NO_THROW(c.Open()) << name;
    EXPECT_FALSE(c.Enabled()) << name;
  }
}

// Opening writes the stored settings to the line. The read time-outs come back as MAXDWORD
// interval, a zero multiplier and the 1000 ms ReadTimeout as the constant. The write multiplier is
// the table value for br38400, 2133.
TEST_F(CommOnPty, OpensAndProgramsTheLine) {
  comm.SetBaudRate(br38400);
  comm.Open();
  ASSERT_TRUE(comm.Enabled());
  EXPECT_EQ(Slave().baudRate, 38400u);
  serial::COMMTIMEOUTS t;
  ASSERT_TRUE(comm.Handle()->GetCommTimeouts(t));
  EXPECT_EQ(t.ReadIntervalTimeout, serial::MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 1000u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 2133u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
  serial::DCB dcb;
  comm.Handle()->GetCommState(dcb);
  EXPECT_EQ(dcb.XonLim, 1024);
  EXPECT_EQ(dcb.XoffLim, 1024);
  EXPECT_EQ(dcb.ByteSize, 8);

  // Line setters take effect at once on an open port.
  comm.SetBaudRate(br14400);
  EXPECT_EQ(Slave().baudRate, 14400u);
  comm.SetParity(paOdd);
  comm.Handle()->GetCommState(dcb);
  EXPECT_EQ(dcb.Parity, serial::ODDPARITY);
  comm.SetParity(paEven);
  comm.Handle()->GetCommState(dcb);
  EXPECT_EQ(dcb.Parity, serial::EVENPARITY);
  // Stop bits can be read back from the slave side, but parity is read from the DCB, because a pty
  // keeps no parity whatever it is told.
  comm.SetStopBits(sb20);
  EXPECT_EQ(Slave().stopBits, serial::TWOSTOPBITS);
  // coParityCheck sets fParity and coNullStrip sets fNull. fErrorChar stays off because its option
  // is not in the set.
  comm.SetOptions(OptionSet({coParityCheck, coNullStrip}));
  comm.Handle()->GetCommState(dcb);
  EXPECT_TRUE(dcb.fParity);
  EXPECT_TRUE(dcb.fNull);
  EXPECT_FALSE(dcb.fErrorChar);
  // An event character changed on an open port goes into the DCB at once, with no reopen.
  comm.EventChars()->SetEvtChar('\r');
  comm.Handle()->GetCommState(dcb);
  EXPECT_EQ(dcb.EvtChar, '\r');
}

// A second Open raises but keeps the first port handle. CheckOpen raises while the port is open
// and passes once it is closed.
TEST_F(CommOnPty, OpenOnAnOpenPortRaisesAndLeavesItOpen) {
  comm.Open();
  serial::Port* before = comm.Handle();
  EXPECT_EQ(support::ErrorOf([&] { comm.Open(); }), "Port already assigned (open) (Error: -1)");
  EXPECT_EQ(support::ErrorOf([&] { comm.CheckOpen(); }), "Port already assigned (open) (Error: -1)");
  EXPECT_TRUE(comm.Enabled());
  EXPECT_EQ(comm.Handle(), before);
  comm.Close();
  EXPECT_NO_THROW(comm.CheckOpen());
}

// The device name, read buffer size and monitor events cannot change while the port is open. Their
// setters neither raise nor store, so the old values remain. After Close the new device name is
// taken, and the "k" read on the other pty proves the reopened port uses it.
TEST_F(CommOnPty, SettingsThatWaitForTheClosedPort) {
  serial::PseudoTerminal other;
  comm.SetMonitorEvents(EventSet({evRxChar, evTxEmpty}));
  comm.Open();
  serial::DWORD mask = 0;
  ASSERT_TRUE(comm.Handle()->GetCommMask(mask));
  EXPECT_EQ(mask, 0x05u);
  comm.SetDeviceName(other.SlavePath());
  comm.SetReadBufSize(10);
  comm.SetMonitorEvents(kAllCommEvents);
  EXPECT_EQ(comm.DeviceName(), pty.SlavePath());
  EXPECT_EQ(comm.ReadBufSize(), 4096);
  EXPECT_EQ(comm.MonitorEvents(), EventSet({evRxChar, evTxEmpty}));
  comm.Close();
  comm.SetDeviceName(other.SlavePath());
  comm.Open();
  ASSERT_TRUE(comm.Enabled());
  comm.Write("k", 1);
  EXPECT_EQ(other.Read(1, 3000), "k");
}

// On an open port, line numbers 0 and 5 answer false, as on a closed one. An unknown escape
// function, 77, raises with system error 87.
TEST_F(CommOnPty, ModemQueriesOutsideTheLinesAreFalse) {
  comm.Open();
  EXPECT_FALSE(comm.GetModemState(0));
  EXPECT_FALSE(comm.GetModemState(5));
  EXPECT_NO_THROW(comm.SetRTSState(true));
  EXPECT_NO_THROW(comm.SetXONState(true));
  EXPECT_EQ(support::ErrorOf([&] { comm.EscapeComm(77); }), "EscapeCommFunction failure (Error: 87)");
}

// A zero-length read answers 0. A two-byte read takes the oldest bytes and leaves the rest queued,
// so the in-queue falls from 5 to 3.
TEST_F(CommOnPty, ReadsWritesQueuesAndPurges) {
  comm.Open();
  // The bytes include NUL and values at or above 0x80, which must arrive unchanged.
  ASSERT_TRUE(pty.Write(std::string("\x01\xFE\xFF\x00\x7F", 5)));
  ASSERT_TRUE(PumpUntil([&] { return comm.InQueCount() == 5; }));
  char buf[8] = {};
  EXPECT_EQ(comm.Read(buf, 0), 0);
  EXPECT_EQ(comm.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "\x01\xFE");
  EXPECT_EQ(comm.InQueCount(), 3);
  comm.PurgeIn();
  EXPECT_EQ(comm.InQueCount(), 0);
  // Written one byte per call, as the link sends; the output queue empties only as bytes leave,
  // hence the pump.
  for (char c : std::string("\x05\xFA")) EXPECT_EQ(comm.Write(&c, 1), 1);
  EXPECT_EQ(pty.Read(2, 3000), "\x05\xFA");
  EXPECT_TRUE(PumpUntil([&] { return comm.OutQueCount() == 0; }));

  pty.Write("zz");
  ASSERT_TRUE(PumpUntil([&] { return comm.InQueCount() == 2; }));
  comm.SetBREAKState(true);  // a break purges both queues
  EXPECT_EQ(comm.InQueCount(), 0);
  comm.SetBREAKState(false);
}

// The pty refuses four data bits with error 87. The setter raises but stores da4 anyway, so the
// next Open sends the same refused value and raises. Open must then leave Enabled false. Only
// after da8 is stored does the port open.
TEST_F(CommOnPty, RefusedLineSettingsRaiseWithTheCode) {
  comm.Open();
  EXPECT_EQ(support::ErrorOf([&] { comm.SetDataBits(da4); }), "Error updating DataControlBlock (Error: 87)");
  EXPECT_EQ(comm.DataBits(), da4);  // the value is kept all the same
  comm.Close();
  // Opening with settings the line refuses raises and leaves no half-open port.
  EXPECT_EQ(support::ErrorOf([&] { comm.Open(); }), "Error updating DataControlBlock (Error: 87)");
  EXPECT_FALSE(comm.Enabled());
  comm.SetDataBits(da8);
  comm.Open();
  EXPECT_TRUE(comm.Enabled());
}

// The handlers record their order. OnRxChar must run on the main thread, with the component as
// sender and the queued byte count. OnComStatEvent follows it with the event mask. OnTxEmpty is
// never called because evTxEmpty is not monitored.
TEST_F(CommOnPty, HandsEventsToTheGuiThreadInOrder) {
  std::vector<std::string> calls;
  serial::DWORD rxCount = 0, statMask = 0;
  comm.OnRxChar = [&](rtl::TObject* s, serial::DWORD n) {
    EXPECT_EQ(s, &comm);
    EXPECT_TRUE(rtl::IsMainThread());
    calls.push_back("rx");
    rxCount = n;
  };
  comm.OnTxEmpty = [&](rtl::TObject*) { calls.push_back("tx"); };
  comm.OnComStatEvent = [&](rtl::TObject*, serial::DWORD mask, serial::COMSTAT) {
    calls.push_back("stat");
    statMask |= mask;
  };
  comm.SetMonitorEvents(EventSet({evRxChar}));
  comm.Open();
  pty.Write("abc");
  ASSERT_TRUE(PumpUntil([&] { return rxCount == 3; }));
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "rx");
  EXPECT_EQ(calls[1], "stat");
  // 0x01 is evRxChar's bit, the only event monitored here.
  EXPECT_EQ(statMask, 0x01u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "tx"), 0);  // not monitored

  // An EV_RXCHAR that finds the queue already empty calls no OnRxChar.
  comm.PurgeIn();
  calls.clear();
  // Called directly with no thread and a bare EV_RXCHAR, as the event thread would report it.
  comm.HandleCommEvent(nullptr, serial::EV_RXCHAR);
  EXPECT_EQ(calls, (std::vector<std::string>{"stat"}));
}

// The 20 ms pause lets the event thread queue a hand-over for "x" that is never pumped. Close must
// end that thread without running OnRxChar and drop the pending hand-over, so CheckSynchronize
// afterwards finds nothing and the running-thread count returns to its start.
TEST_F(CommOnPty, CloseEndsTheThreadWithoutRunningAPendingHandOver) {
  std::atomic<int> handled{0};
  comm.OnRxChar = [&](rtl::TObject*, serial::DWORD) { ++handled; };
  const int before = TCommEventThread::Running();
  comm.Open();
  EXPECT_TRUE(PumpUntil([&] { return TCommEventThread::Running() == before + 1; }));
  pty.Write("x");
  // Let the event thread reach its hand-over, which nobody serves.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  comm.Close();
  EXPECT_FALSE(comm.Enabled());
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(TCommEventThread::Running(), before);
  EXPECT_FALSE(rtl::CheckSynchronize());  // nothing left for the GUI thread
}

TEST_F(CommOnPty, AHandlerMayCloseThePort) {
  // The sender is the component itself; the handler closes its own port from inside the hand-over.
  comm.OnRxChar = [&](rtl::TObject* s, serial::DWORD) { static_cast<TThreadComm*>(s)->Close(); };
  comm.Open();
  pty.Write("x");
  ASSERT_TRUE(PumpUntil([&] { return !comm.Enabled(); }));
  comm.OnRxChar = nullptr;
  comm.Open();  // a new thread starts; the old one is gone
  EXPECT_TRUE(comm.Enabled());
  // Compares with 1 absolutely, so no other event thread may be alive in this process at this
  // point.
  EXPECT_TRUE(PumpUntil([&] { return TCommEventThread::Running() == 1; }));
}

// A handler may close the port and open it again (to switch ports, or to recover): the new Open
// must not wait for the event thread that is waiting for the handler.
TEST_F(CommOnPty, AHandlerMayReopenThePort) {
  support::Watchdog watchdog(std::chrono::seconds(10));
  int calls = 0;
  comm.OnRxChar = [&](rtl::TObject* s, serial::DWORD) {
    ++calls;
    auto* port = static_cast<TThreadComm*>(s);
    port->Close();
    port->Open();
  };
  comm.Open();
  pty.Write("x");
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  comm.OnRxChar = nullptr;
  EXPECT_TRUE(comm.Enabled());
  pty.Write("y");
  EXPECT_TRUE(PumpUntil([&] { return comm.InQueCount() >= 1; }));
  comm.Close();
}

// Over 30 cycles, a byte is written on every third and hand-overs are pumped on every other.
// Closes therefore happen with and without pending hand-overs, yet the event and I/O thread counts
// must return to their start with nothing left queued.
TEST_F(CommOnPty, RepeatedOpenAndCloseLeaksNoThreads) {
  const int eventThreads = TCommEventThread::Running();
  const int ioThreads = serial::RunningPortThreads();
  int rx = 0;
  comm.OnRxChar = [&](rtl::TObject*, serial::DWORD) { ++rx; };
  for (int i = 0; i < 30; ++i) {
    comm.Open();
    ASSERT_TRUE(comm.Enabled()) << i;
    if (i % 3 == 0) pty.Write("q");
    if (i % 2 == 0) rtl::CheckSynchronize(1);
    comm.Close();
  }
  EXPECT_EQ(TCommEventThread::Running(), eventThreads);
  EXPECT_EQ(serial::RunningPortThreads(), ioThreads);
  EXPECT_FALSE(rtl::CheckSynchronize());
}

// The form owns the port, registered under the name Comm1. Deleting the form frees the port, which
// closes it. A second TComm then opening the same slave shows the device was released.
TEST(Comm, AnOwnerFreesItsPortAndThePortClosesOnTheWay) {
  serial::PseudoTerminal pty;
  auto* form = new rtl::TComponent();
  auto* port = new TComm(form);
  port->SetName("Comm1");
  port->SetDeviceName(pty.SlavePath());
  port->Open();
  ASSERT_TRUE(port->Enabled());
  EXPECT_EQ(form->FindComponent("Comm1"), port);
  delete form;
  TComm again;  // the device is free again
  again.SetDeviceName(pty.SlavePath());
  again.Open();
  EXPECT_TRUE(again.Enabled());
}

// SetEventChars copies the values of another component's event characters. Characters not changed
// on a keep their defaults, as XOffChar 19 shows. Assigning from null raises rtl::Exception.
TEST(CommEventChars, AssignCopiesWithoutTouchingThePort) {
  TComm a, b;
  a.EventChars()->SetXOnChar(1);
  a.EventChars()->SetErrorChar('?');
  b.SetEventChars(a.EventChars());
  EXPECT_EQ(b.EventChars()->XOnChar(), 1);
  EXPECT_EQ(b.EventChars()->ErrorChar(), '?');
  EXPECT_EQ(b.EventChars()->XOffChar(), 19);
  EXPECT_THROW(b.EventChars()->Assign(nullptr), rtl::Exception);
}

// A port named by a device path with Russian or other non-ASCII letters (a link such as
// /dev/serial/by-id/Велдор) opens: the 1251 name reaches the system as its UTF-8 path.
TEST(Comm, ADevicePathOutsideAsciiOpens) {
  const support::ScratchFolder scratch("zarnik-comm-named-");
  serial::PseudoTerminal pty;
  ASSERT_TRUE(pty.Valid());
  // Each name becomes a symlink to the pty in the scratch folder. FromNativePath turns the link's
  // native path into the name given to the component, and Open must still find the device.
  for (const std::string utf8 : {"Велдор", "目录"}) {
    const std::string link = scratch.File(utf8);
    std::filesystem::create_symlink(pty.SlavePath(), link);
    TComm c;
    c.SetDeviceName(rtl::FromNativePath(link));
    c.Open();
    EXPECT_TRUE(c.Enabled()) << utf8;
  }
}

// With coNullStrip in Options the NUL bytes the device sends are dropped on arrival.
TEST_F(CommOnPty, NullStripDiscardsReceivedNulBytes) {
  comm.SetOptions(OptionSet({coNullStrip}));
  comm.Open();
  ASSERT_TRUE(pty.Write(std::string("a\0b\0c", 5)));
  // Waits for the three letters, then gives 100 ms more so that any NUL that was not dropped would
  // have arrived. The whole queue is read, and a failed read answering -1 counts as zero bytes.
  ASSERT_TRUE(PumpUntil([&] { return comm.InQueCount() >= 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  char buf[8] = {};
  const int n = comm.Read(buf, static_cast<unsigned long>(comm.InQueCount()));
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max(n, 0))), "abc");
}

// SetXONState(false) holds the output as a received XOFF would, until SetXONState(true).
TEST_F(CommOnPty, XOffStateHoldsTheOutputUntilXOn) {
  comm.Open();
  // With XOFF set, the write is accepted but nothing leaves for 300 ms. Status flag 4 shows the
  // hold, and the three bytes stay in the output queue until XON releases them.
  comm.SetXONState(false);
  ASSERT_EQ(comm.Write("abc", 3), 3);
  EXPECT_EQ(pty.Read(3, 300), "");
  EXPECT_TRUE(comm.GetComState(4));  // XOFF-hold
  EXPECT_EQ(comm.OutQueCount(), 3);
  comm.SetXONState(true);
  EXPECT_EQ(pty.Read(3, 3000), "abc");
  EXPECT_FALSE(comm.GetComState(4));
}

// TComm publishes its settings and handlers in stored order with their defaults, so a form can
// store and restore the port's settings by name.
TEST(Comm, TCommPublishesItsSettingsAndHandlersInOrder) {
  // Name and Tag are skipped as inherited component properties; the rest must appear in storage
  // order. DeviceName, MonitorEvents, EventChars and Options have no entry in the defaults table
  // below, which is why a port at its defaults still stores DeviceName and MonitorEvents.
  TComm c;
  const std::vector<std::string> expected = {
      "DeviceName",    "ReadTimeout", "WriteTimeout", "ReadBufSize", "WriteBufSize", "SuspendTime",
      "MonitorEvents", "BaudRate",    "Parity",       "StopBits",    "DataBits",     "EventChars",
      "Options",       "FlowControl", "OnBreak",      "OnCts",       "OnDsr",        "OnRing",
      "OnRlsd",        "OnError",     "OnRxChar",     "OnRxFlag",    "OnTxEmpty",    "OnComStatEvent"};
  std::vector<std::string> published;
  for (const rtl::TPropInfo* p : c.ClassType().Properties())
    if (p->Name != "Name" && p->Name != "Tag") published.push_back(p->Name);
  EXPECT_EQ(published, expected);
  const struct {
    const char* name;
    long long value;
  } defaults[] = {{"ReadTimeout", 1000}, {"WriteTimeout", 1000},    {"ReadBufSize", 4096}, {"WriteBufSize", 2048},
                  {"SuspendTime", 5},    {"BaudRate", br9600},      {"Parity", paNone},    {"StopBits", sb10},
                  {"DataBits", da8},     {"FlowControl", fcDefault}};
  for (const auto& d : defaults) {
    const rtl::TPropInfo* p = c.ClassType().FindProperty(d.name);
    ASSERT_NE(p, nullptr) << d.name;
    EXPECT_TRUE(p->HasDefault) << d.name;
    EXPECT_EQ(p->Default, d.value) << d.name;
  }
  rtl::TObject* holder = nullptr;
  // A dotted path must reach through EventChars into its own published properties.
  EXPECT_NE(rtl::FindPropPath(c, "EventChars.XOnChar", holder), nullptr);
  const struct {
    const char* name;
    long long value;
  } chars[] = {{"XOnChar", 17}, {"XOffChar", 19}, {"ErrorChar", 0}, {"EofChar", 0}, {"EvtChar", 0}};
  std::vector<std::string> charNames;
  for (const rtl::TPropInfo* p : c.EventChars()->ClassType().Properties()) charNames.push_back(p->Name);
  EXPECT_EQ(charNames, (std::vector<std::string>{"XOnChar", "XOffChar", "ErrorChar", "EofChar", "EvtChar"}));
  for (const auto& d : chars) {
    const rtl::TPropInfo* p = c.EventChars()->ClassType().FindProperty(d.name);
    ASSERT_NE(p, nullptr) << d.name;
    EXPECT_EQ(p->Kind, rtl::pkChar) << d.name;
    EXPECT_TRUE(p->HasDefault) << d.name;
    EXPECT_EQ(p->Default, d.value) << d.name;
  }
}

// A port stored as the main window stores Comm1 reads back whole into a TComm made by name; what
// equals its default is left out, and a port at its defaults stores only its name and events.
TEST(Comm, TheStoredFormOfAPortReadsBack) {
  // Register makes TComm known by class name, so GetClassInfo can find it and Create can build one
  // for the reader.
  Register();
  const rtl::TClassInfo* info = rtl::GetClassInfo("TComm");
  ASSERT_NE(info, nullptr);
  {
    TComm defaults;
    rtl::TMemoryStream s;
    rtl::TWriter w(s);
    w.WriteProperties(defaults);
    s.SetPosition(0);
    rtl::TReader r(s);
    // A port at its defaults writes only DeviceName "Com2" and the MonitorEvents value, then the
    // stream ends.
    EXPECT_EQ(r.ReadPropName(), "DeviceName");
    EXPECT_EQ(r.ReadString(), "Com2");
    EXPECT_EQ(r.ReadPropName(), "MonitorEvents");
    r.SkipValue();
    EXPECT_TRUE(r.EndOfStream());
  }
  TComm port;
  port.SetDeviceName("Com1");
  port.SetReadBufSize(40960);
  port.SetWriteBufSize(32);
  port.SetMonitorEvents(EventSet({evRxChar, evTxEmpty}));
  port.SetBaudRate(br38400);
  port.SetFlowControl(fcNone);
  port.SetOptions(OptionSet({coNullStrip}));
  port.EventChars()->SetEvtChar('\r');
  rtl::TMemoryStream s;
  rtl::TWriter w(s);
  w.WriteProperties(port);
  // The object is made through its class info, as a form reader would make it, not by a direct
  // constructor call.
  std::unique_ptr<rtl::TObject> made(info->Create());
  auto* back = dynamic_cast<TComm*>(made.get());
  ASSERT_NE(back, nullptr);
  s.SetPosition(0);
  rtl::TReader r(s);
  r.ReadProperties(*back);
  EXPECT_EQ(back->DeviceName(), "Com1");
  EXPECT_EQ(back->ReadBufSize(), 40960);
  EXPECT_EQ(back->WriteBufSize(), 32);
  EXPECT_EQ(back->MonitorEvents(), EventSet({evRxChar, evTxEmpty}));
  EXPECT_EQ(back->BaudRate(), br38400);
  EXPECT_EQ(back->FlowControl(), fcNone);
  EXPECT_EQ(back->Options(), OptionSet({coNullStrip}));
  EXPECT_EQ(back->EventChars()->EvtChar(), '\r');
  // XOnChar and ReadTimeout were not stored because they equal their defaults; they come back at
  // those defaults from the new object.
  EXPECT_EQ(back->EventChars()->XOnChar(), 17);
  EXPECT_EQ(back->ReadTimeout(), 1000);
}

// --- the component against the simulated recorder ---

namespace {

// The three ways a device name can reach the simulated recorder: its own target name, an RFC 2217
// server on a loopback port, or the name COM9 mapped by a ports file.
enum class Via { kVirtual, kRfc2217, kComName };

class CommOnRecorder : public ::testing::TestWithParam<Via> {
 protected:
  void SetUp() override {
    recorder = std::make_unique<sim::RegisteredRecorder>("comm-test-recorder");
    // Fills the recorder's model with its demo processes. WithModel hands back the callback's
    // result, so the callback must return something even here.
    recorder->Recorder().WithModel([](sim::RecorderModel& m) {
      sim::AddDemoProcesses(m);
      return 0;
    });
    switch (GetParam()) {
      case Via::kVirtual: name = recorder->Target(); break;
      case Via::kRfc2217:
        server = std::make_unique<serial::Rfc2217Server>(recorder->Shared());
        ASSERT_TRUE(server->Listen());
        // The name carries the port the server reports after Listen.
        name = "rfc2217://127.0.0.1:" + std::to_string(server->BoundPort());
        break;
      case Via::kComName: {
        // ctest runs each case in its own process at once: one file each.
        portsFile = scratch.File("ports");
        std::ofstream(portsFile) << "COM9=" << recorder->Target() << "\n";
        serial::SetPortsFilePathForTesting(portsFile.string());
        // An empty device scan leaves the ports file as the only source of mappings. The name uses
        // the Windows device-namespace form.
        serial::SetDeviceScanForTesting("", "");
        name = "\\\\.\\COM9";
        break;
      }
    }
    // Everything is set before Open, because buffer sizes and monitor events are ignored once the
    // port is open.
    comm.SetDeviceName(name);
    comm.SetBaudRate(br38400);
    comm.SetReadBufSize(40960);
    comm.SetWriteBufSize(32);
    comm.SetMonitorEvents(EventSet({evRxChar, evTxEmpty}));
    comm.SetFlowControl(fcNone);
    comm.Open();
    ASSERT_TRUE(comm.Enabled());
  }
  // The port is closed before the server and recorder it talks to are destroyed. The port map is
  // reset only by the case that installed a ports file.
  void TearDown() override {
    comm.Close();
    server.reset();
    recorder.reset();
    if (!portsFile.empty()) {
      serial::ResetPortMapForTesting();
    }
  }
  // Sends a request byte by byte, as the link layer does.
  void Send(const std::vector<std::uint8_t>& frame) {
    // Each byte must leave the output queue before the next one is written, so a request goes out
    // one byte at a time.
    for (auto b : frame) {
      char c = static_cast<char>(b);
      ASSERT_EQ(comm.Write(&c, 1), 1);
      ASSERT_TRUE(PumpUntil([&] { return comm.OutQueCount() == 0; }));
    }
  }
  // If fewer than n bytes arrive in time, failures are recorded and the string's unread tail stays
  // NUL.
  std::string Receive(int n) {
    EXPECT_TRUE(PumpUntil([&] { return comm.InQueCount() >= n; }));
    std::string s(static_cast<std::size_t>(n), '\0');
    EXPECT_EQ(comm.Read(s.data(), static_cast<unsigned long>(n)), n);
    return s;
  }

  std::unique_ptr<sim::RegisteredRecorder> recorder;
  std::unique_ptr<serial::Rfc2217Server> server;
  support::ScratchFolder scratch{"zarnik-comm-ports-"};
  std::filesystem::path portsFile;
  std::string name;
  TComm comm;
};

}  // namespace

// With RTS raised and DTR lowered, CTS must follow RTS while DSR stays off. Lowering RTS must drop
// CTS again.
TEST_P(CommOnRecorder, PresenceTestOnTheModemLines) {
  comm.SetRTSState(true);
  comm.SetDTRState(false);
  EXPECT_TRUE(PumpUntil([&] { return comm.GetModemState(1); }));  // CTS follows RTS
  EXPECT_FALSE(comm.GetModemState(2));                            // DSR stays off
  comm.SetRTSState(false);
  comm.SetDTRState(true);
  EXPECT_TRUE(PumpUntil([&] { return !comm.GetModemState(1); }));
  // With the cable out, raising RTS brings no CTS.
  recorder->Recorder().SetCablePlugged(false);
  comm.SetRTSState(true);
  // A 20 ms pause and one pump give a CTS change time to arrive; with the cable out none may come.
  // Plugging it back in with RTS still raised must bring CTS.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  rtl::CheckSynchronize();
  EXPECT_FALSE(comm.GetModemState(1));
  recorder->Recorder().SetCablePlugged(true);
  EXPECT_TRUE(PumpUntil([&] { return comm.GetModemState(1); }));
}

TEST_P(CommOnRecorder, ExchangesFramesByteByByte) {
  Send({0x01, 0xFE});
  // The answer is 10 text bytes followed by a two-byte checksum, low byte first, computed over the
  // request bytes and the text.
  std::string version = Receive(12);
  EXPECT_EQ(version.substr(0, 10), "27.03.2012");
  std::vector<std::uint8_t> covered = {0x01, 0xFE};
  covered.insert(covered.end(), version.begin(), version.begin() + 10);
  std::uint16_t cs = sim::FrameChecksum(covered.data(), covered.size());
  EXPECT_EQ(static_cast<std::uint8_t>(version[10]), cs & 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>(version[11]), cs >> 8);

  // A whole process streams through, 0xFF bytes and all.
  Send({0x06, 0xF9, 0x00});
  std::string header = Receive(18);
  // The header carries the point count in bytes 10 and 11, low byte first, and the channel count
  // in byte 13. Each point takes two bytes per channel, so 40 points on 3 channels stream 240
  // bytes.
  const int points = static_cast<std::uint8_t>(header[10]) | (static_cast<std::uint8_t>(header[11]) << 8);
  const int channels = header[13];
  Send({0x06, 0x06});
  std::string data = Receive(points * channels * 2);
  sim::Bytes expected = recorder->Recorder().WithModel([](sim::RecorderModel& m) { return m.ProcessData(0); });
  EXPECT_EQ(sim::Bytes(data.begin(), data.end()), expected);
}

// Gives each instance a readable name in the test output.
INSTANTIATE_TEST_SUITE_P(Ways, CommOnRecorder, ::testing::Values(Via::kVirtual, Via::kRfc2217, Via::kComName),
                         [](const auto& param_info) {
                           return param_info.param == Via::kVirtual   ? "Virtual"
                                  : param_info.param == Via::kRfc2217 ? "Rfc2217"
                                                                      : "ComName";
                         });

// The component against line ends we did not write.
//
// tests/comm/independent/pty_peer.py reads the line settings of a pty from
// the kernel (TCGETS2 on the master) and echoes every byte: each rate must
// reach the line as the component's table says (br14400 at 14400, as
// mended), the stop bits too, and every byte value must cross the line both
// ways unchanged, one write per byte as the link sends. A pty keeps 8 data
// bits and no parity whatever it is told, so those go over RFC 2217 to
// tests/app/independent/recorder_line.py, which logs each setting the
// client asks for in order.

namespace {

std::string SourcePath(const std::string& relative) {
  // The environment variable takes precedence over the source path compiled in.
  const char* source = std::getenv("ZARNIK_SOURCE_DIR");
  return std::string(source ? source : ZARNIK_SOURCE_DIR_FALLBACK) + "/" + relative;
}

// Starts a peer that prints one line (a path or "PORT n") and serves until
// the port closes; answers that line.
std::string StartPeer(const std::string& command, FILE*& peer) {
  // Answers an empty string if the peer cannot be started or prints nothing; trailing newlines are
  // stripped from the line it prints.
  peer = ::popen(command.c_str(), "r");
  if (!peer) return {};
  char line[256] = {};
  if (!std::fgets(line, sizeof line, peer)) return {};
  std::string s(line);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Answers no lines if the file cannot be opened.
std::vector<std::string> LinesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The expected logs list every setting in turn, so each change is given 40 ms before the next one
// follows.
const auto kSettled = [] { std::this_thread::sleep_for(std::chrono::milliseconds(40)); };

}  // namespace

TEST(CommAgainstAPtyPeer, RatesStopBitsAndEveryByteValue) {
  const std::string python = support::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  support::Watchdog watchdog(std::chrono::seconds(60));
  support::ScratchFolder scratch("zarnik-pty-peer-");
  const auto log = scratch.Folder() / "peer.log";
  FILE* peer = nullptr;
  const std::string slave =
      StartPeer(python + " " + SourcePath("tests/comm/independent/pty_peer.py") + " " + log.string(), peer);
  ASSERT_FALSE(slave.empty());

  std::vector<std::string> expected;
  {
    TComm c;
    c.SetDeviceName(slave);
    c.Open();  // the default 9600 baud
    ASSERT_TRUE(c.Enabled());
    kSettled();
    expected.push_back("settings 9600 8 N 1");
    const char* rates[] = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                           "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
    // 9600 is skipped because the line is already at that rate after Open; the expected log lists
    // it only once, first.
    for (int r = br110; r <= br256000; ++r) {
      if (r == br9600) continue;
      c.SetBaudRate(TBaudRate(r));
      kSettled();
      expected.push_back(std::string("settings ") + rates[r] + " 8 N 1");
    }
    c.SetBaudRate(br38400);
    kSettled();
    expected.push_back("settings 38400 8 N 1");
    // One and a half stop bits reach the pty as two, so sb15 is paired with 2 in the expected log.
    for (const auto& [s, bits] : {std::pair{sb20, 2}, {sb10, 1}, {sb15, 2}, {sb10, 1}}) {
      c.SetStopBits(s);
      kSettled();
      expected.push_back("settings 38400 8 N " + std::to_string(bits));
    }

    // Every byte value, one write each; the peer echoes them back.
    std::string sent, echoed(256, '\0');
    for (int v = 0; v < 256; ++v) {
      const char b = char(v);
      EXPECT_EQ(c.Write(&b, 1), 1);
      sent += b;
    }
    // 256 single-byte writes and their echoes get 5 s instead of the usual 3.
    ASSERT_TRUE(PumpUntil([&] { return c.InQueCount() >= 256; }, 5000)) << c.InQueCount();
    EXPECT_EQ(c.Read(echoed.data(), 256), 256);
    EXPECT_EQ(echoed, sent);
    EXPECT_EQ(c.InQueCount(), 0);
  }
  ::pclose(peer);
  std::vector<std::string> lines = LinesOf(log);
  ASSERT_FALSE(lines.empty());
  std::string all;
  // The peer logs every received byte as two lowercase hex digits in arrival order; for example,
  // 171 becomes digits[10] then digits[11], "ab".
  for (int v = 0; v < 256; ++v) {
    static const char digits[] = "0123456789abcdef";
    all += digits[v >> 4];
    all += digits[v & 15];
  }
  EXPECT_EQ(lines.back(), "received " + all);
  lines.pop_back();
  EXPECT_EQ(lines, expected);
}

TEST(CommAgainstANetworkPeer, ParityDataBitsAndStopBitsReachTheLine) {
  const std::string python = support::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  support::Watchdog watchdog(std::chrono::seconds(60));
  support::ScratchFolder scratch("zarnik-net-peer-");
  support::WriteFile(scratch.Folder() / "scenario.json", R"({"processes": []})");
  const auto log = scratch.Folder() / "peer.log";
  FILE* peer = nullptr;
  const std::string port = StartPeer(python + " " + SourcePath("tests/app/independent/recorder_line.py") + " " +
                                         (scratch.Folder() / "scenario.json").string() + " " + log.string() + " " +
                                         (scratch.Folder() / "served").string(),
                                     peer);
  // The peer's first line is "PORT n"; the characters after the first five are the port number.
  ASSERT_EQ(port.rfind("PORT ", 0), 0u) << port;
  {
    TComm c;
    c.SetDeviceName("rfc2217://127.0.0.1:" + port.substr(5));
    c.SetBaudRate(br38400);
    c.Open();
    ASSERT_TRUE(c.Enabled());
    // Each setter call sends parity, data size and stop size together with the rate, so the log
    // repeats unchanged values many times.
    for (TParity p : {paOdd, paEven, paMark, paSpace, paNone}) c.SetParity(p);
    for (TDataBits d : {da5, da6, da7, da8}) c.SetDataBits(d);
    for (TStopBits s : {sb15, sb20, sb10}) c.SetStopBits(s);
    kSettled();
  }
  ::pclose(peer);
  // What the client asked for, in order; each line setter sends all four.
  std::vector<std::string> parity, size, stop;
  for (const auto& l : LinesOf(log)) {
    if (l.rfind("set parity ", 0) == 0) parity.push_back(l.substr(11));
    if (l.rfind("set datasize ", 0) == 0) size.push_back(l.substr(13));
    if (l.rfind("set stopsize ", 0) == 0) stop.push_back(l.substr(13));
    if (l.rfind("error ", 0) == 0) ADD_FAILURE() << l;
  }
  // Collapses runs of equal values. After SetParity(paNone), the data-bit and stop-bit setters
  // each send parity 1 again, and those repeats fold into the single final "1".
  auto changes = [](const std::vector<std::string>& v) {
    std::vector<std::string> out;
    for (const auto& x : v)
      if (out.empty() || out.back() != x) out.push_back(x);
    return out;
  };
  // RFC 2217 values: parity 1 none, 2 odd, 3 even, 4 mark, 5 space; stop size 1, 2, 3 (1.5).
  EXPECT_EQ(changes(parity), (std::vector<std::string>{"1", "2", "3", "4", "5", "1"}));
  EXPECT_EQ(changes(size), (std::vector<std::string>{"8", "5", "6", "7", "8"}));
  // The first entry of each list comes from Open. sb15 then sends 3, sb20 sends 2 and sb10 sends
  // 1.
  EXPECT_EQ(changes(stop), (std::vector<std::string>{"1", "3", "2", "1"}));
}
