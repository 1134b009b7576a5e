#pragma once
// One retrieval of an instrument's data log, as the download window's task
// steps run it: step 0 (InitStep) opens the port and asks for the logging
// information, or takes the instrument log file; step 1 (TransferStep) reads
// the logging memory block by block into the memory image. Each step is
// called at every tick of its task and returns true when it has finished;
// Proceed() then says whether the chain goes on.
//
// A Retrieval is made fresh for every retrieval: its image, firmware,
// counters and last reply never carry over into the next one.
//
// The window side supplies the port exchanges and the dialogs through
// RetrievalHost; the steps decide every message, question and failure text
// (and stay quiet when the retrieval is silent).
#include "download/decoders/zurozirecord_decoder.h"
#include "download/downloadprotocol.h"
#include "download/memoryimage.h"
#include "download/writewatch.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace zurozi {

struct SensorSite;

// The result of one request on the port: the bytes read (empty when no
// complete reply came) or the port's error number. givenUp: the wait ended
// because the retrieval is being cancelled or the program ends; the request
// neither succeeded nor failed.
struct PortReply {
  int error = 0;
  QByteArray bytes;
  bool givenUp = false;
};

struct LogFileChoice {
  bool chosen = false;
  QString path;
  int filterIndex = 1;
  QString folder;
};

class RetrievalHost {
 public:
  virtual ~RetrievalHost() = default;
  // Opens the instrument port: 0 open, negative usable (a modem call holds
  // it) or not open (-3: no USB instrument chosen), positive an error number
  // with its text in errorMessage.
  virtual int OpenPort(QString& errorMessage) = 0;
  virtual bool PortOpen() = 0;
  // After a failed OpenPort: true when another program holds the port.
  virtual bool PortHeldElsewhere() { return false; }
  // True once the user cancelled or the program ends: the waits were given up.
  virtual bool WaitsGivenUp() { return false; }
  // True when the retrieval runs over a modem call that is gone: the modem
  // lost its carrier or said "NO CARRIER".
  virtual bool CallLost() { return false; }
  // The retrieval has ended here, before the box that says how (if any):
  // nothing on screen goes on counting or timing it.
  virtual void Ended() {}
  // One logging-information request and the reply that came within timeoutMs.
  virtual PortReply RequestLoggingInfo(int timeoutMs) = 0;
  // One memory block request; the reply once it is in (ReadBlockReply: a
  // reply led by the late byte of the reply before waits for its own last
  // byte), or what came by timeoutMs. A reply may carry one more byte: once
  // the reply is in, it is awaited up to trailingWaitMs and taken with it.
  virtual PortReply RequestBlock(const QByteArray& command, const BlockReplyForm& form,
                                 int timeoutMs, int trailingWaitMs) = 0;
  // The logger's extra-bytes reply, or one byte 0 when none came.
  virtual QByteArray ReadLoggerExtraBytes() = 0;

  virtual void Beep() {}
  virtual void SetCaption(const QString&) {}
  virtual void SetEstimate(const QString&) {}
  // A message box with the critical icon.
  virtual void ShowError(const QString& text, const QString& title) = 0;
  // A message box with the exclamation icon.
  virtual void ShowWarning(const QString& text, const QString& title) { ShowError(text, title); }
  // An exclamation (or question) box with Yes and No; true for Yes.
  virtual bool AskYesNo(const QString& text, const QString& title, bool questionIcon) = 0;
  virtual std::optional<QString> AskText(const QString& prompt, const QString& title,
                                         const QString& defaultText) = 0;
  // The units dialog for the four default units of a logger site.
  virtual void ChooseUnits(SensorSite& site) = 0;
  virtual LogFileChoice ChooseLogFile(int filterIndex, const QString& folder) = 0;
  virtual void SetDownloadError(const QString& text) = 0;
  // The day number of now (the download time).
  virtual double Now() = 0;
};

// Why a transfer ended before the end of the log.
enum class TransferCut : std::uint8_t {
  None,
  Cancelled,  // the user cancelled
  LineLost,   // the port failed: the instrument stopped answering
  CallLost,   // the modem call it ran on is gone
  BadData,    // the user (or an unattended retrieval) gave up after bad replies
};

// What a log decoded from a transfer that ended short adds to its subtitle:
// " (incomplete: 6.1 of 67.6 KB retrieved)".
QString IncompleteMarkText(ProgressBytes at);

class Retrieval {
 public:
  Retrieval(RetrievalHost& host, bool silent, bool logFile, int baudOption);

  // Step 0 and step 1; cancel: the task took the cancel bit.
  bool InitStep(bool cancel);
  bool TransferStep(bool cancel);

