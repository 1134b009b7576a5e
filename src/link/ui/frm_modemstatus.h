#pragma once
// "Modem Status": a small child window of the main window that shows what
// the modem dialogue is doing (two lines of text), animates a modem picture
// while it is the active child and offers one button that cancels the dial
// or hangs up the call.
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

namespace zurozi {

class Comm;

// Modes of ShowModemStatus.
namespace statusmode {
inline constexpr std::int16_t Show = -1;
inline constexpr std::int16_t Close = -2;
}  // namespace statusmode

class frm_modemstatus : public QWidget {
  Q_OBJECT
 public:
  explicit frm_modemstatus(Comm* comm, QWidget* parent = nullptr);

  QLabel* Label1() const { return label1_; }
  QLabel* Label2() const { return label2_; }
  QPushButton* cancel() const { return cancel_; }
  QTimer* Timer1() const { return timer1_; }
  // The picture shown: 0 or 1.
  int pictureShown() const { return picture_; }

  // The button: with a carrier the full hang-up, else the quick one; then
  // the port is closed. Errors are shown; the window is left as it is.
  void cancel_Click();
  void Timer1_Timer();
  // The window became (true) or stopped being (false) the active child.
  void activationChanged(bool active);
  // Once the window has its frame: places it in the top right corner of the
  // main window's work area and paints its background.
  void Form_Load();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void placeInCorner();

  void showPicture(int which);

  QPointer<Comm> comm_;
  QLabel* image_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer1_ = nullptr;
  int picture_ = 0;
  QPoint placed_;  // where the window was put in the work area's corner
  bool cancelling_ = false;  // the button's hang-up runs
};

// Sets the window's texts and button caption (loading it first when it is
// not loaded); mode -1 shows it, -2 unloads it, any other value only updates
// the texts. comm is the window whose port the button acts on (the main
// window's when null).
void ShowModemStatus(const QString& text1, const QString& text2, const QString& buttonCaption,
                     std::int16_t mode, Comm* comm = nullptr);

// The loaded window, null when it is not loaded.
frm_modemstatus* ModemStatusWindow();

// The animation's next interval from three draws in [0, 1):
// Int(r1 x 900) + 100 + Int(r2 x r3 x 1000), 100 to 1998 ms.
int ModemPictureIntervalMs(double r1, double r2, double r3);

}  // namespace zurozi
