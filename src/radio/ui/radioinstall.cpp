/*
 * Installs a handler as frm_main's static RadioLoggingWindow hook, so the main argument itself
 * goes unused. Switching on opens one frameless cell-logging child window, and only if none exists
 * yet. Switching off unloads that window. When Forms::Unload returns false, the handler puts the
 * logging flag, toolbar button and menu text back to the logging-on state. The button's signals
 * are blocked while it is set, so setting it emits nothing.
 */
#include "radio/ui/radioinstall.h"

#include "core/ui/frm_main.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "radio/ui/frm_celllogging.h"

#include <QAction>
#include <QMdiSubWindow>

namespace zurozi {

void InstallRadioLogging(frm_main& main) {
  frm_main::RadioLoggingWindow = [](bool on) {
    frm_main* m = MainForm();
    if (on) {
      if (CellLoggingWindow()) return;
      auto* window = new frm_CellLogging;
      if (m) {
        QMdiSubWindow* sub = m->AddChild(window);
        sub->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
      }
      window->Form_Load();
      return;
    }
    frm_CellLogging* window = CellLoggingWindow();
    if (!window || Forms::Unload(window)) return;
    // A site graph kept open: radio logging stays on.
    if (!m) return;
    m->SMSLoggingON = true;
    if (RibbonButton* b = m->toolbarButton(QStringLiteral("srb_SMSLog"))) {
      b->blockSignals(true);
      b->setValue(true);
      b->blockSignals(false);
    }
    if (QAction* a = m->menuItem(QStringLiteral("mnu_DsmsLog"))) a->setText(QStringLiteral("Radio Logging OFF"));
  };
  Q_UNUSED(main);
}

}  // namespace zurozi
