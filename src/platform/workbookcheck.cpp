/*
 * Checks that a finished ZIP package is whole by reading it back. WorkbookIsWhole finds the
 * end-of-directory record near the file's end and walks the central directory through entryAt. It
 * hands each entry to partOf, which reads the local header, copies or inflates the data and checks
 * its size and CRC-32. Each recovered part must then pass xmlEnds. Fields are read through Bytes,
 * which checks bounds, so a short or damaged file gives an empty optional and a false result.
 */
#include "platform/workbookcheck.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <optional>

#include <zlib.h>

namespace zurozi {
namespace {

// These are the signatures of the ZIP end-of-central-directory record, the central directory entry
// and the local file header. The end record is 22 bytes without its comment, and the comment can
// be up to 65535 bytes, which bounds the backward search.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kMaxComment = 0xffff;
// A part larger than this is no part of a workbook written here.
constexpr std::uint32_t kMaxPartSize = 1u << 30;

// Little-endian fields of the package, read within its bounds.
class Bytes {
 public:
  explicit Bytes(const QByteArray& b) : b_(b) {}
  // The test is written as at <= size - n, not at + n <= size, so a large offset taken from the
  // file cannot overflow the sum.
  bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= b_.size() - n; }
  std::optional<std::uint32_t> u(qsizetype at, int width) const {
    if (!has(at, width)) return std::nullopt;
    std::uint32_t v = 0;
    // Fields are little-endian: bytes 0x34 0x12 at `at` with width 2 give 0x1234. Callers
    // dereference a result only after has() has covered the whole record.
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b_[at + i]);
    return v;
  }
  const char* at(qsizetype at) const { return b_.constData() + at; }
  qsizetype size() const { return b_.size(); }

 private:
  const QByteArray& b_;
};

struct Entry {
  std::uint32_t method, crc, packed, size, nameLength, local;
  qsizetype next;  // where the following entry starts
};

std::optional<Entry> entryAt(const Bytes& z, qsizetype at) {
  // The entry's 46 fixed bytes are checked before any field is read. The fields are the method at
  // 10, the CRC at 16, the packed and unpacked sizes at 20 and 24, the name length at 28 and the
  // local header offset at 42.
  if (z.u(at, 4) != kDirectoryEntry || !z.has(at, 46)) return std::nullopt;
  Entry e{*z.u(at + 10, 2), *z.u(at + 16, 4), *z.u(at + 20, 4), *z.u(at + 24, 4), *z.u(at + 28, 2),
          *z.u(at + 42, 4), 0};
  // The next entry follows this one's name, its extra field (length at 30) and its comment (length
  // at 32).
  e.next = at + 46 + e.nameLength + *z.u(at + 30, 2) + *z.u(at + 32, 2);
  return e;
}

// The part's bytes as written, or nothing when they are not whole.
std::optional<QByteArray> partOf(const Bytes& z, const Entry& e) {
  const auto nameLength = z.u(qsizetype(e.local) + 26, 2), extraLength = z.u(qsizetype(e.local) + 28, 2);
  // The size cap is tested before out.resize, so a damaged entry cannot ask for a huge buffer.
  if (z.u(e.local, 4) != kLocalHeader || !nameLength || !extraLength || e.size > kMaxPartSize) return std::nullopt;
  // Data starts after the local header's 30 fixed bytes and its own name and extra lengths, read
  // from the local header, not from the directory entry.
  const qsizetype data = qsizetype(e.local) + 30 + *nameLength + *extraLength;
  if (!z.has(data, e.packed)) return std::nullopt;
  QByteArray out;
  if (e.method == 0) {
    out = QByteArray(z.at(data), e.packed);
  } else if (e.method == Z_DEFLATED) {
    out.resize(e.size);
    z_stream s{};
    // Negative window bits select raw deflate without a zlib header. One inflate call with
    // Z_FINISH must reach the stream end and give exactly e.size bytes; anything else means the
    // data is cut short or damaged.
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return std::nullopt;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.at(data)));
    s.avail_in = e.packed;
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = e.size;
    const int r = inflate(&s, Z_FINISH);
    const bool ended = r == Z_STREAM_END && s.total_out == e.size;
    inflateEnd(&s);
    if (!ended) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // For a stored part, this rejects a packed length that differs from the recorded size.
  if (out.size() != qsizetype(e.size)) return std::nullopt;
  if (crc32(0, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size())) != e.crc) return std::nullopt;
  return out;
}

// An XML text that ends with the close of its root element.
bool xmlEnds(const QByteArray& xml) {
  const QByteArray text = xml.trimmed();
  // The root is the first tag that is no declaration, comment or doctype.
  qsizetype at = text.indexOf('<');
  while (at >= 0 && at + 1 < text.size() && (text[at + 1] == '?' || text[at + 1] == '!')) at = text.indexOf('<', at + 1);
  if (at < 0) return false;
  qsizetype end = at + 1;
  while (end < text.size() && !QByteArrayView(" \t\r\n/>").contains(text[end])) ++end;
  const QByteArray root = text.mid(at + 1, end - at - 1);
  if (root.isEmpty()) return false;
  // A root that closes itself is the whole document.
  if (text.indexOf('>', at) == text.size() - 1) return text.endsWith("/>");
  return text.endsWith("</" + root + '>');
}

}  // namespace

bool WorkbookIsWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  const Bytes z(bytes);
  qsizetype end = z.size() - kEndRecordSize;
  while (end >= 0 && end >= z.size() - kEndRecordSize - kMaxComment && z.u(end, 4) != kEndOfDirectory) --end;
  if (end < 0 || z.u(end, 4) != kEndOfDirectory) return false;
  const std::uint32_t count = *z.u(end + 10, 2);
  qsizetype at = *z.u(end + 16, 4);
  // A package without entries does not count as whole. Entries are checked in directory order, and
  // the first failure decides.
  if (count == 0) return false;
  for (std::uint32_t k = 0; k < count; ++k) {
    const auto e = entryAt(z, at);
    if (!e) return false;
    const auto part = partOf(z, *e);
    if (!part || !xmlEnds(*part)) return false;
    at = e->next;
  }
  return true;
}

}  // namespace zurozi
