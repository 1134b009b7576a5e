#pragma once
// One running copy of the program per program folder (and user). The copy
// that starts first holds the folder's lock for its whole run and listens on
// a local socket; a later start on the same folder hands its command line to
// it and ends, touching none of the settings files: the running copy comes to
// the front and opens the ".Dat" file the start named. Lock and socket live
// in the user's private runtime folder, named after the program folder.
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
  OtherBusy,    // another copy runs but did not take it in time: this one ends
};

// The file that a command line names for LoadLog's command-line mode, as a
// full path read from `workingFolder`; empty when it names none ("-autodial",
// or no ".Dat").
QString CommandLineLogFile(const QString& commandLine, const QString& workingFolder);

// The names of the folder's lock file and socket: the same for every start on
// one program folder, whichever way the folder is written.
QString CopyLockPath(const QString& programFolder);
QString CopySocketPath(const QString& programFolder);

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
  // runs on it, waiting up to `waitMs` for it to have done it (a copy that
  // ends meanwhile leaves the folder to this one).
  CopyRole Start(const QString& programFolder, const QString& commandLine, std::int64_t waitMs);

  // Opens a handed-over file (LoadLog's command-line mode); the program sets
  // it. Nothing is opened while it is not set.
  static std::function<void(const QString& path)> OpenLog;

  // Requests taken in whole and not yet done (the program was not idle).
  int Waiting() const;

 private:
  struct Request;
  void takeConnections();
  void readRequest(Request* request);
  void serveWhenIdle();
  void drop(Request* request);

  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  QTimer* idleCheck_ = nullptr;
  QList<Request*> requests_;
};

// The message of a start that another copy did not answer.
QString OtherCopyBusyText(const QString& programFolder);

}  // namespace zurozi
