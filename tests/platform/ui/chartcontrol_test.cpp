// ChartControl on the offscreen platform: gaps, pane order, the day-number
// axis, the data cursor, the dragged range and the actions.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/daynumber.h"
#include "platform/chartcontrol.h"
#include "platform/palette.h"
#include "support/tick_labels.h"

namespace zurozi {
namespace {

using test::TickLabelBoxes;

// A shown chart of fixed size with one subset of flat points at y = 1,
// x = 0..n-1, drawn as a medium line without point symbols.
struct FlatChart {
  ChartControl chart;
  explicit FlatChart(int n) {
    chart.resize(600, 400);
    chart.setSubsets(1);
    chart.setPoints(n);
    for (int p = 0; p < n; ++p) {
      chart.setXData(0, p, p);
      chart.setYData(0, p, 1.0);
    }
    chart.setSubsetColors(0, PaletteColor(9));
    chart.setSubsetLineTypes(0, LT_THICK_SOLID);
    chart.setGridLineControl(GLC_NONE);
    chart.setManualScaleControlY(MSC_MINMAX);
    chart.setManualMinY(0);
    chart.setManualMaxY(2);
    chart.show();
    chart.setPEactions(REINITIALIZE_RESETIMAGE);
  }
  // Colour of the picture on the line y = 1 halfway between points a and b.
  QColor between(const QImage& img, int a, int b) {
    const QPoint pa = chart.pointPosition(0, a), pb = chart.pointPosition(0, b);
    const int y = chart.pointPosition(0, 0).y();
    return img.pixelColor((pa.x() + pb.x()) / 2, y);
  }
};

void sendKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), b, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(Palette, ClassicSixteenColours) {
  const struct { int n, r, g, b; } table[] = {
      {0, 0, 0, 0},     {1, 0, 0, 128},     {2, 0, 128, 0},     {3, 0, 128, 128},
      {4, 128, 0, 0},   {5, 128, 0, 128},   {6, 128, 128, 0},   {7, 192, 192, 192},
      {8, 128, 128, 128}, {9, 0, 0, 255},   {10, 0, 255, 0},    {11, 0, 255, 255},
      {12, 255, 0, 0},  {13, 255, 0, 255},  {14, 255, 255, 0},  {15, 255, 255, 255},
  };
  for (const auto& c : table) {
    EXPECT_EQ(PaletteColor(c.n), QColor(c.r, c.g, c.b)) << c.n;
    EXPECT_EQ(PaletteIndex(QColor(c.r, c.g, c.b)), c.n);
  }
  EXPECT_EQ(PaletteColor(16), QColor(0, 0, 0));
  EXPECT_EQ(PaletteColor(-1), QColor(0, 0, 0));
  EXPECT_EQ(PaletteIndex(QColor(1, 2, 3)), -1);
}

TEST(ChartControl, NullValuesAreGapsAndSegmentsTakeTheirEndPointColour) {
  FlatChart f(8);
  f.chart.setYData(0, 3, -9999);                 // a gap between points 2 and 4
  f.chart.setPointColors(0, 6, PaletteColor(12));  // segment 5 -> 6 red
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  const QImage img = f.chart.renderImage(f.chart.width(), f.chart.height());
  EXPECT_EQ(f.between(img, 0, 1), PaletteColor(9));
  EXPECT_EQ(f.between(img, 2, 3), f.chart.graphBackColor());
  EXPECT_EQ(f.between(img, 3, 4), f.chart.graphBackColor());
  EXPECT_EQ(f.between(img, 4, 5), PaletteColor(9));
  EXPECT_EQ(f.between(img, 5, 6), PaletteColor(12));
  EXPECT_EQ(f.between(img, 6, 7), PaletteColor(9));
  // The null point takes no part in the automatic range either.
  f.chart.setManualScaleControlY(MSC_AUTO);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  EXPECT_GT(f.chart.visibleMinY(0), 0.0);
}

TEST(ChartControl, StackedAxesPutPaneOneOnTop) {
  ChartControl chart;
  chart.resize(600, 600);
  chart.setSubsets(3);
  for (int s = 0; s < 3; ++s) {
    chart.setMultiAxesSubsets(s, 1);
    chart.setWorkingAxis(s);
    chart.setYAxisLabel(QStringLiteral("Pane %1").arg(s + 1));
    for (int p = 0; p < 5; ++p) {
      chart.setXData(s, p, p);
      chart.setYData(s, p, 10.0 * (s + 1) + p);
    }
  }
  chart.show();
  chart.setPEactions(REINITIALIZE_RESETIMAGE);
  ASSERT_EQ(chart.axisCount(), 3);
  for (int a = 0; a < 3; ++a) {
    EXPECT_TRUE(chart.paneRect(a).contains(chart.pointPosition(a, 2))) << a;
    if (a > 0) {
      EXPECT_LT(chart.paneRect(a - 1).bottom(), chart.paneRect(a).top() + 1);
    }
    EXPECT_LE(chart.visibleMinY(a), 10.0 * (a + 1));
    EXPECT_GE(chart.visibleMaxY(a), 10.0 * (a + 1) + 4);
  }
  // A triple: all subsets on one axis.
  chart.setMultiAxesSubsets(0, 3);
  chart.setPEactions(REINITIALIZE_RESETIMAGE);
  EXPECT_EQ(chart.axisCount(), 1);

  // Changing the subsets and growing their points between two redraws: a
  // repaint before the next re-initialisation draws from the current data.
  chart.setSubsets(1);
  chart.grab();
  chart.setSubsets(40);
  for (int p = 0; p < 5000; ++p) chart.setYData(0, p, p);
  chart.grab();
  chart.setPEactions(REINITIALIZE_RESETIMAGE);
  chart.grab();
}

TEST(ChartControl, DayNumberAxisShowsWallClockWhateverTheTimeZone) {
  const QByteArray oldTz = qgetenv("TZ");
  // 2021-03-14 02:00 does not exist in New York (clocks jump to 03:00).
  const double from = toDayNumber(QDate(2021, 3, 14), QTime(1, 0));
  const double to = toDayNumber(QDate(2021, 3, 14), QTime(4, 0));
  for (const char* tz : {"UTC", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu"}) {
    qputenv("TZ", tz);
    tzset();
    FlatChart f(2);
    f.chart.setDateTimeMode(1);
    f.chart.setXData(0, 0, from);
    f.chart.setXData(0, 1, to);
    f.chart.setManualScaleControlX(MSC_MINMAX);
    f.chart.setManualMinX(from);
    f.chart.setManualMaxX(to);
    f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
    const QStringList labels = f.chart.xTickLabels();
    const QString all = labels.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("\n02:00"))) << tz << ": " << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("\n03:00"))) << tz << ": " << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral(":30"))) << tz;
  }
  if (oldTz.isNull()) qunsetenv("TZ"); else qputenv("TZ", oldTz);
  tzset();
}

