#pragma once
// The error policy of the memory-image decoders. Every run-time failure of a
// decoding run is counted (the count is never reset within the run) and the
// count decides what happens:
//   1            reported once, then the failed operation is tried again
//   2-9, 11-19, 21-30   the failed operation is skipped
//   10           the current session is closed with what it holds (reported)
//   20           the current session is closed without rescaling its boxes
//   above 30     the current session is dropped
// The window shows the notices ("Error Decompiling Data") unless the retrieval
// is unattended, and puts DecompilingErrorText into the main window's
// download error after every failure.
#include <QString>
#include <cstdint>

namespace zurozi {

enum class DecoderNotice : std::uint8_t { None, FirstError, TooCorrupt };
enum class ErrorAction : std::uint8_t { Retry, Skip, CloseSession, ClosePlain, DropSession };

struct DecoderIssue {
  int Number = 0;       // run-time error number
  int Count = 0;        // failures of the run so far, this one included
  DecoderNotice Notice = DecoderNotice::None;
  ErrorAction Action = ErrorAction::Skip;
};

class DecoderErrorPolicy {
 public:
  static constexpr int CloseAt = 10;
  static constexpr int ClosePlainAt = 20;
  static constexpr int DropAbove = 30;

  // Counts one failure and says what to do about it.
  DecoderIssue Take(int number);
  int Count() const noexcept { return count_; }

 private:
  int count_ = 0;
};

// "Decompiling Error: " and the number.
QString DecompilingErrorText(int number);
// Title of both notices.
QString DecompilingErrorTitle();
// The notice of the first failure of a run.
QString FirstErrorMessage(int number);
// The notice of the tenth failure.
QString TooCorruptMessage();
// The text of a notice for an issue; empty when it has none.
QString NoticeText(const DecoderIssue& issue);

}  // namespace zurozi
