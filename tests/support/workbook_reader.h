#pragma once
// Reads a saved workbook back through an independent reader (openpyxl).

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace zurozi::test {

// The system's interpreter, which the python3-openpyxl package serves.
inline QString SystemPython() {
  return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                           : QStringLiteral("python3");
}

// Cells of the first worksheet as {"A1": value, ...}; under "types" and
// "formats" each cell's kind and number format, under "results" the cached
// results of its formulas, under "fill" the fill colours of row 5 and under
// "bold" the bold rows among 1, 2 and 4.
inline QJsonObject ReadWorkbook(const QString& path) {
  const char* script = R"PY(
import datetime, json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
out = {}
for row in ws.iter_rows():
    for c in row:
        v = c.value
        if isinstance(v, datetime.datetime):
            v = v.isoformat(sep=' ')
        elif isinstance(v, datetime.time):
            v = v.isoformat()
        elif isinstance(v, datetime.timedelta):
            s = int(v.total_seconds())
            v = '%02d:%02d:%02d' % (s // 3600, s // 60 % 60, s % 60)
        if v is not None:
            out[c.coordinate] = v
out['types'] = {c.coordinate: ('date' if c.is_date else c.data_type)
                for row in ws.iter_rows() for c in row if c.value is not None}
out['formats'] = {c.coordinate: c.number_format
                  for row in ws.iter_rows() for c in row if c.value is not None}
cached = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
out['results'] = {c.coordinate: cached[c.coordinate].value
                  for row in ws.iter_rows() for c in row if c.data_type == 'f'}
out['fill'] = [ws.cell(5, k).fill.fgColor.rgb for k in range(1, 9)]
out['bold'] = [r for r in (1, 2, 4) if ws.row_dimensions[r].s and ws.cell(r, 1).font.b]
print(json.dumps(out, default=str))
)PY";
  QProcess p;
  p.start(SystemPython(), {QStringLiteral("-c"), QString::fromLatin1(script), path});
  p.waitForFinished(30000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace zurozi::test