// A time axis with its start set by hand ends at the newest point, or at
// the manual end while no point beyond the start holds a value.
TEST(ChartControl, TimeAxisWithAManualStartKeepsItsWindowWithoutData) {
  const double start = toDayNumber(QDate(2026, 12, 13), QTime(10, 0));
  const double end = start + 5.0 / 1440;
  struct Case {
    const char* name;
    std::vector<double> values;  // at start + 0, 1, 2... minutes; -9999 a gap
    double visibleEnd;
  } cases[] = {
      {"every point a gap", {-9999, -9999, -9999}, end},
      {"one point", {-9999, -9999, 3.0}, start + 2.0 / 1440},
      {"two points", {1.0, -9999, 3.0}, start + 2.0 / 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlatChart f(int(c.values.size()));
    f.chart.setDateTimeMode(1);
    f.chart.setNullDataValueY(-9999);
    for (std::size_t p = 0; p < c.values.size(); ++p) {
      f.chart.setXData(0, int(p), start + double(p) / 1440);
      f.chart.setYData(0, int(p), c.values[p]);
    }
    f.chart.setManualScaleControlX(MSC_MIN);
    f.chart.setManualMinX(start);
    f.chart.setManualMaxX(end);
    f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
    EXPECT_DOUBLE_EQ(f.chart.visibleMinX(), start);
    EXPECT_DOUBLE_EQ(f.chart.visibleMaxX(), c.visibleEnd);
    for (const QString& label : f.chart.xTickLabels())
      EXPECT_TRUE(label.isEmpty() || label.contains(QStringLiteral("10:0"))) << label.toStdString();
  }
}

TEST(ChartControl, ArrowKeysMoveTheCursorAndReportAtOnce) {
  FlatChart f(6);
  f.chart.setSubsets(2);
  for (int p = 0; p < 6; ++p) {
    f.chart.setXData(1, p, p);
    f.chart.setYData(1, p, 0.5);
  }
  f.chart.setYData(0, 2, -9999);
  f.chart.setCursorMode(CM_DATASQUARE);
  f.chart.setCursorPromptStyle(3);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  f.chart.setCursorPoint(1);
  std::vector<std::pair<int, int>> seen;
  QObject::connect(&f.chart, &ChartControl::CursorMoved, [&] {
    seen.emplace_back(f.chart.cursorSubset(), f.chart.cursorPoint());
  });
  sendKey(&f.chart, Qt::Key_Right);  // skips the gap at point 2
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.back(), std::make_pair(0, 3));
  sendKey(&f.chart, Qt::Key_Down);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back(), std::make_pair(1, 3));
  sendKey(&f.chart, Qt::Key_Home);
  sendKey(&f.chart, Qt::Key_Left);  // already on the first point: no move
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back(), std::make_pair(1, 0));
  // A key the chart does not use passes on to the window.
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
  QApplication::sendEvent(&f.chart, &plus);
  EXPECT_FALSE(plus.isAccepted());
}

