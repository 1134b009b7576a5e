#pragma once
// The one record of the commands that run over several yields and of the log
// each one reads or changes (the ports are recorded by PortClaim and
// PortHold). Every other command consults it:
//  - a log that a running command reads (a print, a spreadsheet transfer, an
//    export, a copy) is not changed under it: a command that would change it
//    (a unit conversion) is refused with a word; a log being changed is not
//    read either, so the reader is refused the same way. Readers share a log;
//  - closing a window that a running command works for (the log's chart
//    window, the table window of a transfer, the main window, which every
//    command works for) first asks whether to stop the commands that can stop
//    half way (a print ends its document as Cancel does, a transfer saves the
//    rows written so far), and then waits: the close is refused for now and
//    made again once those commands have ended. A command that cannot stop
//    half way (a unit conversion, a flow log being built) is waited for
//    without a question. "No" keeps the window open and the command running.
#include <QPointer>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace zurozi {

enum class LogUse { Read, Change };

class RunningWork {
 public:
  // `doing` names the command in the messages ("printed", "converted to
  // other units"); `slot` is the log it reads or changes (0: none); `within`
  // the window it works in besides the log's own windows (may be null);
  // `stop`, when given, asks the command to end at its next check.
  RunningWork(QString doing, int slot, LogUse use, QObject* within = nullptr, std::function<void()> stop = {});
  ~RunningWork();
  RunningWork(const RunningWork&) = delete;
  RunningWork& operator=(const RunningWork&) = delete;

  bool Granted() const { return granted_; }
  // Granted(); when refused, a message box says which command holds the log.
  bool GrantedOrSay() const;
  // True once a close has asked this command to stop.
  bool StopAsked() const { return stopAsked_; }

 private:
  friend struct WorkRecord;
  QString doing_;
  int slot_;
  LogUse use_;
  QPointer<QObject> within_;
  std::function<void()> stop_;
  bool granted_ = false;
  bool stopAsked_ = false;
  QString refusedBy_;
};

// Every log: what a close of the main window waits for.
inline constexpr int EveryLog = -1;

// A close of `window` (showing log `slot`, 0 for none, EveryLog for the main
// window): true when no running command works for it, so the close goes on
// now. Otherwise false (the caller refuses the close): the stoppable commands
// are asked to stop after a Yes, and `closeAgain` runs once every command that
// held the close back has ended. While such a close is waiting, a second
// request for the same window is refused without a question.
bool CloseWhenIdle(QWidget* window, int slot, std::function<void()> closeAgain);

// True while a close of `window` waits for the commands that held it back.
bool CloseWaiting(const QWidget* window);

// True while a command reads or changes the log in `slot`.
bool LogInUse(int slot);

}  // namespace zurozi
