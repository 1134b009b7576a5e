// SMS report decoding. Input: the receipt time in minutes after a base day
// (3 bytes), then the report text (the characters between "A5" and "5A").
// The report's status goes into a site and its readings into the site's log,
// twice (a report sent again is refused or appended); the log then saves as
// .Dat and reads back the same.
#include "fuzzsupport.h"
#include "radio/cellgraph.h"
#include "radio/smsreport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  fuzz::ParamReader in(data, size);
  const double receipt = 45000.0 + double(in.Bytes(3)) / 1440.0;
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(in.Rest()), qsizetype(in.RestSize()));
  const DecodedReportHex decoded = DecodeReportHex(text);
  FUZZ_CHECK(!decoded.ChecksumOk || decoded.Report.size() >= 1, "a checksum holds over no report");
  CellSite site;
  site.Name = QStringLiteral("Site");
  site.Phone = QStringLiteral("15551234567");
  if (!ApplyReportToSite(site, decoded.Report, receipt)) return 0;
  DataLog log;
  FillCellLog(log, 1, 1, site, CellGraphCaption(site, 1), QStringLiteral("/nowhere/logs"));
  RadioLoggingState totals;
  for (int n = 0; n < 2; ++n) {
    if (AppendReportReadings(log, site, decoded.Report, totals) != AppendResult::Appended) continue;
    fuzz::CheckDatRoundTrip(log);
  }
  return 0;
}
