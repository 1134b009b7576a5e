// The tall setup panel on a running monitor: it reads and writes the header
// block as the wide one does, takes the logger's answers by its own rules and
// lays its controls out top to bottom below the status window.
#include "logger/ui/monitor_fixture.h"

#include "logger/ui/frm_setupdp_sideview.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace zurozi::test {
namespace {

// Each test starts on a running monitor with the tall setup panel open on its status window. SetUp
// stops at the first failed assertion, so window or panel can stay null, and TearDown closes the
// monitor only when start gave one.
class SideViewTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    window = start();
    ASSERT_TRUE(window);
    panel = OpenSetupSideView(*window);
    ASSERT_TRUE(panel);
  }
  void TearDown() override {
    if (window) window->cmd_Close_Click();
    MonitorTest::TearDown();
  }
  // Scripts the two prompts in the order the write raises them: Yes to the question about erasing
  // the log, then OK to the outcome. Callers therefore find the outcome prompt at shown().at(1).
  void writeSetup(ScriptedPrompts& prompts, const QString& outcome) {
    prompts.answer(mb::Yes, "will erase the current log").answer(mb::Ok, outcome);
    panel->cmd_WriteDPsetup()->click();
  }
  frm_DataPackRT* window = nullptr;
  frm_setupDP_SideView* panel = nullptr;
};

TEST_F(SideViewTest, ReadsAndWritesTheHeaderBlock) {
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "1 Minute");
  EXPECT_EQ(panel->cmb_Interval()->count(), 9) << "firmware 1.21 gets 15, 30 and 60 minutes";
  EXPECT_EQ(panel->lbl_StartTime()->text(), LongDateTimeText(QDateTime(QDate(2024, 3, 1), QTime(8, 30)), 5));
  EXPECT_EQ(panel->lbl_EndTime()->text(), LongDateTimeText(QDateTime(QDate(2024, 5, 31), QTime(9, 2)), 5));
  EXPECT_EQ(panel->lbl_CurrentStat()->text(), "Logging OK");
  EXPECT_FALSE(panel->chk_Wrapping()->isChecked()) << "starts ticked; header byte 7 = 0 unticks it";
  EXPECT_EQ(panel->lbl_estimate()->text(), "Estimated Ending Time");

  panel->cmb_Interval()->setCurrentIndex(7);  // 30 minutes
  panel->chk_Wrapping()->setChecked(true);
  {
    ScriptedPrompts prompts;
    writeSetup(prompts, "has accepted the new Data logging setup");
    EXPECT_EQ(prompts.shown().at(1).title, "Setup Acknowledged");
  }
  // The one frame received carries the new choices. Byte 9 holds 0xFF for the ticked wrap box, and
  // byte 10 holds the interval code 121, which the read after the write puts in CalBlock[8] and
  // the combo shows as "30 Minutes".
  const auto frames = sim_->serviceFrames();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].size(), 17u) << "the same frame, sent as text of the same character codes";
  EXPECT_EQ(frames[0][0], 0xA5);
  EXPECT_EQ(frames[0][9], 0xFF);
  EXPECT_EQ(frames[0][10], 121);
  EXPECT_EQ(frames[0][11], 0x01);
  EXPECT_EQ(CalBlock[8], 121) << "read back after the write";
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "30 Minutes");
  EXPECT_TRUE(window->tmr_RTDataPack()->isActive());

  auto s = sim_->state();
  // The combo then shows the interval from the header just read, here "5 Minutes", not the 30
  // minutes written before. Read replaces the panel's choices with what the logger holds.
  s.header[8] = 30 | 0x80;
  sim_->setState(s);
  panel->cmd_ReadDPSetup()->click();
  EXPECT_TRUE(CalBlockValid);
  EXPECT_EQ(panel->cmb_Interval()->currentText(), "5 Minutes");
  EXPECT_TRUE(window->tmr_RTDataPack()->isActive());
}

TEST_F(SideViewTest, ServiceAnswersAndTries) {
  auto s = sim_->state();
  s.service = sim::ServiceAnswer::NoReply;
  sim_->setState(s);
  fastClock();
  {
    ScriptedPrompts prompts;
    writeSetup(prompts, "did not receive the new Data logging setup");
    EXPECT_EQ(prompts.shown().at(1).title, "Setup Not Acknowledged");
  }
  EXPECT_EQ(sim_->serviceFrames().size(), 3u) << "three tries of the setup frame";
  setMonotonicClock(nullptr);

  s.service = sim::ServiceAnswer::Ack;
  sim_->setState(s);
  {
    ScriptedPrompts prompts;
    prompts.input("300", "Please Enter a new Sensor ID number (1 - 65535)")
        .answer(mb::Ok, "Sensor has received the new Site ID");
    panel->cmd_Close_Click();
  }
  // The typed ID 300 is 0x012C, sent high byte first: 0x01 in byte 9 and 0x2C in byte 10. It is
  // the fourth frame because the three unanswered tries of the setup write are still counted.
  ASSERT_EQ(sim_->serviceFrames().size(), 4u);
  EXPECT_EQ(sim_->serviceFrames()[3][9], 0x01);
  EXPECT_EQ(sim_->serviceFrames()[3][10], 0x2C);
  {
    // "OK" followed by its results: the memory test takes an answer holding "OK".
    ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Bank 2: EEPRom 0, 3 is Bad");
    panel->cmd_TestEEP_Click();
    EXPECT_EQ(prompts.shown().at(0).title, "EEP Test Results");
  }
}

