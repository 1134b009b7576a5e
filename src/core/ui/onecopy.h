#pragma once
// One running copy of the program per program folder. The copy that starts
// first holds the lock file in the program folder for its whole run and
// listens on a local socket named after the folder; a later start on the
// same folder, whoever started it and from wherever, finds the lock, hands
// its command line to that copy and ends, touching none of the settings
// files. The running copy takes the request at once, even while a box, a
// dialog or a wait holds it, and opens the ".Dat" file the start named once
// nothing holds it any more. Only starts of the same user are heard. A lock
// that is no file (a link, a pipe, a folder) or that cannot be opened or
// locked stops the start with a word: it would let two copies run on one
// folder. In a folder where nothing can be written, and so no lock made, the
// socket alone keeps a second copy from starting on this machine.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace zurozi {

// How a start on a program folder goes on.
enum class CopyRole {
  First,        // no other copy runs on the folder: this one starts
  HandedOver,   // the running copy took the command line: this one ends
  OtherBusy,    // another copy runs but did not take it: this one ends
  BadLock,      // the folder's lock is no file, or cannot be opened or locked: this one ends
};

// The file that a command line names for LoadLog's command-line mode, as a
// full path read from `workingFolder`; empty when it names none ("-autodial",
// or no ".Dat").
QString CommandLineLogFile(const QString& commandLine, const QString& workingFolder);

// The folder's lock file, and the name of the socket (in the system's
// abstract namespace, so that no path length limits it and no file is left
// behind): the same for every start on one program folder, whichever way the
// folder is written.
QString CopyLockPath(const QString& programFolder);
QString CopySocketName(const QString& programFolder);

// The first start's hold on its program folder: the lock, and the socket on
// which later starts hand over their command lines.
class RunningCopy : public QObject {
  Q_OBJECT
 public:
  RunningCopy();
  ~RunningCopy() override;
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  // Takes the folder for this copy, or hands `commandLine` to the copy that
  // runs on it, waiting up to `waitMs` for it to take it (a copy that ends
  // meanwhile leaves the folder to this one).
  CopyRole Start(const QString& programFolder, const QString& commandLine, std::int64_t waitMs);

  // Opens a handed-over file (LoadLog's command-line mode); the program sets
  // it. Nothing is opened while it is not set.
  static std::function<void(const QString& path)> OpenLog;

  // Requests taken and not yet done (something held the program).
  int Waiting() const;

  // After BadLock, the message: the lock's path, what is wrong with it and
  // what to do.
  const QString& LockProblem() const { return lockProblem_; }

 private:
  struct Request;
  enum class Listen { Listening, InUse, Failed };
  Listen listen(const QString& socketName);
  void takeConnections();
  void readRequest(Request* request);
  void take(Request* request);
  void serveWhenIdle();
  void drop(Request* request);

  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  QTimer* idleCheck_ = nullptr;
  QList<Request*> requests_;
  QString lockProblem_;
};

// The message of a start that another copy did not take.
QString OtherCopyBusyText(const QString& programFolder);

}  // namespace zurozi
