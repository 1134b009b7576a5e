#include "table/ui/reportpage.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace zurozi {
namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine;

double sumOf(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

}  // namespace

std::vector<double> FitColumnWidths(const std::vector<double>& need, double width) {
  const std::size_t n = need.size();
  if (n == 0 || sumOf(need) > width) return {};
  // The share of the columns that need less than it: it shrinks as more
  // columns take their own need, until no further column needs more.
  double share = width / double(n);
  for (;;) {
    double taken = 0;
    std::size_t own = 0;
    for (const double w : need)
      if (w > share) {
        taken += w;
        ++own;
      }
    if (own == n) {
      const double spare = (width - taken) / double(n);
      std::vector<double> widths(need);
      for (double& w : widths) w += spare;
      return widths;
    }
    const double next = (width - taken) / double(n - own);
    if (next >= share) break;
    share = next;
  }
  std::vector<double> widths(n);
  for (std::size_t c = 0; c < n; ++c) widths[c] = std::max(need[c], share);
  return widths;
}

ReportPage::ReportPage(QPagedPaintDevice& device, QPainter& painter, const QRectF& page, const RowModel& model,
                       int lines)
    : device_(device), p_(painter), font_(painter.font()), metrics_(font_, &device) {
  width_ = page.width();
  lineH_ = page.height() / std::max(1, lines);
  fitColumns(ReportSpecimenLines(model));
  p_.setFont(font_);
}

double ReportPage::advance(const QString& text) const { return metrics_.horizontalAdvance(text); }

void ReportPage::fitColumns(const QList<QStringList>& specimens) {
  const int columns = specimens.isEmpty() ? 1 : std::max<int>(1, int(specimens.first().size()));
  std::vector<double> need(std::size_t(columns), 0.0);
  // What each column needs: its widest text that has the next column's text
  // beside it, and a gap; the last column its widest text. A text with no
  // text beside it may run on over the empty columns after it.
  const auto measure = [&] {
    metrics_ = QFontMetricsF(font_, &device_);
    gap_ = advance(QStringLiteral("00"));
    std::fill(need.begin(), need.end(), 0.0);
    for (const QStringList& line : specimens)
      for (int c = 0; c < columns && c < line.size(); ++c) {
        if (line[c].isEmpty()) continue;
        if (c + 1 == columns)
          need[std::size_t(c)] = std::max(need[std::size_t(c)], advance(line[c]));
        else if (c + 1 < line.size() && !line[c + 1].isEmpty())
          need[std::size_t(c)] = std::max(need[std::size_t(c)], advance(line[c]) + gap_);
      }
  };
  measure();
  std::vector<double> widths(std::size_t(columns), width_ / columns);
  if (std::any_of(need.begin(), need.end(), [&](double w) { return w > width_ / columns; })) {
    widths = FitColumnWidths(need, width_);
    // More than the page holds: a smaller font, measured again (text widths
    // follow the size only roughly).
    for (int tries = 0; widths.empty() && tries < 8; ++tries) {
      const double scale = width_ / sumOf(need) * 0.98;
      if (font_.pointSizeF() > 0)
        font_.setPointSizeF(font_.pointSizeF() * scale);
      else
        font_.setPixelSize(std::max(1, int(font_.pixelSize() * scale)));
      measure();
      widths = FitColumnWidths(need, width_);
    }
    if (widths.empty()) {  // the texts are drawn narrower where they must
      widths = need;
      const double scale = width_ / sumOf(need);
      for (double& w : widths) w *= scale;
    }
  }
  left_.assign(1, 0.0);
  for (const double w : widths) left_.push_back(left_.back() + w);
}

void ReportPage::Text(int x, double y, const QString& text) {
  if (text.isEmpty()) return;
  if (!line_.empty() && y != lineY_) Flush();
  lineY_ = y;
  line_.push_back({std::clamp(x, 0, int(left_.size()) - 2), text});
}

void ReportPage::Flush() {
  std::stable_sort(line_.begin(), line_.end(), [](const Placed& a, const Placed& b) { return a.column < b.column; });
  for (std::size_t k = 0; k < line_.size(); ++k) {
    const double left = left_[std::size_t(line_[k].column)];
    // Up to the next text of the line, a gap before it, or to the page's edge.
    const double right = k + 1 < line_.size() ? left_[std::size_t(line_[k + 1].column)] - gap_ : width_;
    const double own = advance(line_[k].text);
    const double room = std::max(0.0, right - left);
    const double squeeze = own > room && own > 0 ? room / own : 1.0;
    DrawText(QRectF(left, lineY_ * lineH_, own * squeeze, lineH_), line_[k].text, squeeze);
  }
  line_.clear();
}

void ReportPage::DrawText(const QRectF& box, const QString& text, double squeeze) {
  if (squeeze == 1.0) {
    p_.drawText(box, kTextFlags, text);
    return;
  }
  if (squeeze <= 0) return;
  p_.save();
  p_.translate(box.topLeft());
  p_.scale(squeeze, 1.0);
  p_.drawText(QRectF(0, 0, box.width() / squeeze, box.height()), kTextFlags, text);
  p_.restore();
}

void ReportPage::Band(double y1, double y2, bool light) {
  Flush();
  p_.fillRect(QRectF(0, y1 * lineH_, width_, (y2 - y1) * lineH_),
              light ? QColor(240, 240, 240) : QColor(192, 192, 192));
}

void ReportPage::Rule(double y) {
  Flush();
  p_.drawLine(QPointF(0, y * lineH_), QPointF(width_, y * lineH_));
}

void ReportPage::NewPage() {
  Flush();
  device_.newPage();
}

}  // namespace zurozi
