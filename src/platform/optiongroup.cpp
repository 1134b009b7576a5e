/*
 * Gives option buttons the keyboard behaviour of one group through a single event filter that
 * watches every button. Arrow presses move the choice, and each toggle, enable change, show or
 * hide picks again the one button that takes the focus from Tab. The buttons are held through
 * QPointer, so a deleted button reads as null and is passed over.
 */
#include "platform/optiongroup.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace zurozi {
namespace {

// +1 for the keys that go to the next option, -1 for the previous, 0 else.
int ArrowStep(const QKeyEvent* k) {
  // Only the keypad flag may be set, so Shift or Ctrl with an arrow goes on to the button
  // unhandled.
  if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return 0;
  switch (k->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right: return 1;
    case Qt::Key_Up:
    case Qt::Key_Left: return -1;
    default: return 0;
  }
}

bool CanBeChosen(const QAbstractButton* b) { return b && b->isEnabled() && b->isVisibleTo(b->window()); }

class OptionGroupKeys : public QObject {
 public:
  OptionGroupKeys(const QList<QAbstractButton*>& buttons, const QList<QAbstractButton*>& mouseOnly)
      : QObject(buttons.first()) {
    for (QAbstractButton* b : mouseOnly) mouseOnly_.append(b);
    for (QAbstractButton* b : buttons) {
      buttons_.append(b);
      b->installEventFilter(this);
      connect(b, &QAbstractButton::toggled, this, [this] { placeTabStop(); });
    }
    placeTabStop();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        // The arrow press is consumed so that the button's own arrow handling does not move the
        // focus a second time.
        if (const int step = ArrowStep(static_cast<QKeyEvent*>(event))) {
          chooseNext(static_cast<QAbstractButton*>(watched), step);
          return true;
        }
        return false;
      case QEvent::EnabledChange:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        placeTabStop();
        return false;
      default:
        return false;
    }
  }

 private:
  // Only the chosen option (else the first that can be chosen) takes the
  // focus from Tab; the others take it from a click or an arrow.
  void placeTabStop() {
    QAbstractButton* stop = nullptr;
    // The last checked option that can be chosen wins; a mouse-only option counts here, since
    // byKeys is not used in this loop.
    for (const auto& b : buttons_)
      if (CanBeChosen(b) && b->isChecked()) stop = b;
    for (const auto& b : buttons_)
      if (!stop && byKeys(b)) stop = b;
    for (const auto& b : buttons_)
      if (b) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }

  void chooseNext(QAbstractButton* from, int step) {
    const qsizetype n = buttons_.size();
    const qsizetype at = buttons_.indexOf(from);
    if (at < 0) return;
    for (qsizetype k = 1; k < n; ++k) {
      // The double modulo keeps the index non-negative when stepping back: with n 4 and at 0, k 1
      // gives ((0 - 1) % 4 + 4) % 4 = 3, the last button. k stops below n, so the starting button
      // is never tried.
      QAbstractButton* b = buttons_[((at + step * k) % n + n) % n];
      if (!byKeys(b)) continue;
      b->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      // click() is used rather than setChecked so the button acts as it does for a mouse click; an
      // option already chosen is not clicked again.
      if (!b->isChecked()) b->click();
      return;
    }
  }

  bool byKeys(const QAbstractButton* b) const { return CanBeChosen(b) && !mouseOnly_.contains(b); }

  QList<QPointer<QAbstractButton>> buttons_;
  QList<QPointer<QAbstractButton>> mouseOnly_;
};

}  // namespace

void KeepAsOptionGroup(const QList<QAbstractButton*>& buttons, const QList<QAbstractButton*>& mouseOnly) {
  // Without buttons there is no first button to own the filter, so none is made.
  if (!buttons.isEmpty()) new OptionGroupKeys(buttons, mouseOnly);
}

}  // namespace zurozi
