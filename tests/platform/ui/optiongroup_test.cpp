// Option groups by the keyboard, in every window that has them: Tab into a
// group lands on the chosen option, Tab leaves the group and Shift+Tab comes
// back to it; an arrow chooses the next option (Down) or the previous one
// (Up), wrapping at the ends, and the window acts on that choice, not only
// the focus ring.
#include "core/paths.h"
#include "core/settings.h"
#include "core/ui/frm_delimiters.h"
#include "core/ui/frm_units.h"
#include "link/ui/comm.h"
#include "support/test_home.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace zurozi {
namespace {

using Buttons = QList<QAbstractButton*>;

bool TakesTab(const QWidget* w) {
  return !w->isWindow() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window());
}

// The Tab stop that comes before the group, outside it.
QWidget* TabStopBefore(const Buttons& group) {
  QWidget* first = group.first();
  for (QWidget* w = first->previousInFocusChain(); w && w != first; w = w->previousInFocusChain())
    if (TakesTab(w) && !group.contains(w)) return w;
  return nullptr;
}

void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key(key), mods);
}

int FocusIndex(const Buttons& group) { return int(group.indexOf(QApplication::focusWidget())); }

int CheckedIndex(const Buttons& group) {
  for (qsizetype i = 0; i < group.size(); ++i)
    if (group[i]->isChecked()) return int(i);
  return -1;
}

struct GroupCase {
  const char* name;
  std::function<QWidget*()> open;           // the window, built and set up, not yet shown
  std::function<Buttons(QWidget*)> group;   // top to bottom
  int chosen;                               // index of the option chosen as the window opens
  std::function<int()> actedOn;             // index of the option the window holds as chosen
  int afterDown = -1, afterUpUp = -1;       // -1: the next and the previous option, wrapping
};

class OptionGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentSettings() = AppSettings{};
    SetDefaultSettings(CurrentSettings());
    SetSettingsFilePaths(ProgramFolder());
    LinkSettings& link = CurrentSettings().Comm;
    link.Port = 2;
    link.baud = 5;
    frm_units::ResetSelections();
    UnitsDialogMode = -1;
    DefaultLinearUnit = 2;
    DefaultVolumeUnit = 7;
    DefaultTimeUnit = 0;
    DefaultTemperatureUnit = 1;
  }
  void TearDown() override {
    if (window_) delete window_.data();
    CurrentSettings() = AppSettings{};
  }

  Comm* comm() {
    auto* c = new Comm;
    c->setSysfsRoot(noUsb_.path());
    return c;
  }
  static Buttons unitsGroup(QWidget* w, frm_units::Group g, int count) {
    Buttons b;
    for (int i = 0; i < count; ++i) b << static_cast<frm_units*>(w)->option(g, i);
    return b;
  }
  static int indexIn(const std::vector<int>& codes, int code) {
    for (std::size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return int(i);
    return -1;
  }

  test::TestHome home_;
  QTemporaryDir noUsb_;
  QPointer<QWidget> window_;
};

