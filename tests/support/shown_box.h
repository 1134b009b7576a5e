#pragma once
// Shows words in the real box of the Prompts service and hands a look the box
// and its label, as shown; the box is then closed.
#include "platform/prompts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace zurozi::test {

inline void WithShownBox(const QString& words, const QString& title,
                         const std::function<void(QMessageBox&, QLabel&)>& look) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      seen = true;
      look(*box, *label);
    }
    box->reject();
  });
  QtPrompts real;
  real.MsgBox(words, mb::OkOnly | mb::Exclamation, title);
  EXPECT_TRUE(seen) << "no box with a text was shown";
}

}  // namespace zurozi::test
