/*
 * Simulates a recorder's flash archive and its serial protocol for tests. Flash is one byte
 * vector: after a signature block come 16-byte directory entries, one per slot, and then a data
 * area that wraps from its end back to kDataStart. AddProcess writes records and a header, and
 * ProcessData reads them back. Receive takes one timestamped byte at a time, builds request
 * frames, and lets Handle append replies to out; some requests set phase_ so that the next two
 * bytes go to HandlePair as a confirmation. The public faults counters corrupt or cut replies and
 * are used up as they fire.
 */
#include "tests/support/recorder_model.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Compared with the gap between the nowUs values of consecutive bytes; a longer gap drops a
// partial frame, a pending pair and any follow-up phase.
constexpr double kResetGapUs = 300000;  // a pause this long ends a half-received frame

// The full frame length for a request code, counting the code, its complement, any parameters and
// the checksum; 0 marks a byte that cannot start a request. Example: 0x02 takes 10 bytes (code,
// complement, six clock bytes, two checksum bytes).
int RequestLength(std::uint8_t code) {
  switch (code) {
    case 0x01:
    case 0x03:
    case 0x05:
    case 0x09:
    case 0x0B:
    case 0x0C:
    case 0x11: return 2;
    case 0x06:
    case 0x07: return 3;
    case 0x08:
    case 0x0D:
    case 0x0E: return 4;
    case 0x04: return 9;
    case 0x02: return 10;
    case 0x0A: return 12;
    default: return 0;
  }
}

// Records, header fields and reply values are little-endian: 0x1234 goes out as 0x34 then 0x12.
void PutLe16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLe32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Days from 1970-01-01 to a proleptic Gregorian date, counted in 400-year eras of 146097 days with
// years starting in March, so the leap day falls last; 719468 moves the origin from 0000-03-01 to
// 1970-01-01. Example: 2000-01-01 gives 10957.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, also with March-based years: day 10957 gives 2000, 1, 1.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// The day number of 2000-01-01, which is the zero of ToSeconds and FromSeconds; headers likewise
// store the year minus 2000.
const std::int64_t kEpoch2000 = DaysFromCivil(2000, 1, 1);

}  // namespace

// Shifts the byte in, lowest bit first, through a 16-bit register whose feedback bit is the
// incoming bit XOR register bits 15, 11, 8 and 6. The result feeds the next call, so a checksum
// depends on byte order and on the seed.
std::uint16_t ChecksumUpdate(std::uint16_t reg, std::uint8_t byte) {
  for (int bit = 0; bit < 8; ++bit) {
    unsigned b = (byte >> bit) & 1u;
    unsigned f = b ^ ((reg >> 15) & 1u) ^ ((reg >> 11) & 1u) ^ ((reg >> 8) & 1u) ^ ((reg >> 6) & 1u);
    reg = static_cast<std::uint16_t>((reg << 1) | f);
  }
  return reg;
}

// The directory reply continues from a saved register instead of restarting from the seed.
std::uint16_t FrameChecksum(const std::uint8_t* data, std::size_t count, std::uint16_t seed) {
  std::uint16_t reg = seed;
  for (std::size_t i = 0; i < count; ++i) reg = ChecksumUpdate(reg, data[i]);
  return reg;
}

std::uint16_t FrameChecksum(std::initializer_list<std::uint8_t> bytes) {
  return FrameChecksum(bytes.begin(), bytes.size());
}

// Seconds since 2000-01-01 00:00:00. Fields are not range-checked, so an hour of 25 simply runs
// into the next day; 2000-01-02 00:00:10 gives 86410.
std::int64_t ToSeconds(const DateTime& t) {
  std::int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) - kEpoch2000;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

