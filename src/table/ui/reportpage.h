#pragma once
// The printed table report laid out on a page: W columns across the
// printable width and H lines down its height, in the report font.
//
// Columns share the width equally while every text fits its column. Where a
// text would reach into the next column's text (a long date beside five or
// six panes, long headings of a triple), the columns are fitted instead: each
// gets at least the width of the widest text it may show beside the next
// one, the rest share what is left equally, and when even that is more than
// the page the font is made smaller to suit. A text that still does not fit
// before the next text on its line (or the page's edge), such as a title
// wider than the page, is drawn narrower to fit: no two texts of a line
// overlap and none leaves the page.
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

#include "table/tablereport.h"

class QPagedPaintDevice;
class QPainter;

namespace zurozi {

class ReportPage : public ReportSink {
 public:
  // `painter` is active on `device` with the report font; `page` is the
  // printable area in device pixels.
  ReportPage(QPagedPaintDevice& device, QPainter& painter, const QRectF& page, const RowModel& model, int lines);

  void Text(int x, double y, const QString& text) override;
  void Band(double y1, double y2, bool light) override;
  void Rule(double y) override;
  void NewPage() override;
  void Status(std::int32_t, std::int32_t) override {}
  void Yield() override {}
  bool Killed() override { return false; }

  // Draws the texts of the line in hand (the report's last line).
  void Flush();
  // Where column c begins, in device pixels.
  double ColumnLeft(int c) const { return left_[std::size_t(c)]; }
  const QFont& Font() const { return font_; }

 protected:
  // Draws `text` with its advance filling `box` (narrowed by `squeeze`, 1 for
  // the text's own width).
  virtual void DrawText(const QRectF& box, const QString& text, double squeeze);

 private:
  struct Placed {
    int column;
    QString text;
  };
  void fitColumns(const QList<QStringList>& specimens);
  double advance(const QString& text) const;

  QPagedPaintDevice& device_;
  QPainter& p_;
  QFont font_;
  QFontMetricsF metrics_;
  double width_ = 0, lineH_ = 0, gap_ = 0;
  std::vector<double> left_;  // one more than the columns: the page's right edge
  double lineY_ = 0;
  std::vector<Placed> line_;
};

// The widths of columns that need at least `need[c]` each, filling `width`:
// columns that need less share the rest equally. Empty when the needs alone
// are more than the width.
std::vector<double> FitColumnWidths(const std::vector<double>& need, double width);

}  // namespace zurozi
