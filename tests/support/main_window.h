#pragma once
// The program's main window in a window test.
#include <QCoreApplication>

#include "core/datalog.h"
#include "core/ui/frm_main.h"
#include "platform/forms.h"

namespace zurozi::test {

// Starts the main window as the program does; ending the program then does
// nothing and the list of logs starts empty.
inline frm_main* StartTestMainWindow() {
  frm_main::EndProgram = [] {};
  DataLogs().Reset();
  return Main(QString());
}

// Deletes every loaded window and the main window; ending the program quits
// again.
inline void CloseTestMainWindow() {
  if (MainForm()) {
    for (QWidget* w : Forms::All()) delete Forms::Host(w);
    delete MainForm();
  }
  frm_main::EndProgram = [] { QCoreApplication::quit(); };
}

}  // namespace zurozi::test