DateTime FromSeconds(std::int64_t s) {
  // Floor division keeps negative times on the previous day: -1 gives day -1 and rest 86399, which
  // is 1999-12-31 23:59:59.
  std::int64_t days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
  std::int64_t rest = s - days * 86400;
  DateTime t;
  CivilFromDays(days + kEpoch2000, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

// Builds one row of channels words per point, rows one after another, along x running from 0 to 1
// over the points; a single point uses x = 0. The channels are raw temperature, raw humidity,
// shrinkage, t in 1/256 C and (t - 5) in 1/256 C.
ProcessRecipe MakeProcess(int points, int channels, DateTime start, int period) {
  ProcessRecipe p;
  p.start = start;
  p.period = period;
  p.channels = channels;
  p.samples.reserve(static_cast<std::size_t>(points) * channels);
  for (int k = 0; k < points; ++k) {
    double x = points > 1 ? double(k) / (points - 1) : 0;
    // The air warms from 20 to 60 C and dries from 80 % to 20 %; the brick shrinks.
    double t = 20 + 40 * x;
    double rh = 80 - 60 * x;
    // Inverts t = raw * 0.01072509765625 - 46.85, so 20 C gives raw 6233.
    auto rawT = static_cast<std::uint16_t>(std::lround((t + 46.85) / 0.01072509765625));
    // Inverts rh = raw * 0.030517578125 - 6, so 80 % gives raw 2818.
    auto rawRH = static_cast<std::uint16_t>(std::lround((rh + 6) / 0.030517578125));
    // Rises toward 3000 as 1 - e^(-4x), plus the low byte of k so that neighbouring records
    // differ; the last of 100 points gives 2945 + 99 = 3044.
    auto shrink = static_cast<std::uint16_t>(std::lround(3000 * (1 - std::exp(-4 * x))) + (k & 0xFF));
    std::uint16_t words[5] = {rawT, rawRH, shrink, static_cast<std::uint16_t>(std::lround(t * 256)),
                              static_cast<std::uint16_t>(std::lround((t - 5) * 256))};
    for (int c = 0; c < channels; ++c) p.samples.push_back(words[c]);
  }
  return p;
}

// Flash starts erased to 0xFF, and the clock is set from a default DateTime at time 0.
RecorderModel::RecorderModel() : flash_(kFlashSize, 0xFF) {
  ClearArchive();
  SetClock(DateTime{}, 0);
}

// Erases all of flash, directory included, so that count_ 0 and nextAddress_ at kDataStart
// describe an empty archive; byte 4 follows the current sensor setting.
void RecorderModel::ClearArchive() {
  std::fill(flash_.begin(), flash_.end(), 0xFF);
  flash_[0] = 0x56;  // a signature the program does not read
  flash_[1] = 0x31;
  flash_[2] = 0x00;
  flash_[3] = 0x01;
  flash_[4] = sht21_ ? 0x21 : 0x15;
  count_ = 0;
  nextAddress_ = kDataStart;
}

// Only flash byte 4 and DiagnosticsHeader follow this setting; headers already written keep the
// bit 21 that came from their recipe.
void RecorderModel::SetSht21(bool sht21) {
  sht21_ = sht21;
  flash_[4] = sht21 ? 0x21 : 0x15;
}

// Slot n's entry sits at byte 16*(n+1), because the first 16-byte block holds the signature; slot
// 0 is therefore at byte 16.
void RecorderModel::WriteHeader(int slot, const Header& h) {
  std::copy(h.begin(), h.end(), flash_.begin() + 16 * (slot + 1));
}

Header RecorderModel::HeaderAt(int slot) const {
  Header h;
  std::copy_n(flash_.begin() + 16 * (slot + 1), 16, h.begin());
  return h;
}

// Answers -1 when the directory is full, channels are outside 3..5, points are 0 or above 0xFFFF,
// or the records would not fit beside the existing ones. Otherwise it writes the samples from
// nextAddress_ on and appends the header as the next slot.
int RecorderModel::AddProcess(const ProcessRecipe& recipe) {
  const int points = recipe.Points();
  if (count_ >= kMaxProcesses || recipe.channels < 3 || recipe.channels > 5 || points <= 0 || points > 0xFFFF)
    return -1;
  const std::size_t size = recipe.samples.size() * 2;
  std::size_t used = 0;
  for (int i = 0; i < count_; ++i) {
    Header h = HeaderAt(i);
    // The space used is recomputed from each header as points (bytes 10-11) times channels (byte
    // 13) times 2; 100 points of 3 channels take 600 bytes.
    used += std::size_t(Le16(&h[10])) * h[13] * 2;
  }
  if (used + size > kDataSize) return -1;
  const int slot = count_;
  const std::size_t start = nextAddress_;
  std::size_t a = start;
  for (auto w : recipe.samples) {
    for (std::uint8_t b : {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)}) {
      flash_[a++] = b;
      // The data area is a ring: the byte after the last flash byte is kDataStart, and ProcessData
      // follows the same wrap.
      if (a == kFlashSize) a = kDataStart;
    }
  }
  nextAddress_ = a;
  Header h{};
  // Bytes 0-3 pack the start address in the low bits (ProcessData reads 17 of them), the sensor
  // flag at bit 21 and the slot number in the top byte. Example: slot 1 at 0x1000 with the flag
  // set gives 0x01201000.
  std::uint32_t word =
      static_cast<std::uint32_t>(start) | (recipe.sht21 ? (1u << 21) : 0) | (static_cast<std::uint32_t>(slot) << 24);
  for (int i = 0; i < 4; ++i) h[i] = static_cast<std::uint8_t>(word >> (8 * i));
  // Bytes 4-9 hold the start time as seconds, minutes, hours, day, month and two-digit year; bytes
  // 10-11 hold the point count, 12 the period and 13 the channels, while 14-15 stay 0.
  h[4] = static_cast<std::uint8_t>(recipe.start.second);
  h[5] = static_cast<std::uint8_t>(recipe.start.minute);
  h[6] = static_cast<std::uint8_t>(recipe.start.hour);
  h[7] = static_cast<std::uint8_t>(recipe.start.day);
  h[8] = static_cast<std::uint8_t>(recipe.start.month);
  h[9] = static_cast<std::uint8_t>(recipe.start.year - 2000);
  h[10] = static_cast<std::uint8_t>(points);
  h[11] = static_cast<std::uint8_t>(points >> 8);
  h[12] = static_cast<std::uint8_t>(recipe.period);
  h[13] = static_cast<std::uint8_t>(recipe.channels);
  WriteHeader(slot, h);
  ++count_;
  return slot;
}

// Moves each later entry down one slot and rewrites its slot byte, then erases the freed last
// entry to 0xFF. The records stay where they were in flash, and an out-of-range slot is ignored.
void RecorderModel::DeleteProcess(int slot) {
  if (slot < 0 || slot >= count_) return;
  for (int j = slot; j + 1 < count_; ++j) {
    Header h = HeaderAt(j + 1);
    h[3] = static_cast<std::uint8_t>(j);  // entries keep their position as slot number
    WriteHeader(j, h);
  }
  --count_;
  Header erased;
  erased.fill(0xFF);
  WriteHeader(count_, erased);
}

// Reads points times channels times 2 bytes from the header's 17-bit start address, with the same
// wrap as AddProcess; an address beyond flash reads as 0xFF.
Bytes RecorderModel::ProcessData(int slot) const {
  Header h = HeaderAt(slot);
  std::size_t a = Le32(&h[0]) & 0x1FFFF;
  std::size_t size = std::size_t(Le16(&h[10])) * h[13] * 2;
  Bytes out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(a < kFlashSize ? flash_[a] : 0xFF);
    if (++a >= kFlashSize) a = kDataStart;
  }
  return out;
}

