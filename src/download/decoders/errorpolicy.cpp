/*
 * Maps each counted decoding failure to a notice and an action, and builds the texts shown for
 * them.
 */
#include "download/decoders/errorpolicy.h"

#include "core/errors.h"

namespace zurozi {

// The count rises first, so the first failure is 1. Example: 10 gives TooCorrupt and CloseSession,
// 20 gives ClosePlain with no notice, 31 gives DropSession, and 5 gives Skip.
DecoderIssue DecoderErrorPolicy::Take(int number) {
  ++count_;
  DecoderIssue issue{number, count_, DecoderNotice::None, ErrorAction::Skip};
  if (count_ == 1) {
    issue.Notice = DecoderNotice::FirstError;
    issue.Action = ErrorAction::Retry;
  } else if (count_ == CloseAt) {
    issue.Notice = DecoderNotice::TooCorrupt;
    issue.Action = ErrorAction::CloseSession;
  } else if (count_ == ClosePlainAt) {
    issue.Action = ErrorAction::ClosePlain;
  } else if (count_ > DropAbove) {
    issue.Action = ErrorAction::DropSession;
  }
  return issue;
}

QString DecompilingErrorText(int number) {
  return QStringLiteral("Decompiling Error: ") + QString::number(number);
}

QString DecompilingErrorTitle() { return QStringLiteral("Error Decompiling Data"); }

// errorText supplies the description of the number.
QString FirstErrorMessage(int number) {
  return QStringLiteral("Error: ") + QString::number(number) + QStringLiteral(" (") + errorText(number) +
         QStringLiteral(") occurred while trying to decompile the data. Logged Data may be corrupted, "
                        "but will try to continue anyway");
}

QString TooCorruptMessage() {
  return QStringLiteral("Logged Data is too corrupt to continue. Will now try to display what data is available.");
}

QString NoticeText(const DecoderIssue& issue) {
  switch (issue.Notice) {
    case DecoderNotice::FirstError: return FirstErrorMessage(issue.Number);
    case DecoderNotice::TooCorrupt: return TooCorruptMessage();
    case DecoderNotice::None: break;
  }
  return {};
}

}  // namespace zurozi