// Subsets need not share their x values (series that start apart): moving
// the cursor to another subset keeps its place along the axis.
TEST(ChartControl, UpAndDownKeepTheCursorsPlaceAlongTheAxis) {
  FlatChart f(8);  // subset 0 at x = 0..7
  f.chart.setSubsets(2);
  for (int p = 0; p < 8; ++p) {
    f.chart.setXData(1, p, p + 3);  // starts three later
    f.chart.setYData(1, p, 0.5);
  }
  f.chart.setYData(1, 2, -9999);   // x 5 has no reading there
  f.chart.setCursorMode(CM_DATASQUARE);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  struct Step {
    int key;
    std::pair<int, int> cursor;
  };
  f.chart.setCursor(0, 6);
  const Step steps[] = {
      {Qt::Key_Down, {1, 3}},  // x 6
      {Qt::Key_Up, {0, 6}},
      {Qt::Key_Left, {0, 5}},
      {Qt::Key_Down, {1, 1}},  // x 5 has no stop: the nearer earlier one, x 4
      {Qt::Key_Home, {1, 0}},
      {Qt::Key_Up, {0, 3}},
  };
  for (const Step& st : steps) {
    sendKey(&f.chart, st.key);
    EXPECT_EQ(std::make_pair(f.chart.cursorSubset(), f.chart.cursorPoint()), st.cursor) << st.key;
  }
}

// Points that stand for other samples: the cursor sits on and shows each
// point's own sample, passes over points without one, and is taken from
// such a point to the next stop when code puts it there.
TEST(ChartControl, TheCursorStopsOnlyWhereAPointCarriesASample) {
  FlatChart f(6);
  f.chart.setCursorMode(CM_DATASQUARE);
  f.chart.setCursorPromptStyle(1);
  f.chart.setCursorStop(0, 1, 1.25, 1.5);   // drawn at (1, 1), a sample (1.25, 1.5)
  f.chart.setCursorStop(0, 2, 2.0, -9999);  // no stop
  f.chart.setCursorStop(0, 3, 2.5, -9999);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  f.chart.setCursorPoint(1);
  EXPECT_EQ(f.chart.cursorPromptText(), QStringLiteral("1.5"));
  EXPECT_DOUBLE_EQ(f.chart.stopXData(0, 1), 1.25);
  sendKey(&f.chart, Qt::Key_Right);
  EXPECT_EQ(f.chart.cursorPoint(), 4);
  sendKey(&f.chart, Qt::Key_Left);
  EXPECT_EQ(f.chart.cursorPoint(), 1);
  f.chart.setCursorPoint(2);
  EXPECT_EQ(f.chart.cursorPoint(), 4);
  EXPECT_EQ(f.chart.cursorPromptText(), QStringLiteral("1"));
  EXPECT_DOUBLE_EQ(f.chart.stopXData(0, 3), 3.0);  // no stop: the point's own x
  f.chart.setCursorPoint(5);
  f.chart.setCursorStop(0, 5, 5.0, -9999);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  EXPECT_EQ(f.chart.cursorPoint(), 4);  // the last stop, once the points change
}

