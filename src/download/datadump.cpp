/*
 * Writes the ring of raw download dumps. NextDumpNumber picks the first free name, DataDump writes
 * the image's fields and bytes through LineWriter as one value a line, then commits, and removing
 * the name after the one written keeps a slot free for the next call.
 */
#include "download/datadump.h"

#include "core/linecodec.h"
#include "core/paths.h"

#include <QFile>

#include <algorithm>

namespace zurozi {

QString DumpFilePath(const QString& folder, int n) {
  // The number keeps the blank a number-to-text conversion puts before it.
  return JoinPath(folder, QStringLiteral("DatTemp %1.dtmp").arg(n));
}

int NextDumpNumber(const QString& folder) {
  for (int n = 0; n < DumpRingSize; ++n)
    if (!QFile::exists(DumpFilePath(folder, n))) return n;
  // After dump 10 nothing is removed, so all eleven names exist; the search then finds none and
  // returns 0, the oldest, and that dump removes name 1.
  return 0;
}

int DataDump(const QString& folder, const MemoryImage& im, bool proceedFlag) {
  const int n = NextDumpNumber(folder);
  if (n + 1 < DumpRingSize) QFile::remove(DumpFilePath(folder, n + 1));
  LineWriter w(DumpFilePath(folder, n));
  w.writeInteger(im.StartAddress);
  w.writeInteger(im.EndAddress);
  w.writeBool(proceedFlag);
  w.writeInteger(im.AreaVelocityFlag ? logmode::AreaVelocity : im.LoggingMode);
  w.writeInteger(im.CurrentAddress);
  w.writeInteger(im.InfoEndAddress);
  w.writeInteger(im.InfoByte7);
  w.writeInteger(im.InfoByte8);
  w.writeInteger(im.InfoFirmware);
  w.writeInteger(im.SensorSerial);
  w.writeInteger(im.SensorIndex);
  w.writeInteger(im.SensorType);
  for (const auto b : im.LogHeader) w.writeInteger(b);
  // Capped at the image's last address; a negative end writes no image bytes.
  const std::int32_t last = std::min(im.EndAddress, MemoryImageLastAddress);
  for (std::int32_t a = 0; a <= last; ++a) w.writeInteger(im.LogMemory[std::size_t(a)]);
  // The highest index, so an empty ExtraBytes writes -1.
  w.writeInteger(im.ExtraBytes.size() - 1);
  for (const char b : im.ExtraBytes) w.writeInteger(std::uint8_t(b));
  w.writeDate(im.DownloadTime);
  return w.commit();
}

}  // namespace zurozi
