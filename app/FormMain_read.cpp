// Reading every new process from the recorder into the archive folder, at
// start-up and on demand, and deleting processes in the recorder.
#include <algorithm>
#include <memory>

#include "app/FormMain.h"
#include "platform/gui/application.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/textcase.h"

namespace app {

using namespace rtl::literals;
using namespace gui;

// Being a static function object, the finishing rename can be reassigned. By default it forwards
// to rtl::ReplaceFile, and a false result leaves the old archive file in place and makes
// DownloadProcess warn.
std::function<bool(const AnsiString&, const AnsiString&)> TForm1::ReplaceArchiveFile =
    [](const AnsiString& target, const AnsiString& replacement) { return rtl::ReplaceFile(target, replacement); };

// An existing file of the same name is reused only as a leftover of an earlier attempt at this
// same process: either empty, or starting with this header's 16 bytes. Any other existing file,
// such as one of 10 bytes, throws EFCreateError.
std::unique_ptr<rtl::TFileStream> TForm1::CreateArchiveWorkFile(const AnsiString& name, const TProcessHeader& header) {
  if (!rtl::CreateNewFile(name)) {
    bool leftover = false;
    if (rtl::IsPlainFile(name)) {
      const std::int64_t size = rtl::FileSize(name);
      if (size == 0) {
        leftover = true;
      } else if (size >= 16) {
        // The old stream lives only in this block, so it is closed before fmCreate reopens the
        // name.
        rtl::TFileStream old(name, rtl::fmOpenRead | rtl::fmShareDenyNone);
        std::uint8_t start[16];
        leftover = old.Read(start, 16) == 16 && std::equal(start, start + 16, header.Bytes.begin());
      }
    }
    if (!leftover) throw rtl::EFCreateError("Не могу создать файл \""_cp + name + "\". Файл с этим именем уже есть"_cp);
  }
  // fmCreate truncates a leftover, so the write starts from an empty file.
  return std::make_unique<rtl::TFileStream>(name, rtl::fmCreate);
}

void TForm1::Timer1Timer(TObject*) {
  // The timer is stopped while it is handled and rearmed before the read starts. The five-second
  // tick can then arrive through the message pump while ADataReadExecute is still running. Ticks
  // after the second do nothing.
  Timer1->SetEnabled(false);
  if (timerTicks_ == 0) {
    timerTicks_ = 1;
    Timer1->SetInterval(5000);
    Timer1->SetEnabled(true);
    ADataReadExecute(ADataRead);
  } else if (timerTicks_ == 1) {
    // Five seconds on: a recorder that has not even sent its version is not there.
    timerTicks_ = 2;
    // versionNotRead_ is cleared only once ReadFirmwareVersion returns without a cancel. Setting
    // cancel makes the read's next wait return Cancelled.
    if (versionNotRead_) link_->SetCancel(true);
  }
}

// A negative value moves the bar back, which undoes records counted by an attempt that is being
// retried.
void TForm1::AdvanceProgress(long by) { ProgressBar1->SetPosition(ProgressBar1->Position() + static_cast<int>(by)); }

void TForm1::ADataReadExecute(TObject*) {
  TRecorderLink& link = *link_;
  // If another exchange holds the link, the read does not start. The do-while(false) below lets
  // every cancelled step break out to the shared clean-up.
  TLinkBusy busy(link);
  if (!busy.Acquired()) return;
  link.WaitSpacing();
  // This clears a cancel left over from the previous operation, so that it does not end this read
  // at once.
  link.SetCancel(false);
  rawExtraTemperature_ = false;
  SetPanelText(0, "");
  SetPanelText(1, "");
  if (!EnsureDataFolder()) return;
  if (!link.PortOpen()) {
    SetPanelText(0, "COM-порт занят другой программой или не работает"_cp);
    return;
  }
  ShowCancelButton(true);
  do {
    if (link.ReadFirmwareVersion() == TExchangeResult::Cancelled) break;
    rtl::Sleep(50);
    versionNotRead_ = false;
    // Later steps overwrite panel 0, so the version text is kept and put back after a full read.
    const AnsiString versionLine = PanelText(0);
    if (AProcStart->Enabled() && link.ReadDeviceType() == TExchangeResult::Cancelled) break;
    if (link.SetDeviceClock() == TExchangeResult::Cancelled) break;
    rtl::Sleep(50);
    if (link.ReadDirectory() == TExchangeResult::Cancelled) break;
    const int count = Recorder().ProcessCount;
    if (count == 0) return;  // the directory read has ended the read already
    rtl::Sleep(50);
    ProgressBar1->SetMin(0);
    ProgressBar1->SetPosition(0);
    // The bar spans the points of the whole directory. Each entry adds its point count whether it
    // is downloaded, skipped or missing, so a full read ends at the maximum.
    ProgressBar1->SetMax(static_cast<int>(link.DirectoryPoints()));
    ShowProgressBar(true);
    SetPanelText(1, "");
    bool stopped = false;
    long counted = 0;
    // Entries are taken from the last to the first: with count 3 the order is 2, 1, 0. Only Next
    // and NextAfterDownload move on. Repeat and Restart try the same entry again, and Restart adds
    // no pause because RestAfterTimeout has already waited.
    for (int i = 0; i < count && !stopped;) {
      switch (DownloadProcess(count - 1 - i, counted)) {
        case Step::Stop: stopped = true; break;
        case Step::Restart: break;
        case Step::Repeat: rtl::Sleep(50); break;
        case Step::Next:
          counted = 0;
          ++i;
          rtl::Sleep(50);
          break;
        case Step::NextAfterDownload:
          counted = 0;
          ++i;
          break;
      }
    }
    // A stop skips the list refresh and leaves the version text unrestored.
    if (stopped) break;
    RefreshProcessList();
    SelectLastProcess();
    SetPanelText(0, versionLine);
  } while (false);
  LampIdle();
  ShowProgressBar(false);
  ShowCancelButton(false);
  // The link is released before the last message, and the cancel flag is read for that message and
  // then cleared.
  busy.Release();
  SetPanelText(1, link.Cancelled() ? "Чтение отменено"_cp : "Чтение завершено"_cp);
  link.SetCancel(false);
}

TForm1::Step TForm1::DownloadProcess(int entry, long& counted) {
  TRecorderLink& link = *link_;
  // counted holds the records a failed attempt at this entry added to the bar. If 40 of 100
  // records arrived before a timeout, the bar steps back 40 so the retry counts from the entry's
  // start.
  AdvanceProgress(-counted);
  counted = 0;
  const TProcessHeader listed = Recorder().Directory[std::size_t(entry)];
  const std::uint8_t slot = listed.Slot();
  const std::uint8_t request[3] = {0x06, 0xF9, slot};
  link.SendCommand(request, 3);
  TWaitResult r = link.WaitForBytes(18);
  if (r == TWaitResult::Cancelled) return Step::Stop;
  if (r == TWaitResult::TimedOut) {
    std::uint8_t b = 0;
    // Fewer than 18 bytes came. A lone 0xFF means the slot is empty, and its points still count
    // toward the bar.
    if (link.Read(&b, 1) == 1 && b == 0xFF) {  // the recorder has no such process
      AdvanceProgress(listed.Points());
      return Step::Next;
    }
    RestAfterTimeout();
    return Step::Repeat;
  }
  LampIdle();
  std::uint8_t reply[18];
  // The 18-byte reply is 16 header bytes followed by a checksum that covers the request and those
  // bytes. A bad reply sends the request again.
  if (link.Read(reply, 18) != 18 || !TRecorderLink::ChecksumMatches({0x06, 0xF9, slot}, reply, 16)) return Step::Repeat;

  // The download keeps its own header: the message pump may let other
  // handlers rewrite the shared one meanwhile.
  TProcessHeader header;
  std::copy(reply, reply + 16, header.Bytes.begin());
  // Any channel count other than 4 or 5 is taken as 3, so a record is 6, 8 or 10 bytes and always
  // fits the 10-byte buffer.
  if (header.Channels() != 4 && header.Channels() != 5) header.SetChannels(3);
  Recorder().Current = header;
  // A start the archive's names cannot hold (a field of three digits) would
  // be written to a file the list never shows, and fetched again by every read.
  if (IsProcessSaved(header) || header.Points() == 0 || !NameFitsArchive(header)) {
    // A process that is not taken is answered with 0x00 0x00. The transfer is accepted with 0x06
    // 0x06 only once the file exists.
    link.SendCommand({0x00, 0x00});
    AdvanceProgress(header.Points());
    return Step::Next;
  }

  const AnsiString finalName = DataFolder() + ProcessFileName(header);
  // The download goes to a work name, the final name without its last two characters. It replaces
  // the final file only when the work file is complete.
  const AnsiString tempName = finalName.substr(0, finalName.size() - 2);
  // The file comes first, so that Ignore can still decline the process.
  std::unique_ptr<rtl::TFileStream> file;
  for (;;) {
    try {
      file = CreateArchiveWorkFile(tempName, header);
      break;
    } catch (const std::exception&) {
    }
    const int answer = Ask("Не удается создать файл архива прибора "_cp + finalName,
                           MB_ABORTRETRYIGNORE | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL);
    // Retry tries again. Ignore declines this process and moves on. Abort declines it and stops
    // the whole read.
    if (answer == IDRETRY) continue;
    link.SendCommand({0x00, 0x00});
    if (answer == IDIGNORE) {
      AdvanceProgress(header.Points());
      return Step::Next;
    }
    return Step::Stop;
  }

  link.SendCommand({0x06, 0x06});
  bool writeFailed = false;
  // After the first failed write, later writes are skipped, but every record is still read, so the
  // recorder's stream stays in step.
  auto write = [&](const void* data, int size) {
    if (writeFailed) return;
    try {
      file->WriteBuffer(data, size);
    } catch (const std::exception&) {
      writeFailed = true;  // the records are still taken off the line
    }
  };
  // The file holds the 16 header bytes followed by Points records of Channels*2 bytes. For 5
  // channels and 100 points that is 16 + 1000 bytes.
  write(header.Bytes.data(), 16);
  const int recordSize = header.Channels() * 2;
  std::uint8_t record[10];
  for (int k = 0; k < header.Points(); ++k) {
    AdvanceProgress(1);
    // The record is counted before the wait, so a restart removes it from the bar as well.
    ++counted;
    r = link.WaitForBytes(recordSize);
    if (r != TWaitResult::Arrived) {
      // The partial work file is closed and deleted before a restart requests the header again.
      file.reset();
      rtl::DeleteFile(tempName);
      if (r == TWaitResult::Cancelled) return Step::Stop;
      RestAfterTimeout();
      return Step::Restart;
    }
    link.Read(record, recordSize);
    auto& sample = Recorder().Sample;
    for (int c = 0; c < header.Channels(); ++c)
      sample[std::size_t(c)] = std::uint16_t(record[2 * c] | (record[2 * c + 1] << 8));
    link.ChecksumBlock(record, recordSize);
    write(record, recordSize);
  }
  // The stream is closed before the work file is deleted or renamed.
  file.reset();
  if (writeFailed) {
    rtl::DeleteFile(tempName);
    Ask("Не удается записать файл архива прибора "_cp + finalName, MB_OK | MB_ICONWARNING);
  } else if (!ReplaceArchiveFile(finalName, tempName)) {
    // The old file (if any) is still in place; the process counts as not saved.
    Ask("Не удается переименовать файл архива прибора "_cp + tempName + " в "_cp + finalName, MB_OK | MB_ICONWARNING);
  }
  ClearDataView();
  RefreshProcessList();
  FormResize(this);
  // The row is found by the same file name the list is built from.
  SelectProcessRow(ProcessFileName(header));
  rtl::Sleep(50);
  return Step::NextAfterDownload;
}

// Finds the directory index, 0 to 49, whose header formats to the row's five cells. The first
// match wins, so duplicate headers resolve to the lowest index, and 255 means no match. The result
// is an index, not the recorder's slot number.
std::uint8_t TForm1::StringGridProcessListRowToNumProcess(int row) {
  TStringGrid* g = StringGridProcessList;
  for (int slot = 0; slot < 50; ++slot) {
    const TProcessHeader& h = Recorder().Directory[std::size_t(slot)];
    if (g->Cells(1, row) == HeaderDateTimeText(THeaderDateLayout::Time, h) &&
        g->Cells(0, row) == HeaderDateTimeText(THeaderDateLayout::Date, h) && g->Cells(2, row) == DurationText(h) &&
        g->Cells(3, row) == rtl::IntToStr(h.Period()) && g->Cells(4, row) == rtl::IntToStr(h.Points()))
      return static_cast<std::uint8_t>(slot);
  }
  return 255;
}

void TForm1::ADeleteGaugeProcessExecute(TObject* Sender) {
  TRecorderLink& link = *link_;
  // Its frames must not interleave with a running exchange.
  const TLinkBusy busy(link);
  if (!busy.Acquired()) return;
  // The two flags tell the caller the outcome: confirmed only after every row is deleted, refused
  // when the recorder gives no confirmation.
  deletionConfirmed_ = false;
  deletionRefused_ = false;
  link.WaitSpacing();
  SetPanelText(0, "");
  SetPanelText(1, "");
  const TGridRect sel = StringGridProcessList->Selection();
  // A selection cleared to -1, or one on the header row, gives a Top below 1.
  if (ProcessListEmpty() || sel.Top < 1) {
    SetPanelText(0, "Нет выбраных данных"_cp);
    return;
  }
  const int top = sel.Top, bottom = sel.Bottom;
  bool any = false;
  for (int row = top; row <= bottom && !any; ++row) any = StringGridProcessListRowToNumProcess(row) != 255;
  if (!any) {
    SetPanelText(0, "Этих данных в приборе нет"_cp);
    return;
  }
  // Calls with no Sender skip the question and the final message.
  if (Sender) {
    const AnsiString what = top == bottom ? "выбранный процесс"_cp : "выбранные процессы"_cp;
    if (Ask("Вы действительно хотите удалить "_cp + what +
                " из архива прибора? \nВосстановление данных будет невозможно."_cp,
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) != IDYES)
      return;
  }
  ShowCancelButton(true);
  SetPanelText(1, "Команда удаления..."_cp);
  link.SetCancel(false);
  auto finish = [&] {
    LampIdle();
    ShowCancelButton(false);
  };
  auto cancelled = [&] {
    SetPanelText(1, "");
    finish();
  };
  for (int row = top; row <= bottom; ++row) {
    ProcessMessages();
    // Each row is looked up again because earlier deletions have shifted the directory's indices.
    const std::uint8_t s = StringGridProcessListRowToNumProcess(row);
    if (s == 255) continue;
    auto& dir = Recorder().Directory;
    const std::uint8_t n = dir[s].Slot();
    const std::uint8_t frame[3] = {0x07, 0xF8, n};
    // The recorder echoes the frame's checksum. A wrong echo or a timeout sends the frame again.
    const std::uint16_t expected = FrameChecksum(frame, 3);
    for (;;) {
      link.SendCommand(frame, 3);
      const TWaitResult r = link.WaitForBytes(2);
      if (r == TWaitResult::Cancelled) return cancelled();
      if (r == TWaitResult::TimedOut) {
        RestAfterTimeout();
        continue;
      }
      std::uint8_t a[2];
      link.Read(a, 2);
      if ((a[0] | (a[1] << 8)) == expected) break;
    }
    link.SendCommand({0x07, 0x07});
    bool confirmed = false;
    for (;;) {
      // Bytes other than 0x07 are skipped. A timeout ends the wait unconfirmed, with the rows
      // already deleted left deleted.
      const TWaitResult r = link.WaitForBytes(1);
      if (r == TWaitResult::Cancelled) return cancelled();
      if (r == TWaitResult::TimedOut) {
        RestAfterTimeout();
        break;
      }
      std::uint8_t b = 0;
      link.Read(&b, 1);
      if (b == 0x07) {
        confirmed = true;
        break;
      }
    }
    if (!confirmed) {
      // Without the recorder's word the directory stays as it was.
      SetPanelText(1, "Удаление не подтверждено прибором"_cp);
      deletionRefused_ = true;
      return finish();
    }
    // Entries after s move down one place, but byte 3 stays with its position. Deleting at 2 gives
    // dir[2] the bytes of dir[3] except byte 3, and the last entry is emptied.
    for (int j = s; j < 49; ++j) {
      const std::uint8_t own = dir[std::size_t(j)].Bytes[3];
      dir[std::size_t(j)] = dir[std::size_t(j) + 1];
      dir[std::size_t(j)].Bytes[3] = own;
    }
    dir[49] = TProcessHeader{};
  }
  deletionConfirmed_ = true;
  if (Sender) SetPanelText(1, "Процесс удален"_cp);
  finish();
}

}  // namespace app
