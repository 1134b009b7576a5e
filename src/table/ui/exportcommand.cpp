/*
 * Carries out File > "Export Data..." for the log whose window is active. The command takes a read
 * grant on that log and picks the series under its chart cursor. It then checks the first pane,
 * asks for a file, asks whether to replace an existing one and asks for a delimiter, in that
 * order. Only then does WriteDelimitedExport write the file, under a wait cursor. A nonzero error
 * code it returns is shown in a box.
 */
#include "table/ui/exportcommand.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "core/datalog.h"
#include "core/errors.h"
#include "core/ui/frm_delimiters.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/beep.h"
#include "platform/chartcontrol.h"
#include "platform/prompts.h"
#include "platform/runningwork.h"
#include "table/delimitedexport.h"
#include "table/rowmodel.h"
#include "table/ui/dltable.h"

namespace zurozi {

// The default shows the delimiter dialog over the main form; assigning another function skips the
// dialog, and an empty one counts as a cancel.
std::function<std::int16_t()> AskExportDelimiter = [] { return ShowDelimiterDialog(MainForm()); };

void mnu_fExportFull_Click() {
  frm_main* m = MainForm();
  // Index 0 stands for no log child being active, so the command only beeps.
  const int idx = m ? frm_main::ChildLogIndex(m->ActiveChild()) : 0;
  const DataLog* log = idx > 0 ? DataLogs().Find(idx) : nullptr;
  if (!log) {
    Beep();
    return;
  }
  // A log being changed (a unit conversion waiting on the stack) is not exported.
  const RunningWork work(QStringLiteral("exported"), idx, LogUse::Read);
  if (!work.GrantedOrSay()) return;
  auto* chart = qobject_cast<DLdata*>(log->Window.data());
  // With no chart window or graph, subset -1 is passed on to FindLogItemById.
  const int subset = chart && chart->dlgraph() ? chart->dlgraph()->cursorSubset() : -1;
  const LogItemRef ref = FindLogItemById(*log, std::int16_t(subset));
  // Said before a file is asked for: no file is written.
  if (RowModel(*log, ref.Pane, ref.Channel, ref.Series).lacksFirstPaneReadings()) {
    SayNoFirstPaneReadings(QStringLiteral("export"));
    return;
  }
  FileDialogRequest request;
  request.title = QStringLiteral("Export Session to Text File...");
  request.filter = QStringLiteral("All Files  (*.*) | *.*| Text Files  (*.txt) | *.txt");
  request.filterIndex = 2;
  request.initDir = QDir::currentPath();
  const FileDialogResult chosen = prompts().ShowSave(request);
  if (chosen.cancelled || chosen.fileName.isEmpty()) return;
  const QString path = Prompts::withChosenExtension(chosen.fileName, request.filter, chosen.filterIndex);
  // The existence check uses the path after the chosen filter's extension is applied, so it checks
  // the file that will actually be written.
  if (QFileInfo::exists(path) &&
      prompts().MsgBox(path + QStringLiteral("\nThis file already exists.\n\nReplace existing file?"),
                       mb::YesNo + mb::Exclamation + mb::DefaultButton2, QStringLiteral("Export As")) != mb::Yes)
    return;
  const std::int16_t delimiter = AskExportDelimiter ? AskExportDelimiter() : -1;
  // The delimiter is stored on the main form even when it is -1, before the cancel returns.
  m->Delimiter = delimiter;
  if (delimiter < 0) return;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int e = WriteDelimitedExport(path, *log, ref.Pane, ref.Channel, ref.Series, std::uint8_t(delimiter));
  QApplication::restoreOverrideCursor();
  if (e)
    prompts().MsgBox(QStringLiteral("Error: ") + QString::number(e) + QStringLiteral(" (") + errorText(e) +
                         QStringLiteral(") occurred while trying to export to the file ") + path,
                     mb::OkOnly + mb::Critical, QStringLiteral("Error Exporting Session."));
}

}  // namespace zurozi
