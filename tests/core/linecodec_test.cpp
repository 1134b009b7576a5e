/*
 * Tests the line codec from end to end. ParseLineValue turns one line into text, a number, a date,
 * a boolean, null or empty, and the LineTo* conversions turn a line into a given type or an error
 * code. The formatters write singles, doubles and dates as text, and the Windows-1252 mapping
 * turns bytes into characters and back. LineReader and LineWriter read and write one value a line,
 * from and to bytes or files. The save tests check that the target file changes only on commit and
 * stays whole when a save fails.
 */
#include "core/linecodec.h"

#include "core/daynumber.h"
#include "core/errors.h"
#include "support/file_bytes.h"
#include "support/odd_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>

namespace zurozi {
namespace {

using Kind = LineValue::Kind;

using test::ReadAll;

// An open failure stops only this helper, because ASSERT in a void function returns from that
// function; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// With this, 08:30 on that day is kJan5 + 8.5 / 24, which is 8.5 hours as a fraction of a day.
constexpr double kJan5 = 40183.0;  // 2010-01-05

// Text after a closing quote is dropped, and an unclosed quote runs to the end of the line. An
// empty or blank line gives a default LineValue.
TEST(LineCodec, ParsesEveryValueForm) {
  struct Case { const char* line; LineValue want; };
  const Case cases[] = {
      {"\"Level (ft)\"", LineValue::ofText("Level (ft)")},
      {"\"\"", LineValue::ofText("")},
      {"  \"a, b\"  ", LineValue::ofText("a, b")},
      {"\"closed\" and the rest", LineValue::ofText("closed")},
      {"\"never closed", LineValue::ofText("never closed")},
      {"12", LineValue::ofNumber(12)},
      {"-32768", LineValue::ofNumber(-32768)},
      {".5", LineValue::ofNumber(0.5)},
      {"-.5", LineValue::ofNumber(-0.5)},
      {"0.5", LineValue::ofNumber(0.5)},
      {"+3", LineValue::ofNumber(3)},
      {"5.", LineValue::ofNumber(5)},
      {"1E+07", LineValue::ofNumber(1e7)},
      {"1.234568E-05", LineValue::ofNumber(1.234568e-5)},
      {"2.5e3", LineValue::ofNumber(2500)},
      {"1D+02", LineValue::ofNumber(100)},
      {" 7 \r", LineValue::ofNumber(7)},
      {"#2010-01-05 08:30:00#", LineValue::ofDate(kJan5 + 8.5 / 24)},
      {"#2010-01-05#", LineValue::ofDate(kJan5)},
      {"#08:30:00#", LineValue::ofDate(8.5 / 24)},
      {"#2010-1-5 8:30#", LineValue::ofDate(kJan5 + 8.5 / 24)},
      {"#TRUE#", LineValue::ofBool(true)},
      {"#false#", LineValue::ofBool(false)},
      {"#NULL#", LineValue::null()},
      {"", LineValue()},
      {"   ", LineValue()},
  };
  for (const auto& c : cases) {
    LineValue got;
    EXPECT_EQ(ParseLineValue(c.line, got), 0) << c.line;
    EXPECT_EQ(got.kind, c.want.kind) << c.line;
    EXPECT_EQ(got.text, c.want.text) << c.line;
    // The numbers are compared as near rather than equal, because sums such as kJan5 + 8.5 / 24
    // need not come out to the very same bits.
    EXPECT_NEAR(got.number, c.want.number, 1e-9) << c.line;
    EXPECT_EQ(got.boolean, c.want.boolean) << c.line;
  }
}

// These fail as wrong number forms, an impossible month or hour, a date without its closing #,
// words inside the #...#, an unknown # word, or digits followed by letters.
TEST(LineCodec, RejectsWhatIsNoValue) {
  for (const char* line : {"abc", "1.2.3", "1e", "- 5", "1,5", "#2010-13-01#", "#2010-01-05", "#25:00:00#",
                           "#2010-01-05 08:30:00 x#", "#yes#", "12abc"}) {
    LineValue v;
    EXPECT_EQ(ParseLineValue(line, v), err::TypeMismatch) << line;
  }
}

TEST(LineCodec, ConvertsLinesToTheTypesAsked) {
  std::int16_t i16 = 99;
  EXPECT_EQ(LineToInt16("2.5", i16), 0);
  EXPECT_EQ(i16, 2);  // halves go to the even neighbour
  EXPECT_EQ(LineToInt16("3.5", i16), 0);
  EXPECT_EQ(i16, 4);
  // As an integer, #TRUE# is -1.
  EXPECT_EQ(LineToInt16("#TRUE#", i16), 0);
  EXPECT_EQ(i16, -1);
  // A quoted text that holds a number converts to that number, and an empty line converts to 0.
  EXPECT_EQ(LineToInt16("\"12\"", i16), 0);
  EXPECT_EQ(i16, 12);
  EXPECT_EQ(LineToInt16("", i16), 0);
  EXPECT_EQ(i16, 0);
  // Set to a known value, so the checks below show that neither failed conversion wrote to it.
  i16 = 7;
  // 40000 is above the int16 maximum of 32767.
  EXPECT_EQ(LineToInt16("40000", i16), err::Overflow);
  EXPECT_EQ(LineToInt16("\"COM7\"", i16), err::TypeMismatch);
  EXPECT_EQ(i16, 7) << "a failed conversion leaves the value alone";

  std::int32_t i32 = 0;
  EXPECT_EQ(LineToInt32("52117", i32), 0);
  EXPECT_EQ(i32, 52117);
  // 3000000000 is above the int32 maximum of 2147483647.
  EXPECT_EQ(LineToInt32("3000000000", i32), err::Overflow);

  float f = 0;
  EXPECT_EQ(LineToSingle("-.5", f), 0);
  EXPECT_EQ(f, -0.5f);
  // 1E+39 is above the largest float, about 3.4E+38, and gives Overflow. 1E-60 is below the
  // smallest float and becomes 0 without any error.
  EXPECT_EQ(LineToSingle("1E+39", f), err::Overflow);
  EXPECT_EQ(LineToSingle("1E-60", f), 0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(LineToSingle("1e999", f), err::Overflow);

  bool b = false;
  struct BoolCase { const char* line; bool want; };
  // Any nonzero number is true, a quoted True or false counts in any case of letters, and an empty
  // line is false.
  for (const BoolCase& c : {BoolCase{"#TRUE#", true}, {"#FALSE#", false}, {"0", false}, {"5", true},
                            {"-1", true}, {"\"True\"", true}, {"\"false\"", false}, {"", false}}) {
    // Each case starts from the opposite of what it wants, so the conversion must write the value.
    b = !c.want;
    EXPECT_EQ(LineToBool(c.line, b), 0) << c.line;
    EXPECT_EQ(b, c.want) << c.line;
  }
  EXPECT_EQ(LineToBool("\"yes\"", b), err::TypeMismatch);
  // #NULL# gets its own error, InvalidUseOfNull, rather than TypeMismatch.
  EXPECT_EQ(LineToBool("#NULL#", b), err::InvalidUseOfNull);

  QString t;
  // A line without quotes is taken as text, with its trailing blank removed.
  EXPECT_EQ(LineToText("unquoted words ", t), 0);
  EXPECT_EQ(t, "unquoted words");
  double day = 0;
  EXPECT_EQ(LineToDate("#2010-01-05 08:30:00#", day), 0);
  EXPECT_DOUBLE_EQ(day, kJan5 + 8.5 / 24);
  // A quoted text that holds a date converts as well as a #...# date.
  EXPECT_EQ(LineToDate("\"2010-01-05\"", day), 0);
  EXPECT_DOUBLE_EQ(day, kJan5);
}

// A single prints with at most 7 significant digits and no 0 before the point. It switches to E+NN
// or E-NN form past 7 integer digits (12345678 gives 1.234568E+07) and below .0001 (0.00001 gives
// 1E-05). Negative zero prints as 0, and NaN and infinity print as -9999.
TEST(LineCodec, FormatsSinglesAsTheClassicRuntimePrintsThem) {
  struct Case { float v; const char* want; };
  const Case cases[] = {
      {0.0f, "0"},          {-0.0f, "0"},          {1.25f, "1.25"},
      {-9999.0f, "-9999"},  {0.5f, ".5"},          {-0.5f, "-.5"},
      {100.0f, "100"},      {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"},
      {1e7f, "1E+07"},      {9999999.0f, "9999999"}, {0.0001f, ".0001"},
      {0.00001f, "1E-05"},  {1.0f / 3, ".3333333"},  {-2.0f / 3, "-.6666667"},
      {3.402823e38f, "3.402823E+38"}, {0.1f, ".1"}, {std::nanf(""), "-9999"},
      {INFINITY, "-9999"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSingle(c.v), c.want) << c.v;
  // Doubles keep more digits: 123456789012.5, with 13 significant digits, prints in full, while
  // 1e15 prints in exponent form.
  EXPECT_EQ(FormatDouble(0.1), ".1");
  EXPECT_EQ(FormatDouble(123456789012.5), "123456789012.5");
  EXPECT_EQ(FormatDouble(1e15), "1E+15");
}

// A date prints in one of three forms. It gives date and time, or the date alone at midnight, or
// the time alone on day 0. Each is rounded to the whole second, so 0.3 s before midnight gives the
// next day with no time.
TEST(LineCodec, FormatsDatesInTheirThreeForms) {
  struct Case { double day; const char* want; };
  const Case cases[] = {
      {kJan5 + 8.5 / 24, "#2010-01-05 08:30:00#"},
      {kJan5, "#2010-01-05#"},
      {0.5, "#12:00:00#"},
      {0, "#00:00:00#"},
      {kJan5 + (8.5 * 3600 + 0.6) / 86400, "#2010-01-05 08:30:01#"},  // to the whole second
      {kJan5 + (8.5 * 3600 + 0.4) / 86400, "#2010-01-05 08:30:00#"},
      {kJan5 + (86400 - 0.3) / 86400, "#2010-01-06#"},
      {toDayNumber(QDate(1899, 12, 29), QTime(6, 0)), "#1899-12-29 06:00:00#"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDate(c.day), c.want) << c.day;
}

TEST(LineCodec, Windows1252RoundTripsEveryByte) {
  QByteArray all;
  // The test leaves out CR, LF and the double quote, so the 253 bytes that remain still form one
  // line value.
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != '"') all.append(char(b));
  const QString text = decode1252(std::string_view(all.constData(), all.size()));
  EXPECT_EQ(text[0x80 - 3], QChar(0x20AC));  // three line-end/quote bytes left out before 0x80
  QByteArray back;
  appendEncoded1252(back, text);
  EXPECT_EQ(back, all);

  // Here 0xE9 decodes to é, and 0x93 and 0x94 decode to curly quotes.
  EXPECT_EQ(decode1252("Caf\xE9 \x93x\x94"), QString::fromUtf8("Café “x”"));
  QByteArray out;
  appendEncoded1252(out, QString::fromUtf8("€ 日 😀"));
  // A character with no Windows-1252 byte becomes a single ?, even the emoji, which takes two
  // UTF-16 units.
  EXPECT_EQ(out, QByteArray("\x80 ? ?"));
}

TEST(LineCodec, WriterProducesOneValueALineWithCrLf) {
  LineWriter w;
  w.writeText(QString::fromUtf8("Café"));
  w.writeInteger(-3);
  w.writeSingle(0.5f);
  w.writeDate(kJan5);
  w.writeBool(true);
  w.writeBool(false);
  w.writeEmpty();
  w.writeValue(LineValue::null());
  // Inside a text, a double quote becomes a single quote, and CR LF or a lone LF becomes one
  // space, so the value stays on one line.
  w.writeText(QString::fromUtf8("say \"hi\"\r\nnext\nline"));
  EXPECT_EQ(w.bytes(), QByteArray("\"Caf\xE9\"\r\n-3\r\n.5\r\n#2010-01-05#\r\n#TRUE#\r\n#FALSE#\r\n\r\n"
                                   "#NULL#\r\n\"say 'hi' next line\"\r\n"));
  // A writer into memory commits with 0.
  EXPECT_EQ(w.commit(), 0);
}

TEST(LineCodec, ReaderTakesCrLfAndLfAndStopsAtTheEnd) {
  LineReader r(QByteArray("\"a\"\r\n12\n\r\n#TRUE#\r\n\"two\r\nlines\" x\r\n-.5"));
  QString t;
  std::int16_t n = 0;
  LineValue v;
  bool b = false;
  float f = 0;
  EXPECT_EQ(r.readText(t), 0);
  EXPECT_EQ(t, "a");
  EXPECT_EQ(r.readInt16(n), 0);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(r.readValue(v), 0);
  EXPECT_EQ(v.kind, Kind::Empty);
  EXPECT_EQ(r.readBool(b), 0);
  EXPECT_TRUE(b);
  EXPECT_EQ(r.readText(t), 0);
  EXPECT_EQ(t, "two\r\nlines") << "a quoted text runs to its closing quote";
  EXPECT_EQ(r.lineNumber(), 6);
  EXPECT_EQ(r.readSingle(f), 0) << "the last line needs no line end";
  EXPECT_EQ(f, -0.5f);
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(r.readSingle(f), err::InputPastEnd);
  EXPECT_EQ(r.lineNumber(), 7);
}

TEST(LineCodec, MismatchTakesTheLineButTheEndTakesNothing) {
  LineReader r(QByteArray("abc\r\n5\r\n"));
  std::int16_t n = 1;
  // The refused line is still used up, so the next read gets 5, and n keeps its old value.
  EXPECT_EQ(r.readInt16(n), err::TypeMismatch);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(r.readInt16(n), 0);
  EXPECT_EQ(n, 5);
  // Every read past the end gives the same error again.
  EXPECT_EQ(r.readInt16(n), err::InputPastEnd);
  EXPECT_EQ(r.readInt16(n), err::InputPastEnd);
}

// Values are written, read back and written again, and both sets of bytes must match, so the text
// form keeps whatever reformatting needs.
TEST(LineCodec, WrittenTextReadsBackToTheSameText) {
  LineWriter w;
  const float singles[] = {0.1f, 1.0f / 3, -2.5e-7f, 3.402823e38f, 12345678.0f, -9999.0f, 0.0f};
  for (float f : singles) w.writeSingle(f);
  for (double d : {kJan5 + 0.123456, 0.75, 40000.0}) w.writeDate(d);
  // The en dash and the per mille sign both have bytes above 0x7F in Windows-1252.
  w.writeText(QString::fromUtf8("Tessarn – weir ‰"));
  LineReader r(w.bytes());
  LineWriter again;
  for (std::size_t i = 0; i < std::size(singles); ++i) {
    float f = 0;
    ASSERT_EQ(r.readSingle(f), 0);
    again.writeSingle(f);
  }
  for (int i = 0; i < 3; ++i) {
    double d = 0;
    ASSERT_EQ(r.readDate(d), 0);
    again.writeDate(d);
  }
  QString t;
  ASSERT_EQ(r.readText(t), 0);
  EXPECT_EQ(t, QString::fromUtf8("Tessarn – weir ‰"));
  again.writeText(t);
  EXPECT_EQ(again.bytes(), w.bytes());
}

TEST(LineCodec, FileReaderRefillsAcrossLargeFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath("big.txt");
  QByteArray bytes;
  const int count = 60000;  // several read chunks
  // The lines mix LF and CR LF, and a 300000-byte quoted text with a CR LF inside it comes last.
  for (int i = 0; i < count; ++i) bytes += QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
  bytes += "\"" + QByteArray(300000, 'x') + "\r\nend\"\r\n";
  writeFile(path, bytes);
  LineReader r(path);
  ASSERT_EQ(r.openError(), 0);
  std::int32_t v = -1;
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(r.readInt32(v), 0);
    ASSERT_EQ(v, i);
  }
  QString t;
  ASSERT_EQ(r.readText(t), 0);
  // The length is 300000 x characters plus the 5 characters of "\r\nend".
  EXPECT_EQ(t.size(), 300000 + 5);
  EXPECT_TRUE(t.endsWith("\r\nend"));
  EXPECT_EQ(r.readText(t), err::InputPastEnd);
}

TEST(LineCodec, OpenErrorsCarryTheirNumbers) {
  QTemporaryDir dir;
  test::MakeFifo(dir.filePath("pipe.cfg"));
  test::MakeLinkToDevZero(dir.filePath("zero.cfg"));
  writeFile(dir.filePath("real.cfg"), "1\r\n");
  ASSERT_EQ(::symlink("real.cfg", QFile::encodeName(dir.filePath("link.cfg")).constData()), 0);
  // A FIFO and a link to /dev/zero are not regular files, so both give BadFileMode.
  EXPECT_EQ(LineReader(dir.filePath("pipe.cfg")).openError(), err::BadFileMode);
  EXPECT_EQ(LineReader(dir.filePath("zero.cfg")).openError(), err::BadFileMode);
  EXPECT_EQ(LineReader(dir.filePath("link.cfg")).openError(), 0) << "a link to a file is followed";
  EXPECT_EQ(LineReader(dir.filePath("none.cfg")).openError(), err::FileNotFound);
  EXPECT_EQ(LineReader(dir.filePath("no/such/none.cfg")).openError(), err::PathNotFound);
  // A directory given as the file gives PathFileAccess, and an empty name gives BadFileName.
  EXPECT_EQ(LineReader(dir.path()).openError(), err::PathFileAccess);
  EXPECT_EQ(LineReader(QString()).openError(), err::BadFileName);
  std::int16_t n = 0;
  LineReader missing(dir.filePath("none.cfg"));
  // A reader whose open failed reads as if it were already at the end.
  EXPECT_EQ(missing.readInt16(n), err::InputPastEnd);
}

// A line, its line end apart, holds at most kMaxLineBytes; a longer one is
// refused when that much has been looked at, and so is all that follows.
TEST(LineCodec, ALineLongerThanAnyOfTheFormIsRefusedAtTheCap) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    QByteArray first;  // the first line, with its line end if any
    int error;
  };
  // The "longest text" case below puts kMaxLineBytes - 2 characters between its quotes, which
  // makes exactly kMaxLineBytes.
  const QByteArray full(kMaxLineBytes, 'x');
  const Case cases[] = {
      {"the longest line, CR LF", full + "\r\n", 0},
      {"the longest line, LF", full + "\n", 0},
      {"the longest text", "\"" + full.last(kMaxLineBytes - 2) + "\"\r\n", 0},
      {"one byte more", full + "x\r\n", err::InvalidFileFormat},
      {"a text over lines", "\"" + QByteArray(kMaxLineBytes / 2, 'x') + "\r\n" + QByteArray(kMaxLineBytes / 2, 'x') +
                                "\"\r\n", err::InvalidFileFormat},
      {"NUL bytes to the end", QByteArray(3 * kMaxLineBytes, '\0'), err::InvalidFileFormat},
  };
  for (const Case& c : cases) {
    // After the first line come "7" and 4 × kMaxLineBytes of y with no line end, so a reader that
    // looks past the cap would meet them.
    const QByteArray bytes = c.first + "7\r\n" + QByteArray(4 * kMaxLineBytes, 'y');
    writeFile(dir.filePath("f.cfg"), bytes);
    LineReader fromFile(dir.filePath("f.cfg"));
    LineReader fromBytes(bytes);
    for (LineReader* r : {&fromFile, &fromBytes}) {
      std::string_view line;
      EXPECT_EQ(r->readRaw(line), c.error) << c.what;
      std::int16_t next = 0;
      // After a refusal the reader is damaged, and every later read gives the same error.
      EXPECT_EQ(r->readInt16(next), c.error == 0 ? 0 : c.error) << c.what << ": what follows";
      EXPECT_EQ(r->damaged(), c.error != 0) << c.what;
      EXPECT_EQ(r->lineNumber(), c.error == 0 ? 2 : 1) << c.what;
    }
    // Stopping at the cap keeps the bytes taken from the file within twice kMaxLineBytes.
    EXPECT_LE(fromFile.bytesRead(), 2 * kMaxLineBytes) << c.what << ": read far beyond the line";
  }
}

// The writer writes no line that the reader would refuse.
TEST(LineCodec, TheWriterRefusesATextLongerThanALineHolds) {
  LineWriter fits;
  // kMaxLineBytes - 2 characters plus two quotes make exactly the longest line, and one character
  // more gives Overflow.
  fits.writeText(QString(kMaxLineBytes - 2, 'x'));
  EXPECT_EQ(fits.error(), 0);
  LineReader back(fits.bytes());
  QString t;
  EXPECT_EQ(back.readText(t), 0);
  EXPECT_EQ(t.size(), kMaxLineBytes - 2);
  LineWriter over;
  over.writeText(QString(kMaxLineBytes - 1, 'x'));
  EXPECT_EQ(over.error(), err::Overflow);
}

// ---- Saves that fail leave the previous file whole ----------------------------

struct SaveTarget {
  QTemporaryDir dir;
  QString path = dir.filePath("DataLog.cfg");
  QByteArray old = "\"previous\"\r\n1\r\n";
  SaveTarget() { writeFile(path, old); }
  // Hidden files are listed too, so a temporary file left over would show here even if its name
  // started with a dot.
  QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST(LineCodecSave, ReplacesTheTargetOnlyOnCommit) {
  SaveTarget t;
  {
    LineWriter w(t.path);
    ASSERT_EQ(w.error(), 0);
    for (int i = 0; i < 100000; ++i) w.writeInteger(i);  // well past the flush size
    EXPECT_EQ(ReadAll(t.path), t.old) << "nothing replaced before commit";
  }  // dropped without commit: an interrupted save
  // The writer was destroyed without commit: the old bytes stay, and no temporary file is left
  // behind.
  EXPECT_EQ(ReadAll(t.path), t.old);
  EXPECT_EQ(t.entries(), QStringList{"DataLog.cfg"}) << "no temporary file left behind";

  LineWriter w(t.path);
  w.writeText(QStringLiteral("new"));
  EXPECT_EQ(w.commit(), 0);
  EXPECT_EQ(ReadAll(t.path), QByteArray("\"new\"\r\n"));
}

TEST(LineCodecSave, IntoAMissingFolderFailsWithPathNotFound) {
  SaveTarget t;
  LineWriter w(t.dir.filePath("gone/DataLog.cfg"));
  w.writeInteger(1);
  EXPECT_EQ(w.commit(), err::PathNotFound);
  // The failed commit does not create the missing folder.
  EXPECT_FALSE(QFile::exists(t.dir.filePath("gone")));
}

TEST(LineCodecSave, AWritePastTheFileSizeLimitLeavesThePreviousFileWhole) {
  SaveTarget t;
  // The file-size limit makes writes fail (even for root).
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 4096;
  // With the size limit at 4096 bytes, the 50000 entries below need far more, so a write fails
  // before commit.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = 0;
  {
    LineWriter w(t.path);
    for (int i = 0; i < 50000; ++i) w.writeText(QStringLiteral("phone entry %1").arg(i));
    result = w.commit();
  }
  // The limit is set back before the checks, so that reading back and the later tests run without
  // it.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(result, err::FileTooLarge);
  EXPECT_EQ(ReadAll(t.path), t.old);
  EXPECT_EQ(t.entries(), QStringList{"DataLog.cfg"});
}

}  // namespace
}  // namespace zurozi
