#include "core/sensorregistry.h"

#include "core/errors.h"
#include "support/file_bytes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

using test::ReadAll;

QString fixture(const char* name) { return QStringLiteral(ZUROZI_FIXTURES "/cfg/") + name; }

QByteArray crlf(std::initializer_list<const char*> lines) {
  QByteArray out;
  for (const char* l : lines) out += QByteArray(l) + "\r\n";
  return out;
}

class SensorFile : public ::testing::Test {
 protected:
  QString write(const QByteArray& bytes) {
    const QString path = dir_.filePath("SMSites.cfg");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(SensorFile, ReadsTheNewerFormAndWritesItBackByteForByte) {
  SensorRegistry reg;
  const SensorRegistryLoadResult r = LoadSensorRegistry(fixture("SMSites.cfg"), reg);
  ASSERT_FALSE(r.defaultsTaken) << r.error << " at line " << r.line;
  EXPECT_FALSE(r.olderForm);
  ASSERT_EQ(reg.sites.size(), 3u);
  EXPECT_EQ(reg.sites[0].Name, "QORX Site");
  EXPECT_EQ(reg.sites[0].ChannelParams, (std::vector<float>{1, 0.5f, 0}));
  EXPECT_EQ(reg.sites[0].ExtraValues, std::vector<LineValue>{LineValue()});
  const SensorSite& s = reg.sites[1];
  EXPECT_EQ(s.Serial, 31207);
  EXPECT_EQ(s.Name, "Tessarn River");
  EXPECT_EQ(s.LevelUnit, 1);
  EXPECT_EQ(s.VolumeUnit, 2);
  EXPECT_EQ(s.TimeUnit, 1);
  EXPECT_EQ(s.TemperatureUnit, 0);
  EXPECT_EQ(s.ChannelType, 11);
  EXPECT_EQ(s.LevelSource, 0) << "not stored";
  EXPECT_EQ(s.ChannelParams, (std::vector<float>{1.5f, 0.25f, 3.75f}));
  ASSERT_EQ(s.ExtraValues.size(), 4u);
  EXPECT_EQ(s.ExtraValues[0], LineValue::ofText("K=0.982"));
  EXPECT_EQ(s.ExtraValues[1], LineValue::ofNumber(-1.5));
  EXPECT_EQ(s.ExtraValues[2], LineValue::ofBool(true));
  EXPECT_EQ(s.ExtraValues[3].kind, LineValue::Kind::Date);
  EXPECT_EQ(s.Firmware, 121);
  EXPECT_EQ(reg.sites[2].ChannelType, 101);
  EXPECT_EQ(reg.sites[2].Firmware, 123);

  const QString out = dir_.filePath("out.cfg");
  EXPECT_EQ(SaveSensorRegistry(out, reg), 0);
  EXPECT_EQ(ReadAll(out), ReadAll(fixture("SMSites.cfg")));
}

TEST_F(SensorFile, ReadsTheOlderFormAndWritesTheNewer) {
  SensorRegistry reg;
  const SensorRegistryLoadResult r = LoadSensorRegistry(fixture("SMSites-old.cfg"), reg);
  ASSERT_FALSE(r.defaultsTaken) << r.error << " at line " << r.line;
  EXPECT_TRUE(r.olderForm);
  ASSERT_EQ(reg.sites.size(), 3u);
  EXPECT_EQ(reg.sites[1].Serial, 52001);
  EXPECT_EQ(reg.sites[2].Serial, 51000);
  EXPECT_EQ(reg.sites[0].Firmware, 121) << "next serial 52001 is above 52000";
  EXPECT_EQ(reg.sites[1].Firmware, 119) << "next serial 51000";
  EXPECT_EQ(reg.sites[2].Firmware, 119) << "the file ends after the last site: its own serial decides";
  EXPECT_EQ(reg.sites[1].ExtraValues, std::vector<LineValue>{LineValue::ofText("old")});

  const QString out = dir_.filePath("out.cfg");
  EXPECT_EQ(SaveSensorRegistry(out, reg), 0);
  EXPECT_EQ(ReadAll(out), ReadAll(fixture("SMSites-old-saved.cfg")));
}

// The closing value of a site is its firmware when a serial (the newer form)
// or the end of the file follows it, and the next site's serial when that
// site's name follows (the older form), whatever the number.
TEST_F(SensorFile, TheClosingValueTellsFirmwareFromTheNextSerial) {
  struct Case {
    const char* closing;
    bool newerForm;           // a serial line (777) follows the closing value
    const char* lastClosing;  // the second site's closing value; nullptr: the file ends after its extra values
    std::int16_t firmware;    // of the first site
    std::int32_t nextSerial;
    std::int16_t lastFirmware;
  } cases[] = {
      {"121", true, "121", 121, 777, 121},     {"199", true, "199", 199, 777, 199},
      {"200", true, "200", 200, 777, 200},     {"205", true, "205", 205, 777, 205},
      {"293", true, "293", 293, 777, 293},     {"52001", true, "65535", -13535, 777, -1},
      {"-1", true, "32767", -1, 777, 32767},   {"0", true, "0", 0, 777, 0},
      // older form: the value is the next serial; firmware 121 above serial 52000, else 119
      {"200", false, nullptr, 119, 200, 119},  {"199", false, nullptr, 119, 199, 119},
      {"52000", false, nullptr, 119, 52000, 119}, {"52001", false, nullptr, 121, 52001, 121},
      {"65837", false, nullptr, 121, 65837, 121},
      // older-form site followed by a newer-form last site
      {"52001", false, "205", 121, 52001, 205},
      // an older-form file ending with one empty line reads as without it
      {"52001", false, "", 121, 52001, 121},   {"200", false, "", 119, 200, 119},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.closing) + (c.newerForm ? " newer" : " older"));
    const QByteArray site0 = crlf({"0", "\"QORX Site\"", "0", "0", "0", "0", "0", "0", "1", "0", ""});
    QByteArray bytes = crlf({"\"V3.00\"", "1"}) + site0 + QByteArray(c.closing) + "\r\n";
    if (c.newerForm) bytes += "777\r\n";
    bytes += crlf({"\"B\"", "0", "0", "0", "0", "0", "0", "1", "0", ""});
    if (c.lastClosing) bytes += QByteArray(c.lastClosing) + "\r\n";
    SensorRegistry reg;
    const auto r = LoadSensorRegistry(write(bytes), reg);
    ASSERT_FALSE(r.defaultsTaken) << "error " << r.error << " line " << r.line;
    ASSERT_EQ(reg.sites.size(), 2u);
    EXPECT_EQ(r.olderForm, !c.newerForm);
    EXPECT_EQ(reg.sites[0].Firmware, c.firmware);
    EXPECT_EQ(reg.sites[1].Serial, c.nextSerial);
    EXPECT_EQ(reg.sites[1].Name, "B");
    EXPECT_EQ(reg.sites[1].Firmware, c.lastFirmware);
    // Saved in the newer form, it reads back the same.
    const QString out = dir_.filePath("again.cfg");
    ASSERT_EQ(SaveSensorRegistry(out, reg), 0);
    SensorRegistry back;
    const auto again = LoadSensorRegistry(out, back);
    EXPECT_FALSE(again.defaultsTaken || again.olderForm);
    EXPECT_EQ(back, reg);
  }
}

