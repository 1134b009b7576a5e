#include "platform/runningwork.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/prompts.h"

namespace zurozi {

namespace {

QString beingDone(const QString& doing) {
  return QStringLiteral("The log is being ") + (doing.isEmpty() ? QStringLiteral("used") : doing) +
         QLatin1Char('.');
}

// Asks whether to stop the commands; true on Yes.
bool askToStop(const std::vector<RunningWork*>& stoppable, const QStringList& doing, bool exiting) {
  if (stoppable.empty()) return true;
  QStringList lines;
  for (const QString& d : doing)
    if (!lines.contains(beingDone(d))) lines << beingDone(d);
  const QString question = exiting ? QStringLiteral("Do you wish to stop it and exit?")
                                   : QStringLiteral("Do you wish to stop it and close the window?");
  return prompts().MsgBox(lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + question,
                          mb::YesNo + mb::Question, QStringLiteral("Command in Progress")) == mb::Yes;
}

}  // namespace

// The commands running now and the closes waiting for them. Both live as long
// as the program: a command on the stack may end after other statics.
struct WorkRecord {
  struct PendingClose {
    QPointer<QWidget> window;
    int slot;
    std::function<void()> closeAgain;
  };

  static WorkRecord& instance() {
    static auto* record = new WorkRecord;
    return *record;
  }

  static bool Conflicts(const RunningWork& held, int slot, LogUse use) {
    return slot > 0 && held.slot_ == slot && (use == LogUse::Change || held.use_ == LogUse::Change);
  }

  // The command works for the window being closed.
  static bool Blocks(const RunningWork& w, const QWidget* window, int slot) {
    if (slot == EveryLog) return true;
    if (slot > 0 && w.slot_ == slot) return true;
    for (const QObject* o = w.within_.data(); o && window; o = o->parent())
      if (o == window) return true;
    return false;
  }

  std::vector<RunningWork*> blockers(const QWidget* window, int slot) const {
    std::vector<RunningWork*> out;
    for (RunningWork* w : works)
      if (Blocks(*w, window, slot)) out.push_back(w);
    return out;
  }

  // A close waiting for commands that have all ended is made again, once
  // control is back in the message loop.
  void closeWhatWaited() {
    std::vector<PendingClose> due;
    for (auto it = pending.begin(); it != pending.end();) {
      if (!it->window) {
        it = pending.erase(it);
      } else if (blockers(it->window, it->slot).empty()) {
        due.push_back(std::move(*it));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    for (PendingClose& p : due) QTimer::singleShot(0, p.window.data(), std::move(p.closeAgain));
  }

  bool closeWhenIdle(QWidget* window, int slot, std::function<void()> closeAgain) {
    const std::vector<RunningWork*> held = blockers(window, slot);
    if (held.empty()) return true;
    if (std::any_of(pending.begin(), pending.end(), [&](const PendingClose& p) { return p.window == window; }))
      return false;
    std::vector<RunningWork*> stoppable;
    QStringList doing;
    for (RunningWork* w : held)
      if (w->stop_ && !w->stopAsked_) {
        stoppable.push_back(w);
        doing << w->doing_;
      }
    const QPointer<QWidget> closing(window);
    // A command that can stop is asked once; one that cannot is waited for
    // without a question.
    if (!askToStop(stoppable, doing, slot == EveryLog)) return false;
    // The question let the message loop run: what held the close may have
    // ended, and the window may have gone.
    if (!closing) return false;
    for (RunningWork* w : blockers(window, slot))
      if (w->stop_ && !w->stopAsked_) {
        w->stopAsked_ = true;
        w->stop_();
      }
    if (blockers(window, slot).empty()) return true;
    pending.push_back({closing, slot, std::move(closeAgain)});
    return false;
  }

  bool inUse(int slot) const {
    return std::any_of(works.begin(), works.end(), [&](const RunningWork* w) { return slot > 0 && w->slot_ == slot; });
  }

  std::vector<RunningWork*> works;
  std::vector<PendingClose> pending;
};

RunningWork::RunningWork(QString doing, int slot, LogUse use, QObject* within, std::function<void()> stop)
    : doing_(std::move(doing)), slot_(slot), use_(use), within_(within), stop_(std::move(stop)) {
  WorkRecord& record = WorkRecord::instance();
  for (const RunningWork* held : record.works)
    if (WorkRecord::Conflicts(*held, slot_, use_)) {
      refusedBy_ = held->doing_;
      return;
    }
  granted_ = true;
  record.works.push_back(this);
}

RunningWork::~RunningWork() {
  if (!granted_) return;
  WorkRecord& record = WorkRecord::instance();
  record.works.erase(std::remove(record.works.begin(), record.works.end(), this), record.works.end());
  record.closeWhatWaited();
}

bool RunningWork::GrantedOrSay() const {
  if (granted_) return true;
  prompts().MsgBox(beingDone(refusedBy_) + QStringLiteral(" Please try again when it has finished."),
                   mb::OkOnly + mb::Exclamation, QStringLiteral("Log in Use"));
  return false;
}

bool CloseWhenIdle(QWidget* window, int slot, std::function<void()> closeAgain) {
  return WorkRecord::instance().closeWhenIdle(window, slot, std::move(closeAgain));
}

bool CloseWaiting(const QWidget* window) {
  const auto& pending = WorkRecord::instance().pending;
  return window && std::any_of(pending.begin(), pending.end(),
                               [window](const WorkRecord::PendingClose& p) { return p.window == window; });
}

bool LogInUse(int slot) { return WorkRecord::instance().inUse(slot); }

}  // namespace zurozi
