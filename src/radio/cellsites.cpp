/*
 * Keeps the reporting sites and radio settings in CellSites.cfg, one field per line through
 * LineReader and LineWriter, in a fixed order. The order is the site count, the computer phone,
 * its SIM IMSI, the reporting phone, the two totals, site zero, each site, the SIM table and the
 * modem band. Loading fills the shared RadioState and CellSites list. The other functions match
 * senders to sites and add or delete sites, keeping each data log's CellSiteIndex in step.
 */
#include "radio/cellsites.h"

#include "core/datalog.h"
#include "core/datarout.h"
#include "core/errors.h"
#include "core/linecodec.h"
#include "core/paths.h"

namespace zurozi {

QString CellSitesFilePath() { return JoinPath(ProgramFolder(), QStringLiteral("CellSites.cfg")); }

namespace {

int ReadSite(LineReader& r, CellSite& site) {
  // The seven fields come in the order WriteSite writes them, and the first nonzero error code
  // stops the read.
  if (int e = r.readText(site.Name)) return e;
  if (int e = r.readText(site.Phone)) return e;
  if (int e = r.readText(site.LogFilePath)) return e;
  if (int e = r.readInt16(site.SendErrors)) return e;
  if (int e = r.readInt16(site.Updates)) return e;
  if (int e = r.readDate(site.StartDate)) return e;
  return r.readInt16(site.IntervalCode);
}

void WriteSite(LineWriter& w, const CellSite& site) {
  w.writeText(site.Name);
  w.writeText(site.Phone);
  w.writeText(site.LogFilePath);
  w.writeInteger(site.SendErrors);
  w.writeInteger(site.Updates);
  w.writeDate(site.StartDate);
  w.writeInteger(site.IntervalCode);
}

// Lines 1 to 7; the sites go to `sites` (fresh) only when all were read.
int ReadHeadAndSites(LineReader& r, RadioLoggingState& st, CellSite& zero, CellSiteList& sites) {
  if (int e = r.openError()) return e;
  std::int16_t count = 0;
  if (int e = r.readInt16(count)) return e;
  // A negative count is reported as SubscriptOutOfRange before any site is read.
  if (count < 0) return err::SubscriptOutOfRange;
  if (int e = r.readText(st.ComputerPhoneNumber)) return e;
  if (int e = r.readText(st.ComputerSimImsi)) return e;
  if (int e = r.readText(st.ReportingPhoneNumber)) return e;
  if (int e = r.readInt32(st.TotalErrors)) return e;
  if (int e = r.readInt32(st.TotalUpdates)) return e;
  if (int e = ReadSite(r, zero)) return e;
  // Grown as entries are read: the file bounds the list, not its count line.
  sites.Resize(0);
  for (int i = 1; i <= count; ++i) {
    CellSite site;
    if (int e = ReadSite(r, site)) return e;
    sites.Append(std::move(site));
  }
  return 0;
}

int ReadSimsAndBand(LineReader& r, RadioLoggingState& st) {
  std::int16_t simCount = 0;
  if (int e = r.readInt16(simCount)) return e;
  if (simCount < 0) return err::SubscriptOutOfRange;
  // The table holds simCount + 1 rows, row 0 included, and each row reads two lines.
  st.SimTable.assign(std::size_t(simCount) + 1, SimRow{});
  for (SimRow& row : st.SimTable) {
    if (int e = r.readText(row.Imsi)) return e;
    if (int e = r.readText(row.Phone)) return e;
  }
  return r.readInt16(st.ModemBand);
}

}  // namespace

CellSitesLoadResult LoadCellSites(const QString& path, double now) {
  RadioLoggingState& st = RadioState();
  CellSitesLoadResult result;
  LineReader r(path);
  CellSite zero;
  CellSiteList sites;
  // A header or site error falls back to defaults: the phones are cleared, site zero starts now,
  // the site list is empty, the SIM table has one empty row and the band is 7.
  if (const int e = ReadHeadAndSites(r, st, zero, sites)) {
    result.defaultsTaken = true;
    result.error = e;
    st.ComputerPhoneNumber.clear();
    st.ReportingPhoneNumber.clear();
    st.SiteZero = CellSite{};
    st.SiteZero.StartDate = now;
    CellSites() = CellSiteList{};
    CellSites().Resize(0);
    st.SimTable.assign(1, SimRow{});  // SimCount 0
    st.ModemBand = 7;
    return result;
  }
  st.SiteZero = zero;
  CellSites() = std::move(sites);
  // These fields are not in the file, so each loaded site starts with no log and no data.
  for (CellSite& site : CellSites()) {
    site.LogIndex = 0;
    site.NewData = false;
    site.HasData = false;
  }
  // An error in the SIM rows or the band is reported without falling back to defaults, so the
  // sites just loaded stay.
  result.error = ReadSimsAndBand(r, st);
  return result;
}

int SaveCellSites(const QString& path) {
  const RadioLoggingState& st = RadioState();
  LineWriter w(path);
  w.writeInteger(CellSiteCount());
  w.writeText(st.ComputerPhoneNumber);
  w.writeText(st.ComputerSimImsi);
  w.writeText(st.ReportingPhoneNumber);
  w.writeInteger(st.TotalErrors);
  w.writeInteger(st.TotalUpdates);
  WriteSite(w, st.SiteZero);
  for (const CellSite& site : CellSites()) WriteSite(w, site);
  w.writeInteger(st.SimCount());
  for (const SimRow& row : st.SimTable) {
    w.writeText(row.Imsi);
    w.writeText(row.Phone);
  }
  w.writeInteger(st.ModemBand);
  // Every field is written first, and the result of commit is returned as the save's error code.
  return w.commit();
}

QString StoredPhone(const QString& sender) {
  // The file's code page has no room for some characters: they are written
  // as "?" and read back so.
  QByteArray encoded;
  appendEncoded1252(encoded, TextAsStored(sender));
  return decode1252(std::string_view(encoded.constData(), std::size_t(encoded.size())));
}

std::vector<std::int16_t> FindSitesByPhone(const QString& sender) {
  // Compared as the radio-logging file keeps numbers, so that a site still
  // matches its sender after a save and a reload.
  const QString phone = StoredPhone(sender);
  // Every matching site is returned by its 1-based index; a sender matching no site gives an empty
  // list.
  std::vector<std::int16_t> found;
  const std::int16_t count = CellSiteCount();
  for (std::int16_t i = 1; i <= count; ++i)
    if (StoredPhone(CellSites()[i].Phone) == phone) found.push_back(i);
  return found;
}

QString NewSiteName(const QString& sender, std::uint8_t typeByte, std::uint8_t versionByte) {
  return ModelNameFromType(typeByte, versionByte, 0).name + QStringLiteral(" (") + sender + QStringLiteral(")");
}

std::int16_t AddCellSite(const QString& sender, std::uint8_t typeByte, std::uint8_t versionByte, double now) {
  CellSite site;
  site.Phone = StoredPhone(sender);
  // The name uses the stored form of the number, the same as the site's Phone.
  site.Name = NewSiteName(site.Phone, typeByte, versionByte);
  site.StartDate = now;
  site.LastReport = now;
  // Returns 0 when the list refuses the new site; otherwise the new count, which is the new site's
  // 1-based index.
  if (!CellSites().Append(std::move(site))) return 0;
  return CellSiteCount();
}

bool DeleteCellSite(std::int16_t index) {
  CellSiteList& sites = CellSites();
  if (!sites.Contains(index)) return false;
  const std::int16_t count = sites.Count();
  // Later sites move down one place, and the logs follow. Deleting site 2 of 4 sets logs of site 2
  // to 0, turns 3 into 2 and 4 into 3, and leaves 1 alone.
  for (std::int16_t k = index; k < count; ++k) sites[k] = std::move(sites[std::int16_t(k + 1)]);
  sites.Resize(std::int16_t(count - 1));
  for (std::int16_t slot = 1; slot <= DataLogCount(); ++slot) {
    DataLog& log = DataLogs()[slot];
    if (log.CellSiteIndex == index) log.CellSiteIndex = 0;
    else if (log.CellSiteIndex > index) --log.CellSiteIndex;
  }
  return true;
}

QString DigitsOnly(const QString& text) {
  QString out;
  // Only ASCII digits are kept: "+1 (555) 01" gives "155501".
  for (QChar ch : text)
    if (ch >= u'0' && ch <= u'9') out += ch;
  return out;
}

}  // namespace zurozi