// The clock counts from the last SetClock, adding the whole seconds elapsed, rounded down.
// Example: set at nowUs 1e6 and read at 3.5e6 gives the set time plus 2 s.
DateTime RecorderModel::ClockAt(double nowUs) const {
  return FromSeconds(clockBase_ + static_cast<std::int64_t>(std::floor((nowUs - clockSetUs_) / 1e6)));
}

void RecorderModel::SetClock(const DateTime& t, double nowUs) {
  clockBase_ = ToSeconds(t);
  clockSetUs_ = nowUs;
}

// A copy of the newest directory entry (all zeros when there is none), with bit 5 of byte 2 (bit
// 21 of the address word) forced to the current sensor setting.
Header RecorderModel::DiagnosticsHeader() const {
  Header h{};
  if (count_ > 0) h = HeaderAt(count_ - 1);
  if (sht21_)
    h[2] |= 0x20;
  else
    h[2] &= static_cast<std::uint8_t>(~0x20);
  return h;
}

// Drops a half-received frame, a pending pair and any follow-up phase.
void RecorderModel::ResetLink() {
  phase_ = Phase::kIdle;
  frame_.clear();
  pair_.clear();
}

// While faults.badEchoes is above 0, each echo is XORed with 0x5A and the count drops by one, so a
// count of 2 spoils the next two acknowledgements.
std::uint8_t RecorderModel::Ack(std::uint8_t value) {
  if (faults.badEchoes > 0) {
    --faults.badEchoes;
    return static_cast<std::uint8_t>(value ^ 0x5A);
  }
  return value;
}

