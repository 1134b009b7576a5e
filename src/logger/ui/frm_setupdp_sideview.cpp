/*
 * Builds and opens the tall form of the logger setup panel. The constructor makes the base panel
 * with TallSetupPanel, then layOutTall places each control at a fixed twips position scaled by
 * FormScale and widens the picture box and its full-width boxes to whatever their texts need.
 * OpenSetupSideView hosts the panel in the main window when there is one, or loads it on its own
 * otherwise. It then sizes the host to fit, runs Form_Load and shows it.
 */
#include "logger/ui/frm_setupdp_sideview.h"

#include "core/ui/frm_main.h"
#include "logger/ui/frm_datapackrt.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/twips.h"

#include <initializer_list>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

namespace zurozi {
namespace {

// Positions are in twips and are turned into pixels by FormScale::place when Put applies them.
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

void Put(const FormScale& scale, QWidget* w, const Place& p) { scale.place(w, p.left, p.top, p.width, p.height); }

}  // namespace

frm_setupDP_SideView::frm_setupDP_SideView(QWidget* parent) : frm_setupDP(TallSetupPanel, parent) {
  setObjectName(QStringLiteral("frm_setupDP_SideView"));
  layOutTall();
  chk_Wrapping()->setChecked(true);
  lbl_estimate()->setText(QStringLiteral("Estimated Wrapping Time"));
}

void frm_setupDP_SideView::layOutTall() {
  const FormScale scale(this);
  // Runs before the controls are placed and before ContentSize is measured below, so the status,
  // start and end boxes already have their minimum sizes for their longest texts.
  reserveTextRoom();
  Put(scale, Label1(), kLabel1);
  Put(scale, cmb_Interval(), kInterval);
  Put(scale, chk_BatProfile(), kProfile);
  Put(scale, chk_Wrapping(), kWrapping);
  Put(scale, Frame1(), kFrame1);
  Put(scale, Label3(), kLabel3);
  Put(scale, lbl_CurrentStat(), kStatus);
  lbl_CurrentStat()->setWordWrap(true);
  Put(scale, lbl_start(), kStartCaption);
  Put(scale, lbl_StartTime(), kStart);
  Put(scale, lbl_estimate(), kEstimate);
  Put(scale, lbl_EndTime(), kEnd);
  Put(scale, cmd_Close(), kSensorId);
  Put(scale, cmd_TestEEP(), kTestEep);
  Put(scale, Picture2(), kPicture2);
  Put(scale, cmd_ReadDPSetup(), kRead);
  Put(scale, cmd_WriteDPsetup(), kWrite);
  // Boxes grown to their texts push the picture box wider; the buttons
  // below share its width.
  const QSize content = ContentSize(Picture1());
  // The design width holds unless the content is wider. At 15 twips per pixel, 3975 twips gives
  // 265 px and the 60-twip margin gives 4 px, so a narrower content leaves inner at 265 - 8 = 257
  // px.
  const int width = std::max(scale.x(kPicture1.width), content.width());
  Picture1()->setFixedSize(width, std::max(scale.y(kPicture1.height), content.height()));
  const int inner = width - 2 * scale.x(kFrame1.left);
  // Each box is only ever widened to inner, never narrowed, so a box already wider keeps its
  // width.
  for (QWidget* w : std::initializer_list<QWidget*>{Frame1(), Label3(), lbl_CurrentStat(), lbl_start(),
                                                    lbl_StartTime(), lbl_estimate(), lbl_EndTime()})
    w->resize(std::max(w->width(), inner), w->height());
}

frm_setupDP_SideView* OpenSetupSideView(frm_DataPackRT& master) {
  auto* panel = new frm_setupDP_SideView;
  panel->MyRTMaster = &master;
  // With a main window, the panel becomes one of its subwindows carrying only Qt::SubWindow and
  // Qt::CustomizeWindowHint.
  if (frm_main* m = MainForm()) {
    QMdiSubWindow* sub = m->AddChild(panel);
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint);
  } else {
    Forms::Load(panel);
  }
  QWidget* host = Forms::Host(panel);
  const QMargins frame = Forms::HostFrame(panel);
  // The host is sized from the panel's twips size, then expanded so that the picture box, the
  // host's frame margins and 8 extra pixels each way still fit.
  host->resize(QSize(TwipsToPixels(frm_setupDP_SideView::WidthTwips, host),
                     TwipsToPixels(frm_setupDP_SideView::HeightTwips, host))
                   .expandedTo(panel->Picture1()->size() + QSize(frame.left() + frame.right() + 8,
                                                                  frame.top() + frame.bottom() + 8)));
  panel->Form_Load();  // places it below the status window
  Forms::Host(panel)->show();
  return panel;
}

}  // namespace zurozi
