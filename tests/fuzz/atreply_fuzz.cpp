// The cellular modem's replies to AT commands: every reading of a reply, and
// a stored message's report text through the report decoding.
#include "fuzzsupport.h"
#include "radio/atreply.h"
#include "radio/smsreport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  const QString reply = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
  (void)AtReplyHas(reply, QStringLiteral("OK"));
  (void)AtReplyHas(reply, QStringLiteral("error"));
  (void)ModemErrorNumber(reply);
  const std::optional<int> signal = SignalValue(reply);
  const QChar registration = RegistrationState(reply);
  (void)SignalBars(signal.value_or(0), registration);
  for (int pos = 0; pos <= 40; pos += 7) (void)BandCodeAt(reply, pos);
  (void)ImsiOf(reply);
  (void)FinalResult(reply);
  if (const std::optional<int> storeSize = MessageStoreSize(reply)) FUZZ_CHECK(*storeSize >= 1, "a store without slots");
  const StoredMessage m = ParseStoredMessage(reply);
  if (m.ReceiptDay) FUZZ_CHECK(std::isfinite(*m.ReceiptDay), "a receipt time that is no number");
  if (m.HasMarkers) (void)DecodeReportHex(m.ReportText);
  return 0;
}
