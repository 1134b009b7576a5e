// Where boxes and windows open: a message box or input box of the Prompts
// service opens centred over the window it speaks for, as far as the
// available desktop lets it, and whole inside that desktop; so do the help
// window and any window the program shows.
#include "core/ui/frm_delimiters.h"
#include "core/ui/frm_units.h"
#include "core/ui/helpviewer.h"
#include "platform/chartcontrol.h"
#include "platform/formfit.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace zurozi {
namespace {

// The frame of a shown top-level window, as the window system has it.
QRect FrameOf(const QWidget* w) {
  return w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry();
}

// Runs `ask`, which opens a modal box, and gives back the box's frame as it
// was shown; the box is then closed.
QRect FrameOfBoxOpenedBy(const std::function<void()>& ask) {
  QRect seen;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    seen = FrameOf(box);
    if (auto* d = qobject_cast<QDialog*>(box)) d->reject();
  });
  ask();
  return seen;
}

// The box lies inside the area and is centred on the owner along each axis
// where there is room for that (a box may settle its size by a pixel or two
// once shown); elsewhere it keeps to the nearer edge.
void ExpectPlacedOver(const QRect& box, const QRect& owner, const QRect& area, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(box.isValid());
  EXPECT_TRUE(area.contains(box)) << "box " << box.x() << "," << box.y() << " " << box.width() << "x"
                                  << box.height();
  const auto axis = [](int boxStart, int boxLength, int ownerCentre, int areaStart, int areaEnd) {
    const int centred = ownerCentre - boxLength / 2;
    if (centred >= areaStart && centred + boxLength <= areaEnd) {
      EXPECT_LE(std::abs(boxStart + boxLength / 2 - ownerCentre), 3);
    } else if (centred < areaStart) {
      EXPECT_EQ(boxStart, areaStart);
    } else {
      EXPECT_EQ(boxStart + boxLength, areaEnd);
    }
  };
  axis(box.x(), box.width(), owner.center().x(), area.left(), area.right() + 1);
  axis(box.y(), box.height(), owner.center().y(), area.top(), area.bottom() + 1);
}

struct OwnerCase {
  const char* where;
  QPoint at;  // owner's top-left, relative to the area's corners (negative: from the right / bottom)
  QSize size;
};

const OwnerCase kOwners[] = {
    {"top-left corner", {0, 0}, {200, 120}},
    {"top edge", {500, 0}, {300, 100}},
    {"right edge", {-150, 300}, {150, 200}},
    {"bottom edge", {400, -60}, {400, 60}},
    {"bottom-right corner", {-120, -90}, {120, 90}},
    {"left edge", {0, 350}, {100, 100}},
    {"middle", {400, 250}, {500, 300}},
    {"partly off the desktop", {-60, -40}, {300, 200}},
};

QRect OwnerRect(const OwnerCase& c, const QRect& area) {
  const int x = c.at.x() >= 0 ? area.left() + c.at.x() : area.right() + 1 + c.at.x();
  const int y = c.at.y() >= 0 ? area.top() + c.at.y() : area.bottom() + 1 + c.at.y();
  return {QPoint(x, y), c.size};
}

TEST(BoxPlacement, BoxesOpenOverTheWindowThatAsksAndInsideTheDesktop) {
  QtPrompts real;
  const QString longText = QString("The instrument did not answer. ").repeated(6);
  for (const OwnerCase& c : kOwners) {
    QWidget owner;
    const QRect area = AvailableDesktop(&owner);
    owner.setGeometry(OwnerRect(c, area));
    owner.show();
    const QRect ownerFrame = FrameOf(&owner);
    const PromptOwner asking(&owner);
    SCOPED_TRACE(c.where);
    ExpectPlacedOver(FrameOfBoxOpenedBy([&] { real.MsgBox(longText, mb::Critical, "No DL Information"); }),
                     ownerFrame, area, "message box");
    ExpectPlacedOver(FrameOfBoxOpenedBy([&] { real.InputBox("Please enter a site name", "New", "x"); }),
                     ownerFrame, area, "input box");
  }
}

