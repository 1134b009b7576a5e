#pragma once
// A simulated Quillfin logger for the real-time monitor, its setup panel and
// log retrievals: it answers the identification, the status query, memory
// block requests ($ ! M B: the header at C00000h, the logging memory below;
// the setup panel's 17-byte header request starts with the same nine bytes),
// the logging-information request ($ ! S D), the extra-bytes request
// (A5 01 5A) and the service frames (setup write, sensor-ID change, memory
// test). A setup write starts a new log: the header takes the new start
// time, wrap-around and interval and the memory is emptied; a sensor-ID
// change gives the sensor its new ID.
#include "sim/instrument.h"
#include "sim/simdevice.h"
#include "sim/zurozirecordbuilder.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace zurozi::sim {

enum class ServiceAnswer { Ack, NoReply, Refuse, OneByte };

struct LoggerSimState {
  bool identifies = true;
  // Sent in answer to the identification while `identifies` is false (bytes
  // that are no identification reply); empty: no answer.
  Bytes wrongIdentifyReply;
  std::uint16_t model = 60;
  std::uint16_t firmware100 = 121;
  std::uint8_t option = 3;
  bool answersStatus = true;
  LoggerStatusFrame status = LoggerReading(5204, 825, 98, 1);
  std::array<std::uint8_t, 256> header{};
  int headerRepliesToSkip = 0;   // header requests left unanswered first
  bool headerBadChecksum = false;
  ServiceAnswer service = ServiceAnswer::Ack;
  Bytes eepromBanks = {0xFF, 0xF6};
  std::uint16_t tag = 1;
  // The log in memory from address 0: oldest record first until the memory
  // wraps, then a ring whose oldest record lies at the write position.
  std::vector<LoggerRecordBytes> records;
  // Samples logged since the start; above the memory's capacity once a
  // logger that wraps (header byte 7 not 0) has filled it.
  std::int64_t logged = 0;
  // When set, the logger logs as time passes: before each answer it adds a
  // record from `sample` (record index, the header's interval in seconds)
  // for every record whose time (LoggerRecordTime) has come, until the
  // memory is full; with wrap-around on (header byte 7 not 0) it goes on
  // over the oldest records, counting the passes down in byte 7 (255 before
  // the first wrap, 254 after it, ...).
  std::function<LoggerRecordBytes(std::int64_t index, std::int32_t intervalSeconds)> sample;
  // The logger's clock against the computer's: 1.0001 runs 100 ppm fast. It
  // takes its records and counts its samples (the extra-bytes reply) by its
  // own intervals (LoggerRecordTime).
  double clockRate = 1.0;
  // The logger's clock ahead of the computer's (negative: behind), in ms: the
  // header's start is a time of the logger's clock.
  std::int64_t clockAheadMs = 0;
  // The record at which the logger left its battery mark (header bytes 21 to
  // 23, SetBatteryMark), or -1; the logger paused pauseAtMarkMs there, so
  // that it takes the records from the mark on that much later.
  std::int64_t batteryMark = -1;
  std::int64_t pauseAtMarkMs = 0;
  // The record that is a marker (SetMarker), or -1: the logger took no
  // samples for markerIntervals intervals there, so that it takes the records
  // after it that much later than their slots place them. It writes the
  // marker once that stop is over (when it knows its length), and its own
  // interval count (the extra-bytes reply, less 1) then holds every one of
  // those intervals.
  std::int64_t markerAt = -1;
  std::int32_t markerIntervals = 0;
  // When set, the header is answered this long after the logger took its
  // newest record: at the first header request the log's start moves so that
  // the newest record was taken on a whole second, and the reply waits until
  // this long after it (at most a second from the request).
  std::optional<std::int64_t> headerAfterNewestMs;
  // When set, at the first header request the log's start moves so that the
  // logger takes the last sample of its next record this long after it, or
  // up to a second sooner; the reply is not held back.
  std::optional<std::int64_t> nextAfterHeaderMs;
  // Whether it answers the extra-bytes request (with its own interval count).
  bool answersExtraBytes = true;
  // When set, the logger takes a record between its first logging-information
  // reply and its answer to the extra-bytes request, whose count holds it:
  // at the information request its start moves so that its next record falls
  // due on a whole second just after that reply leaves.
  bool recordBeforeExtraBytes = false;
  // When set, the logger takes a record after its first answer to the
  // extra-bytes request, before its answer to the first request for the
  // header (so that the count does not hold it): its start moves so that the
  // record falls due on a whole second just before that answer leaves.
  bool recordAfterExtraBytes = false;
  // When set (n from 1), the logger takes a record between its n-th answer
  // of a retrieval's questions and the next one, whatever they ask: the
  // logging information (the places), the extra bytes (the count) and the
  // memory blocks (the header's two halves among them) are counted, in the
  // order asked. At the n-th answer, or at the third where n is later (the
  // header's first half still to go out), its start moves so that its next
  // record falls due on a whole second after the n-th; the answers up to the
  // n-th are held back, none by more than a reply may take, so that the n-th
  // leaves just before it, and the next answer waits for it.
  int recordAfterAnswer = 0;
  // The logging mode of the information reply: 127 the Quillfin, 113 the KVX,
  // whose records hold two samples one interval apart: it writes a record
  // when it has taken its second sample (`sample` gives record k, `logged`
  // and the times below count records).
  std::int16_t loggingMode = logmode::QuillfinLogger;
  // The line drops instead of the reply to the first request for the n-th
  // memory block asked (from 1, the header's not counted, a block asked
  // again counted once); 0: never.
  int dropLineAtBlock = 0;
  // The logging-information requests answered; those after them get no
  // reply (a logger that answers where it writes only before the header).
  // -1: every one.
  int infoRequestsAnswered = -1;
};

