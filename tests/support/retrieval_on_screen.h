#pragma once
// What stays on screen while a retrieval's last box is up, and the keys a
// user gives the download window.
#include "core/ui/frm_main.h"
#include "download/ui/frm_dwnstatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

namespace zurozi::test {

// Once a retrieval has ended, its box stands alone: no download or decoding
// window stays on screen under it telling another size or timing on. A
// box's own event loop runs while it waits; so does this check, for a little
// over a second of the real clock, in which a running clock moves on.
inline void ExpectNoRetrievalWindowOnScreen() {
  const auto look = [](const char* when) {
    if (!MainForm()) return;
    for (const frm_dwnStatus* w : MainForm()->findChildren<frm_dwnStatus*>())
      EXPECT_FALSE(w->isVisible()) << when << ": \"" << w->windowTitle().toStdString() << "\" shows "
                                   << w->lbl_total()->text().toStdString() << ", elapsed "
                                   << w->lbl_runtime()->text().toStdString();
  };
  look("as the box opens");
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1100) QApplication::processEvents(QEventLoop::AllEvents, 20);
  look("a second later");
}

// How a user cancels a retrieval: the Cancel button, or Escape typed into
// the download window (to the control that has the keys there).
enum class CancelBy { Button, Escape };

inline const char* CancelByName(CancelBy by) { return by == CancelBy::Button ? "Cancel button" : "Escape"; }
inline std::ostream& operator<<(std::ostream& o, CancelBy by) { return o << CancelByName(by); }

inline void CancelRetrieval(frm_dwnStatus& w, CancelBy by) {
  if (by == CancelBy::Button) {
    w.cmd_cancel()->click();
    return;
  }
  QWidget* keys = w.focusWidget() ? w.focusWidget() : static_cast<QWidget*>(&w);
  QTest::keyClick(keys, Qt::Key_Escape);
}

}  // namespace zurozi::test
