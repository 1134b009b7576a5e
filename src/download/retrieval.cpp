#include "download/retrieval.h"

#include "core/errors.h"
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "download/blockaddress.h"
#include "download/decoders/do3format.h"
#include "download/decoders/lg2.h"
#include "download/decoders/zurozirecord.h"
#include "download/logfileread.h"
#include "link/linktexts.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zurozi {
namespace {

constexpr int InfoMaxRequests = 8;
constexpr int FailureStreakLimit = 16;  // the user is asked at the 17th failure in a row
constexpr int InfoIdle = 0, InfoSending = 1, InfoWaiting = 2, InfoParsing = 3, InfoGivenUp = 4;
constexpr int TransferSetUp = 0, TransferSending = 1, TransferGivenUp = 3;

const QString CallLostError = QStringLiteral("Telephone Connection Lost");
const QString IncompleteTitle = QStringLiteral("Download Incomplete");
// A reading whose time counts over records that did not come, each as one
// interval, is off by any stretch the logger skipped among them: earlier than
// shown where it was counted back from the download over the stretch, later
// where it was counted on from before it.
const QString CountedOverMissingText = QStringLiteral(
    " Some readings are dated by counting each record that did not come as one logging interval: "
    "if logging stopped for a while among those records, those readings may be shown up to that long "
    "earlier or later than they were taken.");

// "2 hours", "1 day 3 hours", "15 minutes": a stop's length in words.
QString StopLengthWords(double seconds) {
  const auto s = std::int64_t(std::llround(std::max(0.0, seconds)));
  const std::pair<std::int64_t, const char*> units[] = {
      {s / 86400, "day"}, {s % 86400 / 3600, "hour"}, {s % 3600 / 60, "minute"}, {s % 60, "second"}};
  QStringList words;
  for (const auto& [n, unit] : units)
    if (n > 0) words << QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? "" : "s");
  return words.isEmpty() ? QStringLiteral("0 seconds") : words.join(u' ');
}

// Where the logger's own count shows a stop that no record that came places:
// where the readings were dated as if it lay, and which of them it would
// move, and which way, had it lain elsewhere.
QString StopGuessText(const LoggerStopGuess& g) {
  const QString length = StopLengthWords(g.Seconds);
  const QString text =
      QStringLiteral(" The logger's own count shows that it stopped logging for %1, but no record that came shows when.")
          .arg(length);
  if (!g.OlderReadings)
    return text + QStringLiteral(
                      " The readings are dated as if it stopped before the records that came; had it stopped among "
                      "the newest records, which did not come, the readings are shown up to %1 later than they "
                      "were taken.")
                      .arg(length);
  if (g.ShownLate)
    return text + QStringLiteral(
                      " The readings are dated as if it stopped before the oldest record that came; had it stopped "
                      "among the records that did not come, the readings before the gap are shown up to %1 later "
                      "than they were taken.")
                      .arg(length);
  return text + QStringLiteral(
                    " The readings are dated as if it stopped among the records that did not come; had it stopped "
                    "before the oldest record that came, the readings before the gap are shown up to %1 earlier "
                    "than they were taken.")
                    .arg(length);
}

const QString NotLoggedYet = QStringLiteral(
    "No data has been logged yet. Please wait until at least one interval has passed.");

QString RunTimeErrorText(int error, const QString& doing, bool givingUp) {
  const QString head = QStringLiteral("Error: %1 (%2) occurred while trying to %3")
                           .arg(error).arg(errorText(error), doing);
  return givingUp ? head + QStringLiteral(". Download is too unreliable to continue.")
                  : head + QStringLiteral(". The Serial communication may be bad or the Logged "
                                          "Data may be corrupted, but will try to continue anyways");
}

QString KbOf(ProgressBytes at) {
  return QStringLiteral("%1 of %2 KB").arg(at.done / 1024.0, 0, 'f', 1).arg(at.total / 1024.0, 0, 'f', 1);
}

