#include "sim/loggersim.h"

#include "core/daynumber.h"
#include "download/memoryimage.h"
#include "logger/loggerheader.h"
#include "sim/memoryserver.h"

#include <algorithm>
#include <cmath>

namespace zurozi::sim {
namespace {

constexpr std::size_t kShortRequest = 5;  // $ ! S S CR, $ ! S M CR, $ ! S D CR
// $ ! M B, address, block size, CR. The setup panel's header request adds
// seven FFh and a 00h, which start no request and are dropped.
constexpr std::size_t kBlockRequest = 9;
constexpr std::size_t kExtraRequest = 3;  // A5 01 5A
constexpr std::size_t kSetupFrame = 17;
constexpr std::size_t kServiceFrame = 16;
constexpr std::uint32_t kHeaderAddress = 0xC00000;

bool Starts(std::span<const std::uint8_t> p, std::initializer_list<std::uint8_t> head) {
  return p.size() >= head.size() && std::equal(head.begin(), head.end(), p.begin());
}

}  // namespace

std::array<std::uint8_t, 256> SampleLoggerHeader() {
  std::array<std::uint8_t, 256> h{};
  for (std::size_t i = 24; i < h.size(); ++i) h[i] = std::uint8_t(i);
  h[1] = 0;    // 08:30:00
  h[2] = 30;
  h[3] = 8;
  h[4] = 1;    // 1 March 2024
  h[5] = 3;
  h[6] = 24;
  h[7] = 0;
  h[8] = 6;    // 1 minute
  h[13] = 8;   // 512 KiB
  h[16] = 10;  // level sensor
  h[17] = 1;
  h[18] = 40;
  h[19] = 0;
  return h;
}

LoggerRecordBytes DemoLoggerSample(std::int64_t index, std::int32_t intervalSeconds) {
  const double day = double(index) * intervalSeconds / 86400.0;
  const double swing = std::sin(2 * M_PI * day);
  const int ripple = int(index % 7) * 12;
  return QuillfinSample(2600 + int(1400 * swing) + ripple, 420 + int(260 * std::sin(2 * M_PI * day + 0.6)),
                        88 + int(6 * std::sin(2 * M_PI * day - 1.2)));
}

LoggerSimState DemoLoggerState(std::uint16_t model, std::uint16_t tag, std::uint16_t firmware100,
                               std::uint16_t sensorId, const QDateTime& now) {
  LoggerSimState s;
  s.model = model;
  s.tag = tag;
  s.firmware100 = firmware100;
  s.status = LoggerReading(2600, 420, 88, sensorId);
  s.status.logUsed = 0;
  s.header = SampleLoggerHeader();
  const QDateTime start = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addDays(-3);
  s.header[1] = std::uint8_t(start.time().second());
  s.header[2] = std::uint8_t(start.time().minute());
  s.header[3] = std::uint8_t(start.time().hour());
  s.header[4] = std::uint8_t(start.date().day());
  s.header[5] = std::uint8_t(start.date().month());
  s.header[6] = std::uint8_t(start.date().year() - 2000);
  s.header[7] = 0;   // stops when full
  s.header[8] = 30;  // 5 minutes
  s.sample = DemoLoggerSample;
  return s;
}

namespace {

// The logging start on the computer's clock.
std::optional<QDateTime> RealStart(const LoggerSimState& s) {
  const auto startDay = HeaderStartDay(s.header);
  if (!startDay) return std::nullopt;
  return fromDayNumber(*startDay).addMSecs(-s.clockAheadMs);
}

// The stretches in which the logger took no sample: from the record at its
// battery mark on (its pause there), and after a marker (the intervals it
// stands for beyond the samples of its slot). Each is the first sample taken
// later and by how much, in order.
struct Pause {
  std::int64_t sample;
  qint64 ms;
};

std::vector<Pause> Pauses(const LoggerSimState& s) {
  std::vector<Pause> out;
  const int per = SamplesPerRecord(s);
  if (s.batteryMark >= 0 && s.pauseAtMarkMs != 0) out.push_back({s.batteryMark * per, s.pauseAtMarkMs});
  if (s.markerAt >= 0) {
    const double ms = double(s.markerIntervals - per) * HeaderIntervalSeconds(s.header) * 1000.0 / s.clockRate;
    out.push_back({(s.markerAt + 1) * per, std::llround(ms)});
  }
  std::sort(out.begin(), out.end(), [](const Pause& a, const Pause& b) { return a.sample < b.sample; });
  return out;
}

// The pauses before sample k.
std::int64_t PauseBefore(const LoggerSimState& s, std::int64_t k) {
  qint64 ms = 0;
  for (const Pause& p : Pauses(s))
    if (k >= p.sample) ms += p.ms;
  return ms;
}

// How long after its slot's last sample time the logger writes the marker:
// once the stop it stands for is over, when it knows how many intervals it
// missed (the intervals of its stretch beyond its slot's own).
qint64 MarkerWrittenAfterMs(const LoggerSimState& s) {
  if (s.markerAt < 0) return 0;
  const double ms = double(s.markerIntervals - SamplesPerRecord(s)) * HeaderIntervalSeconds(s.header) * 1000.0 /
                    s.clockRate;
  return std::max<qint64>(0, std::llround(ms));
}

// The samples the logger has taken by `at` (computer's clock).
std::int64_t SamplesTakenBy(const LoggerSimState& s, const QDateTime& start, const QDateTime& at) {
  const std::int32_t interval = HeaderIntervalSeconds(s.header);
  std::int64_t due = LoggerSamplesTakenBy(start, interval, at, s.clockRate);
  qint64 paused = 0;
  for (const Pause& p : Pauses(s)) {
    if (due <= p.sample) break;
    paused += p.ms;
    due = std::max(p.sample, LoggerSamplesTakenBy(start, interval, at.addMSecs(-paused), s.clockRate));
  }
  return due;
}

}  // namespace

int SamplesPerRecord(const LoggerSimState& s) { return s.loggingMode == logmode::KvxLogger ? 2 : 1; }

QDateTime LoggerRecordWritten(const LoggerSimState& s, std::int64_t k) {
  const QDateTime last = LoggerRecordTime(s, (k + 1) * SamplesPerRecord(s) - 1);
  return k == s.markerAt ? last.addMSecs(MarkerWrittenAfterMs(s)) : last;
}

QDateTime LoggerRecordTime(const LoggerSimState& s, std::int64_t k) {
  const auto start = RealStart(s);
  if (!start) return {};
  return LoggerSampleTime(*start, HeaderIntervalSeconds(s.header), k, s.clockRate).addMSecs(PauseBefore(s, k));
}

void StartSoThatLogged(LoggerSimState& s, const QDateTime& now, std::int64_t logged) {
  StartSoThatNewestAt(s, now.addSecs(-30), logged);
}

void StartSoThatNewestAt(LoggerSimState& s, const QDateTime& newest, std::int64_t logged) {
  const std::int32_t interval = HeaderIntervalSeconds(s.header);
  const std::int64_t k = std::max<std::int64_t>(logged * SamplesPerRecord(s) - 1, 0);
  // A marker as the newest record was written once its stop was over.
  const qint64 written = logged - 1 == s.markerAt ? MarkerWrittenAfterMs(s) : 0;
  const qint64 sinceFirst = std::llround(double(k) * interval * 1000.0 / s.clockRate) + PauseBefore(s, k) + written;
  const QDateTime exact = newest.addMSecs(s.clockAheadMs - (10000 + sinceFirst));
  const QTime t = exact.time();
  const QDateTime start(exact.date(), QTime(t.hour(), t.minute(), t.second()));
  s.header[1] = std::uint8_t(t.second());
  s.header[2] = std::uint8_t(t.minute());
  s.header[3] = std::uint8_t(t.hour());
  s.header[4] = std::uint8_t(start.date().day());
  s.header[5] = std::uint8_t(start.date().month());
  s.header[6] = std::uint8_t(start.date().year() - 2000);
}

void SetMarker(LoggerSimState& s, std::int64_t k, std::int32_t intervals) {
  s.markerAt = k;
  s.markerIntervals = intervals;
}

void SetBatteryMark(LoggerSimState& s, std::int64_t k, std::int64_t pauseMs) {
  s.batteryMark = k;
  s.pauseAtMarkMs = pauseMs;
  // The record's slot: a memory that wraps writes record k over the slot of
  // the record a whole memory before it.
  const std::int64_t capacity = std::max(HeaderMemoryBytes(s.header), 0) / 4;
  const std::int64_t address = (capacity > 0 ? k % capacity : k) * 4;
  s.header[21] = std::uint8_t(0x80 | (address >> 16 & 0x0F));
  s.header[22] = std::uint8_t(address >> 8);
  s.header[23] = std::uint8_t(address);
}

std::int64_t OldestHeldRecord(const LoggerSimState& s) {
  return std::max<std::int64_t>(s.logged, std::int64_t(s.records.size())) - std::int64_t(s.records.size());
}

SimLogger::SimLogger(LoggerSimState state) : state_(std::move(state)) {
  device_.setResponder([this](std::span<const std::uint8_t> p) { return answer(p); });
}

LoggerSimState SimLogger::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void SimLogger::setState(const LoggerSimState& s) {
  std::lock_guard lock(mutex_);
  state_ = s;
  headerTimed_ = false;
  recordBeforeExtraBytesTaken_ = recordAfterExtraBytesTaken_ = false;
  recordBeforeExtraBytesDue_ = {};
  answers_ = 0;
  recordAfterAnswerDue_ = {};
  recordAfterAnswerMissed_ = false;
  blocksAsked_.clear();
  headerReplyTime_ = {};
  loggedAtInfo_.clear();
  infoAt_.clear();
  loggedAtHeader_ = -1;
  infoBeforeHeader_ = 0;
  served_.clear();
}

void SimLogger::setStatus(const LoggerStatusFrame& f) {
  std::lock_guard lock(mutex_);
  state_.status = f;
}

int SimLogger::identifyRequests() const {
  std::lock_guard lock(mutex_);
  return identifyRequests_;
}

int SimLogger::statusRequests() const {
  std::lock_guard lock(mutex_);
  return statusRequests_;
}

int SimLogger::headerRequests() const {
  std::lock_guard lock(mutex_);
  return headerRequests_;
}

int SimLogger::infoRequests() const {
  std::lock_guard lock(mutex_);
  return infoRequests_;
}

QDateTime SimLogger::headerReplyTime() const {
  std::lock_guard lock(mutex_);
  return headerReplyTime_;
}

std::vector<std::int64_t> SimLogger::loggedAtInfo() const {
  std::lock_guard lock(mutex_);
  return loggedAtInfo_;
}

std::vector<QDateTime> SimLogger::infoReplyTimes() const {
  std::lock_guard lock(mutex_);
  return infoAt_;
}

std::int64_t SimLogger::loggedAtHeader() const {
  std::lock_guard lock(mutex_);
  return loggedAtHeader_;
}

std::size_t SimLogger::infoRepliesBeforeHeader() const {
  std::lock_guard lock(mutex_);
  return infoBeforeHeader_;
}

bool SimLogger::recordAfterAnswerMissed() const {
  std::lock_guard lock(mutex_);
  return recordAfterAnswerMissed_;
}

std::vector<ServedRecord> SimLogger::served() const {
  std::lock_guard lock(mutex_);
  return served_;
}

std::vector<std::uint32_t> SimLogger::blockAddresses() const {
  std::lock_guard lock(mutex_);
  return blockAddresses_;
}

std::vector<Bytes> SimLogger::serviceFrames() const {
  std::lock_guard lock(mutex_);
  return service_;
}

// Requests are taken from the front of the pending bytes by their length;
// a byte that starts no request is dropped.
SimAnswer SimLogger::answer(std::span<const std::uint8_t> p) {
  SimAnswer a;
  if (p.empty()) return a;
  std::lock_guard lock(mutex_);
  logAsTimePasses();
  if (p[0] == 0x24) {
    if (p.size() < 4) return a;
    if (Starts(p, {0x24, 0x21, 0x4D, 0x42})) {
      if (p.size() < kBlockRequest) return a;
      a.consumed = kBlockRequest;
      const int heldBack = timeRecordAfterAnswer();
      const std::uint32_t address = (std::uint32_t(p[4]) << 16) | (std::uint32_t(p[5]) << 8) | p[6];
      if (address >= kHeaderAddress) {
        ++headerRequests_;
        if (address == kHeaderAddress) {
          a.delayMs = timeHeader();
          if (state_.recordAfterExtraBytes && !recordAfterExtraBytesTaken_) {
            // The logger takes its next record a moment from now (on a whole
            // second of its clock), before the header's answer, which waits.
            recordAfterExtraBytesTaken_ = true;
            a.delayMs = takeScheduledRecord(scheduleNextRecord());
          }
          if (!headerReplyTime_.isValid()) {
            headerReplyTime_ = QDateTime::currentDateTime().addMSecs(a.delayMs);
            loggedAtHeader_ = loggedCount();
            infoBeforeHeader_ = loggedAtInfo_.size();
          }
        }
        a.reply = headerReply(address);
        a.delayMs = std::max(a.delayMs, heldBack);
      } else {
        blockAddresses_.push_back(address);
        // A block asked again (its reply came after its time-out) is the same block.
        const bool first = blocksAsked_.insert(address).second;
        a.dropLine = first && std::ssize(blocksAsked_) == state_.dropLineAtBlock;
        if (!a.dropLine) a.reply = memoryReply(address, p[7]);
        a.delayMs = std::max(a.delayMs, heldBack);
      }
      return a;
    }
    if (p.size() < kShortRequest) return a;
    a.consumed = kShortRequest;
    if (Starts(p, {0x24, 0x21, 0x53, 0x53, 0x0D})) {
      ++identifyRequests_;
      if (state_.identifies)
        a.reply = IdentifyReplyModelForm(state_.model, state_.firmware100, state_.option, state_.tag);
      else
        a.reply = state_.wrongIdentifyReply;
    } else if (Starts(p, {0x24, 0x21, 0x53, 0x4D, 0x0D})) {
      ++statusRequests_;
      if (state_.answersStatus) a.reply = LoggerStatusReply(state_.status);
    } else if (Starts(p, {0x24, 0x21, 0x53, 0x44, 0x0D})) {
      ++infoRequests_;
      const int answered = int(loggedAtInfo_.size());
      if (state_.infoRequestsAnswered < 0 || answered < state_.infoRequestsAnswered) {
        a.delayMs = timeRecordAfterAnswer();
        loggedAtInfo_.push_back(loggedCount());
        infoAt_.push_back(QDateTime::currentDateTime());
        a.reply = infoReply();
        if (state_.recordBeforeExtraBytes && !recordBeforeExtraBytesTaken_) {
          // The next record falls due a moment after this answer (on a whole
          // second of the logger's clock), which leaves just before it.
          recordBeforeExtraBytesTaken_ = true;
          recordBeforeExtraBytesDue_ = scheduleNextRecord();
          a.delayMs = std::max(a.delayMs, int(std::max<qint64>(
                                               0, QDateTime::currentDateTime().msecsTo(recordBeforeExtraBytesDue_) - 30)));
        }
      }
    }
    return a;
  }
  if (p[0] == 0xA5) {
    if (p.size() < 2) return a;
    if (p[1] == 0x01) {
      if (p.size() < kExtraRequest) return a;
      a.consumed = kExtraRequest;
      if (p[2] == 0x5A) a.delayMs = timeRecordAfterAnswer();
      // The record due after the information reply that told where it
      // writes: taken before this answer, which waits for it.
      if (p[2] == 0x5A && recordBeforeExtraBytesDue_.isValid()) {
        a.delayMs = std::max(a.delayMs, takeScheduledRecord(recordBeforeExtraBytesDue_));
        recordBeforeExtraBytesDue_ = {};
      }
      if (p[2] == 0x5A && state_.answersExtraBytes) {
        const QByteArray extra = ExtraBytesWithCount(std::uint32_t(intervalCount()) + 1);
        a.reply.assign(extra.begin(), extra.end());
      }
      return a;
    }
    const std::size_t n = p[1] == 'R' ? kSetupFrame : kServiceFrame;
    if (p.size() < n) return a;
    a.consumed = n;
    a.reply = serviceReply(Bytes(p.begin(), p.begin() + std::ptrdiff_t(n)));
    return a;
  }
  a.consumed = 1;
  return a;
}

Bytes SimLogger::headerReply(std::uint32_t address) {
  if (state_.headerRepliesToSkip > 0) {
    --state_.headerRepliesToSkip;
    return {};
  }
  if (address != 0xC00000 && address != 0xC00080) return {};
  Bytes r = {0xFE, 0xFE};
  int sum = 0;
  for (std::uint32_t i = 0; i < 128; ++i) {
    const std::uint32_t at = address - 0xC00000 + i;
    const std::uint8_t v = at < state_.header.size() ? state_.header[at] : 0;
    r.push_back(v);
    sum += v;
  }
  if (state_.headerBadChecksum) ++sum;
  r.push_back(std::uint8_t((sum >> 8) & 0xFF));
  r.push_back(std::uint8_t(sum & 0xFF));
  r.push_back(0xFE);
  return r;
}

// FE FE, the bytes (erased memory reads FFh), their 16-bit sum, FE.
Bytes SimLogger::memoryReply(std::uint32_t address, int size) {
  Bytes r = {0xFE, 0xFE};
  std::uint32_t sum = 0;
  const std::uint64_t logged = std::uint64_t(state_.records.size()) * 4;
  for (int i = 0; i < size; ++i) {
    const std::uint64_t at = std::uint64_t(address) + std::uint64_t(i);
    const std::uint8_t v = at < logged ? state_.records[at / 4][at % 4] : 0xFF;
    r.push_back(v);
    sum += v;
  }
  noteServed(address, size);
  r.push_back(std::uint8_t(sum >> 8));
  r.push_back(std::uint8_t(sum));
  r.push_back(0xFE);
  return r;
}

// Which record each whole slot of a reply held, and when it was read.
void SimLogger::noteServed(std::uint32_t address, int size) {
  const std::int64_t held = std::int64_t(state_.records.size());
  const std::int64_t capacity = std::max<std::int64_t>(HeaderMemoryBytes(state_.header) / 4, held);
  const std::int64_t logged = loggedCount();
  const QDateTime now = QDateTime::currentDateTime();
  for (std::int64_t at = (std::int64_t(address) + 3) / 4 * 4; at + 4 <= std::int64_t(address) + size; at += 4) {
    const std::int64_t slot = at / 4;
    if (slot >= capacity) break;
    if (std::size_t(slot) >= served_.size()) served_.resize(std::size_t(slot) + 1);
    // The newest record written to that slot.
    const std::int64_t k = slot < held ? logged - 1 - (logged - 1 - slot) % capacity : -1;
    served_[std::size_t(slot)] = {k, now, slot < held ? state_.records[std::size_t(slot)] : LoggerRecordBytes{}};
  }
}

// The logging mode, the end of the log, the sensor ID as the logger's serial
// and the firmware.
Bytes SimLogger::infoReply() const {
  return LoggerInfoReply(std::uint8_t(state_.loggingMode), writePosition(), state_.status.sensorId,
                         state_.firmware100);
}

// The first header request of a log timed to the header's reply: the log's
// start moves so that the newest record was taken on a whole second, and the
// reply is held back until headerAfterNewestMs after it.
int SimLogger::timeHeader() {
  if (headerTimed_) return 0;
  if (state_.nextAfterHeaderMs) {
    // The newest record's last sample one record's samples before the next.
    headerTimed_ = true;
    const qint64 record = qint64(HeaderIntervalSeconds(state_.header)) * SamplesPerRecord(state_) * 1000;
    StartSoThatNewestAt(state_, QDateTime::currentDateTime().addMSecs(*state_.nextAfterHeaderMs - record),
                        loggedCount());
    return 0;
  }
  if (!state_.headerAfterNewestMs) return 0;
  headerTimed_ = true;
  const QDateTime now = QDateTime::currentDateTime();
  const qint64 after = *state_.headerAfterNewestMs;
  // The first whole second from which the reply, after the wait, leaves at
  // least 20 ms from now.
  const qint64 earliest = now.toMSecsSinceEpoch() + 20 - after;
  const QDateTime newest = QDateTime::fromMSecsSinceEpoch((earliest + 999) / 1000 * 1000);
  StartSoThatNewestAt(state_, newest, loggedCount());
  return int(now.msecsTo(newest.addMSecs(after)));
}

QDateTime SimLogger::scheduleNextRecord(qint64 leadMs) {
  const QDateTime now = QDateTime::currentDateTime();
  const qint64 ms = now.toMSecsSinceEpoch() + 50 + leadMs;
  const QDateTime due = QDateTime::fromMSecsSinceEpoch((ms + 999) / 1000 * 1000);
  StartSoThatNewestAt(state_, due, loggedCount() + 1);
  return due;
}

// The record is put on the first whole second of the logger's clock at
// least 50 ms on, at the n-th answer; where n is later than the third (the
// header's first half, which holds the start), at the third, and then as much
// later as the questions up to the n-th may take under load, 400 ms each.
// The answers from there to the n-th are held back, each at most 600 ms (well
// within a reply's time-out) and each before the n-th leaving those 400 ms
// for each question after it, so that the n-th leaves by 30 ms before the
// record; the answer after the n-th is made once the record is in.
int SimLogger::timeRecordAfterAnswer() {
  const int n = state_.recordAfterAnswer;
  if (n <= 0) return 0;
  const int m = ++answers_;
  constexpr qint64 MostHeldBackMs = 600, PerQuestionMs = 400;
  constexpr int StartReadAt = 3;
  if (m == std::min(n, StartReadAt)) recordAfterAnswerDue_ = scheduleNextRecord(PerQuestionMs * std::max(0, n - m));
  if (!recordAfterAnswerDue_.isValid()) return 0;
  const QDateTime now = QDateTime::currentDateTime();
  if (m == n + 1) {
    const int wait = takeScheduledRecord(recordAfterAnswerDue_);
    recordAfterAnswerDue_ = {};
    return wait;
  }
  if (m > n) return 0;
  if (m == n && now >= recordAfterAnswerDue_) recordAfterAnswerMissed_ = true;
  const qint64 left = now.msecsTo(recordAfterAnswerDue_) - 30 - PerQuestionMs * (n - m);
  return int(std::clamp<qint64>(left, 0, MostHeldBackMs));
}

int SimLogger::takeScheduledRecord(const QDateTime& due) {
  logAsTimePasses(std::max(due, QDateTime::currentDateTime()));
  return int(std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(due) + 5));
}

