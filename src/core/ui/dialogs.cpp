/*
 * Wires the About box and the help viewer into the main window's menus and sets its HelpQuit hook.
 * A dynamic property on the window marks it done, so a second call connects nothing twice, and
 * menu items the window lacks are skipped.
 */
#include "core/ui/dialogs.h"

#include <QAction>

#include "core/ui/frm_about.h"
#include "core/ui/frm_main.h"
#include "core/ui/helpviewer.h"

namespace zurozi {

void InstallDialogs(frm_main& main) {
  static const char* const Installed = "zuroziDialogsInstalled";
  if (main.property(Installed).toBool()) return;
  main.setProperty(Installed, true);

  main.HelpQuit = [] { HelpQuit(); };
  frm_main* m = &main;
  auto on = [m](const char* name, auto handler) {
    if (QAction* a = m->menuItem(QString::fromLatin1(name))) QObject::connect(a, &QAction::triggered, m, handler);
  };
  on("mnu_About", [m] { mnu_about_Click(*m); });
  on("mnu_habout", [m] { mnu_about_Click(*m); });
  on("mnu_hcontents", [] { ShowHelpContents(); });
  on("mnu_hsearch", [] { ShowHelpSearch(); });
}

}  // namespace zurozi