  bool Proceed() const { return proceed_; }
  bool Silent() const { return silent_; }
  bool LogFile() const { return logFile_; }
  std::int16_t LogFileType() const { return logFileType_; }
  const QString& LogFileName() const { return logFileName_; }
  const MemoryImage& Image() const { return image_; }
  MemoryImage& Image() { return image_; }
  std::int32_t ReplyTimeoutMs() const { return replyTimeout_; }
  std::int16_t BlockSize() const { return blockSize_; }
  std::int16_t ReplyLength() const { return replyLength_; }
  int BlockCount() const { return blockCount_; }
  // The progress count: from the information step to the end of the
  // transfer, the bytes of the memory blocks read of those the transfer
  // requests in all (a logger's header blocks are not its memory); a log
  // file's, its read position of its length.
  ProgressBytes TransferProgress() const;
  int FailureTotal() const { return failureTotal_; }
  // Why the transfer ended short (None: it did not), and how far it came.
  TransferCut Cut() const { return cut_; }
  ProgressBytes CutAt() const { return cutAt_; }
  // The mark of a log decoded from this transfer: empty unless it ended short.
  QString IncompleteMark() const;
  // Once what came of a transfer that ended short is decoded: one box (none
  // when silent) says why and how far it came, and whether a log shows the
  // part that came or nothing can be displayed, whether the times of some of
  // its readings count over records that did not come, and which readings a
  // stop in logging that the logger's count shows would move, had it lain
  // elsewhere than where it was put.
  void TellWhatTheCutGave(int logsShown, int logsCountedOverMissing = 0,
                          const std::optional<LoggerStopGuess>& stopGuess = std::nullopt) const;
  // The decoder step that follows a finished transfer (2 to 7).
  std::int16_t DecoderIndex() const;
  // The decoder step that follows a chosen log file (6 or 8).
  std::int16_t LogFileDecoderIndex() const { return logFileType_ == 1 ? 8 : 6; }

 private:
  bool LogFileRoad();
  bool InfoOpenPort();
  void InfoSend();
  bool InfoCallLost();
  void InfoWait();
  bool InfoParse();
  bool TakeLogger(const LoggingInfo& info);
  void NameNewSite(SensorSite& site, std::int32_t serial);
  bool InfoRunTimeError(int error);
  bool Stop(const QString& downloadError, const QString& text = {}, const QString& title = {});

  std::int32_t RequestAddress() const;
  PortReply RequestBlock(const BlockReplyForm& form);
  bool BlockFailed();
  bool GoodBlock(const QByteArray& reply, const BlockReplyForm& form);
  // From a good reply: whether the instrument sends the byte.
  void LearnTrailingByte(const BlockReading& reading, std::size_t replySize);
  std::optional<bool> FirstBlocks();
  bool TransferRunTimeError(int error, std::int32_t c0);
  // A logger logs on while its memory is read (LoggerWriteWatch): once its
  // header is in, and after a block that may hold a record it wrote over, it
  // is asked where it writes now.
  void WatchLoggerWrites();
  bool AskWritePosition();
  void TakeHeaderWritePosition(std::int32_t position, double at);
  bool MemoryIn() const;
  double NowSeconds();
  // Ends the transfer short: what came is kept and decoded, and
  // TellWhatTheCutGave says what it gave; when the first blocks never came
  // nothing can be decoded, and one box says so at once.
  bool EndShort(TransferCut why, int error = 0);

  RetrievalHost& host_;
  bool silent_;
  bool logFile_;
  int baudOption_;
  std::int32_t replyTimeout_;
  MemoryImage image_;
  std::int16_t blockSize_ = 0;
  std::int16_t replyLength_ = 0;
  bool proceed_ = false;

  QString logFileName_;
  std::int16_t logFileType_ = 0;

  int infoState_ = 0;
  int infoErrorCount_ = 0;
  QByteArray replyBuffer_;
  bool replyValid_ = false;

  int transferState_ = 0;
  int transferErrorCount_ = 0;
  int blockCount_ = 0;
  int failureTotal_ = 0;
  int failureStreak_ = 0;
  bool midCrSkipped_ = false;
  bool firstBlocksIn_ = false;  // the first blocks arrived and were taken
  TransferCut cut_ = TransferCut::None;
  int cutError_ = 0;  // the port's error that ended it
  ProgressBytes cutAt_;
  LoggingInfo loggerInfo_;       // a logger's information reply
  double infoAskedAt_ = 0;       // when the information reply taken was asked for, seconds
  LoggerWriteWatch watch_;
  enum class WriteAsk : std::uint8_t { None, AfterHeader, AfterBlock };
  WriteAsk ask_ = WriteAsk::None;
  bool siteTaken_ = false;       // the logger's site was found or named
  // Memory blocks read since the transfer (re)started, and their bytes.
  int dataBlocks_ = 0;
  std::int32_t dataBytes_ = 0;
  // Whether the instrument ends its block replies with one more byte. It is
  // learnt from the good replies and from a reply led by the byte that came
  // too late for the reply before: once known to be sent, the byte is awaited
  // as long as the line needs to deliver it; an instrument that never sends
  // it is not waited for.
  enum class TrailingByte : std::uint8_t { Unknown, Sent, NotSent };
  TrailingByte trailing_ = TrailingByte::Unknown;
  bool trailingAwaited_ = false;  // the last request waited for it
};

}  // namespace zurozi