// Samples a record of the logger holds.
int SamplesPerRecord(const LoggerSimState& s);

// The slot of a memory reply: the record it held when it was read, and when,
// and its bytes as they went out.
struct ServedRecord {
  std::int64_t record = -1;  // -1: never read
  QDateTime at;
  LoggerRecordBytes bytes{};
};

// A header of a logger that logs every minute into 512 KiB, started
// 2024-03-01 08:30:00, level sensor, no profile.
std::array<std::uint8_t, 256> SampleLoggerHeader();

// The logger zurozi-sim runs for a logger model: sensor `sensorId`, logging
// every five minutes since three days before `now` and on from there, with
// a daily swing of level, velocity and temperature.
LoggerSimState DemoLoggerState(std::uint16_t model, std::uint16_t tag, std::uint16_t firmware100,
                               std::uint16_t sensorId, const QDateTime& now);
// When the logger takes sample k (from 0) of the log its header describes,
// on the computer's clock: 10 seconds after the header's start time (local
// wall clock, of the logger's clock: clockAheadMs), then one every interval
// of its own clock (clockRate), the samples from the battery mark's record
// on pauseAtMarkMs later. Invalid when the header holds no start time. For the
// Quillfin, whose records hold a sample each, the time of record k.
QDateTime LoggerRecordTime(const LoggerSimState& s, std::int64_t k);
// When the logger writes record k into its memory: when it has taken the
// record's last sample; a marker once the stop it stands for is over.
QDateTime LoggerRecordWritten(const LoggerSimState& s, std::int64_t k);
// Sets the header's start (whole seconds) so that by `now` the logger has
// taken `logged` records on its own clock (s.clockRate), the newest about
// half a minute before `now`; the next is most of an interval away.
void StartSoThatLogged(LoggerSimState& s, const QDateTime& now, std::int64_t logged);
// Sets the header's start (whole seconds, rounded down) so that the logger
// takes record logged - 1 at `newest` or up to a second before it.
void StartSoThatNewestAt(LoggerSimState& s, const QDateTime& newest, std::int64_t logged);
// Makes record k a marker (event code 1) standing for `intervals` intervals.
void SetMarker(LoggerSimState& s, std::int64_t k, std::int32_t intervals);
// Leaves the battery mark at record k of the log (in its slot of the memory
// the header describes), the logger pausing pauseMs there.
void SetBatteryMark(LoggerSimState& s, std::int64_t k, std::int64_t pauseMs);
// The index of the oldest record the memory holds (0 until it wraps).
std::int64_t OldestHeldRecord(const LoggerSimState& s);