void SimLogger::logAsTimePasses() { logAsTimePasses(QDateTime::currentDateTime()); }

void SimLogger::logAsTimePasses(const QDateTime& now) {
  if (!state_.sample) return;
  const auto start = RealStart(state_);
  const std::int32_t interval = HeaderIntervalSeconds(state_.header);
  if (!start || interval <= 0) return;
  // The records whose time has come: sample k is taken 10 s + k intervals
  // of the logger's clock after the start, and a record written once it has
  // its samples.
  const std::int64_t capacity = std::max(HeaderMemoryBytes(state_.header), 0) / 4;
  const bool wraps = state_.header[7] != 0;
  std::int64_t due = SamplesTakenBy(state_, *start, now) / SamplesPerRecord(state_);
  // The marker is written once the stop it stands for is over.
  if (due - 1 == state_.markerAt && now < LoggerRecordWritten(state_, state_.markerAt)) --due;
  if (!wraps) due = std::min(due, capacity);
  if (due <= state_.logged || capacity == 0) return;
  for (std::int64_t i = std::max(state_.logged, due - capacity); i < due; ++i) {
    const std::size_t at = std::size_t(i % capacity);
    if (at >= state_.records.size()) state_.records.resize(at + 1);
    state_.records[at] = i == state_.markerAt ? LoggerMarker(1, state_.markerIntervals)
                                              : state_.sample(i, interval);
  }
  state_.logged = due;
  if (wraps) state_.header[7] = WrapCounterAfter(due, capacity);
  noteLogEnd();
}

