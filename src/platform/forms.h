#pragma once
// The program's loaded windows, hidden ones included, in load order. A window
// is loaded when it registers and unloaded when it closes (its close query may
// refuse) or is destroyed.
#include <QList>
#include <QWidget>
#include <functional>

class QCloseEvent;

namespace zurozi {

class Forms {
 public:
  // Registers a loaded window (top-level, MDI child content, or hidden).
  static void Load(QWidget* window);
  // The loaded windows that still exist.
  static QList<QWidget*> All();
  static bool IsLoaded(const QWidget* window);
  // Runs the window's close query and, when it agrees, unloads and deletes the
  // window (with its MDI frame). True when the window is gone.
  static bool Unload(QWidget* window);
  // The frame that carries a window on screen: its MDI sub-window, or itself.
  static QWidget* Host(QWidget* window);
  // The room the window's MDI sub-window takes around it (none for a window
  // that carries itself).
  static QMargins HostFrame(QWidget* window);
};

// A close request of a loaded window: its close query may cancel it; when it
// agrees, the unload handler runs. A window already unloading just closes.
void RunCloseQuery(QCloseEvent* e, bool unloading, const std::function<void(bool& cancel)>& queryUnload,
                   const std::function<void()>& unload);

// A window that shows no close button (a progress or settings window, left
// through its own buttons, hidden by the program) stays open when the window
// manager closes it anyway; Forms::Unload still closes it.
void KeepOpenOnWindowManagerClose(QWidget* window);

}  // namespace zurozi
