/*
 * Edits one sensor site's channel type and up to three channel parameters in place in the current
 * sensor registry, and puts them back as they were if the dialog is dismissed. The constructor
 * lays out the widgets and then runs Form_Load. Form_Load saves the opening type and parameters
 * and picks one of two layouts: a single pipe-diameter box when LevelSource is 40, otherwise a
 * channel or flume list filled by InitChannelList. Box edits and the flume-size list write into
 * work_ in stored units. cmd_OK_Click checks the boxes and copies work_ into the site, while
 * reject restores the saved values.
 */
#include "tools/ui/frm_chanparams.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <optional>

#include "core/channeldefs.h"
#include "core/sensorregistry.h"
#include "core/units.h"
#include "platform/prompts.h"
#include "platform/formfit.h"
#include "tools/hydraulics.h"

namespace zurozi {

namespace {

// Every method reaches the site through this function and gets a reference into the registry. An
// empty registry is first replaced by the default one, and an out-of-range index falls back to
// site 0, so the result always refers to an existing site.
SensorSite& siteOf(std::int16_t idx) {
  SensorRegistry& reg = CurrentSensorRegistry();
  if (reg.sites.empty()) reg = DefaultSensorRegistry();
  if (idx < 0 || std::size_t(idx) >= reg.sites.size()) idx = 0;
  return reg.sites[std::size_t(idx)];
}

// Three decimals are always shown, so 2.5 displays as "2.500".
QString fixed3(double v) { return QString::number(v, 'f', 3); }

// A box's number: the whole text is one finite number, blanks around it
// allowed ("1.5", " 2 ", "-2"); none for an empty text, text beside the
// number ("1.5x"), or infinity and no-number.
std::optional<double> boxNumber(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);  // C locale, leading and trailing blanks ignored
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// These captions belong to pure factors rather than lengths. Their boxes are shown and stored as
// typed, with no level-unit conversion.
bool unconvertedLabel(const QString& caption) {
  return caption == QLatin1String("Slope") || caption == QLatin1String("K") || caption == QLatin1String("N");
}

// A flume's stored ChannelType is its position in this list plus 10, so "Parshall" is stored as 11
// and "Custom" as 18.
const QStringList FlumeKinds{QStringLiteral("V Notch"),      QStringLiteral("Parshall"),
                             QStringLiteral("Palmer Bowlus"), QStringLiteral("Leopold Lagco"),
                             QStringLiteral("Rect. Weir"),    QStringLiteral("Rect. Weir w/EC"),
                             QStringLiteral("Khafagi"),       QStringLiteral("Trapezoidal"),
                             QStringLiteral("Custom")};

// The kind is a FlumeKinds position. Kinds with a fixed set of sizes (0 to 3 and 7) return them in
// order, and the chosen position is what gets stored. The other kinds return an empty list.
QStringList sizeList(int kind) {
  const QString deg = QString(QChar(176));
  switch (kind) {
    case 0: return {"22.5" + deg, "30" + deg, "45" + deg, "60" + deg, "90" + deg};
    case 1: return {"1 inch", "2 inch", "3 inch", "6 inch", "9 inch", "12 inch", "18 inch", "24 inch", "36 inch", "48 inch"};
    case 2: return {"4 inch", "6 inch", "8 inch", "10 inch", "12 inch", "15 inch", "18 inch", "21 inch", "24 inch", "42 inch"};
    case 3: return {"6 inch", "8 inch", "10 inch", "12 inch", "18 inch", "24 inch", "30 inch", "36 inch"};
    case 7: return {"Small", "Large", "Extra Large"};
    default: return {};
  }
}

}  // namespace

// Positions and sizes are given in the form's layout units and converted by FormScale. The
// text-box and combo signals are connected before Form_Load runs, so the texts it sets already
// reach txt_Parameters_Change.
frm_ChanParams::frm_ChanParams(std::int16_t siteIdx, QWidget* parent) : QDialog(parent), SiteIDX(siteIdx) {
  setWindowTitle(QStringLiteral("Channel Setup"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  const FormScale scale(this);
  auto place = [&](QWidget* w, int l, int t, int width, int height) { scale.place(w, l, t, width, height); };
  lbl_channel = new QLabel(QStringLiteral("Channel Type"), this);
  place(lbl_channel, 120, 120, 1995, 240);
  cmb_ChanType = new QComboBox(this);
  place(cmb_ChanType, 120, 360, 2295, 315);
  cmb_FlumeType = new QComboBox(this);
  place(cmb_FlumeType, 120, 540, 2295, 315);
  cmb_FlumeType->hide();
  const char* captions[] = {"First parameter", "Second parameter", "Third parameter"};
  for (int i = 0; i < 3; ++i) {
    lbl_ParamLabels[i] = new QLabel(QString::fromLatin1(captions[i]), this);
    place(lbl_ParamLabels[i], 120, 780 + 600 * i, 2175, 195);
    txt_Parameters[i] = new QLineEdit(QStringLiteral("Text%1").arg(i), this);
    place(txt_Parameters[i], 120, 1020 + 600 * i, 2295, 285);
    connect(txt_Parameters[i], &QLineEdit::textChanged, this, [this, i] { txt_Parameters_Change(i); });
  }
  cmd_OK = new QPushButton(QStringLiteral("OK"), this);
  place(cmd_OK, 2580, 1620, 1035, 375);
  cmd_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  place(cmd_Cancel, 2580, 2160, 1035, 375);
  cmd_CreateChan = new QPushButton(QStringLiteral("Channels"), this);
  place(cmd_CreateChan, 2580, 1080, 1035, 375);
  cmd_CreateChan->hide();
  cmd_CreateChan->setEnabled(false);
  setFixedSize(scale.size(3780, 2610));
  connect(cmd_OK, &QPushButton::clicked, this, &frm_ChanParams::cmd_OK_Click);
  connect(cmd_Cancel, &QPushButton::clicked, this, &frm_ChanParams::cmd_Cancel_Click);
  connect(cmb_ChanType, &QComboBox::currentIndexChanged, this, [this] { cmb_ChanType_Click(); });
  connect(cmb_FlumeType, &QComboBox::currentIndexChanged, this, [this] { cmb_FlumeType_Click(); });
  Form_Load();
}

// A parameter the site does not have reads as 0.
float frm_ChanParams::storedParam(std::size_t i) const {
  const SensorSite& s = siteOf(SiteIDX);
  return i < s.ChannelParams.size() ? s.ChannelParams[i] : 0.0f;
}

// A converted value is shown as the stored value times levelFactor_. With a factor of 12, a stored
// 0.5 shows as "6.000". Setting the text fires textChanged, which writes the shown, rounded value
// back into work_[box] in stored units.
void frm_ChanParams::showParam(int box, float stored, bool converted) {
  txt_Parameters[box]->setText(fixed3(converted ? double(stored) * levelFactor_ : double(stored)));
}

void frm_ChanParams::Form_Load() {
  loading_ = true;
  SensorSite& site = siteOf(SiteIDX);
  openedType_ = site.ChannelType;
  openedParams_ = site.ChannelParams;
  // When the unit has no factor, the factor becomes 0. Length boxes then show 0.000, and typed
  // lengths are ignored by txt_Parameters_Change.
  const auto factor = UnitsTableFactor(0, site.LevelUnit);
  levelFactor_ = factor ? *factor : 0.0f;
  unit_ = UnitLabel(1, site.LevelUnit);
  work_ = site.ChannelParams;
  // This and the padding below change the registry directly. reject undoes them from openedType_
  // and openedParams_.
  if (site.ChannelType < 0) site.ChannelType = 0;
  // For LevelSource 40 only box 0 is used. It moves up to the channel-type row, everything else is
  // hidden, and the three buttons sit in one row.
  if (site.LevelSource == 40) {
    lbl_ParamLabels[0]->move(lbl_ParamLabels[0]->x(), lbl_channel->y());
    txt_Parameters[0]->move(txt_Parameters[0]->x(), cmb_ChanType->y());
    lbl_ParamLabels[0]->setText(QStringLiteral("Full Pipe I.D. (") + unit_ + QLatin1Char(')'));
    showParam(0, storedParam(0), true);
    for (QWidget* w : {static_cast<QWidget*>(cmb_ChanType), static_cast<QWidget*>(cmb_FlumeType),
                       static_cast<QWidget*>(lbl_channel), static_cast<QWidget*>(lbl_ParamLabels[1]),
                       static_cast<QWidget*>(lbl_ParamLabels[2])})
      w->hide();
    for (int i : {1, 2}) {
      txt_Parameters[i]->hide();
      txt_Parameters[i]->setEnabled(false);
    }
    const int top = cmd_CreateChan->y();
    // Equal gaps around three equal buttons: with a width of 400 and buttons of 100, the gap is 25
    // and the buttons start at 25, 150 and 275.
    const int gap = (width() - 3 * cmd_OK->width()) / 4;
    cmd_CreateChan->move(gap, top);
    cmd_OK->move(cmd_CreateChan->x() + cmd_CreateChan->width() + gap, top);
    cmd_Cancel->move(cmd_OK->x() + cmd_OK->width() + gap, top);
    setFixedHeight(2 * lbl_channel->y() + top + cmd_OK->height());
    lastBuiltIn_ = 3;
  } else {
    // Three parameters are guaranteed here. A missing third one starts at 12 when LevelSource is
    // 20 and at 0 otherwise.
    if (site.ChannelParams.size() < 3) {
      const std::size_t had = site.ChannelParams.size();
      site.ChannelParams.resize(3, 0.0f);
      if (had <= 2) site.ChannelParams[2] = site.LevelSource == 20 ? 12.0f : 0.0f;
      work_ = site.ChannelParams;
    }
    // Box 2 (range or offset) moves to the top row, and the type list with boxes 0 and 1 moves
    // down one row of 600 layout units to make room.
    lbl_ParamLabels[2]->move(lbl_ParamLabels[2]->x(), lbl_channel->y());
    txt_Parameters[2]->move(txt_Parameters[2]->x(), cmb_ChanType->y());
    lbl_ParamLabels[2]->setText((site.LevelSource == 20 ? QStringLiteral("Maximum Range (") : QStringLiteral("Level Offset (")) +
                                unit_ + QLatin1Char(')'));
    showParam(2, storedParam(2), true);
    const int shift = FormScale(this).y(600);
    for (QWidget* w : {static_cast<QWidget*>(lbl_channel), static_cast<QWidget*>(cmb_ChanType),
                       static_cast<QWidget*>(lbl_ParamLabels[0]), static_cast<QWidget*>(txt_Parameters[0]),
                       static_cast<QWidget*>(lbl_ParamLabels[1]), static_cast<QWidget*>(txt_Parameters[1])})
      w->move(w->x(), w->y() + shift);
    InitChannelList();
  }
  // Captions set above show whole; the window holds what it shows.
  for (QWidget* w : {static_cast<QWidget*>(lbl_channel), static_cast<QWidget*>(lbl_ParamLabels[0]),
                     static_cast<QWidget*>(lbl_ParamLabels[1]), static_cast<QWidget*>(lbl_ParamLabels[2]),
                     static_cast<QWidget*>(cmd_OK), static_cast<QWidget*>(cmd_Cancel),
                     static_cast<QWidget*>(cmd_CreateChan)})
    GrowToText(w);
  FitWindow(this, size(), true);
  CentreOnDesktop(this);
  // Cancelled stays true unless cmd_OK_Click completes, so closing the window any other way reads
  // as cancelled.
  Cancelled = true;
  loading_ = false;
}

// The list is filled with its signal blocked, and cmb_ChanType_Click is then called once by hand,
// so the parameter rows are set up exactly once.
void frm_ChanParams::InitChannelList() {
  const SensorSite& site = siteOf(SiteIDX);
  QSignalBlocker block(cmb_ChanType);
  cmb_ChanType->clear();
  int select = 0;
  // ChannelType 10 to 100 means flume mode, and the list shows the flume kinds. For example, a
  // ChannelType of 14 selects "Rect. Weir".
  if (site.ChannelType >= 10 && site.ChannelType <= 100) {
    cmb_ChanType->addItems(FlumeKinds);
    lbl_channel->setText(QStringLiteral("Flume Type"));
    flume_ = true;
    lastBuiltIn_ = 9;
    select = site.ChannelType - 10;
  } else {
    flume_ = false;
    lbl_channel->setText(QStringLiteral("Channel Type"));
    QStringList users;
    const ChannelDefs& defs = CurrentChannelDefs();
    // User channel definitions start at index 1 and are listed by name in case-insensitive order.
    // They follow the four built-in shapes and a separator at position 4, so the first user name
    // sits at position 5.
    for (std::size_t n = 1; n < defs.defs.size(); ++n) users << defs.defs[n].Name;
    users.sort(Qt::CaseInsensitive);
    cmb_ChanType->addItems({QStringLiteral("Square"), QStringLiteral("Round"), QStringLiteral("Trapezoid"), QStringLiteral("Egg")});
    if (!users.isEmpty()) {
      cmb_ChanType->addItem(QStringLiteral("------"));
      cmb_ChanType->addItems(users);
    }
    lastBuiltIn_ = 3;
    // Types 0 to 100 select by position. A type of 101 or more means user definition type minus
    // 100, found by matching its name from position 4 on. If no name matches, or the position is
    // out of range, the first item is selected.
    if (site.ChannelType < 101) {
      select = site.ChannelType;
    } else {
      select = -1;
      const std::size_t n = std::size_t(site.ChannelType - 100);
      if (n < defs.defs.size())
        for (int i = 4; i < cmb_ChanType->count(); ++i)
          if (cmb_ChanType->itemText(i) == defs.defs[n].Name) select = i;
    }
  }
  if (select < 0 || select >= cmb_ChanType->count()) select = 0;
  cmb_ChanType->setCurrentIndex(select);
  block.unblock();
  cmb_ChanType_Click();
}

// Box 1 is cleared and disabled on every change. Only the trapezoid shape (its slope) and the
// Custom flume (its N) enable it again.
void frm_ChanParams::cmb_ChanType_Click() {
  const int index = cmb_ChanType->currentIndex();
  const QPalette boxColours = txt_Parameters[0]->palette();
  lbl_ParamLabels[1]->clear();
  txt_Parameters[1]->clear();
  txt_Parameters[1]->setEnabled(false);
  auto lengthRow = [&](const QString& caption) {
    lbl_ParamLabels[0]->setText(caption + QStringLiteral(" (") + unit_ + QLatin1Char(')'));
    showParam(0, storedParam(0), true);
    txt_Parameters[0]->setVisible(true);
    txt_Parameters[0]->setEnabled(true);
  };
  if (!flume_) {
    cmb_FlumeType->hide();
    switch (index) {
      case 0: lengthRow(QStringLiteral("Width")); break;
      case 1: lengthRow(QStringLiteral("Channel ID")); break;
      case 2:
        lengthRow(QStringLiteral("Width"));
        lbl_ParamLabels[1]->setText(QStringLiteral("Slope"));
        showParam(1, storedParam(1), false);
        txt_Parameters[1]->setEnabled(true);
        break;
      case 3: lengthRow(QStringLiteral("Height")); break;
      default: lengthRow(QStringLiteral("Channel Height")); break;
    }
    // Box 1 takes the palette box 0 had when this method started.
    txt_Parameters[1]->setPalette(boxColours);
    return;
  }
  // In flume mode a size list takes box 0's place by default. Kinds 4 to 6 instead use a width
  // box, and Custom (8) uses the plain K and N boxes.
  lbl_ParamLabels[0]->setText(QStringLiteral("Flume Size"));
  txt_Parameters[0]->hide();
  txt_Parameters[0]->setEnabled(false);
  cmb_FlumeType->setGeometry(txt_Parameters[0]->geometry());
  cmb_FlumeType->show();
  QSignalBlocker block(cmb_FlumeType);
  cmb_FlumeType->clear();
  if (index >= 4 && index <= 6) {
    cmb_FlumeType->hide();
    lengthRow(QStringLiteral("Width"));
  } else if (index == 8) {
    cmb_FlumeType->hide();
    lbl_ParamLabels[0]->setText(QStringLiteral("K"));
    showParam(0, storedParam(0), false);
    txt_Parameters[0]->setVisible(true);
    txt_Parameters[0]->setEnabled(true);
    lbl_ParamLabels[1]->setText(QStringLiteral("N"));
    showParam(1, storedParam(1), false);
    txt_Parameters[1]->setEnabled(true);
  } else {
    // The stored parameter 0 is truncated to a list position. A value outside the list selects the
    // first size. Signals stay blocked while the list is refilled, so cmb_FlumeType_Click is
    // called once by hand afterwards.
    const QStringList sizes = sizeList(index);
    cmb_FlumeType->addItems(sizes);
    const int pos = int(storedParam(0));
    cmb_FlumeType->setCurrentIndex(pos >= 0 && pos < sizes.size() ? pos : 0);
    block.unblock();
    cmb_FlumeType_Click();
  }
}

void frm_ChanParams::cmb_FlumeType_Click() {
  if (work_.empty()) work_.resize(1, 0.0f);
  // The chosen size is kept as its list position, held in a float.
  work_[0] = float(cmb_FlumeType->currentIndex());
}

// Text that is not a number leaves work_ unchanged. work_ grows as needed, so any box can be
// written.
void frm_ChanParams::txt_Parameters_Change(int index) {
  const std::optional<double> number = boxNumber(txt_Parameters[index]->text());
  if (!number) return;
  const double v = *number;
  if (work_.size() <= std::size_t(index)) work_.resize(std::size_t(index) + 1, 0.0f);
  const bool plain = unconvertedLabel(lbl_ParamLabels[index]->text());
  // Lengths are divided back by the factor, so with a factor of 12, typing 6 stores 0.5. With no
  // factor a length is not stored at all.
  if (!plain && levelFactor_ == 0) return;
  work_[std::size_t(index)] = float(plain ? v : v / levelFactor_);
}

void frm_ChanParams::cmd_OK_Click() {
  // Every enabled box needs a number; an offset may be 0 or negative, every
  // other length or factor must be greater than 0.
  for (int i = 0; i < 3; ++i) {
    // Disabled boxes, such as box 0 hidden behind the flume size list, are not checked.
    if (!txt_Parameters[i]->isEnabled()) continue;
    const QString caption = lbl_ParamLabels[i]->text();
    const std::optional<double> v = boxNumber(txt_Parameters[i]->text());
    const bool offset = caption.contains(QStringLiteral("Offset"));
    if (v && (offset || *v > 0)) continue;
    prompts().MsgBox(caption + (offset ? QStringLiteral(" must be a number") : QStringLiteral(" must be greater than 0")),
                     mb::Critical, QStringLiteral("Invalid Parameter"));
    return;
  }
  SensorSite& site = siteOf(SiteIDX);
  const int index = cmb_ChanType->currentIndex();
  // Positions past the built-in items and the separator are user channels. In flume mode
  // lastBuiltIn_ is 9 and the list has nine items, so this branch is never taken there.
  if (index > lastBuiltIn_ + 1) {
    const QString name = cmb_ChanType->currentText();
    const std::int16_t n = FindChannelDef(name);
    if (n < 1) {
      prompts().MsgBox(QStringLiteral("Could not find a reference to the ") + name +
                           QStringLiteral(" channel. Please select a proper channel or create a new one"),
                       mb::Critical, QStringLiteral("Channel not Found"));
      // On a failed lookup the dialog stays open with ChannelType set to 1. Cancelling afterwards
      // restores the original type through reject.
      site.ChannelType = 1;
      return;
    }
    site.ChannelType = std::int16_t(100 + n);
    if (const int e = LoadChannelTable(n))
      prompts().MsgBox(ChannelLoadErrorText(e, name), mb::Critical, QString::fromLatin1(ChannelLoadErrorTitle));
  } else if (site.LevelSource == 40) {
    site.ChannelType = 0;
  } else {
    site.ChannelType = std::int16_t(index + (flume_ ? 10 : 0));
  }
  std::size_t from = 0;
  // For flumes, parameter 0 is the size position taken from work_, so the loop below starts at 1.
  if (flume_) {
    if (site.ChannelParams.empty()) site.ChannelParams.resize(1, 0.0f);
    site.ChannelParams[0] = work_.empty() ? 0.0f : work_[0];
    from = 1;
  }
  // At most the first three parameters are written, and only those the site already has.
  for (std::size_t i = from; i < site.ChannelParams.size() && i < 3; ++i)
    if (txt_Parameters[i]->text() != fixed3(site.ChannelParams[i]) && i < work_.size())
      site.ChannelParams[i] = work_[i];
  Cancelled = false;
  hide();
  accept();
}

void frm_ChanParams::cmd_Cancel_Click() {
  Cancelled = true;
  hide();
  reject();
}

// cmd_Cancel_Click reaches this override too, so every dismissal other than OK restores the type
// and parameters saved by Form_Load.
void frm_ChanParams::reject() {
  Cancelled = true;
  SensorSite& site = siteOf(SiteIDX);
  site.ChannelType = openedType_;
  site.ChannelParams = openedParams_;
  QDialog::reject();
}

}  // namespace zurozi