// Where the next record goes: the end of the log, or in a wrapped memory the
// oldest record (the memory's start once it has just filled).
std::uint32_t SimLogger::writePosition() const {
  const std::int64_t capacity = std::max(HeaderMemoryBytes(state_.header), 0) / 4;
  const std::int64_t logged = loggedCount();
  const bool wrapped = state_.header[7] != 0 && state_.header[7] != 255;
  if (capacity == 0 || logged < capacity || (logged == capacity && !wrapped)) return std::uint32_t(logged * 4);
  return std::uint32_t(logged % capacity * 4);
}

// A log given as records alone counts them.
std::int64_t SimLogger::loggedCount() const {
  return std::max<std::int64_t>(state_.logged, std::int64_t(state_.records.size()));
}

// The logger's own count of its intervals: one a record, and for a marker it
// has written every interval it stands for.
std::int64_t SimLogger::intervalCount() const {
  const std::int64_t logged = loggedCount();
  if (state_.markerAt < 0 || state_.markerAt >= logged) return logged;
  return logged + std::max<std::int64_t>(0, state_.markerIntervals - 1);
}

// The status and the header tell where the log ends.
void SimLogger::noteLogEnd() {
  const std::uint32_t end = writePosition();
  state_.status.logUsed = std::uint32_t(loggedCount() * 4);
  auto& h = state_.header;
  h[9] = end ? 0xAA : 0x00;
  h[10] = std::uint8_t(end >> 16);
  h[11] = std::uint8_t(end >> 8);
  h[12] = std::uint8_t(end);
}

