#include "link/ui/bluetoothlink.h"

#include "core/errors.h"
#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "link/ui/comm.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "platform/beep.h"
#include "platform/waitguard.h"

#include <QApplication>
#include <QPainter>
#include <QScopedValueRollback>

namespace zurozi {
namespace {

constexpr std::int64_t kTryWaitMs = 500;
constexpr std::int16_t kIdentifyWaitMs = 200;
constexpr int kStripCells = 13;
constexpr int kCellPx = 24;

// The picture strip: eleven steps of a growing signal arc and the connected
// picture.
std::vector<QPixmap> PictureStrip() {
  std::vector<QPixmap> strip;
  for (int cell = 0; cell < kStripCells; ++cell) {
    QPixmap pm(kCellPx, kCellPx);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cell == BluetoothConnectedCell ? QColor(0, 128, 0) : QColor(0, 0, 255), 2));
    p.drawEllipse(QPointF(5, kCellPx / 2.0), 2, 2);
    const int arcs = cell == BluetoothConnectedCell ? 4 : cell % 4;
    for (int a = 1; a <= arcs; ++a) {
      const int r = 4 * a;
      p.drawArc(QRectF(5 - r, kCellPx / 2.0 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    strip.push_back(pm);
  }
  return strip;
}

}  // namespace

int BluetoothCell(int tryNumber) {
  const int half = tryNumber / 2;
  if (tryNumber % 2 == 0) return half;
  return half % 2 == 0 ? half : half + 1;
}

BluetoothLink::BluetoothLink(frm_main& main)
    : QObject(&main), main_(main), button_(main.srb_BTConnect()), strip_(PictureStrip()) {
  setObjectName(QStringLiteral("BluetoothLink"));
  if (button_) connect(button_, &RibbonButton::Click, this, &BluetoothLink::srb_BTConnect_Click);
}

void BluetoothLink::showCell(int cell) {
  cells_.push_back(cell);
  if (button_ && cell >= 0 && cell < int(strip_.size())) button_->setIcon(QIcon(strip_[std::size_t(cell)]));
}

void BluetoothLink::waitHalfSecond() { SleepYielding(kTryWaitMs); }

void BluetoothLink::srb_BTConnect_Click(bool value) {
  if (value) pressed();
  else released();
}

void BluetoothLink::pressed() {
  Comm* comm = main_.comm();
  if (!comm) return;
  CommControl& port = comm->Comctrl();
  // The tries wait on the instrument port: never while another exchange on
  // it runs (the button pops up again with a beep). A modem call on the port
  // is no Bluetooth link: the tries would close its port and leave the
  // modem on line.
  const PortClaim claim(&port);
  if (!claim || comm->CallUp()) {
    Beep();
    if (button_ && button_->Value()) {
      const QSignalBlocker quiet(button_);
      button_->setValue(false);
    }
    return;
  }
  // The program may end during any wait: then nothing more is done.
  const WaitGuard alive({this, comm, &main_});
  const QScopedValueRollback<bool> trying(trying_, true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  showCell(0);
  SafeYield();
  const auto gone = [&] {
    if (!alive.Gone()) return false;
    QApplication::restoreOverrideCursor();
    return true;
  };
  if (gone()) return;
  // The result of the last opening: the box of a link that did not come up
  // says why when the port did not open for the file-size limit.
  int opening = port.PortOpen() ? 0 : comm->Initialize();
  int i = 1;
  bool answered = false;
  for (; i <= BluetoothTries; ++i) {
    showCell(BluetoothCell(i));
    waitHalfSecond();
    if (gone()) return;
    if (!button_->Value()) {
      i = 255;  // released meanwhile
      break;
    }
    InstrumentIdentity identity;
    const bool identified = port.PortOpen() && comm->IdentifyInstrument(identity, kIdentifyWaitMs) != 0;
    if (gone()) return;
    if (identified) {
      answered = true;
      break;
    }
    if (port.PortOpen()) port.setPortOpen(false);
    waitHalfSecond();
    if (gone()) return;
    opening = comm->Initialize();
  }
  if (answered) {
    prompts().MsgBox(QStringLiteral("Bluetooth communication successfully established"),
                     mb::OkOnly | mb::Information, QStringLiteral("Bluetooth OK"));
    if (gone()) return;
    showCell(BluetoothConnectedCell);
    SafeYield();
  } else {
    if (i != 255)
      prompts().MsgBox(QStringLiteral("Bluetooth communication could not be established.") +
                           (opening == err::FileTooLarge ? QStringLiteral("\n\n") + PortLockFileText() + QLatin1Char('.')
                                                         : QString()),
                       mb::OkOnly | mb::Critical, QStringLiteral("Bluetooth not OK"));
    if (port.PortOpen()) port.setPortOpen(false);
    showCell(0);
    if (button_->Value()) {
      const QSignalBlocker quiet(button_);  // putting the button up is no release by the user
      button_->setValue(false);
    }
  }
  QApplication::restoreOverrideCursor();
}

void BluetoothLink::released() {
  Comm* comm = main_.comm();
  if (!comm) return;
  // Releasing closes the port. Released during its own tries it stops them;
  // while another command's exchange or an operation (a retrieval, the
  // monitor) uses the port, or a modem call holds it, a beep and the button
  // stays down.
  if (!trying_ && (PortInUse(&comm->Comctrl()) || comm->CallUp())) {
    Beep();
    if (button_ && !button_->Value()) {
      const QSignalBlocker quiet(button_);
      button_->setValue(true);
    }
    return;
  }
  if (comm->Comctrl().PortOpen()) comm->Comctrl().setPortOpen(false);
  showCell(0);
  comm->Enagaged = false;
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  QApplication::restoreOverrideCursor();
}

BluetoothLink* InstallBluetoothLink(frm_main& main) {
  if (auto* existing = main.findChild<BluetoothLink*>(QStringLiteral("BluetoothLink"), Qt::FindDirectChildrenOnly))
    return existing;
  return new BluetoothLink(main);
}

}  // namespace zurozi
