// The boxes a retrieval asks open over the main window, under a real
// window manager (run_under_openbox.sh): the simulated instrument on a
// pseudo-terminal serves a session memory, the line then goes silent
// ("Received Bad Data") or the port goes away ("Download Incomplete").
// The download window sits near the workspace's corner; the boxes open
// centred over the main window whose command started the retrieval.
#include "core/waits.h"
#include "download/decoder_test_support.h"
#include "download/ui/retrieval_fixture.h"
#include "platform/prompts.h"
#include "platform/windowplace.h"
#include "sim/quietclock.h"
#include "wm/xwindows.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

using test::ModalTitled;
using test::QueryX;
using test::SettledWindow;

class RetrievalBoxesUnderWm : public test::PtyRetrievalTest {
 protected:
  RetrievalBoxesUnderWm() : PtyRetrievalTest(43) {}

  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display with a window manager (run_under_openbox.sh)";
    area_ = test::XWorkArea();
    ASSERT_TRUE(area_.isValid()) << "no window manager on the display";
    KeepWindowsOnDesktop();  // as the program's start does
    PtyRetrievalTest::SetUp();
    if (HasFatalFailure()) return;
    before_ = &prompts();
    setPrompts(&real_);
    sim::DeclaredSession samples = test::SampleSession(3000, test::At(2021, 3, 1, 8, 0, 0), 3,
                                                       [](int i) { return std::uint16_t(7 * i + 11); });
    sim::SessionImageBuilder b;
    b.Add(samples);
    const std::vector<std::uint8_t> image = b.Build();
    const std::uint16_t endWord = std::uint16_t(std::min<std::size_t>(image.size(), 131070) / 2);
    server_ = std::make_unique<sim::MemoryServer>(
        sim::SessionInfoReply(4096, endWord, image[0x10DFE], image[0x10DFF], 288), image);
    device_.setResponder(server_->responder());
  }
  void TearDown() override {
    setMonotonicClock(nullptr);
    if (before_) setPrompts(before_);
    PtyRetrievalTest::TearDown();
  }

  // Runs a retrieval until the box titled `title` has come up and settled;
  // gives back the box's frame and the main window's, and answers the box
  // with `button`. `during` runs between events.
  void MeasureBox(const QString& title, QMessageBox::StandardButton button,
                  const std::function<void(frm_dwnStatus&)>& during = {}) {
    QWidget* download = nullptr;
    const auto find = [&]() -> QWidget* {
      download = MainForm()->findChild<frm_dwnStatus*>(QStringLiteral("frm_dwnStatus"));
      return download ? ModalTitled(title)() : nullptr;
    };
    SettledWindow watch(find, [&](QWidget* w, QRect frame) {
      box_ = frame;
      if (download) owner_ = QueryX(MainForm()->winId()).frameRect();
      if (beforeAnswer_) beforeAnswer_();
      if (auto* box = qobject_cast<QMessageBox*>(w))
        if (QAbstractButton* b = box->button(button)) b->click();
    });
    Retrieve(false, during);
    watch.wait();
  }

  QtPrompts real_;
  Prompts* before_ = nullptr;
  QRect area_, box_, owner_;
  std::function<void()> beforeAnswer_;
};

TEST_F(RetrievalBoxesUnderWm, ReceivedBadDataOpensOverTheMainWindow) {
  server_->injectBlockFaults(6, 1000, sim::BlockFault::NoReply);
  sim::QuietLineClock clock(20);  // the reply time-outs pass quickly
  clock.watch(&device_);
  setMonotonicClock(&clock);
  MeasureBox(QStringLiteral("Received Bad Data"), QMessageBox::No);
  setMonotonicClock(nullptr);
  test::ExpectPlacedOver(box_, owner_, area_, "Received Bad Data");
}

TEST_F(RetrievalBoxesUnderWm, DownloadIncompleteOpensOverTheMainWindow) {
  // Some way into the transfer the port is gone: the block request fails at
  // once, and the transfer ends with what came. Once that is decoded, the one
  // box says what it gave, also where it holds no reading yet.
  DownloadLink& link = CurrentDownloadLink();
  int asked = 0;
  bool back = false;
  link.Comctrl = [this, &asked, &back]() -> CommControl* { return ++asked > 10 && !back ? nullptr : &port_; };
  beforeAnswer_ = [&] { back = true; };
  MeasureBox(QStringLiteral("Download Incomplete"), QMessageBox::Ok);
  test::ExpectPlacedOver(box_, owner_, area_, "Download Incomplete");
}

}  // namespace
}  // namespace zurozi