Bytes SimLogger::serviceReply(const Bytes& frame) {
  service_.push_back(frame);
  switch (state_.service) {
    case ServiceAnswer::NoReply: return {};
    case ServiceAnswer::Refuse: return {'N', 'O'};
    case ServiceAnswer::OneByte: return {'O'};
    case ServiceAnswer::Ack: break;
  }
  if (frame.size() == kSetupFrame) {
    // A new log: the start time, wrap-around and interval of the frame, the
    // memory emptied.
    auto& h = state_.header;
    for (int i = 0; i < 6; ++i) h[std::size_t(1 + i)] = frame[std::size_t(3 + i)];
    h[7] = frame[9];
    h[8] = frame[10];
    state_.records.clear();
    state_.logged = 0;
    noteLogEnd();
    return {'O', 'K'};
  }
  if (frame.size() == kServiceFrame && frame[8] == 0xFF && frame[11] == 0xFF) {
    Bytes r = {'O', 'K', std::uint8_t(state_.eepromBanks.size())};
    r.insert(r.end(), state_.eepromBanks.begin(), state_.eepromBanks.end());
    return r;
  }
  if (frame.size() == kServiceFrame && frame[8] == 0x00 && frame[11] == 0x00)
    state_.status.sensorId = std::uint16_t(frame[9] << 8 | frame[10]);
  return {'O', 'K'};
}

}  // namespace zurozi::sim
