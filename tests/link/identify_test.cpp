// Identification replies in both forms, family names, and the USB instrument
// list's rules: which devices are the maker's, names and order.
#include "link/identify.h"
#include "link/usbdevices.h"

#include <gtest/gtest.h>
#include <vector>

namespace zurozi {
namespace {

using B = std::vector<std::uint8_t>;

TEST(IdentifyReply, DecodesBothFormsAndKeepsWhatTheFormDoesNotCarry) {
  struct Case {
    const char* what;
    B reply;
    InstrumentIdentity before, after;
  };
  const InstrumentIdentity prior{33, 9.0f, 7, 5};
  const Case cases[] = {
      {"model form", {0xAA, 0x55, 0x00, 0x3C, 0x00, 0x79, 0x03, 0x00, 0x2A, 0x55, 0xAA}, prior, {60, 1.21f, 3, 42}},
      {"byte 2 of 7Fh is still the model form", {0xAA, 0x55, 0x7F, 0x01, 0x00, 0x17, 0x00, 0xFF, 0xFF, 0x55, 0xAA},
       prior, {0x7F01, 0.23f, 0, 65535}},
      {"type form, family 80h fixed", {0xAA, 0x55, 0x80, 0x84, 23, 0x99, 9, 0x55, 0xAA}, prior, {50, 23.0f, 7, 9}},
      {"type form E5h keeps the model", {0xAA, 0x55, 0x80, 0xE5, 4, 0, 200, 0x55, 0xAA}, prior, {33, 4.0f, 7, 200}},
      {"type form variant 08h", {0xAA, 0x55, 0xF0, 0x0A, 1, 0, 1, 0x55, 0xAA}, prior, {11, 1.0f, 7, 1}},
      {"garbage middle is accepted", {0xAA, 0x55, 0x00, 0x0A, 0x13, 0x88, 0xEE, 0x12, 0x34, 0x99, 0x55, 0xAA},
       prior, {10, 50.0f, 0xEE, 0x1234}},
  };
  for (const Case& c : cases) {
    InstrumentIdentity id = c.before;
    EXPECT_TRUE(DecodeIdentifyReply(c.reply, id)) << c.what;
    EXPECT_EQ(id, c.after) << c.what;
  }
}

TEST(IdentifyReply, RefusesBadFramesAndShortRepliesWithoutTouchingTheIdentity) {
  const B refused[] = {
      {0xAB, 0x55, 0x00, 0x3C, 0x00, 0x79, 0x03, 0x00, 0x2A, 0x55, 0xAA},  // head
      {0xAA, 0x55, 0x00, 0x3C, 0x00, 0x79, 0x03, 0x00, 0x2A, 0x55, 0xAB},  // tail
      {0xAA, 0x55, 0x00, 0x55, 0xAA},                                      // framed but short
      {0xAA, 0x55, 0x55, 0xAA},
      {},
  };
  for (const B& r : refused) {
    InstrumentIdentity id{1, 2.0f, 3, 4};
    EXPECT_FALSE(DecodeIdentifyReply(r, id));
    EXPECT_EQ(id, (InstrumentIdentity{1, 2.0f, 3, 4}));
  }
}

TEST(IdentifyReply, ModelsOfTypeBytes) {
  const std::pair<std::uint8_t, std::int16_t> cases[] = {
      {0x02, 10}, {0x00, 40}, {0x0A, 11}, {0x08, 41}, {0x22, 70}, {0x20, 80}, {0x40, 30},
      {0x60, 100}, {0x86, 50}, {0x80, 90}, {0xA6, 0}, {0xC2, -5}, {0xE0, -5}};
  for (auto [type, model] : cases) EXPECT_EQ(ModelFromTypeByte(type, -5), model) << int(type);
}

TEST(SkinNames, FamilyNamesByModel) {
  const std::pair<int, const char*> cases[] = {
      {0, "WKN"},          {9, "WKN"},   {10, "ZEQ"},      {11, "KTB"},   {12, "ZEQ"},      {25, "WNB"},
      {39, "QWR"},         {40, "RUXK"}, {41, "LQXB"},     {42, "RUXK"},  {55, "QORX"},     {60, "Quillfin"},
      {61, "Doppler KVX"}, {69, "New KVX Product"},        {70, "WUKX"},  {85, "HZQB"},     {99, "BroadFin"},
      {100, "NXH"},        {109, "NXH"}, {110, "New Product"},            {-1, "New Product"}};
  for (auto [model, name] : cases) EXPECT_EQ(SkinName(std::int16_t(model), "Torvik "), name) << model;
  EXPECT_EQ(SkinName(80, "Vastrel "), "K-7922");
}

TEST(UsbDevices, OnlyTheMakersDevicesAreAccepted) {
  struct Case { const char* key; const char* mfg; bool accepted; };
  const Case cases[] = {
      {"VID_0403+PID_6001+A6008isZ", "FTDI", true},
      {"VID_0403+PID_CA97+HV1", "Halvene Instruments", true},
      {"VID_0403+pid_ca90+HV1", "Halvene", false},   // exact case
      {"VID_0403+PID_CA98+HV1", "Halvene", false},
      {"VID_067B+PID_6001+X", "FTDI", false},
      {"VID_0403+PID_CA90+HV1", "Prolific", false},
      {"VID_0403+PID_CA90+HV1", "", false},          // no manufacturer text
      {"VID_0403+PID_CA90+HV1", "ftdi", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOwnUsbDevice(c.key, c.mfg), c.accepted) << c.key << " " << c.mfg;
}

TEST(UsbDevices, Names) {
  EXPECT_EQ(InstrumentListName("QORX", 42), "QORX (Tag 0042)");
  EXPECT_EQ(InstrumentListName("NXH", 65535), "NXH (Tag 65535)");
  EXPECT_EQ(LoggerListName(3, "Pump Station", 70000), "Pump Station");
  EXPECT_EQ(LoggerListName(-1, "", 70000), "Quillfin SN 70000");
  EXPECT_EQ(LoggerListName(0, "QORX Site", 0), "Quillfin SN ");
}

USBDevice Device(const char* name, int tag, int model) {
  USBDevice d;
  d.Name = name;
  d.Tag = tag;
  d.Identity.Model = std::int16_t(model);
  d.Identity.Tag = tag;
  return d;
}

// A site renamed in the registry renames the loggers listed for it, as a
// scan would now; other instruments and loggers no scan identified keep
// their names.
TEST(UsbDevices, LoggersTakeTheirSitesNamesAsTheRegistryHoldsThem) {
  SensorRegistry reg = DefaultSensorRegistry();
  SensorSite site = reg.sites[0];
  site.Serial = 69857;
  site.Name = "Quillfin SN 69857";
  reg.sites.push_back(site);
  USBDevice known = Device("Quillfin SN 69857", 1, 60), other = Device("Quillfin SN 67758", 1, 60),
            silentOne = Device("Quillfin SN ", 1, 61), qorx = Device("QORX (Tag 0003)", 3, 50),
            unidentified = Device("USB Instrument (COM35)", 0, 0);
  known.SensorId = 69857;
  other.SensorId = 67758;  // a sensor the registry does not know
  unidentified.Identified = false;
  unidentified.SensorId = 69857;
  const USBDeviceList scanned{USBDevice{}, known, other, silentOne, qorx, unidentified};
  USBDeviceList list = scanned;
  EXPECT_FALSE(NameLoggersBySite(list, reg));  // as the scan named them
  reg.sites[1].Name = "Weir 2";
  reg.sites[0].Name = "Somewhere";  // the site of no sensor: not a logger's name
  EXPECT_TRUE(NameLoggersBySite(list, reg));
  EXPECT_EQ(list[1].Name, "Weir 2");
  for (std::size_t i = 2; i < list.size(); ++i) EXPECT_EQ(list[i].Name, scanned[i].Name) << i;
  EXPECT_EQ(LoggerSiteName(reg, 69857), "Weir 2");
  EXPECT_EQ(LoggerSiteName(reg, 67758), "Quillfin SN 67758");
}

// An instrument found again by a later scan: the same USB device answering
// with the same tag, wherever its port is now; the same port decides between
// devices that share a key.
TEST(UsbDevices, TheSameInstrumentIsFoundByItsDeviceAndTag) {
  const auto at = [](const char* key, int tag, int port) {
    USBDevice d;
    d.Key = key;
    d.Tag = tag;
    d.PortNumber = std::int16_t(port);
    return d;
  };
  const USBDeviceList list{USBDevice{}, at("K-A", 1, 34), at("K-D", 1, 33), at("K-X", 1, 35), at("K-X", 1, 36)};
  const struct {
    USBDevice chosen;
    int found;
  } cases[] = {
      {at("K-D", 1, 33), 2},  // the same tag is shared: the device tells them apart
      {at("K-A", 1, 33), 1},  // replugged on another port
      {at("K-A", 2, 34), -1},  // another instrument on that device
      {at("K-Q", 1, 33), -1},  // gone
      {at("K-X", 1, 36), 4},  // a shared key: the same port
      {at("K-X", 1, 40), 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindSameUSBDevice(list, c.chosen), c.found) << c.chosen.Key.toStdString() << " " << c.chosen.PortNumber;
}

// An attached instrument that did not answer a scan keeps the entry an
// earlier scan gave its device; one held elsewhere that no scan identified
// is listed under its port; one that never answered and is not held is not.
TEST(UsbDevices, AnAttachedInstrumentThatDidNotAnswerKeepsItsEntry) {
  USBDevice a = Device("Quillfin SN 69857", 1, 60);
  a.Key = "K-A";
  a.PortNumber = 33;
  const USBDeviceList earlier{USBDevice{}, a};
  const auto silent = UnansweredUSBDevice(earlier, "K-A", 34, UsbReach::Silent);
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->Name, a.Name);
  EXPECT_EQ(silent->Identity, a.Identity);
  EXPECT_EQ(silent->PortNumber, 34);
  EXPECT_EQ(silent->Reach, UsbReach::Silent);
  EXPECT_EQ(UsbListEntry(*silent), a.Name);
  const auto held = UnansweredUSBDevice(earlier, "K-A", 33, UsbReach::InUse);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Reach, UsbReach::InUse);
  EXPECT_TRUE(held->Identified);
  EXPECT_EQ(UsbListEntry(*held), "Quillfin SN 69857 (in use)");

  EXPECT_FALSE(UnansweredUSBDevice(earlier, "K-Q", 35, UsbReach::Silent));
  const auto unknown = UnansweredUSBDevice(earlier, "K-Q", 35, UsbReach::InUse);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(UsbListEntry(*unknown), "USB Instrument (COM35) (in use)");
  EXPECT_EQ(unknown->Tag, 0);
  EXPECT_FALSE(unknown->Identified);
  // Once it answers, whatever its tag, it is the same instrument.
  USBDevice answered = Device("QORX (Tag 0042)", 42, 50);
  answered.Key = "K-Q";
  answered.PortNumber = 35;
  EXPECT_EQ(FindSameUSBDevice(USBDeviceList{USBDevice{}, a, answered}, *unknown), 2);
}

TEST(UsbDevices, TagsAscendThenLoggersByNameOnLoggerPlaces) {
  USBDeviceList list{USBDevice{}, Device("Zebra", 5, 60), Device("Beta", 9, 61), Device("QORX (Tag 0007)", 7, 50)};
  SortUSBDevices(list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], USBDevice{});
  EXPECT_EQ(list[1].Tag, 9);
  EXPECT_EQ(list[2].Tag, 7);
  EXPECT_EQ(list[3].Tag, 5);

  USBDeviceList two{USBDevice{}, Device("b", 7, 10), Device("a", 3, 10)};
  SortUSBDevices(two);
  EXPECT_EQ(two[1].Tag, 3);
  EXPECT_EQ(two[2].Tag, 7);
  EXPECT_EQ(FindUSBDeviceByTag(two, 7), 2);
  EXPECT_EQ(FindUSBDeviceByTag(two, 0), -1);  // entry 0 is never matched
  EXPECT_EQ(FindUSBDeviceByTag(USBDeviceList{USBDevice{}}, 0), -1);
}

}  // namespace
}  // namespace zurozi
