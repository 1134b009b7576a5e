#pragma once
// The program's main window in a window test.
#include <QCoreApplication>
#include <QPointer>

#include "core/datalog.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"

namespace zurozi::test {

// Starts the main window as the program does; ending the program then does
// nothing and the list of logs starts empty.
inline frm_main* StartTestMainWindow() {
  frm_main::EndProgram = [] {};
  DataLogs().Reset();
  return Main(QString());
}

// Deletes every loaded window but the main window, then the main window. A
// window unloads reading the windows loaded before it (the download window
// hands its port back through the link's window), as on the program's own
// Exit, where every window unloads before any is deleted: the last loaded
// goes first. Windows already deleted with another one (an MDI child with
// its frame) are skipped.
inline void DeleteWindowsAndMain(QWidget* mainWindow) {
  const QPointer<QWidget> main(mainWindow);
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : Forms::All()) windows.prepend(w);
  for (const QPointer<QWidget>& w : windows)
    if (w && w != main) delete Forms::Host(w);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete main.data();
}

// Chart windows shown with their chart built.
inline int BuiltCharts() {
  int n = 0;
  for (int s = 1; s <= DataLogCount(); ++s) {
    const DataLog* log = DataLogs().Find(s);
    auto* chart = log && log->InUse ? qobject_cast<DLdata*>(log->Window.data()) : nullptr;
    if (chart && !chart->BuildInProgress() && chart->isVisible()) ++n;
  }
  return n;
}

// Deletes every loaded window and the main window; ending the program quits
// again.
inline void CloseTestMainWindow() {
  if (MainForm()) DeleteWindowsAndMain(MainForm());
  frm_main::EndProgram = [] { QCoreApplication::quit(); };
}

}  // namespace zurozi::test