// However small the chart is made, its value and date labels keep apart;
// a range whose plain step would crowd them (0 to 7.25 in five steps rounds
// to steps of 1) takes a wider one.
TEST(ChartControl, TickLabelsKeepApartAtAnySize) {
  FlatChart f(2);
  f.chart.setDateTimeMode(1);
  f.chart.setXData(0, 0, 40000.0);
  f.chart.setXData(0, 1, 40000.0 + 2.9);
  f.chart.setManualMaxY(7.25);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  for (const QSize size : {QSize(600, 400), QSize(300, 150), QSize(700, 130), QSize(230, 400)}) {
    f.chart.resize(size);
    QApplication::processEvents();
    for (const QCPAxis* a : {f.chart.plot()->axisRect()->axis(QCPAxis::atLeft),
                             f.chart.plot()->axisRect()->axis(QCPAxis::atBottom)}) {
      const std::vector<QRectF> boxes = TickLabelBoxes(a);
      EXPECT_GE(boxes.size(), 2u) << size.width() << "x" << size.height();
      for (std::size_t i = 1; i < boxes.size(); ++i)
        EXPECT_FALSE(boxes[i].intersects(boxes[i - 1])) << size.width() << "x" << size.height() << " label " << i;
    }
  }
}

TEST(ChartControl, ClickOnAPointMovesTheCursorThere) {
  FlatChart f(6);
  f.chart.setCursorMode(CM_DATASQUARE);
  f.chart.setMouseCursorControl(true);
  f.chart.setAllowDataHotSpots(true);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  int moved = 0, hot = -1;
  QObject::connect(&f.chart, &ChartControl::CursorMoved, [&] { ++moved; });
  QObject::connect(&f.chart, &ChartControl::DataHotSpot, [&](int dbl, int s, int p) { hot = dbl * 100 + s * 10 + p; });
  const QPoint at = f.chart.pointPosition(0, 4) + QPoint(2, 3);
  sendMouse(f.chart.plot(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  sendMouse(f.chart.plot(), QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(f.chart.cursorPoint(), 4);
  EXPECT_EQ(hot, 4);
}

TEST(ChartControl, DraggedRangeIsReportedWithoutZooming) {
  FlatChart f(11);
  f.chart.setAllowZooming(AZ_HORIZONTAL);
  f.chart.setZoomInterfaceOnly(1);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  const double lo = f.chart.visibleMinX(), hi = f.chart.visibleMaxX();
  int zooms = 0;
  QObject::connect(&f.chart, &ChartControl::ZoomIn, [&] { ++zooms; });
  const QPoint a = f.chart.pointPosition(0, 7) + QPoint(0, 20);
  const QPoint b = f.chart.pointPosition(0, 3) + QPoint(0, 20);  // dragged leftwards
  sendMouse(f.chart.plot(), QEvent::MouseButtonPress, a, Qt::LeftButton);
  sendMouse(f.chart.plot(), QEvent::MouseMove, (a + b) / 2, Qt::LeftButton);
  sendMouse(f.chart.plot(), QEvent::MouseMove, b, Qt::LeftButton);
  sendMouse(f.chart.plot(), QEvent::MouseButtonRelease, b, Qt::NoButton);
  EXPECT_EQ(zooms, 1);
  EXPECT_NEAR(f.chart.zoomMinX(), 3.0, 0.05);
  EXPECT_NEAR(f.chart.zoomMaxX(), 7.0, 0.05);
  EXPECT_EQ(f.chart.visibleMinX(), lo);
  EXPECT_EQ(f.chart.visibleMaxX(), hi);
  EXPECT_EQ(f.chart.manualScaleControlX(), MSC_AUTO);

  // Told to zoom by itself, the chart shows the dragged range.
  f.chart.setZoomInterfaceOnly(0);
  sendMouse(f.chart.plot(), QEvent::MouseButtonPress, a, Qt::LeftButton);
  sendMouse(f.chart.plot(), QEvent::MouseMove, b, Qt::LeftButton);
  sendMouse(f.chart.plot(), QEvent::MouseButtonRelease, b, Qt::NoButton);
  EXPECT_EQ(zooms, 2);
  EXPECT_NEAR(f.chart.visibleMinX(), 3.0, 0.05);
  EXPECT_NEAR(f.chart.visibleMaxX(), 7.0, 0.05);
}

TEST(ChartControl, CopyActionPutsThePictureOnTheClipboard) {
  FlatChart f(4);
  QApplication::clipboard()->clear();
  f.chart.setPEactions(COPY_BMP_TO_CLIPBOARD);
  const QImage img = QApplication::clipboard()->image();
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), f.chart.size());
  EXPECT_EQ(img.pixelColor(f.chart.pointPosition(0, 1) + QPoint(10, 0)), PaletteColor(9));
}

TEST(ChartControl, CustomizeDialogEditsTitlesAndExportWritesFiles) {
  FlatChart f(4);
  f.chart.setMainTitle(QStringLiteral("Old"));
  ChartControl::setDialogRunner([](QDialog& dlg) {
    dlg.findChild<QLineEdit*>(QStringLiteral("mainTitle"))->setText(QStringLiteral("New title"));
    dlg.findChild<QLineEdit*>(QStringLiteral("subsetLabel0"))->setText(QStringLiteral("Level"));
    return int(QDialog::Accepted);
  });
  f.chart.setPEactions(LAUNCH_CUSTOMIZE_DIALOG);
  ChartControl::setDialogRunner(nullptr);
  EXPECT_EQ(f.chart.mainTitle(), QStringLiteral("New title"));
  EXPECT_EQ(f.chart.subsetLabels(0), QStringLiteral("Level"));

  QTemporaryDir dir;
  for (const char* fmt : {"pdf", "png"}) {
    const QString path = dir.filePath(QStringLiteral("chart.%1").arg(QLatin1String(fmt)));
    ASSERT_TRUE(f.chart.exportToFile(path, QLatin1String(fmt), 400, 300)) << fmt;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4);
    EXPECT_EQ(head, QByteArray(fmt == std::string("pdf") ? "%PDF" : "\x89PNG"));
  }
}

