#include "logger/ui/loggerinstall.h"

#include "core/errors.h"
#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "link/identify.h"
#include "link/linktexts.h"
#include "link/ui/comm.h"
#include "link/ui/linkcommands.h"
#include "logger/ui/frm_datapackrt.h"
#include "platform/beep.h"
#include "platform/commerrors.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "platform/waitguard.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>

#include <memory>

namespace zurozi {
namespace {

// The commands that would compete for the port or the data while the
// monitor runs.
constexpr const char* kButtons[] = {"srb_RT", "srb_editlbls", "srb_viewtabl", "srb_dial",
                                    "srb_dl", "srb_save",     "srb_FilLog"};
constexpr const char* kMenuItems[] = {"mnu_fsave",   "mnu_fsaveas",  "mnu_fsaveall", "mnu_Vcustom",
                                      "mnu_vtable",  "mnu_Dretrieve", "mnu_comm",     "mnu_Tools",
                                      "mnu_TFormat", "mnu_TExtract", "mnu_dlog",     "mnu_Drtmonitor",
                                      "mnu_FOintlog"};
constexpr int kIdentifyTries = 10;
constexpr std::int16_t kIdentifyWaitMs = 100;
constexpr int kErrorUnloadedInLoad = 364;

// The monitor's hold on the instrument port, from its start to its stop.
std::unique_ptr<PortHold>& MonitorHold() {
  static std::unique_ptr<PortHold> hold;
  return hold;
}

void ShowCommands(frm_main& m, bool enabled) {
  for (const char* name : kButtons)
    if (RibbonButton* b = m.toolbarButton(QString::fromLatin1(name))) b->setEnabled(enabled);
  for (const char* name : kMenuItems)
    if (QAction* a = m.menuItem(QString::fromLatin1(name))) a->setEnabled(enabled);
}

QString ErrorOf(int error) {
  return error >= 8000 ? commErrorText(error) : errorText(error);
}

void ShowStartError(int error) {
  prompts().MsgBox(QStringLiteral("Error: ") + QString::number(error) + QStringLiteral(" (") + ErrorOf(error) +
                       QStringLiteral(") occurred while trying to initialize the Real Time Monitor. The Serial "
                                      "communication may be bad or the Logged Data may be corrupted"),
                   mb::OkOnly | mb::Critical, QStringLiteral("Error Initializing Real Time Monitor"));
}

// The start, from the port onward. False when the mode is to go off again
// (the port already shut where it was opened).
bool StartMonitor(frm_main& m, Comm& comm) {
  // The start waits on the port: the program may end meanwhile, and then
  // nothing of it is touched.
  const WaitGuard alive({&m, &comm});
  // The start's own exchanges: the setup panel's commands wait for them.
  const PortClaim claim(&comm.Comctrl(), MonitorPortHolder());
  if (!claim.GrantedOrBeep()) return false;
  // An own USB instrument: the one chosen in the toolbar, found where it is
  // attached now; when it is gone, silent or held by another program, the
  // monitor starts neither on it nor on another.
  if (comm.cfg().HalveneUSBOn && !ChooseUsbInstrument(m, comm)) return false;
  if (alive.Gone()) return false;
  const std::int16_t r = comm.Initialize();
  SafeYield();
  if (alive.Gone()) return false;
  if (r >= 1 || r == initresult::CallLost) {
    prompts().MsgBox(PortInitErrorText(r, comm.ErrorMessage, comm.Comctrl().HeldElsewhere()),
                     mb::OkOnly | mb::Critical, QStringLiteral("Comm Port Error"));
    return false;
  }
  InstrumentIdentity identity;
  bool identified = false;
  int portError = 0;
  for (int i = 0; i < kIdentifyTries && !identified && !portError; ++i) {
    identified = comm.IdentifyInstrument(identity, kIdentifyWaitMs, &portError) == 1;
    if (!identified && !alive.Gone()) QCoreApplication::processEvents();
    if (alive.Gone()) return false;
  }
  if (portError) {
    ShowStartError(portError);
    comm.shutdown();
    return false;
  }
  bool commBad = false;
  if (!identified) {
    const bool receive = comm.Comctrl().PortOpen() && comm.Comctrl().CommEvent() == comev::Receive;
    const int answer =
        receive ? prompts().MsgBox(QStringLiteral("Bad Data Received from the instrument. Make sure that the serial "
                                                  "cable is properly connected and in good condition."),
                                   mb::OkCancel | mb::Critical, QStringLiteral("Bad Serial Response"))
                : prompts().MsgBox(QStringLiteral("There is no response from the instrument. Make sure the insturment "
                                                  "is properly conncected to the serial port. For communcating to a "
                                                  "Quillfin, be sure to select 28800 Baud in the Communication "
                                                  "Settings"),
                                   mb::OkCancel | mb::Critical, QStringLiteral("No Serial Response"));
    if (answer == mb::Cancel) {
      comm.shutdown();
      return false;
    }
    commBad = true;
    identity.Model = 60;
  } else if (identity.Model != 60 && identity.Model != 61) {
    prompts().MsgBox(QStringLiteral("The connected instrument does not support the Real Time monitor function"),
                     mb::OkOnly | mb::Exclamation, QStringLiteral("Unsupported Function"));
    comm.shutdown();
    return false;
  }
  auto* window = new frm_DataPackRT;
  m.RealTimeWindow = window;
  window->skin = identity.Model;
  if (commBad) {
    window->CommBad = true;
  } else {
    window->Version = identity.FirmwareVersion;
    window->DatapackType = identity.Option;
    window->RealTimeON = true;
    window->CommBad = false;
  }
  const int error = window->Form_Load();
  if (alive.Gone()) return false;
  if (error == 0) return true;
  if (error != kErrorUnloadedInLoad) ShowStartError(error);
  if (m.RealTimeWindow) Forms::Unload(m.RealTimeWindow);
  comm.shutdown();
  return false;
}

}  // namespace

const void* MonitorPortHolder() {
  static const char holder = 0;
  return &holder;
}

void mnu_Drtmonitor_Click(frm_main& m) {
  if (!m.RealTimeModeON) {
    // The monitor holds the port from its start to its stop. While another
    // command's exchange runs on it (a dial, a scan, a retrieval) the start
    // is refused: a beep, and nothing opened, closed or switched.
    Comm* comm = m.comm();
    if (comm && PortInUse(&comm->Comctrl())) {
      Beep();
      if (RibbonButton* b = m.toolbarButton(QStringLiteral("srb_RT"))) b->setValue(false);
      return;
    }
    MonitorHold().reset();
    if (comm) MonitorHold() = std::make_unique<PortHold>(&comm->Comctrl(), MonitorPortHolder());
  }
  m.RealTimeModeON = !m.RealTimeModeON;
  const bool on = m.RealTimeModeON;
  if (RibbonButton* b = m.toolbarButton(QStringLiteral("srb_RT"))) b->setValue(on);
  ShowCommands(m, !on);
  QAction* item = m.menuItem(QStringLiteral("mnu_Drtmonitor"));
  if (!on) {
    if (item) item->setText(QStringLiteral("Real Time Monitor ON"));
    m.RealTimeWindow = nullptr;
    if (Comm* comm = m.comm()) comm->shutdown();
    MonitorHold().reset();
    return;
  }
  m.RealTimeWindow = nullptr;
  if (item) item->setText(QStringLiteral("Real Time Monitor OFF"));
  Comm* comm = m.comm();
  if (!comm) {
    mnu_Drtmonitor_Click(m);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const WaitGuard alive({&m, comm});
  const bool started = StartMonitor(m, *comm);
  QApplication::restoreOverrideCursor();
  if (alive.Gone()) return;
  if (!started && m.RealTimeModeON) mnu_Drtmonitor_Click(m);
}

void InstallLoggerMonitor(frm_main& main) {
  frm_main* m = &main;
  if (QAction* a = main.menuItem(QStringLiteral("mnu_Drtmonitor")))
    QObject::connect(a, &QAction::triggered, &main, [m] { mnu_Drtmonitor_Click(*m); });
}

}  // namespace zurozi
