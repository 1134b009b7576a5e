#pragma once
// Axis ticks that keep their labels apart. Each ticker knows its axis and
// takes the axis's length as last laid out: no step is chosen that would
// bring two labels closer than their own size plus a gap. QCustomPlot makes
// the ticks before it lays out a new size, so after a redraw at a new size a
// ticker may be stale; the chart then draws once more.
#include <qcustomplot.h>

namespace zurozi {

class SpacedTicker {
 public:
  virtual ~SpacedTicker() = default;
  // The axis's length now asks for another step than the ticks were made with.
  virtual bool stale() const = 0;
};

// X-axis ticks for day-number values (days since 1899-12-30 on the wall
// clock): steps of whole seconds, minutes, hours, days or months, labelled
// with the wall-clock date and time, never shifted by a time zone.
class DayNumberTicker : public QCPAxisTicker, public SpacedTicker {
 public:
  explicit DayNumberTicker(const QCPAxis* axis = nullptr) : axis_(axis) {}
  // The label of a tick at `day` when ticks are `step` days apart.
  static QString LabelFor(double day, double step);
  bool stale() const override;

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

 private:
  double stepFor(const QCPRange& range, double length) const;

  const QCPAxis* axis_;
  double step_ = 1.0;
  QCPRange range_;
};

// Value-axis ticks: a readable step (1, 2, 2.5 or 5 times a power of ten)
// near the range over the tick count, but never closer than one and a half
// label heights apart.
class ValueTicker : public QCPAxisTicker, public SpacedTicker {
 public:
  explicit ValueTicker(const QCPAxis* axis) : axis_(axis) {}
  bool stale() const override;

 protected:
  double getTickStep(const QCPRange& range) override;

 private:
  double stepFor(const QCPRange& range, double length) const;

  const QCPAxis* axis_;
  double step_ = 1.0;
  QCPRange range_;
};

}  // namespace zurozi
