// Where the printed table report puts its texts: on a page of either
// orientation, for logs of one to six panes and for triples, no two texts of
// a line (a row, the headings) overlap and none leaves the page.
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <map>

#include "table/rowmodel.h"
#include "table/tablecells.h"
#include "table/tablereport.h"
#include "table/ui/reportpage.h"
#include "table/ui/tableprint.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

// Flow in US million gallons per day: time unit 3 (day) x 8 + volume unit 2.
constexpr std::int16_t kUsmgPerDay = 26;

// A page that records the box each text's advance fills.
class RecordingPage : public ReportPage {
 public:
  using ReportPage::ReportPage;
  struct Placed {
    QRectF box;
    QString text;
    double squeeze;
  };
  std::vector<Placed> placed;

 protected:
  void DrawText(const QRectF& box, const QString& text, double squeeze) override {
    placed.push_back({box, text, squeeze});
    ReportPage::DrawText(box, text, squeeze);
  }
};

// Readings with the widest values the report meets, and a box of each kind.
std::vector<Sample> readings() {
  std::vector<Sample> v = Minutes({2.017f, 1234.567f, -12.25f});
  AppendBox(v, 4, 12, -12.25f, 12.0f, 0.0f, 3.5f);     // power
  AppendBox(v, 13, 21, 3.5f, 12.61f, 0.0f, 4.0f);      // sensor
  AppendBox(v, 22, 30, 4.0f, 12.91f, 0.0f, 5.0f);      // battery
  AppendBox(v, 31, 39, 5.0f, 12.31f, 0.0f, 5.5f);      // download
  for (Sample s : Minutes({-9999.5f, 5.0f, 6.0f}, 40)) v.push_back(s);
  return v;
}

void fillPanes(DataLog& log, int panes) {
  static const char* const titles[] = {"Level (ft)",   "Velocity (ft/s)", "Temperature (\u00B0C)",
                                       "Flow (USGPM)", "Battery (V)",     "Signal Strength (dB)"};
  std::vector<PaneSpec> shownPanes;
  for (int p = 0; p < panes; ++p) shownPanes.push_back(PaneSpec{titles[p], 1, 0, {Shifted(readings(), 0, float(p + 1))}});
  FillLog(log, QStringLiteral("Creamery Outfall"), shownPanes);
}

void fillTriple(DataLog& log, bool flow) {
  const std::vector<Sample> avg = readings();
  FillLog(log, QStringLiteral("Creamery Outfall"),
          {PaneSpec{"Flow (USMG/d)", std::int16_t(flow ? 4 : 1), std::int16_t(flow ? kUsmgPerDay : 0),
                    {Shifted(avg, -1), avg, Shifted(avg, 1)},
                    {"Minimum Daily Flow", "Average Daily Flow", "Maximum Daily Flow"}}});
}

// Every text of the report, as the page placed them, by the line they stand on.
std::map<double, std::vector<RecordingPage::Placed>> printedLines(const DataLog& log, QPageLayout::Orientation o,
                                                                  const QString& pdf, double* pageWidth) {
  const RowModel model(log, 1, 1, std::int16_t(log.Panes[1].Channels[1].SeriesCount() == 3 ? 2 : 1));
  EXPECT_EQ(model.error(), 0);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageOrientation(o);
  const int lines = ReportLinesOn(printer);
  QPainter painter(&printer);
  painter.setFont(QFont(QStringLiteral("MS Sans Serif")));
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  *pageWidth = page.width();
  RecordingPage sink(printer, painter, page, model, lines);
  ReportRequest all;
  all.pages = ReportPageCount(model.pointCount(), lines);
  RunTableReport(model, ReportRangeFor(model.shown(), all), lines, sink);
  sink.Flush();
  painter.end();
  std::map<double, std::vector<RecordingPage::Placed>> byLine;
  for (const RecordingPage::Placed& p : sink.placed) byLine[p.box.top()].push_back(p);
  return byLine;
}

