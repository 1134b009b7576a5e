// The fixed parts of the modem dialogue, the settings window's texts, the
// serial port scan's report and the auto-dialer's rules.
#include "link/autodial.h"
#include "link/commoptions.h"
#include "link/linktexts.h"
#include "link/modemdialogue.h"
#include "link/portscanreport.h"

#include <QDateTime>
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

// DialCycleResult reads a whole transcript for a failure word. As the table shows, a word counts
// only when it begins after the text's first character: "BUSY\r\n" alone gives 0, while "BUSY
// BUSY" gives Busy from its second word. Lower-case "no dialtone" still counts. A CONNECT or an
// empty text gives 0.
TEST(ModemDialogue, DialCycleWordsCountFromTheSecondCharacter) {
  struct Case {
    const char* text;
    int result;
  };
  const Case cases[] = {
      {"ATDT 555\r\r\nBUSY\r\n", connectresult::Busy},
      {"\r\nno dialtone\r\n", connectresult::NoDialtone},
      {"\r\nNO CARRIER\r\n", connectresult::NoCarrier},
      {"ATDT 555\r\r\nNO ANSWER\r\n", connectresult::NoAnswer},
      {"ATDT 555\r\r\nERROR\r\n", connectresult::DialRefused},
      {"BUSY\r\n", 0},  // at the very first character: not taken
      {"BUSY BUSY", connectresult::Busy},
      {"\r\nCONNECT 28800\r\n", 0},
      {"", 0},
  };
  // Streaming c.text names the failing row, since the loop otherwise reports every case at the
  // same place.
  for (const Case& c : cases) EXPECT_EQ(DialCycleResult(QString::fromLatin1(c.text)), c.result) << c.text;
}

// The dial's outcome, read after each of the dial's reads from everything
// the modem said since the dial command: a result code split between two
// reads counts once its second part is in, and the number form counts as a
// number alone on its line, never digits of the echo or a line not yet
// ended.
TEST(ModemDialogue, TheDialsResultIsReadFromAllTheModemSaidSinceTheDial) {
  // The outcome is 0 while nothing is decided and 1 for a connect. Any other value is the
  // connectresult failure code itself.
  const std::int16_t none = 0, connect = 1;
  const struct {
    const char* what;
    // The reads are appended one after another, and the outcome is checked after each, as the dial
    // does while it waits.
    std::vector<const char*> reads;
    std::int16_t before;  // after every read but the last
    std::int16_t after;   // after the last: connect, a failure or none
  } cases[] = {
      {"CONNECT whole", {"ATDT 555-9876\r\r\nCONNECT 28800\r\n"}, none, connect},
      {"CONNECT split in the word", {"ATDT 555-9876\r\r\nCONN", "ECT 28800\r\n"}, none, connect},
      {"CONNECT split after its first letter", {"ATDT 555-9876\r\r\nC", "", "ONNECT\r\n"}, none, connect},
      {"NO CARRIER split", {"ATDT 555\r\r\nNO CAR", "RIER\r\n"}, none, connectresult::NoCarrier},
      {"number form: 1", {"ATDT 555-9876\r", "1\r"}, none, connect},
      {"number form: 12 split between reads", {"ATDT 555-9876\r1", "2\r"}, none, connect},
      {"number form without echo: 5", {"5\r"}, none, connect},
      {"number form: 64, a maker's CONNECT 28800", {"ATDT 555-9876\r64\r"}, none, connect},
      {"number form: OK and RING say nothing", {"0\r2\r", "10\r"}, none, connect},
      {"number form: 7 is BUSY", {"ATDT 555-9876\r7\r"}, none, connectresult::Busy},
      {"number form: 3 is NO CARRIER", {"ATDT 555-9876\r3\r"}, none, connectresult::NoCarrier},
      {"number form: 6", {"6\r"}, none, connectresult::NoDialtone},
      {"number form: 8", {"8\r"}, none, connectresult::NoAnswer},
      {"number form: 4", {"4\r"}, none, connectresult::DialRefused},
      {"number form: 24 DELAYED", {"ATDT 555\r24\r"}, none, none},
      {"number form: 32 BLACKLISTED", {"ATDT 555\r32\r"}, none, none},
      {"digits of the echo", {"ATDT 1\r"}, none, none},
      {"a number typed alone", {"ATDT\r5551\r"}, none, none},
      {"a number line not ended yet", {"ATDT 555-9876\r1"}, none, none},
      {"the echo alone", {"ATDT 555-9876\r"}, none, none},
  };
  // A nonzero DialFailure is returned before DialConnect is asked, so a text holding both a
  // failure and CONNECT reports the failure.
  const auto outcome = [](const QString& text) -> std::int16_t {
    if (const std::int16_t f = DialFailure(text)) return f;
    return DialConnect(text) ? 1 : 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // since holds everything read so far. For example, after "ATDT 555-9876\r\r\nCONN" the outcome
    // is none, and once "ECT 28800\r\n" is appended it is connect.
    QString since;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      since += QString::fromLatin1(c.reads[i]);
      // The condition i + 1 < size holds for every read but the last, so before is expected after
      // those and after only at the end.
      EXPECT_EQ(outcome(since), i + 1 < c.reads.size() ? c.before : c.after) << "after read " << i + 1;
    }
  }
}