// Pictures for files show the chart without the cursor's label (a light
// yellow box on screen); a PDF is one page of the chart's size, at 72 points to
// 96 pixels.
TEST(ChartControl, ExportedPicturesLeaveTheCursorLabelOut) {
  FlatChart f(8);
  f.chart.setMainTitle(QStringLiteral("Export title"));
  f.chart.setCursorMode(CM_DATASQUARE);
  f.chart.setCursorPromptStyle(3);
  f.chart.setPEactions(REINITIALIZE_RESETIMAGE);
  f.chart.setCursorPoint(3);
  const QColor label(255, 255, 225);
  const auto labelPixels = [&](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == label;
    return n;
  };
  ASSERT_GT(labelPixels(f.chart.grab().toImage()), 50);  // shown on screen
  QTemporaryDir dir;
  for (const char* fmt : {"png", "bmp", "jpg"}) {
    const QString path = dir.filePath(QStringLiteral("chart.%1").arg(QLatin1String(fmt)));
    ASSERT_TRUE(f.chart.exportToFile(path, QLatin1String(fmt), 500, 350)) << fmt;
    const QImage img(path);
    ASSERT_EQ(img.size(), QSize(500, 350)) << fmt;
    if (QLatin1String(fmt) != QLatin1String("jpg")) {
      EXPECT_EQ(labelPixels(img), 0) << fmt;
    }
  }
  const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
  ASSERT_TRUE(f.chart.exportToFile(pdf, QStringLiteral("pdf"), 480, 360));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_TRUE(info.waitForFinished(30000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QLatin1String("360 x 270 pts")));
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString words = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_EQ(words.count(QLatin1String("Export title")), 1) << words.toStdString();
  // The screen's picture and layout are back after each export.
  EXPECT_GT(labelPixels(f.chart.grab().toImage()), 50);
  EXPECT_TRUE(f.chart.rect().contains(f.chart.paneRect(0)));
}

}  // namespace
}  // namespace zurozi