// Emits faults.noiseBytes pseudo-random bytes and leaves the count at 0. The seed persists within
// a model, so each new model starts the same sequence again.
void RecorderModel::Noise(Bytes& out) {
  for (; faults.noiseBytes > 0; --faults.noiseBytes) {
    noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
    out.push_back(static_cast<std::uint8_t>(noiseSeed_ >> 16));
  }
}

// Appends the reply bytes covered[replyFrom..] and the checksum of all of covered.
void RecorderModel::AppendChecksummed(Bytes& out, const Bytes& covered, std::size_t replyFrom) {
  // The request bytes before replyFrom count in the checksum but are not sent again.
  out.insert(out.end(), covered.begin() + static_cast<long>(replyFrom), covered.end());
  std::uint16_t cs = FrameChecksum(covered);
  if (faults.badChecksums > 0) {
    --faults.badChecksums;
    cs ^= 0x00FF;
  }
  PutLe16(out, cs);
}

// Takes one byte that arrived at nowUs (microseconds). In kIdle it gathers request frames;
// kFlashAddress gathers a 3-byte address; every other phase collects two bytes for HandlePair.
void RecorderModel::Receive(std::uint8_t byte, double nowUs, Bytes& out) {
  // A long gap resets the link only when something is pending; lastByteUs_ is updated for every
  // byte.
  if ((phase_ != Phase::kIdle || !frame_.empty() || !pair_.empty()) && nowUs - lastByteUs_ > kResetGapUs) ResetLink();
  lastByteUs_ = nowUs;

  switch (phase_) {
    case Phase::kIdle:
      frame_.push_back(byte);
      // A first byte that begins no request is dropped at once, so stray bytes between requests
      // are skipped.
      if (frame_.size() == 1 && RequestLength(byte) == 0) {
        frame_.clear();
        return;
      }
      // The second byte must be the bitwise complement of the code, for example 0x05 followed by
      // 0xFA.
      if (frame_.size() == 2 && byte != static_cast<std::uint8_t>(~frame_[0])) {
        // Not a request start: look for one from the second byte on.
        frame_.erase(frame_.begin());
        if (RequestLength(frame_[0]) == 0) frame_.clear();
        return;
      }
      // The finished frame is moved out before Handle runs, so Handle starts with an empty frame_
      // and may set a new phase.
      if (frame_.size() >= 2 && static_cast<int>(frame_.size()) == RequestLength(frame_[0])) {
        Bytes frame;
        frame.swap(frame_);
        Handle(frame, out);
      }
      return;
    case Phase::kFlashAddress:
      frame_.push_back(byte);
      // Three little-endian address bytes. 0xFFFFFF ends the dump; any other address is kept in
      // slot_ and answered with its checksum, whose low byte passes through Ack.
      if (frame_.size() == 3) {
        if (frame_[0] == 0xFF && frame_[1] == 0xFF && frame_[2] == 0xFF) {
          phase_ = Phase::kIdle;  // the end of the dump
        } else {
          slot_ = frame_[0] | (frame_[1] << 8) | (frame_[2] << 16);
          std::uint16_t cs = FrameChecksum(frame_);
          Noise(out);
          out.push_back(Ack(static_cast<std::uint8_t>(cs)));
          out.push_back(static_cast<std::uint8_t>(cs >> 8));
          phase_ = Phase::kFlashAccept;
        }
        frame_.clear();
      }
      return;
    default:
      pair_.push_back(byte);
      if (pair_.size() == 2) {
        std::uint8_t a = pair_[0], b = pair_[1];
        pair_.clear();
        HandlePair(a, b, nowUs, out);
      }
      return;
  }
}