// DialNumber drops everything from the tilde on but keeps the spaces before it. GuardWaitMs adds
// 500 ms to the leading seconds: 2 gives 2500, and no number gives 500. TimeoutMs is seconds times
// 1000. SecondsText puts a space before a number that is not negative (" 59"), while -1 fills that
// place with its sign.
TEST(ModemDialogue, NumbersWaitsAndSeconds) {
  EXPECT_EQ(DialNumber("555-9876   ~$dial this site$~ at ++23:30"), "555-9876   ");
  EXPECT_EQ(DialNumber("9,555-1234"), "9,555-1234");
  EXPECT_EQ(DialNumber(""), "");
  EXPECT_EQ(GuardWaitMs("2 Sec"), 2500);
  EXPECT_EQ(GuardWaitMs("1 Sec"), 1500);
  EXPECT_EQ(GuardWaitMs("Sec"), 500);
  EXPECT_EQ(TimeoutMs("60 Sec"), 60000);
  EXPECT_EQ(SecondsText(59), " 59");
  EXPECT_EQ(SecondsText(0), " 0");
  EXPECT_EQ(SecondsText(-1), "-1");
}

// ConnectMessage gives no box at all for NoNumber and Cancelled, so those results end silently.
// The other results carry a title, icon and text.
TEST(ModemDialogue, MessagesOfTheResults) {
  EXPECT_FALSE(ConnectMessage(connectresult::NoNumber));
  EXPECT_FALSE(ConnectMessage(connectresult::Cancelled));
  EXPECT_EQ(ConnectMessage(connectresult::NoDialtone)->title, "No Dialtine");
  EXPECT_EQ(ConnectMessage(connectresult::Connected)->icon, 48);
  EXPECT_EQ(ConnectMessage(connectresult::OwnUsbType)->text,
            "Cannot connect to a modem with the \"Torvik USB enabled Instruments\" connection type selected. "
            "Please change the connection type to \"Standard PC serial port\" or \"USB Adapter...\" mode");
  // A code and its description go into the text as "code(description)".
  EXPECT_EQ(ConnectMessage(8005, "Port already open")->text,
            "Error: 8005(Port already open) occured while trying to connect to the remote modem.");
  // A port another program holds is said to be, in the words a retrieval and the monitor use.
  EXPECT_EQ(ConnectMessage(8005, "Port already open", true)->text,
            "Error: 8005(Port already open) occured while trying to connect to the remote modem. " +
                PortHeldElsewhereText());
  // HangerMessage builds the same sentence with "disconnect" and adds the same held-elsewhere
  // ending.
  EXPECT_EQ(HangerMessage(8005, "Port already open", true)->text,
            "Error: 8005(Port already open) occured while trying to disconnect to the remote modem. " +
                PortHeldElsewhereText());
  // With the third argument true, the held-elsewhere sentence is added for 8005 ("Port already
  // open") but not for 8002 here.
  EXPECT_EQ(ConnectMessage(8002, "Invalid port number", true)->text,
            "Error: 8002(Invalid port number) occured while trying to connect to the remote modem.");
  EXPECT_TRUE(PortInitErrorText(8005, "Port already open", true).endsWith(". " + PortHeldElsewhereText()));
  EXPECT_EQ(HangerMessage(hangresult::EscapeAndHangupFailed)->title, "Hang Up Failed");
  EXPECT_EQ(HangerMessage(hangresult::NotConnected)->text,
            "Cannot hang up becuase the Modem is currently not connected");
}

