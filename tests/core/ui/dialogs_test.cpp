// The small dialogs: units, list editor, export delimiters, About box,
// printing progress, data analysis, and the help viewer.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

#include "core/ui/dialogs.h"
#include "core/ui/dlg_multiinputbox.h"
#include "core/ui/frm_about.h"
#include "core/ui/frm_anadat.h"
#include "core/ui/frm_delimiters.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_printstatus.h"
#include "core/ui/frm_units.h"
#include "core/ui/helpviewer.h"
#include "platform/forms.h"
#include "platform/twips.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

// Acts on the modal dialog as soon as its event loop runs.
template <typename Dialog>
void whenShown(std::function<void(Dialog&)> act) {
  // The zero-delay timer fires only once an event loop runs, which is the modal dialog's own loop.
  // So this must be called before the call that opens the dialog, because that call blocks until
  // the dialog closes.
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // When the active modal widget is missing or of another class, the failure is recorded and any
    // modal widget present is closed. The blocking call that opened it then returns instead of
    // leaving the test hanging.
    if (!d) {
      ADD_FAILURE() << "no modal dialog of the expected kind";
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    // `act` must end by closing the dialog, through OK, Cancel or close(). Otherwise the modal
    // call that opened it never returns.
    act(*d);
  });
}

// ---- Units dialog -------------------------------------------------------

struct UnitsCase {
  const char* name;
  // Copied into UnitsDialogMode before the dialog is built; it decides which option groups are
  // enabled.
  std::int16_t mode;
  // Copied into UnitsDialogResult before the dialog is built; the options checked at opening are
  // read from it.
  std::int16_t result;
  std::vector<std::pair<frm_units::Group, int>> expectChecked;  // initial options
  std::vector<std::pair<frm_units::Group, int>> click;          // user's choices
  std::int16_t expectResult;                                    // after OK
  std::int16_t expectResultAtOpen;                              // the global once the dialog is up
};

class UnitsDialogTest : public ::testing::Test {
 protected:
  // The dialog keeps its selections beyond a single instance, as the earlier-choice test shows.
  // Both that memory and the four defaults are cleared so no test inherits another's choices.
  void SetUp() override {
    frm_units::ResetSelections();
    DefaultLinearUnit = 0; DefaultVolumeUnit = 0; DefaultTimeUnit = 0; DefaultTemperatureUnit = 0;
  }
  // Walks the four groups in ascending order, so the result compares directly with a sorted list
  // of group numbers.
  static std::vector<int> enabledGroups(const frm_units& d) {
    std::vector<int> out;
    for (int g = 0; g < 4; ++g)
      if (d.pct_Units(g)->isEnabled()) out.push_back(g);
    return out;
  }
};

TEST_F(UnitsDialogTest, EachModeOffersItsGroupsAndReturnsItsCode) {
  using G = frm_units::Group;
  // In the flow case, the code is time × 8 + volume. The opening code 9 is time 1 and volume 1
  // (1·8+1); choosing volume 5 and time 2 gives 2·8+5 = 21. In the temperature case, code 7 is
  // reset to 0 as the dialog shows, and 0 is what OK returns unchanged.
  const UnitsCase cases[] = {
      {"flow: USG/min -> m3/h", 4, 9, {{G::Volume, 1}, {G::Time, 1}}, {{G::Volume, 5}, {G::Time, 2}}, 21, 9},
      {"velocity unchanged", 5, 2, {{G::Linear, 2}, {G::Time, 0}}, {}, 2, 2},
      {"level -> mm", 1, 0, {{G::Linear, 0}}, {{G::Linear, 3}}, 3, 0},
      {"volume -> barrels", 2, 3, {{G::Volume, 3}}, {{G::Volume, 7}}, 7, 3},
      {"temperature above 1 reset", 10, 7, {{G::Temperature, 0}}, {{G::Temperature, 1}}, 1, 0},
  };
  for (const UnitsCase& c : cases) {
    SCOPED_TRACE(c.name);
    UnitsDialogMode = c.mode;
    UnitsDialogResult = c.result;
    frm_units d;
    // Shown without exec(), so the test keeps control; the dialog reads and may adjust the globals
    // while it is being shown.
    d.show();
    EXPECT_EQ(UnitsDialogResult, c.expectResultAtOpen);
    std::vector<int> offered;
    for (const auto& [g, i] : c.expectChecked) {
      offered.push_back(g);
      ASSERT_TRUE(d.option(g, i)->isChecked());
    }
    // The expected groups are listed in case order, but enabledGroups reports them ascending.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(enabledGroups(d), offered);
    for (const auto& [g, i] : c.click) d.option(g, i)->click();
    // OK hides the dialog and accepts it even though it was never run with exec().
    d.cmd_ok()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(UnitsDialogResult, c.expectResult);
  }
}