TEST_F(SideViewTest, TallLayoutBelowTheStatusWindow) {
  const QWidget* host = Forms::Host(panel);
  const QWidget* status = Forms::Host(window);
  // The design size, or larger where the picture box needs it at this font.
  EXPECT_GE(host->width(), TwipsToPixels(4185, host));
  EXPECT_GE(host->height(), TwipsToPixels(5265, host));
  EXPECT_TRUE(panel->rect().contains(panel->Picture1()->geometry())) << "the picture box whole";
  // The panel's frame sits flush under the status window: same left edge, with its top at the
  // status window's y plus its height.
  EXPECT_EQ(host->pos(), QPoint(status->x(), status->y() + status->height()));
  // The tall panel has no serial-number button or list, so their getters give null.
  EXPECT_EQ(panel->cmd_ShowSerials(), nullptr);
  EXPECT_EQ(panel->List1(), nullptr);
  EXPECT_EQ(panel->form().gradientOrientation, 1);

  // Maps each control's rectangle into Picture1's coordinates, so controls nested inside Frame1
  // compare with those placed directly in the picture box.
  const auto box = [&](const QWidget* w) { return QRect(w->mapTo(panel->Picture1(), QPoint()), w->size()); };
  const QRect frame = box(panel->Frame1()), stat = box(panel->lbl_CurrentStat()), start = box(panel->lbl_StartTime()),
              end = box(panel->lbl_EndTime()), read = box(panel->cmd_ReadDPSetup()),
              write = box(panel->cmd_WriteDPsetup());
  EXPECT_EQ(frame.top(), 0) << "settings at the top";
  EXPECT_LT(frame.bottom(), stat.top());
  EXPECT_LT(stat.bottom(), start.top());
  EXPECT_LT(start.bottom(), end.top());
  EXPECT_LT(end.bottom(), read.top());
  EXPECT_EQ(read.top(), write.top()) << "Read and Write side by side";
  EXPECT_LT(read.right(), write.left());
  // The Write button's bottom plus a 60-twip margin lands on the picture box's last pixel row,
  // within 2 pixels for rounding between twips and pixels.
  EXPECT_NEAR(write.bottom() + TwipsToPixels(60, panel), panel->Picture1()->height() - 1, 2) << "at the bottom";
  EXPECT_TRUE(panel->Frame1()->isAncestorOf(panel->cmb_Interval()));
  EXPECT_TRUE(panel->Picture1()->geometry().left() >= 0 && panel->Picture1()->geometry().top() >= 0);
}

// SetupIntervalItems lists the interval choices for a firmware version and band. The codes from
// index 6 on, after "10 Minutes", are the part these cases compare.
TEST(SideViewIntervals, MiddleBandAndTextBanks) {
  struct Case {
    float version;
    bool middleBand;
    std::vector<std::uint8_t> tail;  // codes after "10 Minutes"
  };
  // Below 1.08 there is one extra code. In the middle band, 1.08 and 1.10 get two, while outside
  // it 1.10 already gets three; 1.20 gets three either way, for 9 items in all.
  const Case cases[] = {
      {1.07f, true, {120}},          {1.08f, true, {121, 122}},  // the single nearest 1.08 is above it
      {1.10f, true, {121, 122}},     {1.19f, false, {90, 121, 122}},
      {1.20f, true, {90, 121, 122}}, {1.10f, false, {90, 121, 122}},
  };
  for (const Case& c : cases) {
    const auto items = SetupIntervalItems(c.version, c.middleBand);
    std::vector<std::uint8_t> tail;
    for (std::size_t i = 6; i < items.size(); ++i) tail.push_back(items[i].code);
    EXPECT_EQ(tail, c.tail) << c.version << " middle band " << c.middleBand;
  }
  // The single nearest 1.19 is above 1.19: it gets the newer list.
  EXPECT_EQ(SetupIntervalItems(1.19f, true).size(), 9u);

  // TextEepromBanks reads "OK", a count byte, then that many bank bytes. A count of 2 gives 0xFF
  // and 0xF6, a count of 9 with one byte left stops at that byte, and a bare "OK" gives none.
  EXPECT_EQ(TextEepromBanks(QByteArray("OK\x02\xFF\xF6", 5)), (std::vector<std::uint8_t>{0xFF, 0xF6}));
  EXPECT_EQ(TextEepromBanks(QByteArray("OK\x09\xFF", 4)), (std::vector<std::uint8_t>{0xFF}))
      << "no more banks than the answer holds";
  EXPECT_TRUE(TextEepromBanks(QByteArray("OK")).empty());
}

}  // namespace
}  // namespace zurozi::test
