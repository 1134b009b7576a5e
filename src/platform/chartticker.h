#pragma once
// X-axis ticks for day-number values (days since 1899-12-30 on the wall
// clock): steps of whole seconds, minutes, hours, days or months, labelled
// with the wall-clock date and time, never shifted by a time zone.
#include <qcustomplot.h>

namespace zurozi {

class DayNumberTicker : public QCPAxisTicker {
 public:
  // The label of a tick at `day` when ticks are `step` days apart.
  static QString LabelFor(double day, double step);

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

 private:
  double step_ = 1.0;
};

}  // namespace zurozi