// In mode -1, all four groups are enabled and checked from the Default* globals. OK writes the
// four defaults and leaves UnitsDialogResult at 13.
TEST_F(UnitsDialogTest, DefaultUnitsModeWritesTheFourDefaultsOnly) {
  UnitsDialogMode = -1;
  UnitsDialogResult = 13;
  DefaultLinearUnit = 2; DefaultVolumeUnit = 6; DefaultTimeUnit = 3; DefaultTemperatureUnit = 5;
  frm_units d;
  d.show();
  // A default temperature of 5 exceeds 1 and is reset to 0 while the dialog is shown, before any
  // user action.
  EXPECT_EQ(DefaultTemperatureUnit, 0);  // above 1: reset at once
  EXPECT_EQ(enabledGroups(d), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(d.option(frm_units::Linear, 2)->isChecked());
  EXPECT_TRUE(d.option(frm_units::Volume, 6)->isChecked());
  EXPECT_TRUE(d.option(frm_units::Time, 3)->isChecked());
  d.option(frm_units::Linear, 1)->click();
  d.option(frm_units::Temperature, 1)->click();
  d.cmd_ok()->click();
  EXPECT_EQ(UnitsDialogResult, 13);
  EXPECT_EQ(DefaultLinearUnit, 1);
  EXPECT_EQ(DefaultVolumeUnit, 6);
  EXPECT_EQ(DefaultTimeUnit, 3);
  EXPECT_EQ(DefaultTemperatureUnit, 1);
}

// Mode 8 enables no group, so OK has nothing to write and the code stays 4.
TEST_F(UnitsDialogTest, KindWithoutUnitsOffersNothingAndCancelWritesNothing) {
  UnitsDialogMode = 8;  // supply temperature
  UnitsDialogResult = 4;
  {
    frm_units d;
    d.show();
    EXPECT_TRUE(enabledGroups(d).empty());
    EXPECT_FALSE(d.option(frm_units::Temperature, 0)->isEnabled());
    d.cmd_ok()->click();
    EXPECT_EQ(UnitsDialogResult, 4);
  }
  // For each mode, options are changed and then Cancel is pressed. Neither the result code nor the
  // default linear unit may change.
  for (std::int16_t mode : {std::int16_t(-1), std::int16_t(0), std::int16_t(4), std::int16_t(10)}) {
    SCOPED_TRACE(mode);
    UnitsDialogMode = mode;
    UnitsDialogResult = 1;
    DefaultLinearUnit = 3;
    frm_units d;
    d.show();
    d.option(frm_units::Linear, 0)->click();
    d.option(frm_units::Time, 3)->click();
    d.cmd_cancel()->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(UnitsDialogResult, 1);
    EXPECT_EQ(DefaultLinearUnit, 3);
  }
}

// The first dialog stores selection 3 and is destroyed at the closing brace. The second is given
// code 4, for which no linear button exists: no button is checked, and OK returns the remembered
// 3.
TEST_F(UnitsDialogTest, CodeWithoutAButtonKeepsTheEarlierChoice) {
  UnitsDialogMode = 0;
  UnitsDialogResult = 3;
  { frm_units d; d.show(); d.cmd_ok()->click(); }  // selection 3 (mm)
  UnitsDialogResult = 4;  // percent: no button
  frm_units d;
  d.show();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(d.option(frm_units::Linear, i)->isChecked()) << i;
  d.cmd_ok()->click();
  EXPECT_EQ(UnitsDialogResult, 3);
}

TEST_F(UnitsDialogTest, ShownModallyThroughItsCall) {
  UnitsDialogMode = 4;
  UnitsDialogResult = 9;
  whenShown<frm_units>([](frm_units& d) {
    d.option(frm_units::Time, 3)->click();
    d.cmd_ok()->click();
  });
  ShowUnitsDialog();
  // Time 3 was clicked and volume stays at 1 from the opening code 9, giving 3·8+1 = 25.
  EXPECT_EQ(UnitsDialogResult, 3 * 8 + 1);
}

// ---- List editor -------------------------------------------------------

class ListEditorTest : public ::testing::Test {
 protected:
  // Opens the editor on `items`, lets `act` work on it, and returns after it
  // closes with the caller's variables updated.
  void run(std::function<void(multiinputbox&)> act, bool editable = true) {
    whenShown<multiinputbox>([act](multiinputbox& box) {
      // Makes the box the active window so that focus set on its fields and keys sent to them act
      // on it.
      box.activateWindow();
      act(box);
    });
    // Blocks until the box closes, then the caller's text, index, count and items hold what the
    // box returned.
    ShowMultiInputBox(text, index, count, items, QStringLiteral("Click on a field to edit a phone number"),
                      QStringLiteral("Phone Number"), editable);
  }
  // Makes `field` the selected one, as a user's click would; OK then reports that field's text and
  // position.
  static void clickInto(multiinputbox& box, int field) {
    box.txt_items(field)->setFocus();
    box.txt_items_GotFocus(field);  // the offscreen platform does not always deliver focus-in
  }
  // By default there are three items and the first field is selected.
  std::vector<QString> items{"A", "B", "C"};
  std::int16_t count = 3;
  std::int16_t index = 0;
  QString text;
};

TEST_F(ListEditorTest, OkCompactsTheListAndFollowsTheSelection) {
  run([](multiinputbox& box) {
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Phone Number"));
    EXPECT_EQ(box.prompt()->text(), QStringLiteral("Click on a field to edit a phone number"));
    // One empty field follows the last item for a new entry. With three items, field 3 is shown
    // and field 4 is not.
    EXPECT_TRUE(box.txt_items(3)->isVisible());   // the field for a new entry
    EXPECT_FALSE(box.txt_items(4)->isVisible());
    // Emptying field 0 makes OK drop it. "B" and "C" move up one place, so the selected "B" ends
    // at index 0 and the count falls to 2.
    box.txt_items(0)->clear();
    clickInto(box, 1);
    box.Ok()->click();
  });
  EXPECT_EQ(text, QStringLiteral("B"));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(items[0], QStringLiteral("B"));
  EXPECT_EQ(items[1], QStringLiteral("C"));
  // The slot freed by compaction is left empty in the shared item array.
  EXPECT_EQ(MultiBoxItems[2], QString());
}

TEST_F(ListEditorTest, EmptiedOrNewFieldChosen) {
  // The user empties the chosen field: the next item moves into its place.
  run([](multiinputbox& box) {
    clickInto(box, 1);
    box.txt_items(1)->clear();
    box.Ok()->click();
  });
  // "B" is emptied and dropped, so "C" moves up into the selected position 1.
  EXPECT_EQ(text, QStringLiteral("C"));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(count, 2);

  // OK in the empty field below the list: no text, count left, items copied.
  items = {"A", "B", "C"};
  count = 3;
  run([](multiinputbox& box) {
    box.txt_items(0)->clear();
    clickInto(box, 3);
    box.Ok()->click();
  });
  EXPECT_EQ(text, QString());
  // Field 3 was selected and one item above it was dropped, so its position becomes 3 − 1 = 2.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(items, (std::vector<QString>{"B", "C", ""}));
}

TEST_F(ListEditorTest, CancelAndReadOnlyLeaveTheList) {
  // Set beforehand so the test shows Cancel overwriting the index with -1 while leaving the list
  // as it was, despite the edit to field 0.
  index = 2;
  run([](multiinputbox& box) {
    box.txt_items(0)->setText(QStringLiteral("X"));
    box.Cancel()->click();
  });
  EXPECT_EQ(text, QString());
  EXPECT_EQ(index, -1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(items, (std::vector<QString>{"A", "B", "C"}));

  // The trailing false makes the box read-only. Edits are ignored and OK reports the caller's
  // original item and index.
  index = 1;
  run([](multiinputbox& box) {
    EXPECT_EQ(box.selectedIndex(), 1);  // the caller's field has the focus
    box.txt_items(1)->setText(QStringLiteral("edited"));
    box.txt_items(3)->setText(QStringLiteral("new"));  // no further field when read-only
    EXPECT_FALSE(box.txt_items(4)->isVisible());
    box.Ok()->click();
  }, false);
  EXPECT_EQ(text, QStringLiteral("B"));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(items, (std::vector<QString>{"A", "B", "C"}));
}

TEST_F(ListEditorTest, TypingBelowTheListAddsFieldsAndColumns) {
  // The item array is sized to the box's 69 fields; only the first 22 hold entries.
  items.assign(69, QString());
  for (int i = 0; i < 22; ++i) items[i] = QStringLiteral("n%1").arg(i);
  count = 22;
  run([](multiinputbox& box) {
    const int narrow = box.width();
    EXPECT_FALSE(box.txt_items(23)->isVisible());
    // Typing into the empty field below the list counts it as an item, reveals a further empty
    // field and widens the box for it.
    box.txt_items(22)->setText(QStringLiteral("n22"));
    EXPECT_EQ(MultiBoxCount, 23);
    EXPECT_TRUE(box.txt_items(23)->isVisible());
    EXPECT_GT(box.width(), narrow);
    // The right edge of OK must reach the last field's right edge, within one pixel, once the box
    // has grown.
    EXPECT_GE(box.Ok()->x() + box.Ok()->width(), box.txt_items(23)->x() + box.txt_items(23)->width() - 1);
    clickInto(box, 22);
    box.Ok()->click();
  });
  EXPECT_EQ(count, 23);
  EXPECT_EQ(text, QStringLiteral("n22"));
  EXPECT_EQ(items[22], QStringLiteral("n22"));
}

TEST_F(ListEditorTest, NeverMoreThanItsSixtyNineFields) {
  // A full list, and a caller asking for more: 69 fields, field 68 the last.
  for (int asked : {69, 80}) {
    SCOPED_TRACE(asked);
    items.assign(std::size_t(asked), QString());
    for (int i = 0; i < asked; ++i) items[std::size_t(i)] = QStringLiteral("p%1").arg(i);
    count = std::int16_t(asked);
    index = 68;
    run([](multiinputbox& box) {
      EXPECT_EQ(MultiBoxCount, 69);
      EXPECT_TRUE(box.txt_items(68)->isVisible());
      EXPECT_EQ(box.txt_items(68)->text(), QStringLiteral("p68"));
      EXPECT_EQ(multiinputbox::LastVisibleField(), 68);
      clickInto(box, 68);
      box.txt_items(68)->setText(QStringLiteral("changed"));
      EXPECT_EQ(MultiBoxCount, 69);
      box.Ok()->click();
    });
    EXPECT_EQ(text, QStringLiteral("changed"));
    EXPECT_EQ(index, 68);
    EXPECT_EQ(count, 69);
    if (asked == 80) {
      EXPECT_EQ(items[69], QStringLiteral("p69"));  // beyond the fields: untouched
    }
  }

  // Typing into field 68 of a list of 68 does not add a field 69.
  items.assign(69, QStringLiteral("x"));
  items[68].clear();
  count = 68;
  run([](multiinputbox& box) {
    box.txt_items(68)->setText(QStringLiteral("last"));
    EXPECT_EQ(MultiBoxCount, 68);
    clickInto(box, 68);
    box.Ok()->click();
  });
  EXPECT_EQ(count, 69);
  EXPECT_EQ(items[68], QStringLiteral("last"));
}

TEST_F(ListEditorTest, IndexOutsideTheVisibleFieldsSelectsNothing) {
  // The values tested are -1 (negative), 4 (past the three items and their entry field), and 69
  // and 300 (past the field limit). None selects a field, so OK returns no text, index -1 and the
  // list unchanged.
  for (std::int16_t asked : {std::int16_t(-1), std::int16_t(4), std::int16_t(69), std::int16_t(300)}) {
    SCOPED_TRACE(asked);
    items = {"A", "B", "C"};
    count = 3;
    index = asked;
    run([](multiinputbox& box) {
      EXPECT_EQ(box.selectedIndex(), -1);
      box.Ok()->click();
    });
    EXPECT_EQ(text, QString());
    EXPECT_EQ(index, -1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(items, (std::vector<QString>{"A", "B", "C"}));
  }
}

TEST_F(ListEditorTest, ArrowKeysWrapAndEnterConfirms) {
  run([](multiinputbox& box) {
    clickInto(box, 0);
    // Fields 0 to 3 are visible. Up from field 0 wraps to the entry field 3, and Down from field 3
    // wraps back to 0.
    QTest::keyClick(box.txt_items(0), Qt::Key_Up);
    EXPECT_EQ(box.selectedIndex(), 3);
    QTest::keyClick(box.txt_items(3), Qt::Key_Down);
    EXPECT_EQ(box.selectedIndex(), 0);
    QTest::keyClick(box.txt_items(0), Qt::Key_Down);
    EXPECT_EQ(box.selectedIndex(), 1);
    // Return acts as OK with field 1 selected.
    QTest::keyClick(box.txt_items(1), Qt::Key_Return);
  });
  EXPECT_EQ(text, QStringLiteral("B"));
  EXPECT_EQ(index, 1);
}

// ---- Main-window dialogs -----------------------------------------------

class MainDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = new frm_main;
    InstallDialogs(*main);
    // Installing twice checks that a repeated install adds nothing.
    InstallDialogs(*main);  // a second install adds nothing
    urls.clear();
    // Link clicks in the About box are recorded instead of being opened.
    frm_About::OpenUrl = [this](const QString& u) { urls << u; };
  }
  void TearDown() override {
    // Closes any help viewer left open before the main window goes away.
    HelpQuit();
    delete main;
  }
  test::TestHome home;
  frm_main* main = nullptr;
  QStringList urls;
};

TEST_F(MainDialogsTest, DelimiterChoices) {
  struct Case { const char* name; int option; QString other; std::int16_t expect; };
  // The returned delimiter is the character code: comma 44, tab 9, semicolon 59 and bar 124.
  // Characters beyond ASCII give their code in the 8-bit code page, so U+00A7 gives 167 and the
  // euro sign gives 128 rather than its Unicode value.
  const Case cases[] = {
      {"confirmed at once", -1, {}, 44},
      {"tab", FrmDelimiters::Tab, {}, 9},
      {"semicolon", FrmDelimiters::Semicolon, {}, 59},
      {"vertical bar", FrmDelimiters::Other, QStringLiteral("|"), 124},
      {"8-bit character", FrmDelimiters::Other, QStringLiteral("\u00a7"), 167},
      {"euro sign in the code page", FrmDelimiters::Other, QStringLiteral("\u20ac"), 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main->Delimiter = 0;
    whenShown<FrmDelimiters>([c](FrmDelimiters& d) {
      // The character box starts disabled and is enabled only while Other is chosen.
      EXPECT_FALSE(d.Txt_char()->isEnabled());
      if (c.option >= 0) d.opt_delim(c.option)->click();
      EXPECT_EQ(d.Txt_char()->isEnabled(), c.option == FrmDelimiters::Other);
      if (!c.other.isEmpty()) d.Txt_char()->insert(c.other);  // typed
      d.Ok()->click();
    });
    EXPECT_EQ(ShowDelimiterDialog(main), c.expect);
    EXPECT_EQ(main->Delimiter, c.expect);
  }

  // Cancel returns -1 and also stores -1 as the main window's delimiter.
  whenShown<FrmDelimiters>([](FrmDelimiters& d) { d.Cancel()->click(); });
  EXPECT_EQ(ShowDelimiterDialog(main), -1);
  EXPECT_EQ(main->Delimiter, -1);
}

TEST_F(MainDialogsTest, OtherWithoutACharacterCannotBeConfirmed) {
  main->Delimiter = 0;
  whenShown<FrmDelimiters>([](FrmDelimiters& d) {
    d.opt_delim(FrmDelimiters::Other)->click();
    // With Other chosen and no character typed, OK is disabled. The direct call to its handler and
    // Return in the character box also leave the dialog open and the delimiter unchanged.
    EXPECT_FALSE(d.Ok()->isEnabled());
    d.Ok()->click();
    d.Ok_Click();
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.Txt_char(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(MainForm()->Delimiter, 0);
    QTest::keyClicks(d.Txt_char(), QStringLiteral(":"));
    EXPECT_TRUE(d.Ok()->isEnabled());
    d.Txt_char()->clear();
    EXPECT_FALSE(d.Ok()->isEnabled());
    // Any choice other than Other enables OK again, even with the character box empty.
    d.opt_delim(FrmDelimiters::Comma)->click();  // another choice needs no character
    EXPECT_TRUE(d.Ok()->isEnabled());
    d.opt_delim(FrmDelimiters::Other)->click();
    QTest::keyClicks(d.Txt_char(), QStringLiteral("#"));
    d.Ok()->click();
  });
  // '#' is character code 35.
  EXPECT_EQ(ShowDelimiterDialog(main), 35);
}

TEST_F(MainDialogsTest, AboutBoxShowsVersionAndTrackerOnRequest) {
  struct Click { Qt::MouseButton button; Qt::KeyboardModifiers mods; bool shows; };
  // The tracker appears only for a right click with Control alone. Right without a modifier, with
  // Control and Shift, or a left click with Control, shows nothing.
  const Click clicks[] = {
      {Qt::RightButton, Qt::ControlModifier, true},
      {Qt::RightButton, Qt::NoModifier, false},
      {Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier, false},
      {Qt::LeftButton, Qt::ControlModifier, false},
  };
  // No failure recorded: plain caption, no tracker.
  whenShown<frm_About>([&](frm_About& box) {
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Torvik Zurozi"));
    EXPECT_EQ(box.Label3()->text(), QStringLiteral("Torvik Zurozi V3.00"));
    // With no failure recorded, even Control+right click shows no tracker, and the caption has no
    // trailing asterisk.
    QTest::mouseClick(box.Image2(), Qt::RightButton, Qt::ControlModifier);
    // A left click on this image passes the maker's web address to the replaced OpenUrl.
    QTest::mouseClick(box.Image1(), Qt::LeftButton);
    box.close();
  });
  {
    test::ScriptedPrompts none;
    main->menuItem(QStringLiteral("mnu_About"))->trigger();
  }
  EXPECT_EQ(urls, QStringList{QString::fromLatin1(MakerWebAddress)});

  // Once an error sum is recorded, the caption gains one asterisk. Of the four clicks, only the
  // one with Control alone shows a single box with the sum and the last error number.
  main->ErrorTrackSum = 8192 + 16384;
  main->LastErrorNumber = 53;
  // Both menu items open the same About box.
  for (const char* item : {"mnu_About", "mnu_habout"}) {
    SCOPED_TRACE(item);
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, QStringLiteral("Tracking: 24576 : 53"));
    whenShown<frm_About>([&](frm_About& box) {
      EXPECT_EQ(box.windowTitle(), QStringLiteral("About Torvik Zurozi*"));  // appended once per opening
      for (const Click& c : clicks) QTest::mouseClick(box.Image2(), c.button, c.mods);
      box.close();
    });
    main->menuItem(QString::fromLatin1(item))->trigger();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Tracker"));
    EXPECT_EQ(prompts.shown()[0].buttons, mb::OkOnly | mb::Information);
  }
}

TEST_F(MainDialogsTest, HelpOpensOnContentsContextAndSearchAndQuits) {
  // The dialogs' install gives the main window a HelpQuit action.
  ASSERT_TRUE(main->HelpQuit);
  ShowHelpContents();
  HelpViewer* v = OpenHelpViewer();
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->isVisible());
  EXPECT_EQ(v->currentPage(), QStringLiteral("index.html"));
  EXPECT_TRUE(v->browser()->toPlainText().contains(QStringLiteral("Torvik Zurozi Help")));
  // The contents list holds one entry for each help topic.
  EXPECT_EQ(v->contentsList()->count(), HelpTopics().size());

  // Every contents link names a page that exists.
  for (const HelpTopic& t : HelpTopics()) {
    SCOPED_TRACE(t.page);
    v->showPage(QString::fromLatin1(t.page));
    EXPECT_TRUE(v->browser()->toPlainText().contains(QString::fromLatin1(t.title)));
  }

  // A known context number opens its page in the viewer already open; an unknown number such as
  // 999 falls back to the index page.
  ShowHelpContext(120);  // the communication settings window's help
  EXPECT_EQ(OpenHelpViewer(), v);
  EXPECT_EQ(v->currentPage(), QStringLiteral("communication.html"));
  ShowHelpContext(999);
  EXPECT_EQ(v->currentPage(), QStringLiteral("index.html"));

  ShowHelpSearch();
  EXPECT_EQ(v->tabs()->currentIndex(), 1);
  EXPECT_EQ(v->searchField()->text(), QString());
  // The double space and mixed case still match one page, so words are split on runs of spaces and
  // compared without case.
  QTest::keyClicks(v->searchField(), QStringLiteral("Edit  PHONE"));
  QTest::keyClick(v->searchField(), Qt::Key_Return);
  ASSERT_EQ(v->searchResults()->count(), 1);
  EXPECT_EQ(v->searchResults()->item(0)->text(), QStringLiteral("Communication settings"));
  v->searchResults()->setCurrentRow(0);
  EXPECT_EQ(v->currentPage(), QStringLiteral("communication.html"));
  // Choosing the result opens its page with the first search word selected. The selection keeps
  // the page's case, hence the lower-casing.
  EXPECT_EQ(v->browser()->textCursor().selectedText().toLower(), QStringLiteral("edit"));
  EXPECT_TRUE(v->search(QStringLiteral("xyzzy")).isEmpty());
  EXPECT_GE(v->search(QStringLiteral("delimited")).size(), 1);

  // Closes the viewer; a second call, with none open, does nothing.
  main->HelpQuit();
  EXPECT_EQ(OpenHelpViewer(), nullptr);
  main->HelpQuit();  // nothing open: nothing to do
}

// Choosing the search tab, by click or by keys, puts the cursor in its box;
// Escape closes the viewer from wherever the cursor stands in it.
TEST_F(MainDialogsTest, HelpSearchTabTakesTheCursorAndEscapeCloses) {
  struct Case { const char* escapeFrom; std::function<QWidget*(HelpViewer&)> widget; };
  const Case cases[] = {
      {"the search box", [](HelpViewer& v) { return v.searchField(); }},
      {"the page", [](HelpViewer& v) { return v.browser(); }},
      {"the contents", [](HelpViewer& v) { return v.contentsList(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapeFrom);
    ShowHelpContents();
    // Held through a QPointer because Escape may destroy the viewer.
    QPointer<HelpViewer> v = OpenHelpViewer();
    ASSERT_TRUE(v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    v->contentsList()->setFocus();
    QTabBar* bar = v->tabs()->tabBar();
    // A click on the search tab must move the cursor into the search box, so that typing goes
    // there at once.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(v->tabs()->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), v->searchField());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("phone"));
    EXPECT_EQ(v->searchField()->text(), QStringLiteral("phone"));
    v->tabs()->setCurrentIndex(0);
    v->contentsList()->setFocus();
    // Control+Tab reaches the same tab from the keyboard and must move the cursor the same way.
    QTest::keyClick(v->contentsList(), Qt::Key_Tab, Qt::ControlModifier);  // the next tab by keys
    EXPECT_EQ(v->tabs()->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), v->searchField());

    QWidget* from = c.widget(*v);
    // The page and the contents sit on the first tab, hidden while the search tab is current, and
    // a hidden widget cannot take focus.
    if (!from->isVisible()) v->tabs()->setCurrentIndex(0);
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Escape);
    EXPECT_TRUE(!v || !v->isVisible()) << "Escape closes the viewer";
    // Delivers pending deferred deletions, so a viewer removed with deleteLater is gone before
    // OpenHelpViewer is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenHelpViewer(), nullptr);
  }
}

// ---- Windows shown without blocking ------------------------------------

TEST(ProgressWindowsTest, PrintingWindowCancelSetsKillPrint) {
  // Shown without blocking, like the printing code that uses it.
  auto* w = new frm_printstatus;
  w->show();
  EXPECT_FALSE(w->KillPrint);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Printing..."));
  EXPECT_EQ(w->lbl_status()->text(), QStringLiteral("Printing Page: "));
  // Its position is 700 by 500 twips, converted to pixels for the window's screen.
  EXPECT_EQ(w->pos(), QPoint(TwipsToPixels(700, w), TwipsToPixels(500, w)));
  // Escape neither closes the window nor requests a stop.
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(w->KillPrint);
  // A close from outside the program (the window shows no close button, but
  // some window managers draw one) leaves it open while the printout goes on.
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_FALSE(w->windowHandle()->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->KillPrint);
  // Only the button sets KillPrint. The window stays up until it is unloaded by name.
  w->Cmd_killit()->click();
  EXPECT_TRUE(w->KillPrint);
  EXPECT_TRUE(w->isVisible());  // the print routine unloads it
  EXPECT_TRUE(Forms::Unload(w));
}

TEST(ProgressWindowsTest, AnalysisWindowShowsZerosAndCloses) {
  // Held through a QPointer because closing unloads and then deletes the window.
  QPointer<frm_AnaDat> w = new frm_AnaDat;
  w->show();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Data Analysis"));
  EXPECT_EQ(w->lbl_ChanName[3]->text(), QStringLiteral("Channel"));
  // Every count label starts at "0".
  for (QLabel* l : {w->lbl_TotPoints, w->lbl_Repeats[0], w->lbl_Repeats[4], w->lbl_SimulReps, w->lvl_Zeros[2],
                    w->lbl_Spikes[1], w->lbl_Pos[1], w->lbl_TimSyncs[1]})
    EXPECT_EQ(l->text(), QStringLiteral("0"));
  w->lbl_Spikes[2]->setText(QStringLiteral("7"));
  EXPECT_TRUE(Forms::IsLoaded(w));
  // The button unloads the window. After deferred deletions are delivered, the pointer reads null.
  w->Command1->click();
  EXPECT_FALSE(Forms::IsLoaded(w));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

}  // namespace
}  // namespace zurozi
