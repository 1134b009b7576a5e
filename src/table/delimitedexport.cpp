#include "table/delimitedexport.h"

#include <QSaveFile>

#include "core/errors.h"
#include "core/linecodec.h"
#include "table/rowmodel.h"
#include "table/tablecells.h"

namespace zurozi {
namespace {

constexpr qsizetype kChunk = 1 << 20;

class ExportWriter {
 public:
  ExportWriter(QByteArray& out, char delimiter) : out_(out), d_(delimiter) {}

  void text(const QString& t) { appendEncoded1252(out_, t); }
  void field(const QString& t) {
    text(t);
    out_.append(d_);
  }
  void delimiter() { out_.append(d_); }
  void endLine() { out_.append("\r\n", 2); }

  void cell(const TableCell& c) {
    switch (c.kind) {
      case TableCell::Date:
        scratch_.clear();
        AppendDateText(scratch_, c.number);
        out_.append(scratch_.data(), qsizetype(scratch_.size()));
        break;
      case TableCell::Value:
        scratch_.clear();
        AppendValueText(scratch_, c.number);
        out_.append(scratch_.data(), qsizetype(scratch_.size()));
        break;
      case TableCell::TimeOfDay:
        scratch_.clear();
        AppendTimeOfDayText(scratch_, c.number);
        out_.append(scratch_.data(), qsizetype(scratch_.size()));
        break;
      case TableCell::Text: text(c.text); break;
      case TableCell::Empty: break;
    }
  }

  void total(const TableRow& row) {
    switch (row.total) {
      case TotalKind::Plain:
        cell({TableCell::Value, row.totalValue, {}});
        delimiter();
        delimiter();
        break;
      case TotalKind::Starred:
        cell({TableCell::Value, row.totalValue, {}});
        delimiter();
        out_.append("**");
        delimiter();
        break;
      case TotalKind::NotAvailable:
        out_.append("NA");
        delimiter();
        delimiter();
        break;
      case TotalKind::None: break;
    }
  }

 private:
  QByteArray& out_;
  char d_;
  std::string scratch_;
};

void writeHeader(ExportWriter& w, const RowModel& m) {
  const QStringList& h = m.headers();
  const bool multi = m.layout() == TableLayout::MultiPane;
  for (qsizetype k = 0; k < h.size(); ++k) {
    w.text(h[k]);
    if (!multi || k + 1 < h.size()) w.delimiter();
  }
  w.endLine();
}

void writeRow(ExportWriter& w, const RowModel& m, const TableRow& row) {
  if (m.layout() == TableLayout::MultiPane && row.kind == RowKind::Sample) {
    for (int c = 0; c < row.cellCount; ++c) {
      w.cell(row.cells[std::size_t(c)]);
      if (c + 1 < row.cellCount) w.delimiter();
    }
  } else {
    // A triple's event lines carry every column, the empty ones included.
    const int fields = m.isTriple() && row.kind != RowKind::Sample ? m.columnCount() : row.cellCount;
    for (int c = 0; c < fields; ++c) {
      w.cell(row.cells[std::size_t(c)]);
      w.delimiter();
    }
    if (row.kind == RowKind::Sample) w.total(row);
  }
  w.endLine();
}

}  // namespace

int AppendDelimitedExport(QByteArray& out, const DataLog& log, std::int16_t pane, std::int16_t channel,
                          std::int16_t series, std::uint8_t delimiter,
                          const std::function<bool(QByteArray&)>& flush) {
  ExportWriter w(out, char(delimiter));
  w.text(log.LogTitle);
  w.endLine();
  w.text(log.LogSubtitle);
  w.endLine();
  RowModel model(log, pane, channel, series);
  if (model.error()) return model.error();
  model.setDatesFromFirstPane(true);
  writeHeader(w, model);
  RunState st;
  std::array<TableRow, 2> rows;
  std::int32_t cur = 1;
  const std::int32_t end = model.pointCount();
  do {
    int count = 0;
    std::int32_t next = cur;
    const int e = model.RowsAt(cur, st, rows, count, next);
    if (e) return e;
    for (int r = 0; r < count; ++r) writeRow(w, model, rows[std::size_t(r)]);
    if (flush && out.size() >= kChunk && !flush(out)) return err::DiskFull;
    cur = next;
  } while (cur < end);
  return 0;
}

int WriteDelimitedExport(const QString& path, const DataLog& log, std::int16_t pane, std::int16_t channel,
                         std::int16_t series, std::uint8_t delimiter) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return OpenErrorNumber(path, true);
  QByteArray buf;
  buf.reserve(kChunk + 4096);
  auto flush = [&file](QByteArray& b) {
    const bool ok = file.write(b) == b.size();
    b.resize(0);  // the buffer keeps its room for the next chunk
    return ok;
  };
  if (const int e = AppendDelimitedExport(buf, log, pane, channel, series, delimiter, flush)) {
    file.cancelWriting();
    return e;
  }
  if (!flush(buf)) {
    file.cancelWriting();
    return err::DiskFull;
  }
  if (!file.commit()) return file.error() == QFileDevice::RenameError ? err::PathFileAccess : err::DiskFull;
  return 0;
}

}  // namespace zurozi
