#include "logger/ui/frm_datapackrt.h"

#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_units.h"
#include "core/ui/gradient.h"
#include "core/units.h"
#include "core/waits.h"
#include "link/ui/comm.h"
#include "link/ui/linkcommands.h"
#include "logger/loggerestimates.h"
#include "logger/loggerheader.h"
#include "logger/loggermonitor.h"
#include "logger/ui/frm_realtime.h"
#include "logger/ui/frm_setupdp.h"
#include "logger/ui/loggerinstall.h"
#include "logger/ui/loggerlink.h"
#include "logger/ui/loggerservicelink.h"
#include "platform/chartcontrol.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/palette.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "platform/waitguard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace zurozi {

std::int16_t RTSiteIndex = 0;

namespace {

constexpr int kPollMs = 12000;
constexpr int kCloseWaitMs = 1500;
constexpr int kShutdownWaitMs = 1000;
constexpr int kWindowHeightTwips = 2310;
constexpr int kPicture1Width = 5190, kPicture1Height = 2190;
constexpr int kErrorUnloadedInLoad = 364;

SensorSite* SiteAt(int index) {
  auto& sites = CurrentSensorRegistry().sites;
  return index >= 0 && std::size_t(index) < sites.size() ? &sites[std::size_t(index)] : nullptr;
}

void SetColours(QLabel* l, int back, int fore) {
  QPalette p = l->palette();
  p.setColor(QPalette::Window, PaletteColor(back));
  p.setColor(QPalette::WindowText, PaletteColor(fore));
  l->setPalette(p);
  l->setAutoFillBackground(true);
}

QMdiSubWindow* AddFixedChild(QWidget* w) {
  frm_main* m = MainForm();
  if (!m) {
    Forms::Load(w);
    return nullptr;
  }
  QMdiSubWindow* sub = m->AddChild(w);
  sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint);
  return sub;
}

}  // namespace

void PlaceInTwips(QWidget* window, int left, int top, int width, int height) {
  if (!window) return;
  QWidget* host = Forms::Host(window);
  // Edges rounded, not sizes: windows placed edge to edge meet exactly.
  const int x = TwipsToPixels(left, host), y = TwipsToPixels(top, host);
  host->setGeometry(x, y, std::max(TwipsToPixels(left + width, host) - x, 1),
                    std::max(TwipsToPixels(top + height, host) - y, 1));
}

frm_DataPackRT::frm_DataPackRT(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frm_DataPackRT"));
  // The frame shows no caption; the Window menu lists the window by it.
  setWindowTitle(QStringLiteral("Real Time Monitor"));
  buildWindow();
  timer_ = new QTimer(this);
  timer_->setInterval(kPollMs);
  connect(timer_, &QTimer::timeout, this, &frm_DataPackRT::tmr_RTDataPack_Timer);
}

frm_DataPackRT::~frm_DataPackRT() = default;