// AdjustAttnForBaud sets the &N part of the AT string to suit the baud index. An empty string
// starts from "AT &D0 ". Index 6 removes any &N along with its space ("AT &F &N14 S0=0" gives "AT
// &F S0=0"). Index 3 leaves the string as it is. A lower-case "&n14" is recognised and replaced.
// With index 5, "AT &N3 X4" becomes "AT &N14 X4" in place.
TEST(CommOptions, CommandStringFollowsTheBaudChoice) {
  struct Case {
    const char* before;
    int baud;
    const char* after;
  };
  const Case cases[] = {
      {"", 2, "AT &D0 &N4 "},
      {"AT &F &N14 S0=0", 6, "AT &F S0=0"},
      {"AT &F &n14", 4, "AT &F &N10 "},
      {"AT &F", 3, "AT &F"},
      {"AT &N3 X4", 5, "AT &N14 X4"},
      {"", 6, "AT &D0 "},
  };
  for (const Case& c : cases) EXPECT_EQ(AdjustAttnForBaud(c.before, std::int16_t(c.baud)), c.after) << c.before;
  // The index picks the rate in "rate,n,8,1". Index 7 is outside the table and gives an empty
  // text.
  EXPECT_EQ(BaudSettingsText(1), "2400,n,8,1");
  EXPECT_EQ(BaudSettingsText(6), "38400,n,8,1");
  EXPECT_EQ(BaudSettingsText(7), "");
}

// TimeoutBoxText reads a bare number as tenths of a second: "1500" gives "150 Sec". Text that is
// not a number gives "0 Sec", and a text already ending in " Sec" is kept. PortBoxNumber accepts
// only a number made of digits; an empty, negative or mixed text gives no value.
TEST(CommOptions, TimeoutAndPortBoxes) {
  EXPECT_EQ(TimeoutBoxText("1500"), "150 Sec");
  EXPECT_EQ(TimeoutBoxText("abc"), "0 Sec");
  EXPECT_EQ(TimeoutBoxText("45 Sec"), "45 Sec");
  EXPECT_EQ(PortBoxNumber("12"), std::optional<std::int16_t>(12));
  EXPECT_FALSE(PortBoxNumber(""));
  EXPECT_FALSE(PortBoxNumber("-1"));
  EXPECT_FALSE(PortBoxNumber("a1"));
}

// Code 0 gives no state text, so a free port's line shows only its name.
TEST(PortScanReport, StateTexts) {
  EXPECT_EQ(PortStateText(0), "");
  EXPECT_EQ(PortStateText(8005), "(in use)");
  EXPECT_EQ(PortStateText(8012), "(not ready)");
  EXPECT_EQ(PortStateText(8010), "(locked)");
  EXPECT_EQ(PortStateText(8019), "(busy)");
  EXPECT_EQ(PortStateText(8015), "(not avaliable)");
}

// The icon and the first sentence follow the case. Nothing found gives 16. Every port in use gives
// 48. Any free device gives 64 and a count.
TEST(PortScanReport, MessagesForNothingAllFailedAndFound) {
  PortScanReport none;
  EXPECT_EQ(none.icon(), 16);
  EXPECT_EQ(none.text(), "No devices were found on your computer\r\rPorts found:\r- None -\r\rUSB devices found:\r- None -");

  PortScanReport busy;
  // Each port is added with its text, its state and whether it is in use, then closed with
  // endOfPort. Neighbouring ports follow each other with no blank line.
  for (int p = 1; p <= 2; ++p) {
    busy.addSerialPort(p, "", "(in use)", true);
    busy.endOfPort(p);
  }
  EXPECT_EQ(busy.icon(), 48);
  EXPECT_EQ(busy.text(), "All devices on your computer are in use or not available\r\rPorts found:\r"
                         "COM1 (in use)\rCOM2 (in use)\r\r\rUSB devices found:\r- None -");

  PortScanReport found;
  // Only ports 1 and 7 are added, but endOfPort runs for every port from 1 to 7, and the gap puts
  // a blank line between COM1 and COM7. With the highest free port set to 7, above COM4, the text
  // gains the note about the USB adapter option.
  for (int p = 1; p <= 7; ++p) {
    if (p == 1) found.addSerialPort(1, "-40", "", false);
    if (p == 7) {
      found.addSerialPort(7, "0", "", false);
      found.setHighestFreePort(7);
    }
    found.endOfPort(p);
  }
  // The count of 3 takes COM1, COM7 and the first USB instrument. The second instrument, marked in
  // use, is listed but not counted.
  found.addUsbPort("QORX (Tag 0003)", "", false);
  found.addUsbPort("Quillfin SN 69857", "(in use)", true);  // its state on its line, as in the toolbar's list
  EXPECT_EQ(found.icon(), 64);
  EXPECT_EQ(found.text(), "3 available devices have been found on your computer\r\rPorts found:\r"
                          "COM1 -40\r\rCOM7 0\r"
                          "\rFor ports higher than COM4 use the USB adapter option to specify the port number"
                          "\r\rUSB Instruments found:\rQORX (Tag 0003)\rQuillfin SN 69857 (in use)\r");

  // One free port, with no endOfPort call, still produces the headline in its singular form.
  PortScanReport one;
  one.addSerialPort(2, "", "", false);
  EXPECT_TRUE(one.text().startsWith("1 available device has been found on your computer\r\r"));
}

