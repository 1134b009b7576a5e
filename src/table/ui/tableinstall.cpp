/*
 * Creates table windows for the main window and connects the table's print and export to it.
 * InstallTableWindow stores callbacks in frm_main's static hooks and connects the export menu
 * item, while NewTableWindow builds a window bound to a log's slot.
 */
#include "table/ui/tableinstall.h"

#include <QAction>
#include <QMdiSubWindow>

#include "core/datalog.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "table/ui/dltable.h"
#include "table/ui/exportcommand.h"
#include "table/ui/tableprint.h"

namespace zurozi {

dltable* NewTableWindow(short slot) {
  auto* table = new dltable;
  if (frm_main* m = MainForm()) {
    QMdiSubWindow* sub = m->AddChild(table);
    sub->hide();
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, table,
                     [table](Qt::WindowStates before, Qt::WindowStates now) {
                       // Only a change from active to inactive calls Form_Deactivate.
                       if ((before & Qt::WindowActive) && !(now & Qt::WindowActive)) table->Form_Deactivate();
                     });
  } else {
    Forms::Load(table);
  }
  const DataLog* log = DataLogs().Find(slot);
  // GraphOBJ stays null when the slot holds no log or the log's window is not a chart window.
  auto* chart = log ? qobject_cast<DLdata*>(log->Window.data()) : nullptr;
  table->GraphOBJ = chart ? chart->dlgraph() : nullptr;
  table->Myidx = slot;
  return table;
}

void InstallTableWindow(frm_main& main) {
  frm_main::NewTableWindow = [](std::int16_t slot) -> QWidget* { return NewTableWindow(slot); };
  frm_main::PrintTableData = [] { PrintTableData(); };
  if (QAction* item = main.menuItem(QStringLiteral("mnu_fExportFull")))
    QObject::connect(item, &QAction::triggered, &main, [] { mnu_fExportFull_Click(); });
}

}  // namespace zurozi
