#pragma once
// Steps shared by the data-tool commands: the active log, the busy pointer,
// the new log's slot and chart window, its build start and its abandonment.
#include <QString>
#include <cstdint>
#include <optional>

#include "core/datalog.h"

#include <functional>

class QWidget;

namespace zurozi {

class DLdata;

struct ActiveLog {
  std::int16_t slot = 0;
  QWidget* window = nullptr;  // the active child (chart or table window)
  DLdata* chart = nullptr;    // the active chart window, null over a table window
  DataLog* log = nullptr;
};

// The active window's log; a table window counts only when tablesToo.
// Beeps when there is none.
std::optional<ActiveLog> ActiveLogOrBeep(bool tablesToo = false);
// The same without the beep.
std::optional<ActiveLog> FindActiveLog(bool tablesToo = false);

// The series under the chart's cursor.
LogItemRef CursorSeries(const ActiveLog& a);

// The hourglass over the main window while a command computes; the arrow
// again when it ends, on every path.
class BusyPointer {
 public:
  BusyPointer();
  ~BusyPointer();
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

// A new log: its slot (reserved) and its chart window (Myidx, Zoom 0),
// Window and the working path set.
struct NewLog {
  std::int16_t slot = 0;
  DLdata* window = nullptr;
  DataLog* log = nullptr;
};
std::optional<NewLog> BeginNewLog();
// The caption on the window and as the log's title.
void SetCaption(const NewLog& n, const QString& caption);
// In use, then the build timer.
void StartBuild(const NewLog& n);
// Nothing stays: the slot freed, the window unloaded without a question.
void Abandon(const NewLog& n);

// Shows "Channel Setup" modally for a site; true when closed with OK.
// Replaceable (tests).
extern std::function<bool(std::int16_t site)> RunChannelSetup;

}  // namespace zurozi