// The one box of a transfer that ended short: why, how far it came, and what
// the part that came gives. The size of the log is known once its first
// blocks have come (they tell where it ends), and is then the same whenever
// the transfer stops; before that, only what came is said.
QString EndShortText(TransferCut why, int error, ProgressBytes at, bool sizeKnown, bool logShown) {
  QString text;
  switch (why) {
    case TransferCut::Cancelled: text = QStringLiteral("The download was cancelled"); break;
    case TransferCut::CallLost: text = CallLostText() + QStringLiteral(". The download stopped"); break;
    case TransferCut::BadData: text = QStringLiteral("The download was given up on bad data from the instrument"); break;
    default:
      text = QStringLiteral("The instrument stopped answering");
      if (error) text += QStringLiteral(" (Error %1: %2)").arg(error).arg(errorText(error));
      break;
  }
  const QString came = sizeKnown ? KbOf(at) : QStringLiteral("%1 KB").arg(at.done / 1024.0, 0, 'f', 1);
  text += QStringLiteral(" after %1 of the Data Log had been retrieved.").arg(came);
  text += logShown ? QStringLiteral(" The log shows only the part that came and is marked as incomplete.")
                   : QStringLiteral(" No data can be displayed.");
  return text;
}

// The decoder of an instrument log file: 1 the "*.Lg2" one, 0 the "*.log"
// one. The name's extension decides, whatever its case (the folders never
// do); a first byte that is the other format's session marker overrides it.
std::int16_t LogFileTypeOf(const QString& path) {
  const std::optional<std::uint8_t> first = LogFileFirstByte(path);
  if (first == lg2::Marker) return 1;
  if (first == do3::Marker) return 0;
  return QFileInfo(path).suffix().compare(QLatin1String("lg2"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

bool IsLogger(std::int16_t mode) { return mode == logmode::QuillfinLogger || mode == logmode::KvxLogger; }

}  // namespace

QString IncompleteMarkText(ProgressBytes at) {
  return QStringLiteral(" (incomplete: %1 retrieved)").arg(KbOf(at));
}

QString Retrieval::IncompleteMark() const { return cut_ == TransferCut::None ? QString() : IncompleteMarkText(cutAt_); }

Retrieval::Retrieval(RetrievalHost& host, bool silent, bool logFile, int baudOption)
    : host_(host), silent_(silent), logFile_(logFile), baudOption_(baudOption),
      replyTimeout_(DownloadReplyTimeout(baudOption)) {}

ProgressBytes Retrieval::TransferProgress() const {
  if (logFile_) return AddressProgress(image_);
  // Session logging and mode 15 always read their first two blocks; a
  // logger's memory is read from its start once its header is in.
  const bool logger = IsLogger(image_.LoggingMode);
  const int atLeast = logger ? 0 : std::max(2 - dataBlocks_, 0);
  const std::int32_t from = logger && !firstBlocksIn_ ? image_.StartAddress : image_.CurrentAddress;
  const std::int32_t left = BytesLeftToRequest(image_, from, blockSize_, midCrSkipped_, atLeast);
  return {dataBytes_, dataBytes_ + left};
}

std::int16_t Retrieval::DecoderIndex() const {
  if (image_.AreaVelocityFlag) return 4;
  switch (image_.LoggingMode) {
    case logmode::QuillfinLogger: return 3;
    case logmode::KvxLogger: return 5;
    case logmode::DO3: return 7;
    default: return 2;
  }
}

bool Retrieval::Stop(const QString& downloadError, const QString& text, const QString& title) {
  host_.Ended();
  if (!silent_ && !text.isEmpty()) host_.ShowError(text, title);
  host_.SetDownloadError(downloadError);
  proceed_ = false;
  return true;
}

// ---- Step 0 ------------------------------------------------------------------

bool Retrieval::InitStep(bool cancel) {
  if (cancel) return true;
  if (logFile_) return LogFileRoad();
  switch (infoState_) {
    case InfoIdle: return InfoOpenPort();
    case InfoSending: InfoSend(); return infoState_ == InfoGivenUp;
    case InfoWaiting: InfoWait(); return false;
    case InfoParsing: return InfoParse();
    default: return true;
  }
}

bool Retrieval::LogFileRoad() {
  AppSettings& settings = CurrentSettings();
  const LogFileChoice c =
      host_.ChooseLogFile(settings.InstrumentLogFilterIndex, settings.InstrumentLogDir);
  if (!c.chosen || c.path.isEmpty()) {
    proceed_ = false;
    return true;
  }
  settings.InstrumentLogFilterIndex = std::int16_t(c.filterIndex);
  settings.InstrumentLogDir = c.folder;
  logFileName_ = c.path;
  logFileType_ = LogFileTypeOf(c.path);
  image_.EndAddress = std::int32_t(std::min<qint64>(QFileInfo(c.path).size(), INT32_MAX - 1));
  image_.GapStart = image_.EndAddress + 1;
  image_.ReportMode = true;
  proceed_ = true;
  return true;
}

bool Retrieval::InfoOpenPort() {
  QString message;
  const int r = host_.OpenPort(message);
  // A negative result is usable only when the port did open (a modem call
  // holding it); otherwise no request could go out.
  if (r > 0 || (r < 0 && !host_.PortOpen())) {
    const QString text = PortInitErrorText(r, message, host_.PortHeldElsewhere());
    return Stop(QStringLiteral("Comm Port Error"), text, QStringLiteral("Comm Port Error"));
  }
  failureStreak_ = 0;
  infoState_ = InfoSending;
  return false;
}

// A call that is gone ends the information step with its own words: no
// request goes into the dead line, and its port error is no fault to report.
bool Retrieval::InfoCallLost() {
  if (!host_.CallLost()) return false;
  Stop(CallLostError, CallLostText() + QLatin1Char('.'), CallLostError);
  infoState_ = InfoGivenUp;
  return true;
}

void Retrieval::InfoSend() {
  if (InfoCallLost()) return;
  ++failureStreak_;
  host_.SetCaption(QStringLiteral("Retrieving Data Log Information (%1)").arg(failureStreak_));
  host_.Beep();
  infoAskedAt_ = NowSeconds();
  const PortReply reply = host_.RequestLoggingInfo(replyTimeout_);
  if (InfoCallLost()) return;
  if (reply.givenUp) {  // the next call takes the cancel; the request is not counted
    --failureStreak_;
    return;
  }
  if (reply.error) {
    if (InfoRunTimeError(reply.error)) infoState_ = InfoGivenUp;
    return;
  }
  replyBuffer_ = reply.bytes;
  InfoWait();  // the exchange has waited for the reply already
}

void Retrieval::InfoWait() {
  const auto* p = reinterpret_cast<const std::uint8_t*>(replyBuffer_.constData());
  replyValid_ = LoggingInfoFramed({p, std::size_t(replyBuffer_.size())});
  infoState_ = (replyValid_ || failureStreak_ >= InfoMaxRequests) ? InfoParsing : InfoSending;
}

bool Retrieval::InfoRunTimeError(int error) {
  host_.SetDownloadError(QStringLiteral("Download Initialization Error: %1").arg(error));
  const int before = infoErrorCount_++;
  if (before == 0) {
    if (!silent_)
      host_.ShowError(RunTimeErrorText(error, QStringLiteral("initialize the download"), false),
                      QStringLiteral("Error Initializing Download"));
    failureStreak_ = 0;
    infoState_ = InfoSending;
    return false;
  }
  if (before < 3) return false;
  host_.Ended();
  if (!silent_)
    host_.ShowError(RunTimeErrorText(error, QStringLiteral("initialize the download"), true),
                    QStringLiteral("Error Initializing Download"));
  proceed_ = false;
  return true;
}

bool Retrieval::InfoParse() {
  if (!replyValid_)
    return Stop(QStringLiteral("No Download Information"),
                QStringLiteral("Unable to retrieve data logging info from the instrument. Make sure "
                               "the instrument is properly connected to the serial port and the "
                               "correct baud rate is selected."),
                QStringLiteral("No DL Information"));
  const auto* p = reinterpret_cast<const std::uint8_t*>(replyBuffer_.constData());
  LoggingInfo info;
  const InfoOutcome outcome = ParseLoggingInfo({p, std::size_t(replyBuffer_.size())}, info);
  image_.LoggingMode = info.mode;
  image_.AreaVelocityFlag = info.areaVelocity;
  if (outcome == InfoOutcome::NoLogging)
    return Stop(QStringLiteral("Logging not Available"),
                QStringLiteral("The Torvik Instrument that you have connected to does not have "
                               "the Data Logging option enabled."),
                QStringLiteral("Logging not Available"));
  blockSize_ = info.blockSize;
  image_.StartAddress = info.start;
  image_.EndAddress = info.end;
  if (info.mode == logmode::QuillfinLogger || info.mode == logmode::KvxLogger) {
    image_.InfoTime = infoAskedAt_ / 86400.0;
    image_.ExtraBytes = host_.ReadLoggerExtraBytes();
    // A cancel (or the program ending) during that read: no new site is
    // named; the next call takes the cancel.
    if (host_.WaitsGivenUp()) return false;
    // An end address of 0 is an empty memory or a full ring back at its
    // start; the header tells which. The site is named once it is known
    // that there is a log.
    loggerInfo_ = info;
    siteTaken_ = outcome != InfoOutcome::NothingLogged;
    if (siteTaken_ && !TakeLogger(info)) return true;
  } else if (info.mode == logmode::DO3) {
    image_.FormatVariant = info.formatVariant;
    image_.InfoWrapByte = 0;
  } else if (info.byte7) {
    image_.InfoByte7 = *info.byte7;
    image_.InfoByte8 = *info.byte8;
  }
  if (info.firmware) image_.InfoFirmware = *info.firmware;
  replyLength_ = info.mode == logmode::Sessions ? BlockReplyLength(blockSize_, image_.InfoFirmware)
                                                : info.replyLength;
  proceed_ = true;
  image_.ReportMode = true;
  image_.GapStart = image_.EndAddress + 256;
  image_.CurrentAddress = image_.StartAddress;
  image_.InfoEndAddress = image_.EndAddress;
  return true;
}

bool Retrieval::TakeLogger(const LoggingInfo& info) {
  image_.InfoFirmware = *info.firmware;
  image_.SensorSerial = info.loggerSerial;
  SensorRegistry& reg = CurrentSensorRegistry();
  std::int16_t index = FindSensorSite(reg, info.loggerSerial);
  if (index < 0) index = AddSensorSite(reg, info.loggerSerial);
  image_.SensorIndex = index;
  SensorSite& site = reg.sites[std::size_t(index)];
  site.Firmware = image_.InfoFirmware;
  if (site.Name == QLatin1String("New Quillfin") || site.Name.isEmpty())
    NameNewSite(site, info.loggerSerial);
  return true;
}

void Retrieval::NameNewSite(SensorSite& site, std::int32_t serial) {
  const QString fallback = QStringLiteral("Quillfin SN %1").arg(serial);
  if (silent_) {
    site.Name = fallback;
    return;
  }
  const auto name = host_.AskText(QStringLiteral("Please enter a site name for this sensor"),
                                  QStringLiteral("New Quillfin Detected"), fallback);
  site.Name = (!name || name->isEmpty()) ? fallback : *name;
  host_.ChooseUnits(site);
}

// ---- Step 1 ------------------------------------------------------------------

bool Retrieval::TransferStep(bool cancel) {
  const std::int32_t c0 = image_.CurrentAddress;
  if (transferState_ == TransferGivenUp) return true;
  if (cancel) return EndShort(TransferCut::Cancelled);
  // A call that is gone takes no more requests.
  if (host_.CallLost()) return EndShort(TransferCut::CallLost);
  if (ask_ != WriteAsk::None) return AskWritePosition();
  if (transferState_ == TransferSetUp) {
    transferState_ = TransferSending;
    blockCount_ = 0;
    midCrSkipped_ = false;
    image_.ArrivedEnd = image_.StartAddress;
    dataBlocks_ = 0;
    dataBytes_ = 0;
  }
  const std::int32_t address = RequestAddress();
  const std::int32_t last = address < LoggerHeaderAddress ? image_.CurrentAddress + blockSize_ - 1 : 0;
  if (last > MemoryImageLastAddress) return TransferRunTimeError(err::SubscriptOutOfRange, c0);
  const BlockReplyForm form{blockSize_, replyLength_, EchoesAddress(image_.InfoFirmware), address};
  const PortReply reply = RequestBlock(form);
  if (reply.givenUp) {  // neither a good nor a failed block: the next call takes the cancel
    --blockCount_;
    return false;
  }
  if (reply.error) {
    // The request did not complete: it is made again, and still counts as
    // the same request (a logger's header requests among them).
    --blockCount_;
    return TransferRunTimeError(reply.error, c0);
  }
  return GoodBlock(reply.bytes, form);
}

PortReply Retrieval::RequestBlock(const BlockReplyForm& form) {
  ++blockCount_;
  host_.SetCaption(QStringLiteral("Retrieving Data (%1:%2)").arg(blockCount_).arg(failureTotal_));
  trailingAwaited_ = trailing_ != TrailingByte::NotSent;
  const int trailingWait =
      trailingAwaited_ ? TrailingByteWaitMs(baudOption_, trailing_ == TrailingByte::Sent) : 0;
  return host_.RequestBlock(MemoryBlockCommand(form.address, std::uint8_t(blockSize_)), form,
                            replyTimeout_, trailingWait);
}

std::int32_t Retrieval::RequestAddress() const {
  if (IsLogger(image_.LoggingMode) && blockCount_ < 2) return LoggerHeaderAddress + (blockCount_ == 1 ? blockSize_ : 0);
  return image_.CurrentAddress;
}

bool Retrieval::GoodBlock(const QByteArray& reply, const BlockReplyForm& form) {
  replyBuffer_ = reply;
  const auto* p = reinterpret_cast<const std::uint8_t*>(reply.constData());
  const std::span<const std::uint8_t> read{p, std::size_t(reply.size())};
  const BlockReading reading = ReadBlockReply(read, form);
  replyValid_ = reading.good();
  if (!replyValid_) return BlockFailed();
  const std::span<const std::uint8_t> bytes = read.subspan(std::size_t(reading.lead));
  LearnTrailingByte(reading, bytes.size());
  const std::int32_t blockEnd = image_.CurrentAddress + blockSize_;
  std::copy_n(bytes.begin() + 2, blockSize_, image_.LogMemory.begin() + image_.CurrentAddress);
  image_.CurrentAddress = NextBlockAddress(image_, blockEnd, midCrSkipped_);
  if (blockCount_ == 2) {
    if (const auto finished = FirstBlocks()) return *finished;
    firstBlocksIn_ = true;
    if (IsLogger(image_.LoggingMode)) WatchLoggerWrites();
  }
  // A logger's first two blocks are its header, not its memory. The address
  // rules may step back a byte or more: the block came whole all the same.
  if (!IsLogger(image_.LoggingMode) || blockCount_ > 2) {
    image_.ArrivedEnd = std::max({image_.ArrivedEnd, image_.CurrentAddress, blockEnd});
    ++dataBlocks_;
    dataBytes_ += blockSize_;
  }
  if (IsLogger(image_.LoggingMode) && blockCount_ > 2 &&
      watch_.BlockCame(blockEnd - blockSize_, blockSize_, NowSeconds()))
    ask_ = WriteAsk::AfterBlock;
  image_.WrittenOver = std::int32_t(watch_.LeftOut());
  failureStreak_ = 0;
  transferState_ = TransferSending;
  if (MemoryIn() && ask_ == WriteAsk::None) {
    image_.Complete = true;
    return true;
  }
  return false;
}

bool Retrieval::MemoryIn() const { return blockCount_ >= 2 && image_.CurrentAddress >= image_.EndAddress; }

double Retrieval::NowSeconds() { return host_.Now() * 86400.0; }

// The records the logger can write over as the decoder reads its memory; a
// logger that cannot write over any (it stops when full) is not asked. The
// write position of a ring is the one of the information reply, asked for
// before the header: the logger is asked again once the header is in.
void Retrieval::WatchLoggerWrites() {
  const LoggerFamily family = LoggerFamilyOfMode(image_.LoggingMode);
  watch_ = LoggerWriteWatch(LoggerWriteShape(image_, family), infoAskedAt_);
  ask_ = watch_.Active() && LoggerMemoryWrapped(image_.LogHeader) ? WriteAsk::AfterHeader : WriteAsk::None;
}

// One question, where the logger writes now; a question unanswered leaves
// out what the logger may have written over. The line's faults are the next
// block's to meet.
bool Retrieval::AskWritePosition() {
  const double at = NowSeconds();
  const PortReply reply = host_.RequestLoggingInfo(replyTimeout_);
  if (reply.givenUp) return false;  // the next call takes the cancel
  std::optional<std::int32_t> position;
  const auto* p = reinterpret_cast<const std::uint8_t*>(reply.bytes.constData());
  const std::span<const std::uint8_t> bytes{p, std::size_t(reply.bytes.size())};
  LoggingInfo info;
  if (!reply.error && LoggingInfoFramed(bytes) && ParseLoggingInfo(bytes, info) != InfoOutcome::NoLogging &&
      info.mode == image_.LoggingMode)
    position = info.end;
  const bool afterHeader = ask_ == WriteAsk::AfterHeader;
  if (!position) watch_.NoAnswer();
  else if (afterHeader) TakeHeaderWritePosition(*position, at);
  else watch_.WritePositionAt(*position, at);
  ask_ = WriteAsk::None;
  image_.WrittenOver = std::int32_t(watch_.LeftOut());
  // The logger's own count, read again beside that write position: the first
  // was read before the header, and a record written after it is no stop.
  if (position && afterHeader && image_.ExtraBytes.size() > 1) {
    image_.ExtraBytesAfterHeader = host_.ReadLoggerExtraBytes();
    if (host_.WaitsGivenUp()) return false;  // the next call takes the cancel
  }
  if (!MemoryIn()) return false;
  image_.Complete = true;
  return true;
}

// A write position below the one of the information reply went past the
// memory's end in between. The header came between the two, and the
// information step (the logger's extra bytes, the naming of a new logger)
// takes far longer than this question: its wrap counter already counts the
// new pass, whose first record lies at the memory's start. The records
// written since are over the oldest of that ring.
void Retrieval::TakeHeaderWritePosition(std::int32_t position, double at) {
  // The header's own end tells whether it was read after the pass began
  // (its end below the information's) or before, its wrap counter still the
  // old pass's: then the information's places stand.
  const auto& h = image_.LogHeader;
  const std::int32_t headerEnd = h[9] == 0xAA ? (h[10] << 16 | h[11] << 8 | h[12]) : 0;
  if (position < image_.EndBeforeWrap && headerEnd < image_.EndBeforeWrap) {
    image_.EndBeforeWrap = image_.StartAddress;
    watch_ = LoggerWriteWatch(LoggerWriteShape(image_, LoggerFamilyOfMode(image_.LoggingMode)), infoAskedAt_);
  }
  watch_.WritePositionAt(position, at);
  image_.WrittenAfterInfo = std::int32_t(watch_.Written());
}

// A reply led by the byte shows that the instrument sends it, later than the
// wait before this request; a reply that carries it, that it sends it in
// time; one that does not, after a wait for it, that it does not.
void Retrieval::LearnTrailingByte(const BlockReading& reading, std::size_t replySize) {
  if (reading.lead == 1 || replySize > std::size_t(replyLength_)) trailing_ = TrailingByte::Sent;
  else if (trailingAwaited_) trailing_ = TrailingByte::NotSent;
}

std::optional<bool> Retrieval::FirstBlocks() {
  image_.DownloadTime = host_.Now();
  FirstBlocksOutcome outcome = ProcessFirstBlocks(image_);
  host_.SetEstimate(FormatElapsed(
      TransferEstimateSeconds(image_.StartAddress, image_.EndAddress, baudOption_)));
  if (outcome == FirstBlocksOutcome::NoSessions) {
    const bool report = silent_ || host_.AskYesNo(
        QStringLiteral("There are no data logging sessions available to download. Do you wish to "
                       "download the 24hr Report instead?"),
        QStringLiteral("No Sessions Available"), true);
    if (!report) return Stop(QStringLiteral("Data Not Ready"));
    outcome = FirstBlocksAfterReportChoice(image_);
  }
  switch (outcome) {
    case FirstBlocksOutcome::LoggingStopped:
      return Stop(QStringLiteral("Data Not Ready, Logging Stopped"),
                  QStringLiteral("There are no data logging sessions available to download from "
                                 "this instrument. "),
                  QStringLiteral("Logging Stopped"));
    case FirstBlocksOutcome::NoData:
      return Stop(QStringLiteral("Data Not Ready"), NotLoggedYet, QStringLiteral("Data Not Ready"));
    default: break;
  }
  if (IsLogger(image_.LoggingMode) && !siteTaken_) {
    siteTaken_ = true;
    TakeLogger(loggerInfo_);
  }
  return std::nullopt;
}

bool Retrieval::BlockFailed() {
  if (host_.CallLost()) return EndShort(TransferCut::CallLost);
  ++failureStreak_;
  ++failureTotal_;
  transferState_ = TransferSending;
  const int failedAt = blockCount_;
  if (blockCount_ <= 2) {
    blockCount_ = 0;
    image_.CurrentAddress = image_.StartAddress;
    image_.ArrivedEnd = image_.StartAddress;
    dataBlocks_ = 0;
    dataBytes_ = 0;
  }
  if (failureStreak_ <= FailureStreakLimit) return false;
  failureStreak_ = 0;
  host_.Beep();
  bool goOn;
  if (failedAt == 1 || failedAt == 2) {
    goOn = !silent_ && host_.AskYesNo(
        QStringLiteral("Could not retrieve the Header of the Data Logging from the instrument. No "
                       "data can be displayed. Do you wish to try downloading the log again?"),
        QStringLiteral("Received Bad Data"), false);
    blockCount_ = 0;
    image_.CurrentAddress = image_.StartAddress;
  } else {
    goOn = !silent_ && host_.AskYesNo(
        QStringLiteral("Could not retrieve a portion of the Data Logging from the instrument. It "
                       "may be possible to display some of the data. Do you wish to continue "
                       "trying to download the log?"),
        QStringLiteral("Received Bad Data"), false);
  }
  host_.SetDownloadError(QStringLiteral("Received Bad Data"));
  if (goOn) return false;
  // Without the first blocks there is no header and no end of the log:
  // nothing can be decoded.
  if (failedAt == 1 || failedAt == 2) {
    host_.Ended();
    proceed_ = false;
    return true;
  }
  return EndShort(TransferCut::BadData);  // the question was the box
}

// A port error: the request is made again, up to the fourth error in all;
// a port that has closed (the line is lost) takes none.
bool Retrieval::TransferRunTimeError(int error, std::int32_t c0) {
  host_.SetDownloadError(QStringLiteral("Download Error: %1").arg(error));
  if (host_.CallLost()) return EndShort(TransferCut::CallLost);
  if (!host_.PortOpen() || transferErrorCount_++ >= 3) return EndShort(TransferCut::LineLost, error);
  failureStreak_ = 0;
  transferState_ = TransferSending;
  image_.CurrentAddress = c0;
  return false;
}

bool Retrieval::EndShort(TransferCut why, int error) {
  // A block whose question did not go out: what the logger may have written
  // over by then is left out.
  if (ask_ == WriteAsk::AfterBlock) watch_.NoAnswer();
  ask_ = WriteAsk::None;
  image_.WrittenOver = std::int32_t(watch_.LeftOut());
  cut_ = why;
  cutError_ = error;
  cutAt_ = TransferProgress();
  transferState_ = TransferGivenUp;
  if (why == TransferCut::CallLost) host_.SetDownloadError(CallLostError);
  // What came is decoded first; TellWhatTheCutGave then says what it gave.
  if (firstBlocksIn_) return true;
  // Without the first blocks there is no header and no end of the log:
  // nothing can be decoded. A cancel before anything came needs no word.
  proceed_ = false;
  host_.Ended();
  if (!silent_ && why != TransferCut::Cancelled)
    host_.ShowWarning(EndShortText(why, error, cutAt_, false, false), IncompleteTitle);
  return true;
}

void Retrieval::TellWhatTheCutGave(int logsShown, int logsCountedOverMissing,
                                   const std::optional<LoggerStopGuess>& stopGuess) const {
  host_.Ended();
  if (cut_ == TransferCut::None || silent_ || !firstBlocksIn_) return;
  const bool counted = logsShown > 0 && logsCountedOverMissing > 0;
  const bool guessed = logsShown > 0 && stopGuess.has_value();
  // After "Received Bad Data" the question was the box: a log of all that
  // came needs no other, unless some of its readings' times rest on what
  // did not come.
  if (cut_ == TransferCut::BadData && logsShown > 0 && !counted && !guessed) return;
  QString text = EndShortText(cut_, cutError_, cutAt_, true, logsShown > 0);
  if (counted) text += CountedOverMissingText;
  if (guessed) text += StopGuessText(*stopGuess);
  host_.ShowWarning(text, IncompleteTitle);
}

}  // namespace zurozi