// PortsToScan always gives ports 1 to 16 first. Beyond them it adds the higher ports that the
// exists callback confirms, but only some numbers: 97 and 32 are left out even though they exist.
// It also adds the USB instrument ports above 16, once each and in ascending order here. Port 5 is
// already among the PC's ports, and 33, which both exists and is a USB port, appears once.
TEST(PortScanReport, PortsTriedBeyondThePcPorts) {
  std::vector<int> pcPorts;
  for (int p = 1; p <= 16; ++p) pcPorts.push_back(p);
  const auto with = [&](std::vector<int> more) {
    std::vector<int> all = pcPorts;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* what;
    // The exists lambda below answers from this list in place of the device nodes on the computer.
    std::vector<int> existing;  // devices that exist among 1 to 200
    std::vector<int> usbPorts;
    std::vector<int> tried;
  };
  const Case cases[] = {
      {"no USB line", {1, 2}, {}, pcPorts},
      {"USB-serial and CDC-ACM lines that exist", {33, 64, 65, 96, 97, 32}, {}, with({33, 64, 65, 96})},
      {"USB instruments anywhere, once each", {33}, {5, 33, 20, 200}, with({20, 33, 200})},
  };
  for (const Case& c : cases) {
    const auto exists = [&](int port) { return std::find(c.existing.begin(), c.existing.end(), port) != c.existing.end(); };
    EXPECT_EQ(PortsToScan(c.usbPorts, exists), c.tried) << c.what;
  }

  // The USB lines stand apart from the PC's ports in the list.
  PortScanReport report;
  // endOfPort receives the next port tried, or 0 after the last. COM33 then stands apart from
  // COM16 by a blank line, although it directly follows COM16 in the list.
  const std::vector<int> tried = with({33});
  for (std::size_t k = 0; k < tried.size(); ++k) {
    if (tried[k] == 16 || tried[k] == 33) report.addSerialPort(tried[k], "", "", false);
    report.endOfPort(tried[k], k + 1 < tried.size() ? tried[k + 1] : 0);
  }
  EXPECT_TRUE(report.text().contains("Ports found:\rCOM16\r\rCOM33\r\r"));
}

// An entry takes part only with the "~$" mark. Its name runs to "$~", or to the end of the text
// when "$~" is missing. "++HH:MM" matches within its minute, so 23:30:59 counts and 23:31 does
// not, and "++NOW" matches any time.
TEST(AutoDial, EntryMarks) {
  const QString site = "555-9876   ~$dial this site$~ at ++23:30";
  EXPECT_TRUE(TakesPart(site));
  EXPECT_EQ(AutoDialEntryName(site), "dial this site");
  EXPECT_FALSE(TakesPart("555-1234   ~use a tilde to add a comment"));
  EXPECT_TRUE(IsUsbDownloadEntry("~$usb$~ usb download"));
  EXPECT_TRUE(StartsAt(site, QTime(23, 30, 59)));
  EXPECT_FALSE(StartsAt(site, QTime(23, 31)));
  EXPECT_TRUE(StartsAt("x ~$a$~ ++NOW", QTime(1, 2)));
  EXPECT_EQ(AutoDialEntryName("1 ~$no end"), "no end");
}

