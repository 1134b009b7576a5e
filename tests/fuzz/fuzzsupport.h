#pragma once
// What every fuzz target shares: a scratch folder for inputs that a reader
// takes as a file, the check that stops a run when the oracle fails, and the
// round trip of a data log through its .Dat file.
//
// Oracle of every target: besides the sanitizers, what a reader accepts must
// survive the user's next step. A decoded log saves as .Dat and reads back the
// same; a settings file that loads without its defaults saves and loads again
// to the same content, and its second save is the same bytes as its first.
#include "core/datalog.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace zurozi::fuzz {

// Sets up a private program folder and documents folder (once per process):
// nothing a target does reaches the user's own files.
void InitFuzzProcess();

// Ends the run with what went wrong (libFuzzer keeps the input).
[[noreturn]] void Fail(const char* what, const QString& detail = {});
#define FUZZ_CHECK(cond, what) \
  do {                         \
    if (!(cond)) ::zurozi::fuzz::Fail(what, QStringLiteral(#cond)); \
  } while (0)

// Writes bytes to `name` in the scratch folder and returns its path.
QString WriteScratchFile(const QString& name, const std::uint8_t* data, std::size_t size);
QString WriteScratchFile(const QString& name, const QByteArray& bytes);
QByteArray ReadScratchFile(const QString& path);

// The same value as far as the file form carries it: a single to 7
// significant digits (a value that is not finite is written as no value), a
// date to the whole second, a text as the writer writes it (no double quote,
// no line break, Windows-1252).
bool SameSingle(float written, float readBack);
bool SameDay(double written, double readBack);
bool SameText(const QString& written, const QString& readBack);

// Saves the log as .Dat, reads it back and checks that it holds the same
// tree, texts, times and values (less the invalid points at time 0, which
// reading drops), and that saving what was read gives the same bytes as
// saving the log without its invalid points. Fails the run otherwise.
void CheckDatRoundTrip(const DataLog& log);

// A small reader of the fuzzer's bytes for targets that take parameters
// besides their input: each call takes the next bytes, 0 once they run out.
class ParamReader {
 public:
  ParamReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t Bytes(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | Byte();
    return v;
  }
  const std::uint8_t* Rest() const { return data_ + (pos_ < size_ ? pos_ : size_); }
  std::size_t RestSize() const { return pos_ < size_ ? size_ - pos_ : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace zurozi::fuzz

// The entry point of every target (libFuzzer's, or the replay program's).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
