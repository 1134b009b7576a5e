/*
 * Sends the logger's status query and extra-bytes request, and turns each outcome into the codes
 * its callers get. Each request builds an ExchangeSpec that fixes the thresholds, the wait, the
 * tries and the reply length limits, then passes RunExchange a frame check. ReadLoggerStatus
 * parses a good reply with ParseLoggerStatus and maps any failure through FailureCode, showing
 * message boxes when asked. Both functions clear comm.CommEvent before their exchange.
 */
#include "logger/ui/loggerlink.h"

#include "link/ui/comm.h"
#include "platform/commerrors.h"
#include "platform/exchange.h"
#include "platform/prompts.h"

namespace zurozi {
namespace {

ExchangeSpec StatusSpec() {
  ExchangeSpec s;
  s.receiveThreshold = LoggerStatusReplyLength;
  s.sendThreshold = LoggerStatusSendThreshold;
  s.waitMs = LoggerStatusWaitMs;
  s.tries = LoggerStatusTries;
  s.fullWait = true;
  s.yieldOnceAfterSend = true;
  s.setBinaryInput = true;
  s.yield = YieldKind::Plain;
  // An empty read uses up a try and does not end the exchange.
  s.onEmptyRead = EmptyReadAction::Retry;
  // A reply too short for the fixed offsets counts as badly framed.
  s.minReplyLength = LoggerStatusReplyLength;
  s.maxReplyLength = LongestLoggerStatusReply;
  return s;
}

ExchangeSpec ExtraBytesSpec() {
  ExchangeSpec s;
  s.receiveThreshold = ExtraBytesThreshold;
  s.sendThreshold = ExtraBytesSendThreshold;
  s.waitMs = ExtraBytesWaitMs;
  s.tries = ExtraBytesTries;
  s.fullWait = true;
  s.yield = YieldKind::Safe;
  s.onEmptyRead = EmptyReadAction::Retry;
  s.minReplyLength = 2;
  s.maxReplyLength = LongestExtraBytesReply;
  return s;
}

void Show(const LoggerMessage& m) { prompts().MsgBox(m.text, mb::OkOnly | mb::Critical, m.title); }

// A port error counts as no response when the port's state could not be read or no receive event
// was seen. Otherwise the code is the port's error negated: error 8030 after a receive gives
// -8030.
std::int16_t FailureCode(const ExchangeResult& r) {
  switch (r.status) {
    case ExchangeStatus::PortError: {
      const bool receive = r.receiveSeen || r.lastEvent == comev::Receive;
      if (r.error == commerr::GetStateFailed || !receive) return loggerstatus::NoResponse;
      return std::int16_t(-r.error);
    }
    case ExchangeStatus::NoReply: return loggerstatus::NoResponse;
    default: return loggerstatus::BadResponse;  // bad framing, too short, nothing read
  }
}

void ShowFailure(std::int16_t code) {
  // Any code other than -1 and -2 is a negated port error, so -code gives back the error number
  // for the message text.
  if (code == loggerstatus::NoResponse) Show(LoggerNoResponseMessage());
  else if (code == loggerstatus::BadResponse) Show(LoggerBadResponseMessage());
  else Show(LoggerCommErrorMessage(-code, commErrorText(-code)));
}

}  // namespace

std::int16_t ReadLoggerStatus(Comm& comm, LoggerStatusValues& values, bool showMessages,
                              std::int16_t firmware100) {
  comm.CommEvent = 0;
  const ExchangeResult r = RunExchange(comm.Comctrl(), LoggerStatusCommand(), StatusSpec(), IsLoggerStatusFrame);
  if (r.ok()) {
    // A reply that passes the frame check but fails to parse falls through to the bad-response
    // path below.
    if (const auto parsed = ParseLoggerStatus(r.bytes(), firmware100, values)) {
      // LoggerStateByte is written only on a successful parse.
      LoggerStateByte = parsed->stateByte;
      if (showMessages && parsed->eventCode) Show(LoggerEventMessage(parsed->result));
      return parsed->result;
    }
  }
  // On failure only sensorId is cleared; the other readings keep their previous values.
  values.sensorId = 0;
  // A reply that was received but could not be parsed is reported as -2, not as a port failure.
  const std::int16_t code = r.ok() ? loggerstatus::BadResponse : FailureCode(r);
  if (showMessages) ShowFailure(code);
  return code;
}

QByteArray ReadLoggerExtraBytes(Comm& comm) {
  comm.CommEvent = 0;
  const ExchangeResult r = RunExchange(comm.Comctrl(), ExtraBytesCommand(), ExtraBytesSpec(), IsExtraBytesFrame);
  if (r.ok()) return r.reply;
  // A failure gives one zero byte rather than an empty array.
  return QByteArray(1, '\0');
}

}  // namespace zurozi