// The phase is consumed first, so any answer other than the expected one returns to kIdle. The
// expected answer is the phase's code sent twice: 0x05 for the directory, 0x06 for a process, 0x07
// for a delete, 0x0C for a flash page.
void RecorderModel::HandlePair(std::uint8_t a, std::uint8_t b, double nowUs, Bytes& out) {
  const Phase phase = phase_;
  phase_ = Phase::kIdle;
  // During a flash dump, 0x0C 0xF3 (the code plus its complement) starts address collection again
  // without a reply.
  if (phase == Phase::kFlashAccept && a == 0x0C && b == 0xF3) {
    phase_ = Phase::kFlashAddress;  // the program starts the page again
    return;
  }
  const std::uint8_t code = phase == Phase::kDirAccept    ? 0x05
                            : phase == Phase::kProcAccept ? 0x06
                            : phase == Phase::kDelConfirm ? 0x07
                                                          : 0x0C;
  if (a == code && b == code) {
    switch (phase) {
      case Phase::kDirAccept: {
        // The listing's checksum continues from the register saved by the 0x05 reply, so it covers
        // that reply's bytes and every header.
        std::uint16_t reg = dirRegister_;
        for (int i = 0; i < count_; ++i) {
          Header h = HeaderAt(i);
          out.insert(out.end(), h.begin(), h.end());
          for (auto x : h) reg = ChecksumUpdate(reg, x);
        }
        if (faults.badChecksums > 0) {
          --faults.badChecksums;
          reg ^= 0x00FF;
        }
        PutLe16(out, reg);
        return;
      }
      case Phase::kProcAccept: {
        Bytes data = ProcessData(slot_);
        // cutStreamAfter trims a single transfer to that many bytes and then resets to -1.
        if (faults.cutStreamAfter >= 0) {
          data.resize(std::min<std::size_t>(data.size(), static_cast<std::size_t>(faults.cutStreamAfter)));
          faults.cutStreamAfter = -1;
        }
        out.insert(out.end(), data.begin(), data.end());
        return;
      }
      case Phase::kDelConfirm:
        DeleteProcess(slot_);
        out.push_back(Ack(0x07));
        return;
      case Phase::kFlashAccept: {
        Bytes page;
        // A page is the 256 bytes from the received address, reading 0xFF past the end of flash;
        // afterwards the phase returns to waiting for the next address.
        for (int i = 0; i < 256; ++i) {
          std::size_t at = static_cast<std::size_t>(slot_) + i;
          page.push_back(at < kFlashSize ? flash_[at] : 0xFF);
        }
        out.insert(out.end(), page.begin(), page.end());
        std::uint16_t cs = FrameChecksum(page);
        if (faults.badChecksums > 0) {
          --faults.badChecksums;
          cs ^= 0x00FF;
        }
        PutLe16(out, cs);
        phase_ = Phase::kFlashAddress;
        return;
      }
      default: return;
    }
  }
  // A 0x00 0x00 answer to an offered process declines it, and nothing is sent.
  if (phase == Phase::kProcAccept && a == 0 && b == 0) return;  // declined
  // Anything else starts a new request.
  Receive(a, nowUs, out);
  Receive(b, nowUs, out);
}

