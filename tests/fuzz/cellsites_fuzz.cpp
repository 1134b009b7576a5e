// The registry of reporting sites (CellSites.cfg): a file that loads without
// the defaults saves and loads again to the same sites, SIM cards and band,
// and saves to the same bytes.
#include "fuzzsupport.h"
#include "radio/cellsites.h"

namespace {

using namespace zurozi;
using fuzz::SameText;

// Both loads take this same moment, so nothing the loader derives from the time of loading can
// differ between the first and the second load.
constexpr double kNow = 46000.5;  // the moment of loading

// LoadCellSites fills these two shared globals, so both are cleared before each load. Without
// this, the second load could keep values from the first load or from an earlier input, and the
// comparison would pass wrongly.
void ResetRadio() {
  RadioState() = RadioLoggingState{};
  CellSites() = CellSiteList{};
}

// Texts and the start date go through the file-form comparisons (Windows-1252 text, the date to
// the whole second). Counts and the interval code must match exactly.
bool SameSite(const CellSite& a, const CellSite& b) {
  return SameText(a.Name, b.Name) && SameText(a.Phone, b.Phone) && SameText(a.LogFilePath, b.LogFilePath) &&
         a.SendErrors == b.SendErrors && a.Updates == b.Updates && fuzz::SameDay(a.StartDate, b.StartDate) &&
         a.IntervalCode == b.IntervalCode;
}

// A copy of both globals taken after the first load, because the second load overwrites them.
struct Snapshot {
  RadioLoggingState state;
  CellSiteList sites;
};

void CheckSame(const Snapshot& a, const Snapshot& b) {
  const RadioLoggingState& x = a.state;
  const RadioLoggingState& y = b.state;
  FUZZ_CHECK(SameText(x.ComputerPhoneNumber, y.ComputerPhoneNumber) &&
                 SameText(x.ComputerSimImsi, y.ComputerSimImsi) &&
                 SameText(x.ReportingPhoneNumber, y.ReportingPhoneNumber) && x.TotalErrors == y.TotalErrors &&
                 x.TotalUpdates == y.TotalUpdates && x.ModemBand == y.ModemBand,
             "saved radio totals load to other values");
  FUZZ_CHECK(SameSite(x.SiteZero, y.SiteZero), "saved entry 0 loads to another entry");
  FUZZ_CHECK(a.sites.Count() == b.sites.Count(), "saved sites load to another number of sites");
  // Sites are numbered from 1 to Count(). The count check above aborts on a mismatch, so
  // b.sites[i] exists here.
  for (std::int16_t i = 1; i <= a.sites.Count(); ++i)
    if (!SameSite(a.sites[i], b.sites[i])) fuzz::Fail("a saved site loads to another site", QString::number(i));
  FUZZ_CHECK(x.SimTable.size() == y.SimTable.size(), "saved SIM cards load to another number of rows");
  for (std::size_t i = 0; i < x.SimTable.size(); ++i)
    FUZZ_CHECK(SameText(x.SimTable[i].Imsi, y.SimTable[i].Imsi) && SameText(x.SimTable[i].Phone, y.SimTable[i].Phone),
               "a saved SIM card loads to another row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InitFuzzProcess();
  const QString path = fuzz::WriteScratchFile(QStringLiteral("CellSites.cfg"), data, size);
  ResetRadio();
  // A file the loader replaces with its defaults is not checked. Only a file it accepts has to
  // round trip.
  if (LoadCellSites(path, kNow).defaultsTaken) return 0;
  const Snapshot first{RadioState(), CellSites()};
  FUZZ_CHECK(SaveCellSites(path) == 0, "the sites do not save");
  const QByteArray saved = fuzz::ReadScratchFile(path);
  ResetRadio();
  const CellSitesLoadResult r = LoadCellSites(path, kNow);
  FUZZ_CHECK(!r.defaultsTaken && r.error == 0, "saved sites do not load");
  CheckSame(first, Snapshot{RadioState(), CellSites()});
  FUZZ_CHECK(SaveCellSites(path) == 0, "the sites do not save");
  // The second save is compared with the first save, not with the input, because an accepted input
  // may be laid out differently from what the writer produces.
  FUZZ_CHECK(fuzz::ReadScratchFile(path) == saved, "sites read back save to other bytes");
  return 0;
}