// Record `index` of that log when it logs every `intervalSeconds`.
LoggerRecordBytes DemoLoggerSample(std::int64_t index, std::int32_t intervalSeconds);

class SimLogger {
 public:
  explicit SimLogger(LoggerSimState state = {});
  SimLogger(const SimLogger&) = delete;
  SimLogger& operator=(const SimLogger&) = delete;

  bool ok() const { return device_.ok(); }
  const std::string& devicePath() const { return device_.devicePath(); }
  SimDevice& device() { return device_; }

  LoggerSimState state() const;
  void setState(const LoggerSimState& s);
  void setStatus(const LoggerStatusFrame& f);

  int identifyRequests() const;
  int statusRequests() const;
  int headerRequests() const;
  int infoRequests() const;
  // When the reply to the first request for the header's first half was
  // sent (its wait included); invalid before that request.
  QDateTime headerReplyTime() const;
  // The records logged when each logging-information reply was made, in
  // order; when the first reply of the header's first half was made, and how
  // many information replies came before it.
  std::vector<std::int64_t> loggedAtInfo() const;
  // When each logging-information reply was made, in order.
  std::vector<QDateTime> infoReplyTimes() const;
  std::int64_t loggedAtHeader() const;
  std::size_t infoRepliesBeforeHeader() const;
  // Whether the record of recordAfterAnswer fell due before the n-th answer
  // had been made (the questions came too slowly): it then lies in an
  // earlier gap than the one asked for.
  bool recordAfterAnswerMissed() const;
  // Each slot of the memory as the memory block replies last read it.
  std::vector<ServedRecord> served() const;
  // Addresses of the memory block requests below the header, in order.
  std::vector<std::uint32_t> blockAddresses() const;
  // Service frames received, whole.
  std::vector<Bytes> serviceFrames() const;

 private:
  SimAnswer answer(std::span<const std::uint8_t> pending);
  Bytes headerReply(std::uint32_t address);
  Bytes memoryReply(std::uint32_t address, int size);
  void noteServed(std::uint32_t address, int size);
  Bytes infoReply() const;
  Bytes serviceReply(const Bytes& frame);
  int timeHeader();
  void logAsTimePasses();
  void logAsTimePasses(const QDateTime& now);
  void noteLogEnd();
  std::uint32_t writePosition() const;
  std::int64_t loggedCount() const;
  std::int64_t intervalCount() const;

  mutable std::mutex mutex_;
  LoggerSimState state_;
  bool headerTimed_ = false;
  bool recordBeforeExtraBytesTaken_ = false;
  bool recordAfterExtraBytesTaken_ = false;
  QDateTime recordBeforeExtraBytesDue_;
  // recordAfterAnswer: the questions answered, and when the record falls
  // due (invalid until it is scheduled and once it is taken).
  int answers_ = 0;
  QDateTime recordAfterAnswerDue_;
  bool recordAfterAnswerMissed_ = false;
  // Counts an answer to a question of the retrieval; returns how long it
  // waits, for the record of recordAfterAnswer.
  int timeRecordAfterAnswer();
  // Moves the log's start so that the next record falls due on the first
  // whole second at least 50 ms (and leadMs more) from now; returns when.
  QDateTime scheduleNextRecord(qint64 leadMs = 0);
  // Takes the record due then; returns how long an answer waits for it.
  int takeScheduledRecord(const QDateTime& due);
  QDateTime headerReplyTime_;
  std::vector<std::int64_t> loggedAtInfo_;
  std::vector<QDateTime> infoAt_;
  std::int64_t loggedAtHeader_ = -1;
  std::size_t infoBeforeHeader_ = 0;
  std::vector<ServedRecord> served_;
  int identifyRequests_ = 0, statusRequests_ = 0, headerRequests_ = 0, infoRequests_ = 0;
  std::vector<std::uint32_t> blockAddresses_;
  std::set<std::uint32_t> blocksAsked_;
  std::vector<Bytes> service_;
  SimDevice device_;  // last: its thread stops before the state goes
};

}  // namespace zurozi::sim