// Every firmware word the link can report survives an exit and the next start,
// in the middle of the registry and on its last site.
TEST_F(SensorFile, EveryFirmwareSurvivesSaveAndLoad) {
  for (int word : {0, 119, 121, 199, 200, 205, 293, 999, 32767, 32768, 52001, 65535}) {
    SensorRegistry reg = DefaultSensorRegistry();
    for (std::int32_t serial : {65537, 200, 31207}) {
      AddSensorSite(reg, serial);
      reg.sites.back().Firmware = std::int16_t(std::uint16_t(word));
    }
    const QString out = dir_.filePath("SMSites.cfg");
    ASSERT_EQ(SaveSensorRegistry(out, reg), 0);
    SensorRegistry back;
    const auto r = LoadSensorRegistry(out, back);
    EXPECT_FALSE(r.defaultsTaken) << word << ": error " << r.error << " line " << r.line;
    for (SensorSite& s : reg.sites) s.LevelSource = 0;  // not stored
    EXPECT_EQ(back, reg) << word;
  }
}

TEST_F(SensorFile, DamagedFilesGiveTheDefaultRegistry) {
  const QByteArray v = crlf({"\"V3.00\""});
  const QByteArray body = crlf({"\"A\"", "0", "0", "0", "0", "0", "0", "1", "0", ""});
  const QByteArray site = "0\r\n" + body + "121\r\n";
  struct Case { const char* what; QByteArray bytes; int error; };
  const Case cases[] = {
      {"U is 2 but two sites follow", v + crlf({"2"}) + site + site, err::InputPastEnd},
      {"older form, two of three sites", v + crlf({"2", "0"}) + body + "52001\r\n" + body,
       err::InputPastEnd},
      {"a unit code that is no number", v + crlf({"0", "0", "\"A\"", "x"}), err::TypeMismatch},
      {"negative upper bound", v + crlf({"-1"}), err::SubscriptOutOfRange},
      {"huge upper bound", v + crlf({"2000000000"}), err::Overflow},
      {"huge parameter count", v + crlf({"0", "0", "\"A\"", "0", "0", "0", "0", "0", "2000000000", "1"}),
       err::InputPastEnd},
      {"empty file", QByteArray(), err::InputPastEnd},
  };
  for (const auto& c : cases) {
    SensorRegistry reg;
    reg.sites.resize(4);
    QElapsedTimer clock;
    clock.start();
    const auto r = LoadSensorRegistry(write(c.bytes), reg);
    EXPECT_LT(clock.elapsed(), 2000) << c.what;
    EXPECT_TRUE(r.defaultsTaken) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(reg, DefaultSensorRegistry()) << c.what;
  }
}