void frm_DataPackRT::buildWindow() {
  picture1_ = new QWidget(this);
  picture1_->setObjectName(QStringLiteral("Picture1"));
  auto* g = new QGridLayout(picture1_);
  g->setContentsMargins(2, 2, 2, 2);
  g->addWidget(new QLabel(QStringLiteral("Site Name:"), picture1_), 0, 0);
  siteName_ = new QLineEdit(picture1_);
  g->addWidget(siteName_, 0, 1, 1, 2);
  id_ = new QLabel(picture1_);
  id_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  g->addWidget(id_, 0, 3);
  g->addWidget(new QLabel(QStringLiteral("Data:"), picture1_), 1, 0);
  datLife_ = new QLabel(picture1_);
  g->addWidget(datLife_, 1, 1);
  dataCap_ = new QWidget(picture1_);
  dataCap_->setObjectName(QStringLiteral("pct_datacap"));
  usedSpace_ = new QLabel(QStringLiteral("500.0KB"), dataCap_);
  g->addWidget(dataCap_, 1, 2, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Battery:"), picture1_), 2, 0);
  batLife_ = new QLabel(picture1_);
  g->addWidget(batLife_, 2, 1);
  batteries_ = new QWidget(picture1_);
  batteries_->setObjectName(QStringLiteral("pct_Batteries"));
  batteries_->setToolTip(QStringLiteral("Main Battery"));
  batteryPercent_ = new QLabel(QStringLiteral("0%"), batteries_);
  g->addWidget(batteries_, 2, 2, 1, 2);
  clickMess_ = new QLabel(QStringLiteral("Double click a graph to display in the main view"), picture1_);
  clickMess_->setObjectName(QStringLiteral("lbl_clickmess"));
  g->addWidget(clickMess_, 3, 0, 1, 3);
  banner_ = new QLabel(picture1_);
  banner_->setObjectName(QStringLiteral("lbl_ErrorStat"));
  banner_->setAlignment(Qt::AlignCenter);
  banner_->setFrameShape(QFrame::Box);
  SetColours(banner_, 14, 0);
  banner_->hide();
  g->addWidget(banner_, 3, 0, 1, 3);
  close_ = new QPushButton(QStringLiteral("Close"), picture1_);
  close_->setObjectName(QStringLiteral("cmd_close"));
  g->addWidget(close_, 3, 3);
  sizeToTexts();
  connect(close_, &QPushButton::clicked, this, &frm_DataPackRT::cmd_Close_Click);
  connect(siteName_, &QLineEdit::editingFinished, this, &frm_DataPackRT::TakeSiteName);
  setMouseTracking(true);
  picture1_->setMouseTracking(true);
  installEventFilter(this);
  picture1_->installEventFilter(this);
}

// Room for the longest texts the labels and gauges take while the monitor
// runs, so that the picture box is laid out once and nothing is cut later.
void frm_DataPackRT::sizeToTexts() {
  const QFontMetrics fm = fontMetrics();
  auto least = [&](QWidget* w, const QString& widest, int lines = 1) {
    w->setMinimumSize(std::max(w->minimumWidth(), fm.horizontalAdvance(widest) + fm.averageCharWidth()),
                      std::max(w->minimumHeight(), lines * fm.lineSpacing() + 4));
  };
  for (QLabel* gauge : {usedSpace_, batteryPercent_}) gauge->setAlignment(Qt::AlignCenter);
  least(usedSpace_, QStringLiteral("100% Full"));
  least(batteryPercent_, QStringLiteral("100%"));
  for (QWidget* gauge : {dataCap_, batteries_}) {
    auto* box = new QHBoxLayout(gauge);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(gauge == dataCap_ ? usedSpace_ : batteryPercent_);
  }
  least(id_, LoggerIdText(8.88f, 88888888));
  least(datLife_, QStringLiteral("<1 Day Left"));
  least(datLife_, QStringLiteral("888 Days Left"));
  least(batLife_, QStringLiteral("8888 D"));
  least(batLife_, QStringLiteral("888 Days"));
  least(banner_, QStringLiteral("Check Serial Connection/Connection Setup"), 2);
  for (const QString& banner : {LostLineBanner(), LostCallBanner()}) {
    const QStringList lines = banner.split(QLatin1Char(BannerBreak));
    for (const QString& line : lines) least(banner_, line, int(lines.size()));
  }
  least(siteName_, QStringLiteral("Site name of the logger"));
  const QSize design = FormScale(this).size(kPicture1Width, kPicture1Height);
  picture1_->setFixedSize(design.expandedTo(picture1_->layout()->sizeHint()));
}

Comm* frm_DataPackRT::comm() const { return MainForm() ? MainForm()->comm() : nullptr; }

std::int16_t frm_DataPackRT::firmware() const { return FirmwareOf(Version); }

void frm_DataPackRT::chooseSite(std::int32_t sensorId) {
  RTSiteIndex = FindSensorSite(sensorId);
  if (RTSiteIndex == -1) RTSiteIndex = AddSensorSite(sensorId);
  if (SensorSite* s = SiteAt(RTSiteIndex)) s->Firmware = firmware();
}

void frm_DataPackRT::setChartUnits() {
  const SensorSite* s = SiteAt(RTSiteIndex);
  if (!s) return;
  if (RTTemperature) RTTemperature->Unit = RTTemperature->LastUnits = s->TemperatureUnit;
  if (RTLevel) RTLevel->Unit = RTLevel->LastUnits = s->LevelUnit;
  if (RTVelocity) RTVelocity->Unit = RTVelocity->LastUnits = std::int16_t(s->TimeUnit * 8 + s->LevelUnit);
}

// The site is the one of the sensor ID the logger reported, the version the
// one it identified itself with: until it has done so they stay blank,
// whatever site or version the defaults give.
const SensorSite* frm_DataPackRT::ReportedSite() const { return statusKnown_ ? SiteAt(RTSiteIndex) : nullptr; }

void frm_DataPackRT::showSiteTexts() {
  const SensorSite* s = ReportedSite();
  siteName_->setText(s ? s->Name : QString());
  id_->setText(LoggerIdText(identityKnown_ ? std::optional<float>(Version) : std::nullopt,
                            s ? std::optional<std::int32_t>(s->Serial) : std::nullopt));
}

void frm_DataPackRT::showBanner(const QString& text, int back, int fore) {
  banner_->setText(text);
  SetColours(banner_, back, fore);
  banner_->show();
  clickMess_->hide();
}

void frm_DataPackRT::setupChart(frm_RealTime* c, std::int16_t measure, bool smallView, float minimum, float minSpan) {
  c->MyRTMaster = this;
  c->Site = RTSiteIndex;
  c->Measure = measure;
  c->SmallView = smallView;
  c->MyMaximum = frm_RealTime::AutoMinimum;
  c->MyMinimum = minimum;
  c->MyMinScaleSpan = minSpan;
  c->Form_Load();
}

frm_RealTime* frm_DataPackRT::chartFor(int role) const {
  switch (ChartRole(role)) {
    case ChartRole::Level: return RTLevel;
    case ChartRole::Velocity: return RTVelocity;
    default: return RTTemperature;
  }
}

int frm_DataPackRT::Form_Load() {
  frm_main* m = MainForm();
  if (!m || !m->RealTimeModeON) {
    Forms::Unload(this);
    return kErrorUnloadedInLoad;
  }
  baseColour_ = palette().color(QPalette::Window);
  LoggerStatusValues v;
  v.batteryA = BatteryA;
  v.batteryB = BatteryB;
  v.logUsed = LoggingUsed;
  std::int16_t result = 0;
  // The load waits on the logger: the window or the program may close meanwhile.
  const WaitGuard alive({this, m, comm()});
  // The logging state shown is this logger's answer: a start that reaches no
  // logger shows none, whatever an earlier query of another instrument left.
  LoggerStateByte = 0;
  if (CommBad) {
    CalBlockValid = false;
    WriteHeaderDefaults(CalBlock);
    setupKnown_ = identityKnown_ = false;
  } else {
    int portError = 0;
    GetDataPackCalBlock(&portError);
    if (alive.Gone()) return kErrorUnloadedInLoad;
    if (portError) return portError;
    RTSiteIndex = 0;
    result = ReadLoggerStatus(*comm(), v, false, firmware());
    if (alive.Gone()) return kErrorUnloadedInLoad;
    BatteryA = v.batteryA;
    BatteryB = v.batteryB;
    LoggingUsed = v.logUsed;
  }
  if (!CommBad) noteAnswer(result);
  // The header was asked for while the logger answered: a later answer does
  // not ask again.
  setupAsked_ = !CommBad && result >= 0;
  CommBad = false;
  RTUpdateStatus = result;
  if (result != 0) v.level = v.velocity = v.temperature = 0;
  chooseSite(v.sensorId);

  // Layout in twips of the main window's client area.
  const QSize client = m->mdiArea()->viewport()->size();
  const int scaleW = PixelsToTwips(client.width(), this), scaleH = PixelsToTwips(client.height(), this);
  const int left = scaleW / 100, top = scaleH / 100;
  BaseWidth = std::int16_t((scaleW - 2 * left) / 3);
  // The status window holds its picture box whole, however large the font;
  // the setup panel beside it is as tall, and the charts start below both.
  AddFixedChild(this);
  const QMargins frame = Forms::HostFrame(this);
  auto needed = [&](const QSize& picture) {
    return QSize(PixelsToTwips(picture.width() + frame.left() + frame.right(), this) + 120,
                 PixelsToTwips(picture.height() + frame.top() + frame.bottom(), this) + 120);
  };
  int width = std::max({kPicture1Width + 120, int(BaseWidth), needed(picture1_->size()).width()});
  int height = std::max(kWindowHeightTwips, needed(picture1_->size()).height());

  RTVelocity = new frm_RealTime;
  RTLevel = new frm_RealTime;
  RTTemperature = new frm_RealTime;
  const ChartColours colours = MonitorColours(CurrentSettings().HighContrastGraphs);
  RTLevel->MyGraphColor = std::int16_t(colours.level);
  RTVelocity->MyGraphColor = std::int16_t(colours.velocity);
  RTTemperature->MyGraphColor = std::int16_t(colours.temperature);
  for (frm_RealTime* c : {RTVelocity.data(), RTLevel.data(), RTTemperature.data()}) AddFixedChild(c);

  const MonitorLayout layout = LayoutForModel(skin, SensorType);
  frm_RealTime* small = chartFor(int(layout.smallView));
  frm_RealTime* main = chartFor(int(layout.mainView));
  setupChart(small, layout.smallMeasure, true, 0.0f, 2.0f);
  setupChart(RTTemperature, measure::DeltaTemp, true, frm_RealTime::AutoMinimum, 12.0f);
  MainView = main;
  setupChart(main, layout.mainMeasure, false, 0.0f, 0.3333f);

  RTCalib = new frm_setupDP;
  RTCalib->MyRTMaster = this;
  AddFixedChild(RTCalib);
  // The setup panel beside the status window, two base widths while the
  // workspace has room, never narrower than its picture box, in the widest
  // of its arrangements that stands there. In the design arrangement both
  // are as tall and the charts start below them (the small ones under the
  // status window, one base width wide, the main one beside them); in a
  // narrower one the panel may be taller than the status window: the small
  // charts fill the status window's column below it, the main chart the
  // panel's column below the panel. In a workspace too narrow even so, the
  // panel goes below the status window, both as wide as the wider, the small
  // charts below them and the main chart to their right from the top.
  const int room = scaleW - 2 * left, roomH = scaleH - 2 * top;
  QSize calibNeed;
  for (SetupArrangement how :
       {SetupArrangement::Design, SetupArrangement::CaptionsAbove, SetupArrangement::SettingsAbove}) {
    RTCalib->Arrange(how);
    calibNeed = needed(RTCalib->Picture1()->size());
    if (width + calibNeed.width() <= room) break;
  }
  const bool beside = width + calibNeed.width() <= room;
  const bool design = beside && RTCalib->arrangement() == SetupArrangement::Design;
  int calibLeft = left + width, calibTop = top, calibWidth = 0, calibHeight = calibNeed.height();
  int column = BaseWidth, rows = height, mainTop = top;  // the small charts' column and where they start
  if (beside) {
    calibWidth = std::max(std::min(2 * int(BaseWidth), room - width), calibNeed.width());
    // Without small charts (a velocity logger) the two stay as tall.
    if (design || !layout.mainBesideStatus) height = rows = calibHeight = std::max(height, calibNeed.height());
    else column = width;
    mainTop = top + calibHeight;
  } else {
    width = calibWidth = std::max(width, calibNeed.width());
    if (layout.mainBesideStatus) column = width;
    calibLeft = left;
    calibTop = top + height;
    rows = height + calibHeight;
  }
  BaseHeight = std::int16_t((roomH - rows) / 2);
  PlaceInTwips(this, left, top, width, height);
  PlaceInTwips(small, left, top + rows, column, BaseHeight);
  PlaceInTwips(RTTemperature, left, top + rows + BaseHeight, column, BaseHeight);
  if (!layout.mainBesideStatus) {
    const int below = std::max(top + rows, mainTop);
    PlaceInTwips(main, left, below, std::max(layout.mainWidthBases * int(BaseWidth), width), top + roomH - below);
  } else if (design) {
    PlaceInTwips(main, left + BaseWidth, top + rows, layout.mainWidthBases * BaseWidth, 2 * BaseHeight);
  } else {
    PlaceInTwips(main, left + column, mainTop, room - column, top + roomH - mainTop);
  }
  PlaceInTwips(RTCalib, calibLeft, calibTop, calibWidth, calibHeight);
  RTCalib->Form_Load();
  PlaceInTwips(RTCalib, calibLeft, calibTop, calibWidth, calibHeight);

  SafeYield();
  if (alive.Gone() || !RTCalib || !RTLevel || !RTVelocity || !RTTemperature) return kErrorUnloadedInLoad;
  Forms::Host(this)->show();
  Forms::Host(RTCalib)->show();
  Forms::Host(RTLevel)->setVisible(layout.showLevel);
  Forms::Host(RTVelocity)->setVisible(layout.showVelocity);
  Forms::Host(RTTemperature)->setVisible(layout.showTemperature);
  main->setFocus();

  double level = v.level, velocity = v.velocity, temperature = v.temperature;
  ScaleLoggerReadings(RTSiteIndex, level, velocity, temperature, SensorType, firmware());
  CurrentLevel = float(level);
  CurrentVelocity = float(velocity);
  CurrentTemperature = float(temperature);
  setChartUnits();
  const double firstValues[3] = {level, velocity, temperature};
  frm_RealTime* charts[3] = {RTLevel, RTVelocity, RTTemperature};
  // The charts start at the first reading; until the logger sends one they
  // stay empty.
  for (int i = 0; i < 3; ++i) {
    charts[i]->ClearGraph();
    if (readingKnown_) charts[i]->IniGraph(firstValues[i]);
  }
  UpdateDPRT();
  const ColouredText banner = LoggingStateBanner(LoggerStateByte);
  showBanner(banner.text, banner.back, banner.fore);
  timer_->start();
  showSiteTexts();
  PaintFormGradient(*this, baseColour_, 0);
  BringAllBlocked = false;
  return 0;
}

bool frm_DataPackRT::GetDataPackCalBlock(int* portError) {
  Comm* c = comm();
  if (!c || !c->Comctrl().PortOpen()) return false;
  InstrumentIdentity identity;
  int identifyError = 0;
  const QPointer<frm_DataPackRT> self(this);
  const bool identified = c->IdentifyInstrument(identity, 200, &identifyError) == 1;
  if (!self) return false;
  identityKnown_ = identified;
  if (identified) {
    skin = identity.Model;
    Version = identity.FirmwareVersion;
    DatapackType = identity.Option;
  } else {
    skin = 60;
    Version = 1.11f;
    DatapackType = 255;
  }
  const WaitGuard alive({this, c});
  const HeaderReadResult r = ReadHeaderBlock(*c, CalBlock, CalBlockValid);
  if (alive.Gone()) return false;
  if (r.outcome == HeaderReadOutcome::PortError && portError) *portError = r.error;
  if (r.outcome != HeaderReadOutcome::PortClosed) setupKnown_ = r.outcome == HeaderReadOutcome::Read;
  if (r.outcome != HeaderReadOutcome::Read) return false;
  writeUnanswered_ = false;  // the header read tells which setup the logger holds
  SensorType = CalBlock[hdr::SensorType];
  return true;
}

void frm_DataPackRT::tmr_RTDataPack_Timer() {
  frm_main* m = MainForm();
  if (!m || !m->RealTimeModeON) {
    timer_->stop();
    Forms::Unload(this);
    return;
  }
  // A setup command running on the port keeps the poll off; this tick skips.
  const PortClaim claim(comm() ? &comm()->Comctrl() : nullptr, MonitorPortHolder());
  if (!claim) return;
  BringAllBlocked = false;
  RTUpdating = true;
  LoggerStatusValues v;
  v.batteryA = BatteryA;
  v.batteryB = BatteryB;
  v.logUsed = LoggingUsed;
  const WaitGuard alive({this, m, comm()});
  const bool knewStatus = statusKnown_, knewIdentity = identityKnown_;
  // Over a telephone call that is gone nothing more is sent.
  const auto callGone = [this] { return comm() && comm()->CallEnded(); };
  std::int16_t result =
      comm() && !callGone() ? ReadLoggerStatus(*comm(), v, false, firmware()) : loggerstatus::NoResponse;
  if (alive.Gone()) return;  // closed during the poll: nothing of it is touched
  if (readSetupOnFirstAnswer(result)) {
    if (alive.Gone()) return;
    // The reply is read again with the firmware the logger reported: its
    // sensor ID and its readings depend on it.
    v.batteryA = BatteryA;
    v.batteryB = BatteryB;
    v.logUsed = LoggingUsed;
    result = comm() && !callGone() ? ReadLoggerStatus(*comm(), v, false, firmware()) : loggerstatus::NoResponse;
    if (alive.Gone()) return;
  }
  noteAnswer(result);
  // The setup panel shows the logging state as unknown while the logger
  // does not answer.
  RTUpdateStatus = result;
  BatteryA = v.batteryA;
  BatteryB = v.batteryB;
  LoggingUsed = v.logUsed;

  const SensorSite* site = SiteAt(RTSiteIndex);
  if (v.sensorId != 0 && (!site || v.sensorId != site->Serial)) {
    TakeSiteName();  // typed for the site shown until now
    chooseSite(v.sensorId);
    for (frm_RealTime* c : {RTVelocity.data(), RTTemperature.data(), RTLevel.data()})
      if (c) c->Site = RTSiteIndex;
    for (frm_RealTime* c : {RTVelocity.data(), RTTemperature.data(), RTLevel.data()})
      if (c) c->ClearGraph();
    setChartUnits();
    showSiteTexts();
    if (CurrentSettings().ShowSetupOnOpen && RTCalib) RTCalib->Form_Load();
  } else if (statusKnown_ != knewStatus || identityKnown_ != knewIdentity) {
    TakeSiteName();
    showSiteTexts();
  }
  if (alive.Gone()) return;

  frm_RealTime* charts[3] = {RTLevel, RTVelocity, RTTemperature};
  if (result != 0) {
    const QString duration =
        EventDurationText(HeaderIntervalSeconds(CalBlock), v.level, v.velocity, v.temperature);
    if (result == loggerstatus::NoResponse) ++noResponse_;
    const PollBanner b = PollFailureBanner(result, noResponse_, duration);
    const bool quietFirstMiss = result == loggerstatus::NoResponse && noResponse_ < 2;
    if (b.zeroBatteries) BatteryA = BatteryB = 0;
    if (b.showInternalError)
      prompts().MsgBox(InternalErrorText(result), mb::OkOnly | mb::Critical,
                       QStringLiteral("Unrecoginized Internal Error"));
    if (result != loggerstatus::NoResponse) noResponse_ = 0;
    // The port closes under the monitor only when its line or its call is
    // lost; nothing opens it again while the monitor runs.
    const bool lineLost = comm() && !comm()->Comctrl().PortOpen();
    if (callGone()) {
      showBanner(LostCallBanner(), 14, 0);
    } else if (lineLost) {
      showBanner(LostLineBanner(), 14, 0);
    } else if (!quietFirstMiss) {
      if (b.text) banner_->setText(*b.text);
      showBanner(banner_->text(), 14, 0);
    }
    for (frm_RealTime* c : charts)
      if (c) c->LoadLastPoint();
  } else {
    noResponse_ = 0;
    double level = v.level, velocity = v.velocity, temperature = v.temperature;
    ScaleLoggerReadings(RTSiteIndex, level, velocity, temperature, SensorType, firmware());
    clickMess_->show();
    banner_->hide();
    CurrentLevel = float(level);
    CurrentVelocity = float(velocity);
    CurrentTemperature = float(temperature);
    const double values[3] = {level, velocity, temperature};
    for (int i = 0; i < 3; ++i)
      if (charts[i]) charts[i]->LoadNowPoint(values[i]);
  }
  if (noResponse_ != 1 && RTCalib) RTCalib->UpdateLoggingStatus();
  UpdateDPRT();
  RTUpdating = false;
}

std::int16_t frm_DataPackRT::GetBatLife() {
  EstimateInputs in{BatteryA, BatteryB, LoggingUsed, DataCapacity, skin, &CalBlock};
  return zurozi::GetBatLife(in).value_or(0);
}

// A good frame carries the batteries and the memory used; only a reply
// without an event carries readings.
void frm_DataPackRT::noteAnswer(std::int16_t result) {
  if (result >= 0) statusKnown_ = true;
  if (result == 0) readingKnown_ = true;
}

// A logger that starts answering while the monitor holds none of its setup
// (a start on a silent line, or a header that could not be read) is
// identified and its header read, as at the start, once each time it starts
// answering. True when that was done.
bool frm_DataPackRT::readSetupOnFirstAnswer(std::int16_t result) {
  if (result == loggerstatus::NoResponse) setupAsked_ = false;
  if (result < 0 || setupKnown_ || setupAsked_) return false;
  setupAsked_ = true;
  const QPointer<frm_DataPackRT> self(this);
  GetDataPackCalBlock();
  if (!self) return true;
  if (RTCalib && (setupKnown_ || identityKnown_)) RTCalib->Form_Load();
  return true;
}

void frm_DataPackRT::clearGauges() {
  for (QLabel* l : {batteryPercent_, batLife_, datLife_, usedSpace_}) l->clear();
  PaintControlGradient(*batteries_, baseColour_, 0, 0);
  PaintControlGradient(*dataCap_, baseColour_, 0, 0);
}

void frm_DataPackRT::SetupWriteUnanswered() {
  writeUnanswered_ = true;
  UpdateDPRT();
}

void frm_DataPackRT::UpdateDPRT() {
  EstimateInputs in{BatteryA, BatteryB, LoggingUsed, DataCapacity, skin, &CalBlock};
  const EstimateDisplay d = ComputeEstimates(in, CalBlockValid, PixelsToTwips(batteries_->width(), this),
                                             PixelsToTwips(dataCap_->width(), this));
  DataCapacity = d.dataCapacity;
  // The gauges show the logger's own batteries and memory, once it answered.
  if (!statusKnown_) {
    clearGauges();
    return;
  }
  batteryPercent_->setText(d.batteryPercent);
  if (d.batteryToolTip) batteryPercent_->setToolTip(QStringLiteral("Main Battery"));
  PaintControlGradient(*batteries_, baseColour_, 0, d.batteryBarTwips);
  batLife_->setText(d.batteryLife);
  // A setup that may have erased the log leaves its memory unknown, and the
  // battery's days with it (they count on the interval and the log).
  if (writeUnanswered_) {
    for (QLabel* l : {batLife_, datLife_, usedSpace_}) l->clear();
    PaintControlGradient(*dataCap_, baseColour_, 0, 0);
    return;
  }
  if (!d.memoryKnown) return;
  datLife_->setText(d.memoryDays);
  PaintControlGradient(*dataCap_, baseColour_, 0, d.memoryBarTwips);
  usedSpace_->setText(d.memoryPercent);
  dataCap_->update();
}

void frm_DataPackRT::SiteNameMouseMove() { TakeSiteName(); }

void frm_DataPackRT::TakeSiteName() {
  SensorSite* s = SiteAt(RTSiteIndex);
  const QString text = siteName_->text();
  if (!s || text.isEmpty() || text == s->Name) return;
  s->Name = text;
  for (frm_RealTime* c : {RTLevel.data(), RTVelocity.data(), RTTemperature.data()})
    if (c) c->Update();
  // The toolbar's list names a logger after its site.
  if (frm_main* m = MainForm()) FollowSiteNames(*m);
}

void frm_DataPackRT::ChangeUnits() {
  SensorSite* s = SiteAt(RTSiteIndex);
  if (!s) return;
  frm_main* m = MainForm();
  frm_units dialog(m);
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
  if (m) {
    int x = m->x() + TwipsToPixels(700, m), y = m->y() + TwipsToPixels(500, m);
    if (x + dialog.width() > screen.width()) x = screen.width() - dialog.width();
    if (y + dialog.height() > screen.height()) y = screen.height() - dialog.height();
    dialog.move(x, y);
  }
  UnitsDialogMode = -1;
  DefaultLinearUnit = s->LevelUnit;
  DefaultVolumeUnit = s->VolumeUnit;
  DefaultTimeUnit = s->TimeUnit;
  DefaultTemperatureUnit = s->TemperatureUnit;
  dialog.exec();
  s = SiteAt(RTSiteIndex);
  if (!s) return;
  s->LevelUnit = DefaultLinearUnit;
  s->VolumeUnit = DefaultVolumeUnit;
  s->TimeUnit = DefaultTimeUnit;
  s->TemperatureUnit = DefaultTemperatureUnit;
  if (RTLevel) RTLevel->Unit = s->LevelUnit;
  if (RTVelocity) RTVelocity->Unit = std::int16_t(s->TimeUnit * 8 + s->LevelUnit);
  if (RTTemperature) RTTemperature->Unit = s->TemperatureUnit;
  for (frm_RealTime* c : {RTLevel.data(), RTVelocity.data(), RTTemperature.data()})
    if (c) c->Update();
}

void frm_DataPackRT::SetColors() {
  const ChartColours colours = MonitorColours(CurrentSettings().HighContrastGraphs);
  const std::pair<frm_RealTime*, int> charts[3] = {
      {RTLevel, colours.level}, {RTVelocity, colours.velocity}, {RTTemperature, colours.temperature}};
  for (const auto& [chart, colour] : charts) {
    if (!chart) continue;
    chart->MyGraphColor = std::int16_t(colour);
    chart->RTGraph()->setSubsetColors(0, PaletteColor(colour));
    chart->Form_Load();
  }
}

// Waits, yielding, while a poll runs, at most ms. False when the window was
// deleted meanwhile.
bool frm_DataPackRT::waitForPoll(int ms) {
  const QPointer<frm_DataPackRT> self(this);
  const std::int64_t deadline = monotonicMs() + ms;
  // Sleeps between events: the poll's reply, its timers or the user's input
  // wake it, and the deadline bounds it.
  for (std::int64_t now = monotonicMs(); RTUpdating && now <= deadline; now = monotonicMs()) {
    YieldWaiting(deadline - now + 1);
    if (!self) return false;
  }
  return true;
}

void frm_DataPackRT::unloadChildren() {
  for (QWidget* w : {static_cast<QWidget*>(RTLevel.data()), static_cast<QWidget*>(RTVelocity.data()),
                     static_cast<QWidget*>(RTTemperature.data()), static_cast<QWidget*>(RTCalib.data())})
    if (w) Forms::Unload(w);
}

void frm_DataPackRT::endMonitor() {
  TakeSiteName();
  if (closing_) return;
  closing_ = true;
  timer_->stop();
  close_->setEnabled(false);
  MarkClosing(this);
  if (!waitForPoll(kCloseWaitMs)) return;
  frm_main* m = MainForm();
  if (m && m->RealTimeModeON) mnu_Drtmonitor_Click(*m);
  unloadChildren();
  if (Comm* c = comm()) c->shutdown();
}

void frm_DataPackRT::cmd_Close_Click() {
  const QPointer<frm_DataPackRT> self(this);
  endMonitor();
  if (self) Forms::Unload(this);
}

void frm_DataPackRT::shutdown() {
  timer_->stop();
  close_->setEnabled(false);
  if (!waitForPoll(kShutdownWaitMs)) return;
  unloadChildren();
}

void frm_DataPackRT::UpdateGraphParams(std::int32_t sensorId, bool updateCharts) {
  const std::int16_t i = FindSensorSite(sensorId);
  if (i != RTSiteIndex) {
    if (i == -1) {
      RTSiteIndex = AddSensorSite(sensorId);
      if (SensorSite* s = SiteAt(RTSiteIndex)) s->Firmware = firmware();
    } else {
      RTSiteIndex = i;
    }
  }
  if (updateCharts) {
    const SensorSite* s = SiteAt(RTSiteIndex);
    if (s) {
      siteName_->setText(s->Name);
      const std::pair<frm_RealTime*, QString> labels[3] = {
          {RTLevel, UnitLabel(measure::Level, s->LevelUnit)},
          {RTVelocity, UnitLabel(measure::Velocity, std::int16_t(s->TimeUnit * 8 + s->LevelUnit))},
          {RTTemperature, UnitLabel(measure::DeltaTemp, s->TemperatureUnit)}};
      for (const auto& [chart, label] : labels)
        if (chart) {
          chart->MyLeftAxisLabel = label;
          chart->ClearGraph();
        }
    }
  }
  for (frm_RealTime* c : {RTLevel.data(), RTVelocity.data(), RTTemperature.data()})
    if (c) c->Form_Resize();
}

void frm_DataPackRT::BringAllToFront() {
  if (BringAllBlocked) return;
  BringAllBlocked = true;
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(RTLevel.data()),
                     static_cast<QWidget*>(RTVelocity.data()), static_cast<QWidget*>(RTTemperature.data())})
    if (w) Forms::Host(w)->raise();
  if (RTCalib && Forms::Host(RTCalib)->isVisible()) Forms::Host(RTCalib)->raise();
}

bool frm_DataPackRT::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseMove && (watched == this || watched == picture1_)) SiteNameMouseMove();
  return QWidget::eventFilter(watched, e);
}

void frm_DataPackRT::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  picture1_->move(std::max((width() - picture1_->width()) / 2, 0), std::max((height() - picture1_->height()) / 2, 0));
}

void frm_DataPackRT::closeEvent(QCloseEvent* e) {
  // Closed from outside (File > Close, program exit): the monitor ends as
  // with Close, so the mode and the main window's commands come back.
  endMonitor();
  e->accept();
}

void frm_DataPackRT::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && !BringAllBlocked) BringAllToFront();
}

}  // namespace zurozi