// With the program's window placement on, as the program runs: its own
// dialogs and the boxes of the toolkit's dialogs open over the window that
// asks, not where the toolkit or the placement of other windows would put
// them.
TEST(BoxPlacement, ProgramDialogsOpenOverTheWindowThatAsks) {
  KeepWindowsOnDesktop();
  QtPrompts real;
  Prompts* const before = &prompts();
  setPrompts(&real);
  for (const OwnerCase& c : {kOwners[6], kOwners[4], kOwners[0]}) {
    SCOPED_TRACE(c.where);
    QWidget owner;
    const QRect area = AvailableDesktop(&owner);
    owner.setGeometry(OwnerRect(c, area));
    auto* chart = new ChartControl(&owner);
    chart->setGeometry(owner.rect());
    owner.show();
    QApplication::setActiveWindow(&owner);
    const QRect ownerFrame = FrameOf(&owner);
    ExpectPlacedOver(FrameOfBoxOpenedBy([&] { frm_units(&owner).exec(); }), ownerFrame, area, "Units Selection");
    ExpectPlacedOver(FrameOfBoxOpenedBy([&] { ShowDelimiterDialog(&owner); }), ownerFrame, area, "Export Delimiters");
    ExpectPlacedOver(FrameOfBoxOpenedBy([&] { chart->setPEactions(LAUNCH_CUSTOMIZE_DIALOG); }), ownerFrame, area,
                     "Customize Graph");
    ExpectPlacedOver(FrameOfBoxOpenedBy([&] { chart->setPEactions(LAUNCH_EXPORT_DIALOG); }), ownerFrame, area,
                     "Export Graph");
    const PromptOwner asking(&owner);
    FileDialogRequest open;
    open.title = "Open Instrument Log File...";
    open.filter = "All Instruments |*.log; *.Lg2";
    ExpectPlacedOver(FrameOfBoxOpenedBy([&] { real.ShowOpen(open); }), ownerFrame, area, "file dialog");
  }
  setPrompts(before);
}

// The print dialog's own warning about a file it cannot write opens over the
// print dialog.
TEST(BoxPlacement, PrintDialogWarningOpensOverThePrintDialog) {
  KeepWindowsOnDesktop();
  QtPrompts real;
  QWidget owner;
  const QRect area = AvailableDesktop(&owner);
  owner.setGeometry(OwnerRect(kOwners[6], area));
  owner.show();
  const PromptOwner asking(&owner);
  QTemporaryDir dir;
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("no such folder/report.pdf"));
  QRect printFrame, warningFrame;
  QString warning;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    printFrame = FrameOf(dlg);
    auto* buttons = dlg->findChild<QDialogButtonBox*>();
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        warningFrame = FrameOf(box);
        warning = box->text();
        box->done(QMessageBox::Ok);
      }
    });
    if (buttons) buttons->button(QDialogButtonBox::Ok)->click();  // warns and stays open
    dlg->reject();
  });
  EXPECT_FALSE(real.ShowPrinter(printer));
  EXPECT_TRUE(warning.contains("not writable")) << warning.toStdString();
  ExpectPlacedOver(printFrame, FrameOf(&owner), area, "print dialog");
  ExpectPlacedOver(warningFrame, printFrame, area, "its warning");
}

TEST(BoxPlacement, WithoutAnAskerTheActiveWindowOwnsTheBox) {
  QtPrompts real;
  QWidget owner;
  const QRect area = AvailableDesktop(&owner);
  owner.setGeometry(area.right() - 300, area.bottom() - 200, 300, 200);
  owner.show();
  QApplication::setActiveWindow(&owner);
  ASSERT_EQ(PromptOwnerWindow(), &owner);
  ExpectPlacedOver(FrameOfBoxOpenedBy([&] { real.MsgBox("Setup Not Received", mb::OkOnly, "x"); }),
                   FrameOf(&owner), area, "message box");
  {
    QWidget asker;
    asker.setGeometry(area.left() + 10, area.top() + 10, 200, 100);
    asker.show();
    const PromptOwner asking(&asker);
    EXPECT_EQ(PromptOwnerWindow(), &asker);
  }
  QApplication::setActiveWindow(&owner);
  EXPECT_EQ(PromptOwnerWindow(), &owner) << "the asker's turn ends with its scope";
}

TEST(BoxPlacement, HelpWindowOpensWholeOverItsOwner) {
  QWidget owner;
  const QRect area = AvailableDesktop(&owner);
  owner.setGeometry(area.right() - 200, area.bottom() - 100, 200, 100);
  owner.show();
  QApplication::setActiveWindow(&owner);
  ShowHelpContents();
  HelpViewer* v = OpenHelpViewer();
  ASSERT_NE(v, nullptr);
  ExpectPlacedOver(FrameOf(v), FrameOf(&owner), area, "help window");
  HelpQuit();
}

TEST(BoxPlacement, ShownWindowsAreKeptOnTheDesktop) {
  KeepWindowsOnDesktop();
  struct Case {
    const char* what;
    QPoint at;
    QSize size;
  };
  const QRect area = AvailableDesktop(nullptr);
  const Case cases[] = {
      {"past the bottom", {100, area.bottom() - 50}, {400, 300}},
      {"past the right edge", {area.right() - 20, 100}, {300, 200}},
      {"above and left", {area.left() - 200, area.top() - 100}, {300, 200}},
      {"larger than the desktop", {0, 0}, {area.width() + 300, area.height() + 200}},
      {"already inside", {area.left() + 40, area.top() + 30}, {300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget w;
    w.setGeometry(QRect(c.at, c.size));
    w.show();
    EXPECT_TRUE(area.contains(FrameOf(&w)));
    if (area.contains(QRect(c.at, c.size))) {
      EXPECT_EQ(w.geometry().topLeft(), c.at) << "a window inside keeps its place";
    }
  }
}

}  // namespace
}  // namespace zurozi