TEST_F(SensorFile, NoFileGivesQorxSiteAndAFourteenLineFile) {
  SensorRegistry reg;
  const auto r = LoadSensorRegistry(dir_.filePath("none.cfg"), reg);
  EXPECT_TRUE(r.defaultsTaken);
  EXPECT_EQ(r.error, err::FileNotFound);
  ASSERT_EQ(reg.sites.size(), 1u);
  EXPECT_EQ(reg.sites[0].Name, "QORX Site");
  EXPECT_EQ(reg.sites[0].LevelSource, 10);
  const QString out = dir_.filePath("SMSites.cfg");
  EXPECT_EQ(SaveSensorRegistry(out, reg), 0);
  EXPECT_EQ(ReadAll(out), crlf({"\"V3.00\"", "0", "0", "\"QORX Site\"", "0", "0", "0", "0", "0", "0",
                                "1", "0", "", "0"}));
}

TEST_F(SensorFile, ASiteWithoutArraysStillWritesAReadableFile) {
  SensorRegistry reg = DefaultSensorRegistry();
  reg.sites.push_back(SensorSite{});
  reg.sites[1].Serial = 5;
  const QString out = dir_.filePath("SMSites.cfg");
  ASSERT_EQ(SaveSensorRegistry(out, reg), 0);
  SensorRegistry back;
  EXPECT_FALSE(LoadSensorRegistry(out, back).defaultsTaken);
  reg.sites[0].LevelSource = 0;  // not stored
  EXPECT_EQ(back, reg);
}

TEST(SensorSites, FindAndAdd) {
  SensorRegistry reg = DefaultSensorRegistry();
  reg.sites[0].ChannelType = 12;
  EXPECT_EQ(FindSensorSite(reg, 0), 0);
  EXPECT_EQ(FindSensorSite(reg, 31207), -1);

  EXPECT_EQ(AddSensorSite(reg, 31207), 1);
  const SensorSite& a = reg.sites[1];
  EXPECT_EQ(a.Name, "Quillfin SN 31207");
  EXPECT_EQ(a.Serial, 31207);
  EXPECT_EQ(a.ChannelType, 0) << "a flume of entry 0 is not copied to a logger";
  EXPECT_EQ(a.Firmware, 121);
  EXPECT_EQ(a.ChannelParams, reg.sites[0].ChannelParams);
  EXPECT_EQ(a.LevelSource, 10) << "copied from the last entry";

  reg.sites[1].ChannelType = 2;
  reg.sites[1].LevelUnit = 3;
  EXPECT_EQ(AddSensorSite(reg, 52433), 2);
  EXPECT_EQ(reg.sites[2].ChannelType, 2);
  EXPECT_EQ(reg.sites[2].LevelUnit, 3);
  EXPECT_EQ(FindSensorSite(reg, 52433), 2);
  EXPECT_EQ(FindSensorSite(reg, 31207), 1);

  reg.sites[2].ChannelType = 12;
  EXPECT_EQ(AddSensorSite(reg, 0), 3);
  EXPECT_EQ(reg.sites[3].ChannelType, 12) << "serial 0 keeps the copied channel";
  EXPECT_EQ(FindSensorSite(reg, 0), 0);
}

}  // namespace
}  // namespace zurozi
