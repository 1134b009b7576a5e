#include "table/delimitedexport.h"


#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/wholesavefile.h"
#include "core/linecodec.h"
#include "core/logparts.h"
#include "core/orderedwork.h"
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
        number(QuickDateText(days_, c.number, room(kQuickRoom)), AppendDateText, c.number);
        break;
      case TableCell::Value:
        number(QuickValueText(c.number, room(kQuickRoom)), AppendValueText, c.number);
        break;
      case TableCell::TimeOfDay:
        number(QuickTimeOfDayText(c.number, room(kQuickRoom)), AppendTimeOfDayText, c.number);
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

  // A number's text: the `quick` characters already written into room(), or,
  // where the quick form gave none (0), the general text of `general`.
  void number(int quick, void (*general)(std::string&, double), double v) {
    if (quick) {
      used_ += quick;
      return;
    }
    scratch_.clear();
    general(scratch_, v);
    mark(scratch_);
  }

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

// The rows of points [from, to) (to the last reading for the last piece),
// from state st on: 0, or the error that ended them.
int writeRows(ExportWriter& w, const RowModel& model, std::int32_t from, std::int32_t to, RunState st,
              const std::function<bool(QByteArray&)>& flush) {
  std::array<TableRow, 2> rows;
  std::int32_t cur = from;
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
  } while (cur < to);
  return 0;
}

// A long series is written in pieces of about this many points, made on
// helper threads from the state the rows before them leave.
constexpr std::int32_t kPiecePoints = 8192;

struct PieceStart {
  std::int32_t point;
  RunState state;
};

// Where the pieces begin: the points that rows begin at, about kPiecePoints
// apart, with the state the rows before them leave. The walk stops where the
// rows lack a point: the last piece runs on to meet that error itself.
std::vector<PieceStart> pieceStarts(const RowModel& model, std::int32_t end) {
  std::vector<PieceStart> starts{{1, RunState{}}};
  RunState st;
  std::int32_t cur = 1;
  while (cur < end) {
    std::int32_t next = cur;
    if (!model.SkipRows(cur, st, next)) break;
    cur = next;
    if (cur < end && cur - starts.back().point >= kPiecePoints) starts.push_back({cur, st});
  }
  return starts;
}

}  // namespace

int AppendDelimitedExport(QByteArray& out, const DataLog& log, std::int16_t pane, std::int16_t channel,
                          std::int16_t series, std::uint8_t delimiter,
                          const std::function<bool(QByteArray&)>& flush) {
  RowModel model(log, pane, channel, series);
  {
    ExportWriter w(out, char(delimiter));
    w.text(log.LogTitle);
    w.endLine();
    w.text(ShownSubtitle(log));
    w.endLine();
    if (model.error()) return model.error();
    model.setDatesFromFirstPane(true);
    writeHeader(w, model);
    // A series without points has no rows: the file ends after its header,
    // as the printed report and the table end after theirs.
    if (model.pointCount() == 0) return 0;
    const std::int32_t end = model.readingsEnd();
    if (!flush || end < 4 * kPiecePoints) return writeRows(w, model, 1, end, RunState{}, flush);
    if (!flush(w.finish())) return err::DiskFull;
    w.taken();
  }
  // Pieces side by side; each ends where the next begins, the last at the end.
  const std::int32_t end = model.readingsEnd();
  const std::vector<PieceStart> starts = pieceStarts(model, end);
  std::vector<int> errors(starts.size(), 0);
  int error = 0;
  MakeInOrder(
      int(starts.size()),
      [&](int i, QByteArray& bytes) {
        const std::size_t k = std::size_t(i);
        const std::int32_t to = k + 1 < starts.size() ? starts[k + 1].point : end;
        ExportWriter w(bytes, char(delimiter));
        errors[k] = writeRows(w, model, starts[k].point, to, starts[k].state, {});
      },
      [&](int i, QByteArray& bytes) {
        if (const int e = errors[std::size_t(i)]) {
          out.append(bytes);  // the rows before the error, as a run leaves them
          error = e;
          return false;
        }
        if (!flush(bytes)) {
          error = err::DiskFull;
          return false;
        }
        return true;
      });
  return error;
}

int WriteDelimitedExport(const QString& path, const DataLog& log, std::int16_t pane, std::int16_t channel,
                         std::int16_t series, std::uint8_t delimiter) {
  WholeSaveFile file(path);
  // Unbuffered: each chunk goes straight to the file and its writeback starts
  // at once, so that the sync of commit() waits only for the last ones.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return OpenErrorNumber(path, true);
  QByteArray buf;
  buf.reserve(kChunk + 4096);
  qint64 written = 0;
  auto flush = [&file, &written](QByteArray& b) {
    const bool ok = WriteChunk(file, written, b.constData(), b.size());
    written += b.size();
    b.resize(0);  // the buffer keeps its room for the next chunk
    return ok;
  };
  // A failed write ends the rows with err::DiskFull; the file tells which.
  if (const int e = AppendDelimitedExport(buf, log, pane, channel, series, delimiter, flush)) {
    file.cancelWriting();
    return file.whole() ? e : file.writeErrorNumber();
  }
  if (!flush(buf)) {
    file.cancelWriting();
    return file.writeErrorNumber();
  }
  if (!file.commit())
    return file.error() == QFileDevice::RenameError ? err::PathFileAccess : file.writeErrorNumber();
  return 0;
}

}  // namespace zurozi
