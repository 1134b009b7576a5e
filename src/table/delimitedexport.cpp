#include "table/delimitedexport.h"

#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/errors.h"
#include "core/linecodec.h"
#include "table/rowmodel.h"
#include "table/tablecells.h"

namespace zurozi {
namespace {

constexpr qsizetype kChunk = 1 << 20;

// Writes straight into `out`, whose size runs ahead of what is written
// (used_): finish() trims it to the written bytes.
class ExportWriter {
 public:
  ExportWriter(QByteArray& out, char delimiter) : out_(out), used_(out.size()), d_(delimiter) {}
  ~ExportWriter() { finish(); }
  ExportWriter(const ExportWriter&) = delete;
  ExportWriter& operator=(const ExportWriter&) = delete;

  // The bytes written so far, as out's size.
  QByteArray& finish() {
    out_.resize(used_);
    return out_;
  }
  // After the caller took bytes away from `out`.
  void taken() { used_ = out_.size(); }
  qsizetype size() const { return used_; }

  void text(const QString& t) {
    finish();
    appendEncoded1252(out_, t);
    taken();
  }
  void delimiter() { *room(1) = d_; ++used_; }
  void endLine() {
    char* p = room(2);
    p[0] = '\r';
    p[1] = '\n';
    used_ += 2;
  }
  void mark(std::string_view m) {
    std::memcpy(room(qsizetype(m.size())), m.data(), m.size());
    used_ += qsizetype(m.size());
  }

  void cell(const TableCell& c) {
    switch (c.kind) {
      case TableCell::Date:
        if (const int n = QuickDateText(days_, c.number, room(kQuickRoom))) {
          used_ += n;
        } else {
          scratch_.clear();
          AppendDateText(scratch_, c.number);
          mark(scratch_);
        }
        break;
      case TableCell::Value:
        if (const int n = QuickValueText(c.number, room(kQuickRoom))) {
          used_ += n;
        } else {
          scratch_.clear();
          AppendValueText(scratch_, c.number);
          mark(scratch_);
        }
        break;
      case TableCell::TimeOfDay:
        if (const int n = QuickTimeOfDayText(c.number, room(kQuickRoom))) {
          used_ += n;
        } else {
          scratch_.clear();
          AppendTimeOfDayText(scratch_, c.number);
          mark(scratch_);
        }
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
        mark("**");
        delimiter();
        break;
      case TotalKind::NotAvailable:
        mark("NA");
        delimiter();
        delimiter();
        break;
      case TotalKind::None: break;
    }
  }

 private:
  static constexpr qsizetype kQuickRoom = 24;

  char* room(qsizetype n) {
    if (out_.size() - used_ < n) out_.resize(std::max({used_ + n, 2 * out_.size(), kChunk}));
    return out_.data() + used_;
  }

  QByteArray& out_;
  qsizetype used_;
  char d_;
  std::string scratch_;
  civil::DayTexts days_;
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
    if (flush && w.size() >= kChunk) {
      if (!flush(w.finish())) return err::DiskFull;
      w.taken();
    }
    cur = next;
  } while (cur < end);
  return 0;
}

int WriteDelimitedExport(const QString& path, const DataLog& log, std::int16_t pane, std::int16_t channel,
                         std::int16_t series, std::uint8_t delimiter) {
  QSaveFile file(path);
  // Unbuffered: each chunk goes straight to the file and its writeback starts
  // at once, so that the sync of commit() waits only for the last ones.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return OpenErrorNumber(path, true);
  QByteArray buf;
  buf.reserve(kChunk + 4096);
  qint64 written = 0;
  auto flush = [&file, &written](QByteArray& b) {
    const bool ok = WriteWhole(file, b.constData(), b.size());
    if (ok) StartWriteback(file, written, b.size());
    written += b.size();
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