TEST(ReportLayoutTest, NoTwoTextsOfALineOverlapWhateverThePanesAndTheOrientation) {
  TestHome home;
  const struct Case {
    const char* what;
    int panes;  // 0: a triple
    bool flow;
  } cases[] = {{"1 pane", 1, false},  {"2 panes", 2, false}, {"3 panes", 3, false}, {"4 panes", 4, false},
               {"5 panes", 5, false}, {"6 panes", 6, false}, {"triple", 0, false},  {"flow triple", 0, true}};
  for (const Case& c : cases) {
    for (const QPageLayout::Orientation o : {QPageLayout::Portrait, QPageLayout::Landscape}) {
      SCOPED_TRACE(testing::Message() << c.what << (o == QPageLayout::Portrait ? ", portrait" : ", landscape"));
      DataLog log;
      if (c.panes > 0)
        fillPanes(log, c.panes);
      else
        fillTriple(log, c.flow);
      double width = 0;
      const auto lines = printedLines(log, o, home.file(QStringLiteral("report.pdf")), &width);
      ASSERT_GT(lines.size(), 10u);
      for (const auto& [y, texts] : lines) {
        std::vector<RecordingPage::Placed> row = texts;
        std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
        for (std::size_t k = 0; k < row.size(); ++k) {
          // Every text at its own width: the columns are fitted, not the texts squeezed.
          EXPECT_EQ(row[k].squeeze, 1.0) << row[k].text.toStdString();
          EXPECT_GE(row[k].box.left(), 0.0);
          EXPECT_LE(row[k].box.right(), width + 0.01) << row[k].text.toStdString();
          if (k > 0) {
            EXPECT_LT(row[k - 1].box.right(), row[k].box.left())
                << row[k - 1].text.toStdString() << " runs into " << row[k].text.toStdString();
          }
        }
      }
    }
  }
}

// A text that no column can hold (a title wider than the page) is drawn
// narrower to the page's width; the columns keep their place.
TEST(ReportLayoutTest, ATitleWiderThanThePageIsDrawnToItsWidth) {
  TestHome home;
  DataLog log;
  fillPanes(log, 2);
  log.LogTitle = QString(400, QLatin1Char('W'));
  double width = 0;
  const auto lines = printedLines(log, QPageLayout::Portrait, home.file(QStringLiteral("title.pdf")), &width);
  const auto title = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
    return l.second.size() == 1 && l.second[0].text == log.LogTitle;
  });
  ASSERT_NE(title, lines.end());
  EXPECT_LT(title->second[0].squeeze, 1.0);
  EXPECT_NEAR(title->second[0].box.right(), width, 0.01);
}

// The columns share the page equally while every column's need fits its
// share; wider needs take their own width and the rest share what is left.
TEST(ReportLayoutTest, ColumnWidthsGiveEachItsNeedAndShareTheRest) {
  const struct Case {
    std::vector<double> need;
    double width;
    std::vector<double> widths;  // empty: more than the width
  } cases[] = {{{10, 10, 10, 10}, 100, {25, 25, 25, 25}},
               {{40, 10, 10, 10}, 100, {40, 20, 20, 20}},
               {{40, 35, 10, 0}, 100, {40, 35, 12.5, 12.5}},
               {{30, 30, 30}, 99, {33, 33, 33}},
               {{50, 30, 30}, 100, {}}};
  for (const Case& c : cases) {
    const std::vector<double> got = FitColumnWidths(c.need, c.width);
    ASSERT_EQ(got.size(), c.widths.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.widths[k], 1e-9) << k;
  }
}

// The printed PDF, read back: on a six-pane page each date stands apart from
// the first pane's value.
TEST(ReportLayoutTest, SixPanesPrintTheirDatesApartFromTheirValues) {
  TestHome home;
  DataLog log;
  fillPanes(log, 6);
  const QString pdf = home.file(QStringLiteral("six.pdf"));
  double width = 0;
  printedLines(log, QPageLayout::Portrait, pdf, &width);
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(30000);
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  const QString date = QRegularExpression::escape(DateCellText(kDay0 + kMinute));
  EXPECT_TRUE(text.contains(QRegularExpression(date + QStringLiteral(" +2\\.017 +4\\.034 +6\\.051 +8\\.068 "
                                                                      "+10\\.085 +12\\.102"))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Date and Time +Level \\(ft\\) +Velocity"))))
      << text.toStdString();
}

}  // namespace
}  // namespace zurozi