// Each code is logged in requests, even when faults.silentRequests suppresses the reply. Reply
// checksums cover the code and its complement as well as the payload, though those two bytes are
// not sent back.
void RecorderModel::Handle(const Bytes& frame, Bytes& out) {
  const std::uint8_t code = frame[0];
  requests.push_back(code);
  if (faults.silentRequests > 0) {
    --faults.silentRequests;
    return;
  }
  Noise(out);
  auto checksumOk = [&](std::size_t covered) { return FrameChecksum(frame.data(), covered) == Le16(&frame[covered]); };
  Bytes c(frame.begin(), frame.begin() + 2);  // the bytes a reply checksum covers
  switch (code) {
    case 0x01: {
      std::string text = firmware;
      // The firmware text is padded with spaces or cut to exactly 10 bytes.
      text.resize(10, ' ');
      c.insert(c.end(), text.begin(), text.end());
      AppendChecksummed(out, c, 2);
      break;
    }
    case 0x11: {
      std::string text = deviceType;
      text.resize(3, ' ');
      c.insert(c.end(), text.begin(), text.end());
      AppendChecksummed(out, c, 2);
      break;
    }
    case 0x02:
      // Requests that change state act only when their checksum matches; otherwise the reply is
      // 0x00 and nothing changes.
      if (checksumOk(8)) {
        // Frame bytes 2-7 are seconds, minutes, hours, day, month and year minus 2000; the clock
        // restarts from the arrival time of the frame's last byte.
        SetClock(DateTime{2000 + frame[7], frame[6], frame[5], frame[4], frame[3], frame[2]}, lastByteUs_);
        out.push_back(Ack(0x02));
      } else {
        out.push_back(0x00);
      }
      break;
    case 0x03:
      PutLe16(c, job.delay);
      PutLe16(c, job.points);
      c.push_back(job.period);
      AppendChecksummed(out, c, 2);
      break;
    case 0x04:
      if (checksumOk(7)) {
        job.delay = Le16(&frame[2]);
        job.points = Le16(&frame[4]);
        job.period = frame[6];
        out.push_back(Ack(0x04));
      } else {
        out.push_back(0x00);
      }
      break;
    case 0x05: {
      for (auto v : battery) PutLe16(c, v);
      // directoryCount, when set, replaces the reported count for one reply only; the byte after
      // it is always 0.
      c.push_back(static_cast<std::uint8_t>(faults.directoryCount >= 0 ? faults.directoryCount : count_));
      faults.directoryCount = -1;
      c.push_back(0);
      // Saved so that the directory listing that follows continues this checksum.
      dirRegister_ = FrameChecksum(c);
      AppendChecksummed(out, c, 2);
      phase_ = Phase::kDirAccept;
      break;
    }
    case 0x06: {
      int n = frame[2];
      // A slot past the count, or one listed in emptySlots, is answered with 0xFF and leaves the
      // phase idle.
      if (n >= count_ || faults.emptySlots.count(n)) {
        out.push_back(0xFF);
        break;
      }
      c.push_back(frame[2]);
      Header h = HeaderAt(n);
      c.insert(c.end(), h.begin(), h.end());
      // The checksum also covers the slot byte, which is not sent back.
      AppendChecksummed(out, c, 3);
      slot_ = n;
      phase_ = Phase::kProcAccept;
      break;
    }
    case 0x07: {
      // A delete waits for confirmation: the request's own checksum is echoed, and the deletion
      // happens only after 0x07 0x07.
      std::uint16_t cs = FrameChecksum(frame.data(), 3);
      out.push_back(Ack(static_cast<std::uint8_t>(cs)));
      out.push_back(static_cast<std::uint8_t>(cs >> 8));
      slot_ = frame[2];
      phase_ = Phase::kDelConfirm;
      break;
    }
    case 0x08:
      if (checksumOk(2)) {
        ClearArchive();
        out.push_back(Ack(0x08));
      } else {
        out.push_back(0x00);
      }
      break;
    case 0x09:
      PutLe32(c, a1);
      PutLe32(c, a0);
      AppendChecksummed(out, c, 2);
      break;
    case 0x0A:
      if (checksumOk(10)) {
        a1 = Le32(&frame[2]);
        a0 = Le32(&frame[6]);
        out.push_back(Ack(0x0A));
      } else {
        out.push_back(0x00);
      }
      break;
    case 0x0B: {
      // The status reply carries no checksum: clock, a zero alarm, 16 zero bytes, the raw sensor
      // values, then the diagnostics header.
      DateTime t = ClockAt(lastByteUs_);
      for (int v : {t.second, t.minute, t.hour, t.day, t.month, t.year - 2000})
        out.push_back(static_cast<std::uint8_t>(v));
      out.insert(out.end(), {0, 0, 0, 0});  // alarm: seconds, minutes, hours, spare
      out.insert(out.end(), 16, 0);         // a block the program does not interpret
      PutLe16(out, rawT);
      PutLe16(out, rawRH);
      PutLe16(out, rawShrink);
      Header h = DiagnosticsHeader();
      out.insert(out.end(), h.begin(), h.end());
      break;
    }
    // Nothing is sent; the following three bytes are the first page address.
    case 0x0C: phase_ = Phase::kFlashAddress; break;
    case 0x0D:
      // Starting needs 0x3F 0x5A after the code; the reply is 0x0D, then 0x01 if recording was
      // already on or 0x0D if it was not.
      if (frame[2] != 0x3F || frame[3] != 0x5A) break;
      out.push_back(0x0D);
      out.push_back(recording ? 0x01 : 0x0D);
      recording = true;
      break;
    case 0x0E:
      // Stopping needs 0xC0 0xA5; the reply is 0x0E, then 0x0E if recording was on or 0x00 if it
      // was not.
      if (frame[2] != 0xC0 || frame[3] != 0xA5) break;
      out.push_back(0x0E);
      out.push_back(recording ? 0x0E : 0x00);
      recording = false;
      break;
  }
}

}  // namespace sim
