#include <QApplication>
#include <QStringList>

#include "core/ui/frm_main.h"
#include "platform/formfit.h"
#include "platform/windowkeys.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Torvik Zurozi"));
  zurozi::KeepWindowsOnDesktop();
  zurozi::KeepKeysWithWindows();
  // The command line is the whole text after the program name.
  QStringList args = app.arguments();
  if (!args.isEmpty()) args.removeFirst();
  zurozi::Main(args.join(QLatin1Char(' ')));
  return app.exec();
}
