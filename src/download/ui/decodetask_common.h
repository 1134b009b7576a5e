#pragma once
// Shared steps of the family decoders' tasks: reporting a decoder's issues
// and placing a decoded log in a slot with its chart window.
#include "core/datalog.h"
#include "download/decoders/errorpolicy.h"
#include "download/decoders/zurozirecord_decoder.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zurozi {

class frm_dwnStatus;
struct DecodedSession;
struct MemoryImage;

// Every failure sets the main window's download error; the notices of the
// first and the tenth are shown unless the retrieval is unattended.
void ReportDecoderIssues(const std::vector<DecoderIssue>& issues, bool silent);

// How a decoded log is named in its slot.
struct DecodedLogNames {
  QString CaptionWord = QStringLiteral("Data Log ");  // the chart's caption: this and the slot number
  QString TitleWord = QStringLiteral("Data Log ");    // LogTitle: "Torvik ", this and the slot number
};

// The log into the first free slot with its chart window: its title and
// caption, the working file path, SensorSerial 0, in use; the chart
// is built unless the retrieval is unattended, and the download window comes
// back in front (only raised, never shown again, so an unattended modal
// retrieval meets no error there). Returns the slot, or 0 when none could be
// taken.
std::int16_t ShowDecodedLog(frm_dwnStatus& window, DataLog&& log, const DecodedLogNames& names);

// One session of a session-by-session decoder: its issues reported, its log
// (when it has one) shown as ShowDecodedLog does, and the progress display
// moved on by the bytes it decoded.
void ShowDecodedSession(frm_dwnStatus& window, DecodedSession& session, const DecodedLogNames& names);

// The download window of a session-by-session decoder: its title, and the
// progress display counting decoded bytes against the image's data area.
void StartSessionProgress(frm_dwnStatus& window, MemoryImage& image);

// What the decoder steps have given the user since the program started: the
// logs placed with their charts, and the boxes shown (notices and errors).
struct DecoderOutput {
  int Logs = 0;
  int Boxes = 0;
  // Logs placed some of whose readings' times count back over records that
  // did not come.
  int LogsCountedOverMissing = 0;
  // Logs placed whose logger's count shows a stop that no record that came
  // places, and the last one's.
  int LogsWithStopGuess = 0;
  LoggerStopGuess LastStopGuess;
  friend bool operator==(const DecoderOutput&, const DecoderOutput&) = default;
};
const DecoderOutput& DecoderOutputShown();
// The log just placed has readings whose times count back over records that
// did not come.
void NoteLogCountedOverMissing();
// The log just placed has readings dated by where such a stop was put.
void NoteLogStopGuess(const LoggerStopGuess& guess);

// A notice box unless the retrieval is unattended.
void ShowDecoderNotice(const QString& text, int icon, const QString& title);
// A question of a decoder step, counted among the boxes shown; its answer.
int AskDecoderQuestion(const QString& text, int buttons, const QString& title);

}  // namespace zurozi
