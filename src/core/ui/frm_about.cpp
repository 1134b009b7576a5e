/*
 * Builds the modal About box and reacts to clicks on its two pictures. The constructor lays out a
 * fixed-size grid: the version label in row 0, the fixed text lines below it, a painted banner
 * across the bottom and a painted picture down the right. Clicks reach the handlers through an
 * event filter on the two picture labels, not through signals: a left release on the banner calls
 * OpenUrl, and a Ctrl-only right release on the side picture shows the tracking numbers.
 * mnu_about_Click copies the main window's error values into the box before exec, because the
 * side-picture handler reads them.
 */
#include "core/ui/frm_about.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "core/types.h"
#include "core/ui/frm_main.h"
#include "core/ui/gradient.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/prompts.h"

namespace zurozi {

// Default opener that hands the address to the desktop's browser. It is a replaceable
// std::function, so Image1_Click checks that it is non-empty before calling it.
std::function<void(const QString&)> frm_About::OpenUrl = [](const QString& address) {
  QDesktopServices::openUrl(QUrl(address));
};

namespace {
// Every text in the box uses this bold face. setPointSizeF keeps fractional sizes such as 8.25.
QFont aboutFont(double points) {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSizeF(points);
  f.setBold(true);
  return f;
}

// The maker's banner along the bottom: the name and the web address.
QPixmap bannerPicture() {
  // The name goes in the upper band (the rect shrunk 20 px at the bottom) and the address in the
  // band from y 24 to y 44.
  QPixmap pm(360, 48);
  pm.fill(QColor(0, 0, 128));
  QPainter p(&pm);
  p.setPen(Qt::white);
  p.setFont(aboutFont(12));
  p.drawText(pm.rect().adjusted(8, 0, -8, -20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Torvik Instruments"));
  p.setFont(aboutFont(8.25));
  p.drawText(pm.rect().adjusted(8, 24, -8, -4), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromLatin1(MakerWebAddress));
  return pm;
}

// The instrument picture at the right: a transducer over a channel.
QPixmap sidePicture() {
  QPixmap pm(96, 160);
  pm.fill(QColor(192, 192, 192));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 128, 128));
  p.drawRect(36, 10, 24, 40);
  p.setPen(QPen(QColor(0, 0, 128), 2, Qt::DashLine));
  // Each arc is 12 px wider and starts 6 px further left, so all four stay centred on x 48. For k
  // 0 the arc spans 28 to 68; for k 3 it spans 10 to 86. Angles are in sixteenths of a degree, so
  // each arc is the lower half of its ellipse.
  for (int k = 0; k < 4; ++k) p.drawArc(28 - 6 * k, 50 + 8 * k, 40 + 12 * k, 20, 180 * 16, 180 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 255));
  p.drawRect(0, 120, 96, 40);
  return pm;
}
}  // namespace

// The minor number is padded to two digits: (3, 0) gives "V3.00" and (3, 5) gives "V3.05", with
// BrandWord in front.
QString AboutVersionLine(int major, int minor) {
  return QString::fromLatin1(BrandWord) + QStringLiteral("Zurozi V%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

frm_About::frm_About(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frm_About"));
  setWindowTitle(QStringLiteral("About Torvik Zurozi"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFont(aboutFont(8.25));

  auto* grid = new QGridLayout(this);
  label3_ = new QLabel(this);
  label3_->setObjectName(QStringLiteral("Label3"));
  label3_->setFont(aboutFont(9.75));
  grid->addWidget(label3_, 0, 0);

  const char* lines[] = {
      "Field software for the Torvik ultrasonic flow, level and energy instruments",
      "and the Torvik level/velocity logger.",
      "Copyright \xC2\xA9 Torvik Instruments. All rights reserved.",
      "",
      "Torvik Instruments, 1 Harbour Road, Example Bay",
      "Telephone +1 555 0100   Fax +1 555 0101",
      "Service: support@torvik-instruments.example",
      "Web: www.torvik-instruments.example",
  };
  // Row 0 holds the version label and the eight text lines take rows 1 to 8, so row ends at 9 for
  // the banner.
  int row = 1;
  for (const char* line : lines) {
    auto* l = new QLabel(QString::fromUtf8(line), this);
    l->setFont(aboutFont(9.75));
    grid->addWidget(l, row++, 0);
  }

  image1_ = new QLabel(this);
  image1_->setObjectName(QStringLiteral("Image1"));
  image1_->setPixmap(bannerPicture());
  image1_->setCursor(Qt::PointingHandCursor);
  image1_->setToolTip(QString::fromLatin1(MakerWebAddress));
  image1_->installEventFilter(this);
  grid->addWidget(image1_, row, 0, 1, 2);

  image2_ = new QLabel(this);
  image2_->setObjectName(QStringLiteral("Image2"));
  image2_->setPixmap(sidePicture());
  image2_->setScaledContents(true);
  image2_->setFrameStyle(QFrame::Box | QFrame::Plain);
  image2_->installEventFilter(this);
  // The side picture spans rows 0 to 8 of column 1, beside the version and text lines.
  grid->addWidget(image2_, 0, 1, row, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  Forms::Load(this);
  Form_Load();
}

void frm_About::Form_Load() {
  // The text is set before adjustSize so the box is sized to it, and the box is centred only after
  // it has its final size.
  label3_->setText(AboutVersionLine(ZUROZI_VERSION_MAJOR, ZUROZI_VERSION_MINOR));
  adjustSize();
  CentreOnDesktop(this);
  PaintFormGradient(*this, palette().color(QPalette::Window), 0);
}

void frm_About::Image1_Click() {
  if (OpenUrl) OpenUrl(QString::fromLatin1(MakerWebAddress));
}

// Ctrl + right-click (no other modifier) shows the tracking numbers, when
// there are any.
void frm_About::Image2_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift) {
  // A TrackCode of 0 means there is nothing to show.
  if (TrackCode == 0 || button != Qt::RightButton) return;
  // The mask takes in Shift, Ctrl and Alt, so combinations such as Ctrl+Shift are turned away.
  if ((shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier) return;
  prompts().MsgBox(QStringLiteral("Tracking: %1 : %2").arg(TrackCode).arg(TypeCode), mb::OkOnly | mb::Information,
                   QStringLiteral("Tracker"));
}

bool frm_About::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (watched == image1_ && me->button() == Qt::LeftButton) Image1_Click();
    if (watched == image2_) Image2_MouseUp(me->button(), me->modifiers());
  }
  // The base result is returned, so the labels still get their own events.
  return QDialog::eventFilter(watched, e);
}

void mnu_about_Click(frm_main& main) {
  // The box lives on the stack, and exec blocks until the box is closed.
  frm_About box(&main);
  if (main.ErrorTrackSum != 0) box.setWindowTitle(box.windowTitle() + QStringLiteral("*"));
  box.TrackCode = main.ErrorTrackSum;
  box.TypeCode = main.LastErrorNumber;
  box.exec();
}

}  // namespace zurozi
