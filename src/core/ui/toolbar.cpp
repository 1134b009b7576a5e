// The main window's toolbar: a row of two-state buttons that call the menu
// commands or mirror a mode (modem call, real-time monitor, radio logging).
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QMenu>
#include <QStyle>

#include "core/ui/frm_main.h"
#include "link/ui/comm.h"
#include "platform/ribbonbutton.h"
#include "platform/twips.h"
#include "platform/waitguard.h"

namespace zurozi {
namespace {

// One toolbar button. The name becomes the object name and the key in buttons_, which every later
// lookup uses. The shown flag gives its starting visibility.
struct ButtonSpec {
  const char* name;
  int xTwips;
  const char* tip;
  bool shown;
  const char* themeIcon;             // the desktop theme's icon
  QStyle::StandardPixmap fallback;   // the style's own where the theme has none
};

// Order, positions (twips from the panel's left edge) and design tooltips.
constexpr ButtonSpec kButtons[] = {
    {"srb_open", 60, "Open Session", true, "document-open", QStyle::SP_DialogOpenButton},
    {"srb_save", 480, "Save Session", true, "document-save", QStyle::SP_DialogSaveButton},
    {"srb_print", 900, "Print Session Graph", true, "document-print", QStyle::SP_FileDialogDetailedView},
    {"srb_editlbls", 1860, "Edit Graph Labels", true, "document-edit", QStyle::SP_FileDialogContentsView},
    {"srb_viewtabl", 2280, "Show Data Table", true, "x-office-spreadsheet", QStyle::SP_FileDialogListView},
    {"srb_chngunit", 2700, "Change Units", true, "preferences-other", QStyle::SP_BrowserReload},
    {"ssr_ChanProfile", 3120, "Channel Profiler", false, "view-statistics", QStyle::SP_FileIcon},
    {"srb_dl", 3660, "Retrieve DataLog", true, "go-down", QStyle::SP_ArrowDown},
    {"srb_RT", 4080, "Turn on Real Time Monitoring", true, "media-playback-start", QStyle::SP_MediaPlay},
    {"srb_dial", 4500, "Call an Instrument", true, "call-start", QStyle::SP_DriveNetIcon},
    {"srb_FilLog", 4920, "Open Instrument Log File", true, "document-open-recent", QStyle::SP_DirOpenIcon},
    {"srb_BTConnect", 5520, "Connect to Bluetooth Instrument", false, "bluetooth", QStyle::SP_DriveNetIcon},
    {"srb_SMSLog", 5940, "Radio Logging ON", false, "mail-message-new", QStyle::SP_MessageBoxInformation},
};
// Buttons sit 420 twips apart; each is as wide, so neighbours touch.
constexpr int kButtonWidthTwips = 420;
// With the top at 60 twips, a 375-twip button ends at 435, inside the 465-twip panel.
constexpr int kButtonHeightTwips = 375;
constexpr int kButtonTopTwips = 60;
// Both frame lines span this length, which reaches past the last button's right edge (5940 + 420 =
// 6360).
constexpr int kLineLengthTwips = 9540;

// A menu item that is missing or disabled makes the button do nothing.
void triggerMenu(frm_main* m, const char* name) {
  if (QAction* a = m->menuItem(QString::fromLatin1(name)); a && a->isEnabled()) a->trigger();
}

}  // namespace

// The panel is created hidden. Each button is placed by converting twips to pixels; for example,
// srb_save covers 480–900 twips and meets srb_print at 900.
void frm_main::buildToolbarPanel() {
  ssp_toolbar_ = new QFrame(this);
  ssp_toolbar_->setObjectName(QStringLiteral("ssp_toolbar"));
  ssp_toolbar_->setFixedHeight(TwipsToPixels(465, this));
  ssp_toolbar_->setVisible(false);
  const int w = TwipsToPixels(kButtonWidthTwips, this);
  const int h = TwipsToPixels(kButtonHeightTwips, this);
  for (const ButtonSpec& item : kButtons) {
    auto* b = new RibbonButton(ssp_toolbar_);
    b->setObjectName(QString::fromLatin1(item.name));
    b->setToolTip(QString::fromLatin1(item.tip));
    // When the desktop theme has no icon by this name, QIcon::fromTheme returns the style's
    // standard pixmap.
    b->setIcon(QIcon::fromTheme(QString::fromLatin1(item.themeIcon), style()->standardIcon(item.fallback)));
    b->setGeometry(TwipsToPixels(item.xTwips, this), TwipsToPixels(kButtonTopTwips, this), w, h);
    b->setVisible(item.shown);
    // If a name here differs from the one used in connectToolbar, the lookup there yields null.
    buttons_.insert(b->objectName(), b);
  }
  srb_dial_ = buttons_.value(QStringLiteral("srb_dial"));
  srb_BTConnect_ = buttons_.value(QStringLiteral("srb_BTConnect"));
  // Two lines frame the panel: a dark one at its top, a light one 15 twips lower.
  line1_ = new QFrame(ssp_toolbar_);
  line1_->setObjectName(QStringLiteral("line1"));
  line1_->setFrameShape(QFrame::HLine);
  line1_->setStyleSheet(QStringLiteral("color: palette(dark);"));
  // Each line is one pixel high; the line2 frame sits TwipsToPixels(15) below it.
  line1_->setGeometry(0, 0, TwipsToPixels(kLineLengthTwips, this), 1);
  line2_ = new QFrame(ssp_toolbar_);
  line2_->setObjectName(QStringLiteral("Line2"));
  line2_->setFrameShape(QFrame::HLine);
  line2_->setStyleSheet(QStringLiteral("color: palette(light);"));
  line2_->setGeometry(0, TwipsToPixels(15, this), TwipsToPixels(kLineLengthTwips, this), 1);
}

RibbonButton* frm_main::toolbarButton(const QString& name) const { return buttons_.value(name); }

// Must run after buildToolbarPanel, because every button is looked up by name in buttons_.
void frm_main::connectToolbar() {
  // Connects a button's MouseUp to a handler that also receives the button, so one lambda can
  // reset the button it serves.
  auto onUp = [this](const char* name, auto handler) {
    RibbonButton* b = toolbarButton(QString::fromLatin1(name));
    connect(b, &RibbonButton::MouseUp, this, [this, b, handler](int button, int shift, int x, int y) {
      handler(b, button, shift, x, y);
    });
  };
  // Command buttons spring back up before their menu command runs, so the button looks released
  // even while the command holds the window.
  auto popThen = [this](const char* menu) {
    return [this, menu](RibbonButton* b, int, int, int, int) {
      b->setValue(false);
      triggerMenu(this, menu);
    };
  };
  onUp("srb_open", popThen("mnu_FODatafile"));
  onUp("srb_save", popThen("mnu_fsave"));
  onUp("srb_print", [this](RibbonButton* b, int, int, int, int) {
    b->setValue(false);
    mnu_fprint_Click();
  });
  onUp("srb_editlbls", [this](RibbonButton* b, int, int, int, int) {
    b->setValue(false);
    // The label editor opens only when ActiveLogOrBeep returns a positive value.
    if (ActiveLogOrBeep() > 0) mnu_Vcustom_Click();
  });
  onUp("srb_viewtabl", [this](RibbonButton*, int button, int shift, int x, int y) {
    srb_viewtabl_MouseUp(button, shift, x, y);
  });
  onUp("srb_chngunit", popThen("mnu_vunits"));
  // Hidden at start; pressing it only releases it.
  onUp("ssr_ChanProfile", [](RibbonButton* b, int, int, int, int) { b->setValue(false); });
  // The mode buttons do not pop up: their commands set Value to the new mode.
  onUp("srb_RT", [this](RibbonButton*, int, int, int, int) { triggerMenu(this, "mnu_Drtmonitor"); });
  onUp("srb_SMSLog", [this](RibbonButton*, int, int, int, int) { mnu_DsmsLog_Click(); });

  // Reacts only to a Click carrying true: it runs the handler, then releases the button. A Click
  // carrying false does nothing.
  auto onPressed = [this](const char* name, auto handler) {
    RibbonButton* b = toolbarButton(QString::fromLatin1(name));
    connect(b, &RibbonButton::Click, this, [b, handler](bool value) {
      if (value) {
        handler();
        b->setValue(false);
      }
    });
  };
  onPressed("srb_dl", [this] { triggerMenu(this, "mnu_Dretrieve"); });
  onPressed("srb_FilLog", [this] { mnu_FOintlog_Click(); });
  // The dial button keeps its Value as the modem state, so it is wired directly instead of through
  // onPressed.
  connect(srb_dial_, &RibbonButton::Click, this, &frm_main::srb_dial_Click);

  // These four tooltips depend on the current state, so they are recomputed whenever the mouse
  // moves over the button.
  for (const char* name : {"srb_dial", "srb_RT", "srb_SMSLog", "srb_print"}) {
    RibbonButton* b = toolbarButton(QString::fromLatin1(name));
    connect(b, &RibbonButton::MouseMove, this, [this, b](int, int, int, int) { refreshButtonTip(b); });
  }
}

void frm_main::srb_viewtabl_MouseUp(int, int, int, int) {
  toolbarButton(QStringLiteral("srb_viewtabl"))->setValue(false);
  mnu_vtable_Click();
}

void frm_main::srb_dial_Click(bool value) {
  // IgnoreDialClick is set for the whole exchange, so a Click arriving meanwhile returns at once.
  // It is cleared on both exit paths.
  if (IgnoreDialClick) return;
  IgnoreDialClick = true;
  // The dial and the hang-up are exchanges on the instrument port: while
  // another runs or an operation holds the port, a beep and the button back.
  const PortClaim claim(&comm_->Comctrl());
  if (!claim.GrantedOrBeep()) {
    // When the port is refused, the button returns to the state it had before this click.
    srb_dial_->setValue(!value);
    IgnoreDialClick = false;
    return;
  }
  if (value) {
    // Starts at -1, so an invocation that never sets it counts as a failed call and releases the
    // button.
    int result = -1;
    QMetaObject::invokeMethod(comm_, "Connect", Q_RETURN_ARG(int, result), Q_ARG(int, -1));
    if (result != 0) srb_dial_->setValue(false);
  } else {
    int ignored = 0;
    // The hang-up's result is not checked; the button stays released.
    QMetaObject::invokeMethod(comm_, "Hanger", Q_RETURN_ARG(int, ignored), Q_ARG(int, 0));
  }
  IgnoreDialClick = false;
}

void frm_main::refreshButtonTip(RibbonButton* b) {
  const QString name = b->objectName();
  if (name == QLatin1String("srb_dial")) {
    b->setToolTip(b->Value() ? QStringLiteral("Hang up the Modem") : QStringLiteral("Call an Instrument"));
  } else if (name == QLatin1String("srb_RT")) {
    b->setToolTip(b->Value() ? QStringLiteral("Real Time Monitor Off") : QStringLiteral("Real Time Monitor On"));
  } else if (name == QLatin1String("srb_SMSLog")) {
    b->setToolTip(b->Value() ? QStringLiteral("Radio Logging Off") : QStringLiteral("Radio Logging On"));
  } else if (name == QLatin1String("srb_print")) {
    QWidget* child = ActiveChild();
    // A child that is not a log, where ChildLogIndex is 0 or less, keeps the previous tip.
    if (ChildLogIndex(child) <= 0) return;
    const QVariant isGraph = child->property("IsGraph");
    // A child without an IsGraph property counts as a graph.
    b->setToolTip(!isGraph.isValid() || isGraph.toBool() ? QStringLiteral("Print Graph")
                                                         : QStringLiteral("Print Data"));
  }
}

}  // namespace zurozi