TEST_F(OptionGroupTest, TabLandsOnTheChosenOptionAndArrowsChoose) {
  const LinkSettings& link = CurrentSettings().Comm;
  const std::vector<int> baudTopDown = {6, 5, 4, 3, 2, 1};
  const auto commType = [&link] {
    if (link.HalveneUSBOn) return 0;
    if (link.USBAdaptorInUse) return 2;
    if (link.RS485AdaptorInUse) return 3;
    return 1;
  };
  const std::vector<GroupCase> cases = {
      {"Export Delimiters", [] { return new FrmDelimiters; },
       [](QWidget* w) {
         auto* d = static_cast<FrmDelimiters*>(w);
         return Buttons{d->opt_delim(FrmDelimiters::Tab), d->opt_delim(FrmDelimiters::Semicolon),
                        d->opt_delim(FrmDelimiters::Comma), d->opt_delim(FrmDelimiters::Other)};
       },
       2, [this] {
         // "Other:" takes its character box with it.
         auto* d = static_cast<FrmDelimiters*>(window_.data());
         const int k = CheckedIndex({d->opt_delim(0), d->opt_delim(1), d->opt_delim(2), d->opt_delim(4)});
         return d->Txt_char()->isEnabled() == (k == 3) ? k : -1;
       }},
      {"Units Selection, linear", [] { return new frm_units; },
       [](QWidget* w) { return unitsGroup(w, frm_units::Linear, 4); }, 2,
       [] { return int(frm_units::Selection(frm_units::Linear)); }},
      {"Units Selection, volume (the last option chosen)", [] { return new frm_units; },
       [](QWidget* w) { return unitsGroup(w, frm_units::Volume, 8); }, 7,
       [] { return int(frm_units::Selection(frm_units::Volume)); }},
      {"Units Selection, time (the first option chosen)", [] { return new frm_units; },
       [](QWidget* w) { return unitsGroup(w, frm_units::Time, 4); }, 0,
       [] { return int(frm_units::Selection(frm_units::Time)); }},
      {"Units Selection, temperature", [] { return new frm_units; },
       [](QWidget* w) { return unitsGroup(w, frm_units::Temperature, 2); }, 1,
       [] { return int(frm_units::Selection(frm_units::Temperature)); }},
      {"Communication Settings, baud", [this] { return comm(); },
       [](QWidget* w) {
         auto* c = static_cast<Comm*>(w);
         return Buttons{c->Opt_baud(6), c->Opt_baud(5), c->Opt_baud(4), c->Opt_baud(3), c->Opt_baud(2), c->Opt_baud(1)};
       },
       1, [&] { return indexIn(baudTopDown, link.baud); }},
      {"Communication Settings, port", [this] { return comm(); },
       [](QWidget* w) {
         auto* c = static_cast<Comm*>(w);
         return Buttons{c->opt_comm(1), c->opt_comm(2), c->opt_comm(3), c->opt_comm(4)};
       },
       1, [&link] { return link.Port - 1; }},
      {"Communication Settings, connection type", [this] { return comm(); },
       [](QWidget* w) {
         auto* c = static_cast<Comm*>(w);
         return Buttons{c->chk_HalveneUSB(), c->chk_NoAdapter(), c->chk_usbAdapter(), c->chk_485Adaptor()};
       },
       // The own USB instruments are chosen by the mouse only: Up from the
       // standard port wraps to the last option.
       1, commType, 2, 3},
      {"Communication Settings, connection type (own USB instruments chosen)",
       [this] {
         CurrentSettings().Comm.HalveneUSBOn = true;
         return comm();
       },
       [](QWidget* w) {
         auto* c = static_cast<Comm*>(w);
         return Buttons{c->chk_HalveneUSB(), c->chk_NoAdapter(), c->chk_usbAdapter(), c->chk_485Adaptor()};
       },
       0, commType, 1, 2},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    window_ = c.open();
    window_->show();
    QApplication::setActiveWindow(window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    const Buttons group = c.group(window_);
    const int n = int(group.size());
    ASSERT_EQ(CheckedIndex(group), c.chosen);

    QWidget* before = TabStopBefore(group);
    ASSERT_NE(before, nullptr);
    before->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusIndex(group), c.chosen) << "Tab into the group";
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusIndex(group), -1) << "Tab leaves the group";
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusIndex(group), c.chosen) << "Shift+Tab comes back to the chosen option";

    const int next = c.afterDown >= 0 ? c.afterDown : (c.chosen + 1) % n;
    Press(Qt::Key_Down);
    EXPECT_EQ(FocusIndex(group), next);
    EXPECT_EQ(CheckedIndex(group), next) << "Down chooses the next option";
    EXPECT_EQ(c.actedOn(), next);
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    const int previous = c.afterUpUp >= 0 ? c.afterUpUp : (c.chosen + n - 1) % n;
    EXPECT_EQ(FocusIndex(group), previous);
    EXPECT_EQ(CheckedIndex(group), previous) << "Up chooses the previous option";
    EXPECT_EQ(c.actedOn(), previous);

    // The new choice is now the group's Tab stop.
    before->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusIndex(group), previous) << "Tab lands on the new choice";
    delete window_.data();
  }
}

// Options that cannot be chosen are passed over by the arrows, and a group
// without a choice takes the Tab on its first option that can be chosen.
TEST_F(OptionGroupTest, ArrowsPassOverDisabledOptions) {
  CurrentSettings().Comm.USBAdaptorInUse = true;  // the port options are disabled and cleared
  Comm* c = comm();
  window_ = c;
  c->show();
  QApplication::setActiveWindow(c);
  ASSERT_TRUE(QTest::qWaitForWindowActive(c));
  for (int i = 1; i <= 4; ++i) EXPECT_NE(c->opt_comm(i)->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << i;

  c->chk_NoAdapter()->click();  // ports again, COM 2 chosen
  c->opt_comm(3)->setEnabled(false);
  c->opt_comm(2)->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_Down);
  EXPECT_TRUE(c->opt_comm(4)->isChecked());
  EXPECT_EQ(CurrentSettings().Comm.Port, 4);
  Press(Qt::Key_Up);
  EXPECT_TRUE(c->opt_comm(2)->isChecked());
  EXPECT_EQ(CurrentSettings().Comm.Port, 2);
}

}  // namespace
}  // namespace zurozi
