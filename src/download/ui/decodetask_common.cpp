/*
 * Holds the steps the decoder tasks share, and counts what they give the user. One function-local
 * DecoderOutput counts the logs placed, the boxes shown, and the logs noted as counted over
 * missing records or dated by a stop guess; the decoder step compares it before and after a run to
 * learn whether anything was shown. ShowDecodedSession reports a session's issues, places its log
 * through ShowDecodedLog and moves CurrentAddress on. StartSessionProgress must run before the
 * first session, because it zeroes the CurrentAddress that each session adds to.
 */
#include "download/ui/decodetask_common.h"

#include "core/settings.h"
#include "core/types.h"
#include "core/ui/frm_main.h"
#include "download/decoders/decodedlog.h"
#include "download/decoders/sessionlog.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "platform/prompts.h"

#include <QLabel>
#include <QTimer>

namespace zurozi {
namespace {

// A function-local static: built on first use and never reset, so its counts cover every run since
// the program started.
DecoderOutput& Output() {
  static DecoderOutput output;
  return output;
}

}  // namespace

const DecoderOutput& DecoderOutputShown() { return Output(); }

void NoteLogCountedOverMissing() { ++Output().LogsCountedOverMissing; }

void NoteLogStopGuess(const LoggerStopGuess& guess) {
  ++Output().LogsWithStopGuess;
  Output().LastStopGuess = guess;
}

void ReportDecoderIssues(const std::vector<DecoderIssue>& issues, bool silent) {
  for (const DecoderIssue& issue : issues) {
    // Each issue overwrites the download error, even one that is silent or has no notice text, so
    // the last issue's text remains.
    if (frm_main* main = MainForm()) main->DownloadError = DecompilingErrorText(issue.Number);
    const QString text = NoticeText(issue);
    // Boxes counts only the notices actually shown.
    if (silent || text.isEmpty()) continue;
    ++Output().Boxes;
    prompts().MsgBox(text, mb::Critical, DecompilingErrorTitle());
  }
}

int AskDecoderQuestion(const QString& text, int buttons, const QString& title) {
  // A question is counted and shown even when the retrieval is silent, unlike ShowDecoderNotice.
  ++Output().Boxes;
  return prompts().MsgBox(text, buttons, title);
}

void ShowDecoderNotice(const QString& text, int icon, const QString& title) {
  if (frm_dwnStatus::Silent) return;
  ++Output().Boxes;
  prompts().MsgBox(text, icon, title);
}

void ShowDecodedSession(frm_dwnStatus& window, DecodedSession& session, const DecodedLogNames& names) {
  ReportDecoderIssues(session.Issues, frm_dwnStatus::Silent);
  if (session.Log) ShowDecodedLog(window, std::move(*session.Log), names);
  // Progress moves on even for a session without a log: 512 decoded bytes from CurrentAddress 0
  // give 512.
  if (Retrieval* r = window.retrieval()) r->Image().CurrentAddress += std::int32_t(session.BytesDecoded);
}

void StartSessionProgress(frm_dwnStatus& window, MemoryImage& image) {
  window.setWindowTitle(QStringLiteral("Decompiling Logged Data"));
  image.CurrentAddress = 0;
  // Worked: an EndAddress of 80000 becomes 63620, which is above 61424 and so becomes 59509; 70000
  // becomes 53620 and stays there.
  image.EndAddress -= 16380;
  if (image.EndAddress > 61424) image.EndAddress -= 4111;
  image.StartAddress = 0;
  window.RestartClock();
  window.lbl_est()->setText(QStringLiteral("NA"));
}

std::int16_t ShowDecodedLog(frm_dwnStatus& window, DataLog&& log, const DecodedLogNames& names) {
  const SlotTaken taken = DataLogs().TakeSlot();
  if (!taken) {
    // With no free slot, the error only sets the download error (silent), no box is shown, and 0
    // is returned.
    ReportDecoderIssues({DecoderIssue{taken.Error, 0, DecoderNotice::None, ErrorAction::Skip}}, true);
    return 0;
  }
  const std::int16_t slot = taken.Slot;
  PlaceDecodedLog(DataLogs(), slot, std::move(log), CurrentSettings().LogFolder);
  DLdata* chart = NewChartWindow(slot);
  if (!chart) {
    // A chart that cannot be made frees the slot again, so no slot is held without its window.
    DataLogs().FreeSlot(slot);
    return 0;
  }
  // A log of a transfer that ended short says so wherever it goes: its mark
  // (shown after its subtitle in the chart, the .Dat file, every print and
  // export, and carried to the logs derived from it) and its window's caption
  // (the chart's and its table's).
  const QString mark = window.retrieval() ? window.retrieval()->IncompleteMark() : QString();
  chart->setWindowTitle(names.CaptionWord + QString::number(slot) +
                        (mark.isEmpty() ? QString() : QStringLiteral(" (incomplete)")));
  DataLog& entry = DataLogs()[slot];
  entry.IncompleteMark = mark;
  entry.LogTitle = QString::fromLatin1(BrandWord) + names.TitleWord + QString::number(slot);
  entry.SensorSerial = 0;
  entry.Window = chart;
  // The slot is marked in use only after its mark, title, serial and window are set.
  DataLogs().MarkInUse(slot);
  ++Output().Logs;
  // An unattended run starts no chart build, and the download window is only raised when already
  // visible.
  if (!frm_dwnStatus::Silent) {
    chart->tmr_BuildGraph()->start();
    if (window.isVisible()) window.raise();
  }
  return slot;
}

}  // namespace zurozi
