/*
 * Runs the header-block read and the service exchanges as loops of single-try RunExchange calls,
 * so each loop counts its own tries. ReadHeaderBlock asks for whichever half HeaderBlockAssembly
 * still needs and feeds each good reply back into it until the block is complete or the tries run
 * out. RunServiceExchange rebuilds the frame on every try and stops at the first reply long enough
 * to count. In both loops a port error ends everything at once and is reported to the caller.
 */
#include "logger/ui/loggerservicelink.h"

#include "core/waits.h"
#include "link/ui/comm.h"
#include "platform/exchange.h"

#include <QCoreApplication>

namespace zurozi {
namespace {

ExchangeSpec HeaderSpec() {
  ExchangeSpec s;
  s.receiveThreshold = HeaderBlockReplyLength;
  s.sendThreshold = HeaderBlockSendThreshold;
  s.waitMs = HeaderBlockWaitMs;
  s.tries = 1;  // the tries are counted across both halves here
  s.fullWait = true;
  s.yield = YieldKind::Plain;
  // Full wait for the whole reply length, so half-arrived replies are not judged early.
  s.awaitBytes = HeaderBlockReplyLength;
  s.minReplyLength = HeaderBlockReplyLength;
  s.maxReplyLength = LongestHeaderBlockReply;
  return s;
}

ExchangeSpec ServiceSpec(const ServiceExchange& e) {
  ExchangeSpec s;
  s.receiveThreshold = ServiceReceiveThreshold;
  s.sendThreshold = ServiceSendThreshold;
  s.waitMs = e.waitMs;
  s.tries = 1;  // each try carries a frame built afresh
  s.fullWait = true;
  s.yieldOnceAfterSend = true;
  s.yield = YieldKind::Safe;
  s.minReplyLength = ServiceReceiveThreshold;  // one byte is no answer
  s.maxReplyLength = LongestServiceReply;
  return s;
}

}  // namespace

HeaderReadResult ReadHeaderBlock(Comm& comm, HeaderBlock& header, bool& valid) {
  HeaderReadResult result;
  HeaderBlockAssembly assembly;
  const ExchangeSpec rules = HeaderSpec();
  // The loop ends early once the assembly is complete. A try whose reply fails the frame check
  // simply moves on, and assembly.half() chooses which half the next command asks for.
  for (int attempt = 0; attempt < HeaderBlockTries && !assembly.complete(); ++attempt) {
    // Checked before every try. If the port closes partway, whatever half was gathered is dropped
    // and the default outcome, PortClosed, is returned.
    if (!comm.Comctrl().PortOpen()) return result;  // PortClosed: nothing changes
    comm.CommEvent = 0;
    const ExchangeResult r = RunExchange(comm.Comctrl(), HeaderBlockCommand(assembly.half()), rules,
                                         IsHeaderBlockReply);
    // Lets the window handle its pending events between tries.
    QCoreApplication::processEvents();
    if (r.status == ExchangeStatus::PortError) {
      result.outcome = HeaderReadOutcome::PortError;
      result.error = r.error;
      return result;
    }
    if (r.ok()) assembly.Take(r.bytes());
  }
  // Defaults are written only when every try is spent without completing the block.
  if (!assembly.complete()) {
    WriteHeaderDefaults(header);
    valid = false;
    result.outcome = HeaderReadOutcome::Defaults;
    return result;
  }
  assembly.CopyInto(header);
  valid = true;
  result.outcome = HeaderReadOutcome::Read;
  return result;
}

ServiceResult RunServiceExchange(Comm& comm, const std::function<QByteArray()>& frame,
                                 const ServiceExchange& exchange) {
  ServiceResult result;
  const ExchangeSpec rules = ServiceSpec(exchange);
  // The frame check accepts anything; minReplyLength in the rules decides whether a reply counts.
  const auto anyReply = [](std::span<const std::uint8_t>) { return true; };
  for (int attempt = 0; attempt < exchange.tries; ++attempt) {
    comm.CommEvent = 0;
    // frame() is called on each try, so every try sends a freshly built frame.
    const ExchangeResult r = RunExchange(comm.Comctrl(), frame(), rules, anyReply);
    SafeYield();
    if (r.status == ExchangeStatus::PortError) {
      result.portError = r.error;
      return result;
    }
    if (r.ok()) {
      result.reply = r.reply;
      // Any counted reply ends the tries, whether or not IsServiceAck accepts it.
      result.acknowledged = IsServiceAck(r.bytes());
      return result;
    }
  }
  // When every try passes without a reply, the result is unacknowledged, with an empty reply and
  // portError 0.
  return result;
}

}  // namespace zurozi
