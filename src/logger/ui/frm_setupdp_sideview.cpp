#include "logger/ui/frm_setupdp_sideview.h"

#include "core/ui/frm_main.h"
#include "logger/ui/frm_datapackrt.h"
#include "platform/forms.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

namespace zurozi {
namespace {

struct Place {
  int left, top, width, height;  // twips, in the control's container
};

constexpr Place kPicture1{0, 0, 3975, 4695};
// In the "Settings" frame.
constexpr Place kLabel1{120, 300, 1335, 255};
constexpr Place kInterval{1500, 240, 2235, 315};
constexpr Place kProfile{120, 720, 3615, 255};
constexpr Place kWrapping{120, 1080, 3615, 255};
// In Picture1, top to bottom.
constexpr Place kFrame1{60, 0, 3855, 1515};
constexpr Place kLabel3{60, 1620, 3855, 240};
constexpr Place kStatus{60, 1860, 3855, 615};
constexpr Place kStartCaption{60, 2580, 3855, 240};
constexpr Place kStart{60, 2820, 3855, 315};
constexpr Place kEstimate{60, 3240, 3855, 240};
constexpr Place kEnd{60, 3480, 3855, 315};
constexpr Place kSensorId{60, 3900, 3855, 165};
constexpr Place kTestEep{60, 3900, 1875, 165};
constexpr Place kPicture2{60, 3900, 3855, 165};
constexpr Place kRead{60, 4140, 1875, 495};
constexpr Place kWrite{2040, 4140, 1875, 495};

void Put(QWidget* w, const Place& p) { PlaceInTwips(w, p.left, p.top, p.width, p.height); }

}  // namespace

frm_setupDP_SideView::frm_setupDP_SideView(QWidget* parent) : frm_setupDP(TallSetupPanel, parent) {
  setObjectName(QStringLiteral("frm_setupDP_SideView"));
  layOutTall();
  chk_Wrapping()->setChecked(true);
  lbl_estimate()->setText(QStringLiteral("Estimated Wrapping Time"));
}

void frm_setupDP_SideView::layOutTall() {
  Picture1()->setFixedSize(TwipsToPixels(kPicture1.width, this), TwipsToPixels(kPicture1.height, this));
  Put(Label1(), kLabel1);
  Put(cmb_Interval(), kInterval);
  Put(chk_BatProfile(), kProfile);
  Put(chk_Wrapping(), kWrapping);
  Put(Frame1(), kFrame1);
  Put(Label3(), kLabel3);
  Put(lbl_CurrentStat(), kStatus);
  lbl_CurrentStat()->setWordWrap(true);
  Put(lbl_start(), kStartCaption);
  Put(lbl_StartTime(), kStart);
  Put(lbl_estimate(), kEstimate);
  Put(lbl_EndTime(), kEnd);
  Put(cmd_Close(), kSensorId);
  Put(cmd_TestEEP(), kTestEep);
  Put(Picture2(), kPicture2);
  Put(cmd_ReadDPSetup(), kRead);
  Put(cmd_WriteDPsetup(), kWrite);
}

frm_setupDP_SideView* OpenSetupSideView(frm_DataPackRT& master) {
  auto* panel = new frm_setupDP_SideView;
  panel->MyRTMaster = &master;
  if (frm_main* m = MainForm()) {
    QMdiSubWindow* sub = m->AddChild(panel);
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint);
  } else {
    Forms::Load(panel);
  }
  QWidget* host = Forms::Host(panel);
  host->resize(TwipsToPixels(frm_setupDP_SideView::WidthTwips, host),
               TwipsToPixels(frm_setupDP_SideView::HeightTwips, host));
  panel->Form_Load();  // places it below the status window
  Forms::Host(panel)->show();
  return panel;
}

}  // namespace zurozi
