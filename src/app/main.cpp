#include <QApplication>
#include <QStringList>

#include "core/filesizelimit.h"
#include "core/paths.h"
#include "core/ui/frm_main.h"
#include "core/ui/onecopy.h"
#include "platform/formfit.h"
#include "platform/prompts.h"
#include "platform/windowfront.h"
#include "platform/windowkeys.h"

namespace {
// How long a second start waits for the running copy to take its command
// line (that copy takes it at once unless it is ending or stuck).
constexpr std::int64_t kHandOverWaitMs = 20000;
}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit fails like one on a full disk.
  zurozi::WritesPastTheFileSizeLimitFail();
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Torvik Zurozi"));
  // The command line is the whole text after the program name.
  QStringList args = app.arguments();
  if (!args.isEmpty()) args.removeFirst();
  const QString commandLine = args.join(QLatin1Char(' '));
  // One copy per program folder: a later start hands its file to the copy
  // that runs and leaves the settings files to it.
  zurozi::RunningCopy copy;
  const QString folder = zurozi::ProgramFolder();
  switch (copy.Start(folder, commandLine, kHandOverWaitMs)) {
    case zurozi::CopyRole::HandedOver: return 0;
    case zurozi::CopyRole::OtherBusy:
      zurozi::prompts().MsgBox(zurozi::OtherCopyBusyText(folder), zurozi::mb::OkOnly | zurozi::mb::Exclamation,
                               zurozi::AppTitle());
      return 1;
    case zurozi::CopyRole::BadLock:
      zurozi::prompts().MsgBox(copy.LockProblem(), zurozi::mb::OkOnly | zurozi::mb::Critical, zurozi::AppTitle());
      return 1;
    case zurozi::CopyRole::First: break;
  }
  zurozi::RunningCopy::OpenLog = [](const QString& path) {
    if (zurozi::frm_main::OpenLogFromCommandLine) zurozi::frm_main::OpenLogFromCommandLine(path);
  };
  zurozi::KeepWindowsOnDesktop();
  zurozi::KeepKeysWithWindows();
  zurozi::KeepWindowOrder();  // the hand-over brings the windows forward in it
  zurozi::Main(commandLine);
  return app.exec();
}
