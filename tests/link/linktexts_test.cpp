// The toolbar instrument list's entry texts and the leading-number reading of
// settings texts.
#include "link/linktexts.h"

#include "core/settings.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

// Each case shows how far the number is read: leading spaces are skipped, reading stops at a
// comma, a letter or a second point ("2.5.1" gives 2.5), a minus sign is kept, and text with no
// number at all gives 0.
TEST(LinkTexts, LeadingNumbers) {
  const std::pair<const char*, double> cases[] = {{"28800,n,8,1", 28800}, {" 60 Sec", 60}, {"1 Sec", 1},
                                                  {"abc", 0},              {"", 0},         {"-3x", -3},
                                                  {"2.5.1", 2.5}};
  for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(LeadingNumber(text), value) << text;
}

TEST(LinkTexts, SerialLineEntries) {
  struct Case {
    bool rs485, usb, bt;
    int port;
    const char* settings;
    const char* entry;
  };
  // The RS-485 flag wins over the USB flag. Most speeds show in Kbs with one decimal, but 57600
  // and an upper-case parity letter fall back to the speed with one decimal, and "abc" drops the
  // speed part.
  const Case cases[] = {
      {false, false, false, 2, "28800,n,8,1", "Standard PC Serial Port (COM2, 28.8Kbs)"},
      {false, false, false, 12, "2400,n,8,1", "Standard PC Serial Port (COM --, 2.4Kbs)"},
      {false, true, false, 12, "9600,n,8,1", "USB Virtual Com port     (COM12, 9.6Kbs)"},
      {false, true, false, 7, "57600,n,8,1", "USB Virtual Com port     (COM7, 57600.0)"},
      {true, true, false, 3, "38400,n,8,1", "RS232/485 Adapter      (COM3, 38.4Kbs)"},
      {true, false, false, 5, "19200,n,8,1", "RS232/485 Adapter      (COM --, 19.2Kbs)"},
      {false, false, true, 40, "4800,n,8,1", "Bluetooth Com port     (COM40, 4.8Kbs)"},
      {false, false, false, 1, "abc", "Standard PC Serial Port (COM1)"},
      {false, false, false, 1, "28800,N,8,1", "Standard PC Serial Port (COM1, 28800.0)"},
  };
  for (const Case& c : cases) {
    LinkSettings link;
    link.RS485AdaptorInUse = c.rs485;
    link.USBAdaptorInUse = c.usb;
    link.BTAdaptorInUse = c.bt;
    link.Port = std::int16_t(c.port);
    link.Settings = c.settings;
    // The whole entry is compared, so the padding spaces after each adaptor's name are part of
    // what is checked.
    EXPECT_EQ(SerialLineEntry(link), c.entry);
  }
}

TEST(LinkTexts, FixedEntries) {
  // ScanEntry is a C string, so EXPECT_STREQ compares its characters rather than its pointer.
  EXPECT_STREQ(ScanEntry, "******    Scan for USB Instruments    ******");
  EXPECT_EQ(NoDevicesEntry("Torvik "), "--No Torvik USB Instruments detected--");
  // With no maker prefix the entry is a dash-padded text of its own, not the prefixed one with the
  // name left out.
  EXPECT_EQ(NoDevicesEntry(""), "-----  No USB Instruments detected  -----");
}

// A port that did not open: one held by another program is said to be in
// use by it; only another "already open" points at the RS-232/485 setting.
TEST(LinkTexts, APortThatDidNotOpen) {
  struct Case {
    int error;
    bool heldElsewhere;
    // inUse and rs485 say whether the text should contain the "in use by another program" hint and
    // the RS485 hint.
    bool inUse, rs485;
  } cases[] = {
      {8005, true, true, false},
      {8005, false, false, true},
      {8002, true, false, false},  // another failure: what the last opening found does not count
      {8012, false, false, false},
  };
  for (const Case& c : cases) {
    // Every case passes the same description, so each text must begin with the same sentence
    // naming its own error code.
    const QString text = PortInitErrorText(c.error, "Port already open", c.heldElsewhere);
    EXPECT_TRUE(text.startsWith(QString("Error: %1 (Port already open) occurred while trying to initialize the comm "
                                        "port").arg(c.error)));
    EXPECT_EQ(text.contains("in use by another program"), c.inUse) << text.toStdString();
    EXPECT_EQ(text.contains("RS485"), c.rs485) << text.toStdString();
  }
}

}  // namespace
}  // namespace zurozi
