#include "link/ui/linkcommands.h"

#include "link/ui/autodialer.h"
#include "link/ui/bluetoothlink.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QSignalBlocker>

#include "core/types.h"
#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "link/linktexts.h"
#include "link/ui/comm.h"
#include "platform/formfit.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "platform/waitguard.h"

namespace zurozi {

std::function<void(bool silent, QString logFile)> ShowDownloadWindow = [](bool, QString) {};

namespace {

constexpr int kListWidthTwips = 3375;
// The list's place on the toolbar panel, right of the buttons.
constexpr int kListLeftTwips = 7080;
constexpr int kListTopTwips = 60;
constexpr int kFirstDeviceEntry = 2;

void PlaceList(frm_main& main, QComboBox* list) {
  list->setFixedWidth(TwipsToPixels(kListWidthTwips, &main));
  list->move(TwipsToPixels(kListLeftTwips, &main), TwipsToPixels(kListTopTwips, &main));
  // The toolbar holds the list whole at the list's font.
  QWidget* bar = main.toolbarPanel();
  const int height = list->y() + list->sizeHint().height() + list->y();
  if (bar->maximumHeight() < height) bar->setFixedHeight(height);
  list->resize(list->width(), list->sizeHint().height());
}

void ShowNoUsbDevice() {
  prompts().MsgBox(QStringLiteral("Could not detect any USB enabled instruments to download from. Make sure "
                                  "the instrument is on and connected to the USB port"),
                   mb::OkOnly | mb::Exclamation, QString::fromLatin1(NoUsbDeviceTitle));
}

std::int32_t SelectedTag(const QComboBox* list) { return list->currentData().toInt(); }

// Locks what could start another exchange; the download window unlocks them.
void LockDownloadCommands(frm_main& main) { main.SetDownloadCommandsEnabled(false); }

// The effect of the entry now selected: the serial line or an own USB
// instrument, and which instrument the commands open.
void ApplyListChoice(Comm& comm, const QComboBox* list) {
  const int index = list->currentIndex();
  if (index < 0 || index == 1) return;
  comm.cfg().HalveneUSBOn = index != 0;
  const int devices = int(comm.USBDevices.size()) - 1;
  if (index >= kFirstDeviceEntry && index - 1 <= devices) comm.USBInUseIdx = std::int16_t(index - 1);
}

}  // namespace

QComboBox* USBList(const frm_main& main) {
  return main.toolbarPanel()->findChild<QComboBox*>(QStringLiteral("cmb_USBList"));
}

void RefreshUSBList(frm_main& main) {
  Comm* comm = main.comm();
  QComboBox* list = USBList(main);
  if (!comm || !list) return;
  const LinkSettings& link = comm->cfg();
  const int devices = int(comm->USBDevices.size()) - 1;
  {
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItem(SerialLineEntry(link), 0);
    list->addItem(QString::fromLatin1(ScanEntry), 0);
    if (devices > 0) {
      for (int i = 1; i <= devices; ++i)
        list->addItem(UsbListEntry(comm->USBDevices[std::size_t(i)]), comm->USBDevices[std::size_t(i)].Tag);
    } else {
      list->addItem(NoDevicesEntry(QString::fromLatin1(BrandWord)), link.LastUSBSerial);
    }
    int select = 0;
    if (link.HalveneUSBOn) {
      const int idx = comm->USBInUseIdx;
      // An index outside the list selects the first instrument entry.
      select = devices > 0 && idx >= 1 && idx <= devices ? idx + 1 : kFirstDeviceEntry;
    }
    list->setCurrentIndex(select);
  }
  WidenToEntries(list);
  ApplyListChoice(*comm, list);
}

void FollowSiteNames(frm_main& main) {
  Comm* comm = main.comm();
  if (comm && NameLoggersBySite(comm->USBDevices, CurrentSensorRegistry())) RefreshUSBList(main);
}

void cmb_USBList_Click(frm_main& main) {
  Comm* comm = main.comm();
  QComboBox* list = USBList(main);
  if (!comm || !list) return;
  const int index = list->currentIndex();
  if (index < 0) return;
  // Another choice while an exchange runs on the port or an operation holds
  // it (a retrieval, the monitor and its setup panel) would name another
  // instrument than the one they talk to: refused, it beeps and the list
  // shows again the one in use. The scan entry also reopens the port.
  const PortClaim claim(&comm->Comctrl());
  if (!claim.GrantedOrBeep()) {
    RefreshUSBList(main);
    return;
  }
  if (index != 1) {
    ApplyListChoice(*comm, list);
    return;
  }
  const WaitGuard alive({&main, comm});
  // The scan keeps the instrument chosen while the own USB instruments were
  // already the connection; otherwise it takes the last used one.
  comm->ScanForUSBs(comm->cfg().LastUSBSerial);
  if (alive.Gone()) return;
  comm->cfg().HalveneUSBOn = true;
  RefreshUSBList(main);
  comm->TellChosenUSBDevice(false);
}

bool ChooseUsbInstrument(frm_main& main, Comm& comm) {
  QComboBox* list = USBList(main);
  if (!list) return false;
  std::int32_t tag = SelectedTag(list);
  // The scans wait: when the program ends meanwhile, no message and nothing
  // more of the windows.
  const WaitGuard alive({&main, &comm});
  std::int16_t r = comm.ScanForUSBs(tag);
  if (alive.Gone()) return false;
  auto noDevice = [&] {
    ShowNoUsbDevice();
    if (tag != 0) RefreshUSBList(main);
    return false;
  };
  // The instrument chosen is gone, or attached but silent or held by another
  // program: said so, and nothing is started, neither on it nor on another
  // one the user did not choose.
  auto unusable = [&] {
    RefreshUSBList(main);
    comm.TellChosenUSBDevice(true);
    return false;
  };
  if (r == 0) return noDevice();
  if (comm.ChosenUSBDeviceUnusable()) return unusable();
  if (r == -1) {
    // No instrument was chosen (the list showed none): the first one found.
    RefreshUSBList(main);
    tag = SelectedTag(list);
    r = comm.ScanForUSBs(tag);
    if (alive.Gone()) return false;
    if (r == 0) return noDevice();
    if (comm.ChosenUSBDeviceUnusable()) return unusable();
  }
  if (r > 0) comm.USBInUseIdx = r;
  const USBDevice* chosen = comm.ChosenUSBDevice();
  if (!chosen) return noDevice();
  // The list shows the instruments as this scan found them: its entries
  // stand for the entries of USBDevices.
  RefreshUSBList(main);
  comm.cfg().LastUSBSerial = chosen->Tag;
  return true;
}

void mnu_Dretrieve_Click(frm_main& main) {
  Comm* comm = main.comm();
  if (!comm) return;
  const PortClaim claim(&comm->Comctrl());
  if (!claim.GrantedOrBeep()) return;
  const WaitGuard alive({&main, comm});
  const bool chosen = !comm->cfg().HalveneUSBOn || ChooseUsbInstrument(main, *comm);
  if (alive.Gone() || !chosen) return;
  LockDownloadCommands(main);
  if (ShowDownloadWindow) ShowDownloadWindow(false, QString());
  SafeYield();
}

void InstallLinkCommands(frm_main& main) {
  auto* list = new QComboBox(main.toolbarPanel());
  list->setObjectName(QStringLiteral("cmb_USBList"));
  list->setEditable(false);
  PlaceList(main, list);
  frm_main* m = &main;
  QObject::connect(list, &QComboBox::activated, &main, [m](int) { cmb_USBList_Click(*m); });
  main.RefreshUSBList = [m] { zurozi::RefreshUSBList(*m); };
  if (QAction* retrieve = main.menuItem(QStringLiteral("mnu_Dretrieve")))
    QObject::connect(retrieve, &QAction::triggered, &main, [m] { mnu_Dretrieve_Click(*m); });
  InstallBluetoothLink(main);
  InstallAutoDialer(main);  // dormant: its timer stays disabled
}

}  // namespace zurozi
