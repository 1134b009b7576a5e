/*
 * Checks DataDump's numbered files in a home directory: numbers 0 to 10 are reused as a ring, and
 * after twelve dumps the number after the newest is free; each item is written on its own
 * CRLF-ended line in a fixed order.
 */
#include "download/datadump.h"

#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

// A file that will not open gives an empty list, so value(0) is empty and the check fails rather
// than crashing.
QStringList Lines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(f.readAll()).split("\r\n");
}

TEST(DataDump, TheRingAfterTwelveDumps) {
  test::TestHome home;
  MemoryImage im;
  im.EndAddress = 3;
  for (int i = 0; i < 12; ++i) {
    im.StartAddress = i;  // tells the dumps apart
    ASSERT_EQ(DataDump(home.path(), im, true), 0);
  }
  // 0..10 were written in turn, then 0 again, which removed 1.
  EXPECT_TRUE(QFile::exists(home.file("DatTemp 0.dtmp")));
  EXPECT_FALSE(QFile::exists(home.file("DatTemp 1.dtmp")));
  for (int n = 2; n <= 10; ++n) EXPECT_TRUE(QFile::exists(DumpFilePath(home.path(), n))) << n;
  EXPECT_EQ(Lines(home.file("DatTemp 0.dtmp")).value(0), "11");
  EXPECT_EQ(Lines(home.file("DatTemp 10.dtmp")).value(0), "10");
  EXPECT_EQ(NextDumpNumber(home.path()), 1);
}

TEST(DataDump, ItemsInOrder) {
  test::TestHome home;
  MemoryImage im;
  im.StartAddress = 1;
  im.EndAddress = 2;
  im.LoggingMode = logmode::Sessions;
  im.AreaVelocityFlag = true;
  im.CurrentAddress = 3;
  im.InfoEndAddress = 4;
  im.SensorSerial = 66770;
  im.LogHeader[255] = 0x99;
  im.LogMemory = {7, 8, 9, 10};
  im.LogMemory.resize(MemoryImageSize);
  im.ExtraBytes = QByteArray("\xA5\x5A", 2);
  im.DownloadTime = 40000.5;
  ASSERT_EQ(DataDump(home.path(), im, false), 0);
  const QStringList l = Lines(home.file("DatTemp 0.dtmp"));
  EXPECT_EQ(l.mid(0, 6), (QStringList{"1", "2", "#FALSE#", "240", "3", "4"}));
  EXPECT_EQ(l[9], "66770");
  EXPECT_EQ(l[12 + 255], "153");
  EXPECT_EQ(l.mid(268, 3), (QStringList{"7", "8", "9"}));  // the image up to the end address
  // The extra bytes follow as their last index and then each byte: 1, then 0xA5 = 165 and 0x5A =
  // 90.
  EXPECT_EQ(l.mid(271, 3), (QStringList{"1", "165", "90"}));
  EXPECT_EQ(l[274], "#2009-07-06 12:00:00#");
  // Without extra bytes the count is -1 and the time still follows.
  im.ExtraBytes.clear();
  DataDump(home.path(), im, true);
  const QStringList m = Lines(home.file("DatTemp 1.dtmp"));
  EXPECT_EQ(m[271], "-1");
  EXPECT_EQ(m[272], "#2009-07-06 12:00:00#");
}

}  // namespace
}  // namespace zurozi
