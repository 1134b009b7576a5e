// Every reader of a file refuses at once what is no regular file, and refuses
// as damaged a line longer than its form holds, having read little of it.
#include "core/channeldefs.h"
#include "core/datfile.h"
#include "core/errors.h"
#include "core/linecodec.h"
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "download/logfileread.h"
#include "radio/cellsites.h"
#include "tools/hydraulics.h"
#include "support/file_bytes.h"
#include "support/odd_files.h"
#include "support/test_home.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>

namespace zurozi {
namespace {

using ReadFn = std::function<int(const QString&)>;

struct Reader {
  const char* name;
  ReadFn read;  // the error that ended the reading, 0 when none
};

const Reader kReaders[] = {
    {".Dat", [](const QString& p) { DataLog log; return ReadDatFile(p, log).Error; }},
    {"DataLog.cfg",
     [](const QString& p) {
       AppSettings s;
       const SettingsLoadResult r = LoadSettings(p, s);
       return r.defaultsTaken ? r.error : 0;
     }},
    {"SMSites.cfg", [](const QString& p) { SensorRegistry reg; return LoadSensorRegistry(p, reg).error; }},
    {"Channels.cfg", [](const QString& p) { ChannelDefs defs; return LoadChannels(p, defs, "/logs").error; }},
    {"CellSites.cfg", [](const QString& p) { return LoadCellSites(p, 40000).error; }},
    {".chnl", [](const QString& p) { return ReadChannelTable(p).error; }},
    {"instrument log", [](const QString& p) { std::vector<std::uint8_t> b; return ReadLogFileBytes(p, b).error; }},
};

// The reader's result; a reader still waiting after a minute on the pipe is
// let go by a writer that opens and closes it, and fails the test.
int ReadWithin(const ReadFn& read, const QString& path, const QString& fifo) {
  auto result = std::async(std::launch::async, read, path);
  if (result.wait_for(std::chrono::minutes(1)) == std::future_status::timeout) {
    ADD_FAILURE() << "still reading " << path.toStdString();
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return result.get();
}

TEST(OddFiles, EveryReaderRefusesAtOnceWithItsErrorAndLittleMemory) {
  test::TestHome home;
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe"), endless = dir.filePath("zero"), nuls = dir.filePath("nuls"),
                quote = dir.filePath("quote");
  test::MakeFifo(fifo);
  test::MakeLinkToDevZero(endless);
  test::MakeNulRun(nuls);
  test::MakeOpenQuote(quote);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  struct Source {
    const char* what;
    QString path;
    int error;     // what every line reader gives
    int binary;    // what the instrument log reader gives: its bytes have no lines
  };
  const Source sources[] = {
      {"a pipe", fifo, err::BadFileMode, err::BadFileMode},
      {"a link to /dev/zero", endless, err::BadFileMode, err::BadFileMode},
      {"a gigabyte of NUL bytes", nuls, err::InvalidFileFormat, err::InvalidFileFormat},
      {"a quote never closed", quote, err::InvalidFileFormat, 0},
  };
  for (const Source& s : sources)
    for (const Reader& r : kReaders) {
      const long before = test::PeakMemoryKiB();
      const int binary = std::string_view(r.name) == "instrument log";
      EXPECT_EQ(ReadWithin(r.read, s.path, fifo), binary ? s.binary : s.error) << r.name << ", " << s.what;
      EXPECT_LT(test::PeakMemoryKiB() - before, 64 * 1024) << r.name << ", " << s.what;
    }
}

// A settings file whose optional lines hold one no settings file holds is
// refused whole, like one damaged before them, and kept aside by its caller.
TEST(OddFiles, ALongLineAmongTheSettingsOptionalLinesRefusesTheFile) {
  test::TestHome home;
  QTemporaryDir dir;
  const QString path = dir.filePath("DataLog.cfg");
  AppSettings s;
  ASSERT_EQ(SaveSettings(path, s), 0);
  QByteArray bytes = test::ReadAll(path);
  // Line 95 (ShowSetupOnOpen) becomes a run of NUL bytes without a line end.
  qsizetype at = 0;
  for (int line = 1; line < 95; ++line) at = bytes.indexOf('\n', at) + 1;
  bytes.truncate(at);
  bytes += QByteArray(kMaxLineBytes + 10, '\0');
  test::WriteAll(path, bytes);
  const SettingsLoadResult r = LoadSettings(path, s);
  EXPECT_TRUE(r.defaultsTaken);
  EXPECT_EQ(r.error, err::InvalidFileFormat);
  EXPECT_EQ(r.line, 95);
}

}  // namespace
}  // namespace zurozi