// RunDue is true when an entry within the count is due by its time, or when an entry has retries
// pending. A non-empty start line also keeps the run due while the tries are -1.
TEST(AutoDial, RunStartsOnScheduleRetryOrRunInProgress) {
  std::array<QString, 3> list{"1 ~$a$~ ++07:30", "2 ~$b$~", "3"};
  AutoDialState s;
  s.Reset();
  EXPECT_TRUE(RunDue(s, list, 3, QTime(7, 30, 40)));
  EXPECT_FALSE(RunDue(s, list, 3, QTime(7, 31)));
  // With a count of 0 the scheduled first entry is never read, so nothing is due.
  EXPECT_FALSE(RunDue(s, list, 0, QTime(7, 30)));  // entries beyond the count are not read
  s.DialTries[1] = 1;
  EXPECT_TRUE(RunDue(s, list, 3, QTime(9, 0)));
  s.DialTries[1] = -1;
  s.AutoDialStartLine = "Auto dialing Started: x";
  EXPECT_TRUE(RunDue(s, list, 3, QTime(9, 0)));
}

// AutoDialLogName joins the name, a space and the time with its parts split by apostrophes and not
// zero-padded. A save number above 0 adds "( n)". Slashes, backslashes and ".." are removed, so
// "../../etc/passwd" becomes "etcpasswd" and "....//.." leaves an empty name before the space.
// Single dots, as in "site. v1.2", stay.
TEST(AutoDial, FileNamesStayInTheLogFolder) {
  const QDateTime when(QDate(2026, 12, 11), QTime(17, 5, 9));
  struct Case {
    const char* name;
    int saved;
    const char* file;
  };
  const Case cases[] = {
      {"dial this site", 0, "dial this site 12'11'2026 17'5'9"},
      {"dial this site", 1, "dial this site 12'11'2026 17'5'9( 1)"},
      {"dial this site", 2, "dial this site 12'11'2026 17'5'9( 2)"},
      {"../../etc/passwd", 0, "etcpasswd 12'11'2026 17'5'9"},
      {"..\\..\\Windows\\x", 0, "Windowsx 12'11'2026 17'5'9"},
      {"/dev/ttyS0", 0, "devttyS0 12'11'2026 17'5'9"},
      {"....//..", 0, " 12'11'2026 17'5'9"},
      {"site. v1.2", 0, "site. v1.2 12'11'2026 17'5'9"},
  };
  for (const Case& c : cases) {
    const QString file = AutoDialLogName(c.name, when, c.saved);
    EXPECT_EQ(file, c.file) << c.name;
    // Whatever the name, the file name keeps no separator or "..", so it cannot point outside the
    // log folder.
    EXPECT_FALSE(file.contains('/') || file.contains('\\') || file.contains("..")) << c.name;
  }
}

// The report starts with the start line and a blank line. Then each entry's non-empty lines
// follow, each ending in "\r\n", with a blank line after the entry. The empty third line of entry
// a is skipped, the USB entry takes its lines from USBReport, and entry 3, which has no lines,
// adds nothing.
TEST(AutoDial, ReportListsEachEntrysLines) {
  std::array<QString, 4> list{"1 ~$a$~", "2 ~$usb$~ USB Download", "3", "4 ~$d$~"};
  AutoDialState s;
  s.Reset();
  s.AutoDialStartLine = "Auto dialing Started: T0";
  s.DialReport[0] = {"Dialing: a, Connect Error: -7", "Dialing: a, ", "", "Download completed: T1"};
  s.USBReport = {{"USB Download: QORX (Tag 0003), ", "Download completed: T2"}};
  s.DialReport[3][0] = "Dialing: d, ";
  EXPECT_EQ(AutoDialReportText(s, list, 4),
            "Auto dialing Started: T0\r\n\r\n"
            "Dialing: a, Connect Error: -7\r\nDialing: a, \r\nDownload completed: T1\r\n\r\n"
            "USB Download: QORX (Tag 0003), \r\nDownload completed: T2\r\n\r\n"
            "Dialing: d, \r\n\r\n");
  s.DialTries = {};
  s.DialTries.fill(-1);
  // AnyPending looks at the first n tries. When all of them are -1 nothing is pending, and a
  // single 2 is enough.
  EXPECT_FALSE(s.AnyPending(4));
  s.DialTries[3] = 2;
  EXPECT_TRUE(s.AnyPending(4));
  // EntriesInUse keeps a count between 0 and the limit: 200 gives 69, and -3 gives 0.
  EXPECT_EQ(EntriesInUse(200, 69), 69);
  EXPECT_EQ(EntriesInUse(-3, 69), 0);
}

}  // namespace
}  // namespace zurozi
