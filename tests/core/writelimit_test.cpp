// Every file writer past the file-size limit of the session (ulimit -f): the
// write fails with the number of a file too large, not of a full disk, whose
// text says that the file is larger than this session may write; the older
// file stays whole and nothing cut short is left beside it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "core/channeldefs.h"
#include "core/datfile.h"
#include "core/errors.h"
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "download/datadump.h"
#include "radio/cellsites.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "table/delimitedexport.h"

namespace zurozi {
namespace {

DataLog SmallLog() {
  DataLog log;
  log.LogTitle = QStringLiteral("Site");
  log.SetPaneCount(1);
  log.Panes[1].SetChannelCount(1);
  log.Panes[1].Channels[1].SetSeriesCount(1);
  LogSeries& s = log.Panes[1].Channels[1].Series[1];
  s.SetPointCount(50);
  for (std::int32_t i = 1; i <= s.PointCount(); ++i) s.PointList[i] = {40000 + i / 1440.0, float(i) / 3};
  return log;
}

TEST(WritesPastTheFileSizeLimit, EveryWriterSaysTheFileIsTooLargeAndKeepsTheOlderFile) {
  EXPECT_EQ(errorText(err::FileTooLarge),
            "File too large: the file is larger than this session may write (a file-size limit)");
  const DataLog log = SmallLog();
  const MemoryImage image;
  struct Case {
    const char* what;
    const char* name;  // the file the writer writes
    std::function<int(const QString& folder, const QString& path)> write;
    bool replaces = true;  // a file of that name was there (a dump takes a new name)
  } cases[] = {
      {"data log", "Site.Dat", [&](const QString&, const QString& p) { return WriteDatFile(p, log); }},
      {"delimited export", "Site.txt",
       [&](const QString&, const QString& p) { return WriteDelimitedExport(p, log, 1, 1, 1, ','); }},
      {"settings", "DataLog.cfg", [](const QString&, const QString& p) { return SaveSettings(p); }},
      {"sensor registry", "SMSites.cfg", [](const QString&, const QString& p) { return SaveSensorRegistry(p); }},
      {"channel definitions", "Channels.cfg", [](const QString&, const QString& p) { return SaveChannels(p); }},
      {"radio sites", "CellSites.cfg", [](const QString&, const QString& p) { return SaveCellSites(p); }},
      {"download dump", "DatTemp 0.dtmp",
       [&](const QString& folder, const QString&) { return DataDump(folder, image, true); }, false},
  };
  const QByteArray old("what the file held before\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    if (c.replaces) test::WriteAll(path, old);
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    int result = -1;
    // Past its first byte: every one of these files is longer.
    ASSERT_TRUE(test::WithinFileSizeLimit(1, [&] { result = c.write(dir.path(), path); }));
    EXPECT_EQ(result, err::FileTooLarge);
    if (c.replaces) EXPECT_EQ(test::ReadAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    // Without the limit the same writer writes it whole.
    EXPECT_EQ(c.write(dir.path(), path), 0);
    EXPECT_NE(test::ReadAll(path), c.replaces ? old : QByteArray("<missing>"));
  }
}

}  // namespace
}  // namespace zurozi
