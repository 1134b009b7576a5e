/*
 * Checks the channel definitions file. A good fixture is read and written back to identical bytes.
 * Damaged or missing files fall back to DefaultChannelDefs with the log folder as header, and an
 * unquoted header line is kept as plain text. Each damaged case writes its own bytes to one
 * temporary path and checks the error code LoadChannels reports.
 */
#include "core/channeldefs.h"

#include "core/errors.h"
#include "support/file_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

using test::ReadAll;

// ZUROZI_FIXTURES is a string literal joined to "/cfg/" at compile time.
QString fixture(const char* name) { return QStringLiteral(ZUROZI_FIXTURES "/cfg/") + name; }

const QString kLogFolder = QStringLiteral("/home/field/Halvene Log files");

TEST(ChannelsFile, ReadsTheDefinitionsAndWritesThemBackByteForByte) {
  ChannelDefs defs;
  const ChannelsLoadResult r = LoadChannels(fixture("Channels.cfg"), defs, kLogFolder);
  ASSERT_FALSE(r.defaultsTaken) << r.error << " at line " << r.line;
  EXPECT_EQ(defs.ChannelsHeader, "Custom channels of the Tessarn district");
  ASSERT_EQ(defs.defs.size(), 3u);
  EXPECT_EQ(defs.defs[0], ChannelDef{}) << "entry 0 holds no definition";
  EXPECT_EQ(defs.defs[1], (ChannelDef{3, 0.25f, 7.5f, "Mill race", "stone culvert, measured 2009"}));
  EXPECT_EQ(defs.defs[2], (ChannelDef{12, 1.5f, -2.25f, "Dornveld flume", ""}));

  QTemporaryDir dir;
  const QString out = dir.filePath("Channels.cfg");
  EXPECT_EQ(SaveChannels(out, defs), 0);
  // Comparing bytes rather than parsed values also checks quoting and line endings.
  EXPECT_EQ(ReadAll(out), ReadAll(fixture("Channels.cfg")));
}

TEST(ChannelsFile, AMissingOrDamagedFileGivesNoChannelsAndTheLogFolderHeader) {
  QTemporaryDir dir;
  // One well-formed definition: code, two parameters, a quoted name and an empty quoted note, each
  // ending in CRLF.
  const QByteArray def = "3\r\n.25\r\n7.5\r\n\"A\"\r\n\"\"\r\n";
  struct Case { const char* what; QByteArray bytes; int error; };
  const Case cases[] = {
      {"count 3 but two definitions", "\"h\"\r\n3\r\n" + def + def, err::InputPastEnd},
      {"negative count", "\"h\"\r\n-1\r\n", err::SubscriptOutOfRange},
      {"code that is no number", "\"h\"\r\n1\r\n\"three\"\r\n", err::TypeMismatch},
      {"a count of two billion", "\"h\"\r\n2000000000\r\n" + def, err::InputPastEnd},
  };
  // Every case reuses one path; opening WriteOnly truncates the previous case's bytes.
  for (const auto& c : cases) {
    const QString path = dir.filePath("Channels.cfg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    ChannelDefs defs;
    const ChannelsLoadResult r = LoadChannels(path, defs, kLogFolder);
    EXPECT_TRUE(r.defaultsTaken) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    // The whole result must equal the defaults, so nothing partly read is left behind.
    EXPECT_EQ(defs, DefaultChannelDefs(kLogFolder)) << c.what;
  }

  ChannelDefs defs;
  // A missing file also takes the defaults: one entry with parameters 0.25 and 7.5, saved as the
  // log-folder header and a count of 0.
  EXPECT_EQ(LoadChannels(dir.filePath("none.cfg"), defs, kLogFolder).error, err::FileNotFound);
  ASSERT_EQ(defs.defs.size(), 1u);
  EXPECT_EQ(defs.defs[0].DefParam1, 0.25f);
  EXPECT_EQ(defs.defs[0].DefParam2, 7.5f);
  const QString out = dir.filePath("written.cfg");
  EXPECT_EQ(SaveChannels(out, defs), 0);
  EXPECT_EQ(ReadAll(out), "\"/home/field/Halvene Log files\"\r\n0\r\n");
}

TEST(ChannelsFile, AnUnquotedHeaderLineIsKeptAsText) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Channels.cfg");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // LF line ends and an unquoted path with backslashes; the whole first line becomes the header.
  f.write("C:\\Program Files\\Halvene\n0\n");
  f.close();
  ChannelDefs defs;
  EXPECT_FALSE(LoadChannels(path, defs, kLogFolder).defaultsTaken);
  EXPECT_EQ(defs.ChannelsHeader, "C:\\Program Files\\Halvene");
  EXPECT_EQ(defs.defs.size(), 1u);
}

}  // namespace
}  // namespace zurozi
