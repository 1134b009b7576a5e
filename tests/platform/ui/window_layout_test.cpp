// One layout check over every top-level window and dialog of the program, at
// the default font and at a larger one, on a 1280 x 800 desktop: every visible
// control lies inside its parent, no two visible sibling controls overlap
// (a group holds its contents as children, so they are not siblings), every
// caption shows whole in the font the control really gets, and the window
// fits the desktop (a child window: the workspace).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <functional>
#include <string>
#include <vector>

#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/taskscheduler.h"
#include "core/ui/dlg_multiinputbox.h"
#include "core/ui/frm_about.h"
#include "core/ui/frm_anadat.h"
#include "core/ui/frm_delimiters.h"
#include "core/ui/frm_main.h"
#include "core/ui/frm_printstatus.h"
#include "core/ui/frm_units.h"
#include "core/ui/helpviewer.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "link/ui/comm.h"
#include "link/ui/frm_modemstatus.h"
#include "logger/ui/frm_datapackrt.h"
#include "logger/ui/frm_realtime.h"
#include "logger/ui/frm_setupdp.h"
#include "logger/ui/frm_setupdp_sideview.h"
#include "logger/ui/loggerinstall.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "radio/radioglobals.h"
#include "radio/ui/frm_cellconfig.h"
#include "radio/ui/frm_celllogging.h"
#include "sim/cellmodem.h"
#include "sim/loggersim.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"
#include "table/table_fixtures.h"
#include "table/ui/dltable.h"
#include "table/ui/tableinstall.h"
#include "tools/ui/frm_chanparams.h"

namespace zurozi {
namespace {

// The frame of every checked window must fit inside this size. Width and height are compared
// separately, so a 1300 x 700 frame fails on its width alone. The test body also requires the
// primary screen to be at least this wide.
constexpr QSize kSmallestDesktop(1280, 800);

// Builds the name used in problem reports. It is the object name, or the class name when the
// object has none. A button adds its quoted caption, and a label adds the first 40 characters of
// its text, so a nameless OK button reads QPushButton "OK".
std::string Name(const QWidget* w) {
  QString n = w->objectName();
  if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
  if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) n += " \"" + b->text() + "\"";
  else if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty()) n += " \"" + l->text().left(40) + "\"";
  return n.toStdString();
}

// Widgets whose children are the form's own controls; anything else is one
// control (its inner parts are the toolkit's).
bool IsContainer(const QWidget* w) {
  // The class-name comparison matches plain QWidget and QFrame only, not their subclasses. The
  // qobject_cast accepts any group box subclass. A window also counts as a container, except a
  // workspace area.
  const QString cls = QString::fromLatin1(w->metaObject()->className());
  return cls == QLatin1String("QWidget") || cls == QLatin1String("QFrame") || qobject_cast<const QGroupBox*>(w) ||
         (w->isWindow() && !qobject_cast<const QMdiArea*>(w));
}

// Gathers problems over several check() calls into one list. Each call replaces the window, label
// and allowed overlaps but keeps earlier problems, so one case can check several windows and
// report them all at once.
class LayoutChecker {
 public:
  // A window and the sibling pairs (object names) that overlap by design.
  void check(QWidget* window, const std::string& label,
             const std::vector<std::pair<QString, QString>>& meantToOverlap = {}) {
    // walk() judges visibility against this window, so a control counts if it would show whenever
    // the window shows, even before the window is on screen.
    window_ = window;
    label_ = label;
    meant_ = meantToOverlap;
    // Lets pending show, resize and layout events run, so the geometries read below are the
    // laid-out ones.
    QApplication::processEvents();
    // A widget that is not itself a window is measured through its host from Forms::Host. That
    // host is what the size, desktop and workspace checks below look at.
    QWidget* top = window->isWindow() ? window : Forms::Host(window);
    // The frame geometry includes the window's title bar and borders, not just its client area.
    const QSize frameSize = top->frameGeometry().size();
    if (frameSize.width() > kSmallestDesktop.width() || frameSize.height() > kSmallestDesktop.height())
      fail(window, "window " + std::to_string(frameSize.width()) + "x" + std::to_string(frameSize.height()) +
                       " larger than the desktop");
    // Only a real top-level window is compared with the screen's available area. A subwindow is
    // compared with its workspace instead.
    if (top->isWindow() && !top->screen()->availableGeometry().contains(top->frameGeometry()))
      fail(window, "window outside the available desktop");
    // A subwindow's geometry is in its workspace viewport's coordinates, so it is tested against
    // the viewport's own rectangle.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(top); sub && sub->mdiArea() &&
        !sub->mdiArea()->viewport()->rect().contains(sub->geometry()))
      fail(window, "window outside the workspace");
    // The walk starts at the checked widget, not at its host, so a subwindow's own frame parts are
    // never treated as form controls.
    walk(window);
    // ZUROZI_LAYOUT_SHOTS=<folder> keeps a picture of each window checked.
    if (const QString dir = qEnvironmentVariable("ZUROZI_LAYOUT_SHOTS"); !dir.isEmpty()) {
      QString file = QString::fromStdString(label);
      file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9@]+")), QStringLiteral("_"));
      top->grab().save(dir + QLatin1Char('/') + file + QStringLiteral(".png"));
    }
  }
  // Holds every problem found since this checker was made, each as "label: control: what".
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void fail(const QWidget* w, const std::string& what) {
    problems_.push_back(label_ + ": " + Name(w) + ": " + what);
  }

  // Order does not matter: a pair given as (a, b) also allows (b, a). Matching is by object name,
  // so every sibling that shares a listed name is allowed.
  bool meant(const QWidget* a, const QWidget* b) const {
    for (const auto& [x, y] : meant_)
      if ((a->objectName() == x && b->objectName() == y) || (a->objectName() == y && b->objectName() == x)) return true;
    return false;
  }

  // Walks one container. Each shown child is tested for lying inside the container, then its
  // caption is measured, then the walk recurses into it if it is a container. Only after all
  // children are gathered are the siblings compared pairwise for overlap.
  void walk(QWidget* container) {
    std::vector<QWidget*> shown;
    for (QObject* o : container->children()) {
      auto* c = qobject_cast<QWidget*>(o);
      // Child windows are skipped because they are not controls of this form, and widgets hidden
      // relative to the checked window are skipped too.
      if (!c || c->isWindow() || !c->isVisibleTo(window_)) continue;
      // Subwindows are separate windows with their own checks, so they are neither treated as this
      // form's controls nor compared for overlap.
      if (qobject_cast<QMdiSubWindow*>(c)) continue;
      // Ruled lines are decoration drawn across what they frame.
      if (auto* f = qobject_cast<QFrame*>(c); f && (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine))
        continue;
      // A child is gathered before the containment test, so a control that sticks out is still
      // compared with its siblings.
      shown.push_back(c);
      // Both rectangles are in the parent's coordinates. Because QRect::right() is left + width -
      // 1, a child at x 0 that is 300 wide ends at 299 and fits a 300-wide parent.
      if (!container->rect().contains(c->geometry()))
        fail(c, "sticks out of its parent " + Name(container) + " (" + std::to_string(c->geometry().right()) + "," +
                    std::to_string(c->geometry().bottom()) + " in " + std::to_string(container->width()) + "x" +
                    std::to_string(container->height()) + ")");
      // Captions are measured for every shown control, containers included, so a group box's title
      // is checked as well.
      checkCaption(c);
      // Only containers are descended into. A combo box, table or similar composite is checked as
      // one control and its inner parts are left alone.
      if (IsContainer(c)) walk(c);
    }
    // Each overlapping pair is reported once, under the earlier child. Rectangles that only meet
    // at an edge do not intersect: x 0-99 and x 100-199 pass.
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        if (shown[i]->geometry().intersects(shown[j]->geometry()) && !meant(shown[i], shown[j]))
          fail(shown[i], "overlaps " + Name(shown[j]));
  }

  // Only the first matching branch runs, chosen by type. Buttons are tried before labels, edits,
  // combo boxes, tables and group boxes, and any other widget is not measured.
  void checkCaption(QWidget* c) {
    // Measures with the control's own resolved font, which follows the application font set for
    // the run unless the control overrides it.
    const QFontMetrics fm(c->font());
    if (auto* b = qobject_cast<QAbstractButton*>(c)) {
      if (b->text().isEmpty()) return;
      // The style option is filled as the style itself would fill it, so the rectangles it returns
      // match what is drawn.
      QStyleOptionButton opt;
      opt.initFrom(b);
      opt.text = b->text();
      opt.rect = b->rect();
      // Options and check boxes draw their text in their contents
      // rectangle; a push button inside its margin and frame.
      QRect inner;
      // For check boxes and options, the contents rectangle leaves out the indicator, so the text
      // is compared with the space beside the box or dot.
      if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
        inner = b->style()->subElementRect(
            qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
      } else {
        // Half the button margin plus the frame width is removed on each side. For example, a
        // margin of 6 and a frame of 2 leave 90 of a 100-pixel width.
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b) / 2 +
                           b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
        inner = b->rect().adjusted(margin, margin, -margin, -margin);
      }
      // Measuring with mnemonics shown means a "&" that marks a shortcut key is not counted, so
      // "&Save" measures as "Save".
      const QSize text = fm.size(Qt::TextShowMnemonic, b->text());
      // The height test uses the whole button height against one line of text, not the inner
      // rectangle.
      if (inner.width() < text.width() || b->height() < fm.height())
        fail(c, "caption needs " + std::to_string(text.width()) + "x" + std::to_string(fm.height()) + ", has " +
                    std::to_string(inner.width()) + "x" + std::to_string(b->height()));
    } else if (auto* l = qobject_cast<QLabel*>(c)) {
      // Labels holding only whitespace show nothing, so they are not measured.
      if (l->text().isEmpty() || l->text().trimmed().isEmpty()) return;
      // The contents rectangle already excludes the frame, and the label's margin is then removed
      // from all four sides.
      const QRect inner = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
      QSize need;
      if (l->wordWrap()) {
        // Wrapping at the label's width in a very tall rectangle gives the wrapped height. Width
        // is capped at the label's own width, so a wrapped label can fail only by being too low.
        const QRect r = fm.boundingRect(QRect(0, 0, inner.width(), 10000), Qt::TextWordWrap, l->text());
        need = QSize(std::min(r.width(), inner.width()), r.height());
      } else {
        // Without wrapping, the whole text must fit on its lines as written.
        need = fm.size(0, l->text());
      }
      if (inner.width() < need.width() || inner.height() < need.height())
        fail(c, "text needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()) + ", has " +
                    std::to_string(inner.width()) + "x" + std::to_string(inner.height()));
    } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
      // One line of text, and the text it holds (a title, a number).
      const int room = e->width() - 8 - e->textMargins().left() - e->textMargins().right();
      // Long text only needs room for 40 average characters. Even an empty box needs room for one
      // character, because of the max below.
      const int textWidth = std::min(fm.horizontalAdvance(e->text()), 40 * fm.averageCharWidth());
      // A box must be at least one line of text plus 4 pixels high.
      if (e->height() < fm.height() + 4 || room < std::max(textWidth, fm.averageCharWidth()))
        fail(c, "edit box " + std::to_string(e->width()) + "x" + std::to_string(e->height()) + " for \"" +
                    e->text().toStdString() + "\"");
    } else if (auto* box = qobject_cast<QComboBox*>(c)) {
      QStyleOptionComboBox opt;
      opt.initFrom(box);
      opt.editable = box->isEditable();
      // The edit field excludes the drop-down arrow, so every entry must fit in the space left
      // beside it.
      const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
      for (int i = 0; i < box->count(); ++i)
        if (fm.horizontalAdvance(box->itemText(i)) > field.width())
          fail(c, "entry \"" + box->itemText(i).toStdString() + "\" wider than the box (" +
                      std::to_string(field.width()) + ")");
      // A combo box needs at least one line plus 4 pixels of height, the same rule as an edit box.
      if (box->height() < fm.height() + 4) fail(c, "list box too low");
    } else if (auto* t = qobject_cast<QTableWidget*>(c)) {
      // Cells show their whole text.
      for (int col = 0; col < t->columnCount(); ++col) {
        // Six pixels of each column are kept for cell padding. A column 80 wide therefore leaves
        // 74, and a cell needing 75 fails.
        const int room = t->columnWidth(col) - 6;
        int need = 0;
        // The widest cell in the column decides. Empty cells with no item are passed over.
        for (int row = 0; row < t->rowCount(); ++row)
          if (const QTableWidgetItem* item = t->item(row, col)) need = std::max(need, fm.horizontalAdvance(item->text()));
        // The header text is measured in the header's own font, which may differ from the table's.
        if (const QTableWidgetItem* h = t->horizontalHeaderItem(col))
          need = std::max(need, QFontMetrics(t->horizontalHeader()->font()).horizontalAdvance(h->text()));
        if (need > room) fail(c, "column " + std::to_string(col) + " needs " + std::to_string(need) + ", has " + std::to_string(room));
      }
    } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
      // The title needs its text width plus 16 pixels. A title measuring 90 therefore fails in a
      // group narrower than 106.
      if (!g->title().isEmpty() && fm.horizontalAdvance(g->title()) + 16 > g->width()) fail(c, "group title cut");
    }
  }

  // The widget given to the current check, used as the visibility reference while walking it.
  QWidget* window_ = nullptr;
  std::string label_;
  // Allowed overlaps apply to the current check only and are replaced by the next one.
  std::vector<std::pair<QString, QString>> meant_;
  // Kept across checks and read once by the test when the case ends.
  std::vector<std::string> problems_;
};

// ---- Opening the windows --------------------------------------------------

struct Env {
  // Shared by every check made while one window case runs, so all of that case's problems land in
  // one list.
  LayoutChecker& checker;
  frm_main* main;
  std::string font;
  // Appends " @" and the font label, so the same window gets distinct labels and picture names at
  // each font.
  void check(QWidget* w, const char* name, const std::vector<std::pair<QString, QString>>& meant = {}) {
    checker.check(w, std::string(name) + " @" + font, meant);
  }
};

// Shows the window and lets events run before checking, so the window is laid out at its real
// size.
void ShowAndCheck(Env& env, QWidget* w, const char* name, const std::vector<std::pair<QString, QString>>& meant = {}) {
  w->show();
  QApplication::processEvents();
  env.check(w, name, meant);
}

// A chart window of a one-series log, built.
DLdata* OpenChart() {
  using namespace test;
  // The log slot is taken and filled with one series before the chart window is made for it.
  const std::int16_t slot = DataLogs().TakeSlot().Slot;
  SingleLog(DataLogs()[slot], Every(200, 1, 2.0f, 0.01f));
  DLdata* w = NewChartWindow(slot);
  // The slot is marked in use and given the window, which links the log to the chart.
  DataLogs().MarkInUse(slot);
  DataLogs()[slot].Window = w;
  w->setWindowTitle(QStringLiteral("Site7.Dat"));
  // The build timer is started, and its handler is called at once, so the graph is built before
  // the chart is checked rather than on a later tick.
  w->tmr_BuildGraph()->start();
  w->tmr_BuildGraph_Timer();
  return w;
}

// The main window is already shown by the test body and has no allowed overlaps.
void MainWindow(Env& env) { env.check(env.main, "main window"); }

// The dialog comes from the main window, so it is hidden afterwards rather than destroyed.
void CommunicationSettings(Env& env) {
  Comm* c = env.main->comm();
  c->show();
  QApplication::processEvents();
  env.check(c, "Communication Settings");
  c->hide();
}

void ModemStatus(Env& env) {
  // Opened in show mode with sample texts. Close mode with empty texts takes it down after the
  // check.
  ShowModemStatus(QStringLiteral("Dialing 5551234567"), QStringLiteral("Waiting for carrier"), QStringLiteral("Cancel"),
                  statusmode::Show);
  env.check(ModemStatusWindow(), "modem status");
  ShowModemStatus({}, {}, {}, statusmode::Close);
}

void Units(Env& env) {
  UnitsDialogMode = -1;
  frm_units d(env.main);
  ShowAndCheck(env, &d, "Units");
}

// Fills the first count entries and clears the rest, up to MultiBoxFieldCount. For example, entry
// 0 reads "+1 555 0100 0~Site". The cases use 3 and 69 to check a short list and a long one.
void ListEditor(Env& env, int count, const char* name) {
  MultiBoxCount = std::int16_t(count);
  for (int i = 0; i < MultiBoxFieldCount; ++i)
    MultiBoxItems[std::size_t(i)] = i < count ? QStringLiteral("+1 555 0100 %1~Site").arg(i) : QString();
  MultiBoxPrompt = QStringLiteral("Click on a field to edit a phone number");
  MultiBoxTitle = QStringLiteral("Phone Number");
  MultiBoxEditable = true;
  multiinputbox d(env.main);
  ShowAndCheck(env, &d, name);
}

// Each dialog lives in its own block, so it is destroyed before the next one is built.
void SmallDialogs(Env& env) {
  {
    FrmDelimiters d(env.main);
    ShowAndCheck(env, &d, "Export Delimiters");
  }
  {
    frm_About d(env.main);
    ShowAndCheck(env, &d, "About");
  }
  {
    frm_printstatus d(env.main);
    ShowAndCheck(env, &d, "printing progress");
  }
  {
    frm_AnaDat d(env.main);
    ShowAndCheck(env, &d, "data analysis");
  }
  {
    HelpViewer d;
    ShowAndCheck(env, &d, "help viewer");
  }
}

void ChannelSetup(Env& env) {
  // The registry is reset first, so sensor settings left by earlier cases do not change the
  // dialog.
  CurrentSensorRegistry() = DefaultSensorRegistry();
  // A new dialog is built for each level source, because the source is read from the registry when
  // the dialog is made.
  for (std::int16_t source : {std::int16_t(0), std::int16_t(20), std::int16_t(40)}) {
    CurrentSensorRegistry().sites[0].LevelSource = source;
    frm_ChanParams d(0, env.main);
    // The temporary name string lives until ShowAndCheck returns, and the label it makes is a
    // copy.
    ShowAndCheck(env, &d, ("Channel Setup, level source " + std::to_string(source)).c_str());
  }
}

void ChartAndTable(Env& env) {
  DLdata* chart = OpenChart();
  QApplication::processEvents();
  // The zoom and view buttons sit in front of the chart's top right corner.
  env.check(chart, "chart window", {{"dlgraph", "Picture1"}, {"dlgraph", "Picture2"}, {"dlgraph", "Picture3"}});
  // The chart's subwindow is made active before the table command runs. The table is then found
  // through the chart's TableOBJ.
  env.main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(chart)));
  env.main->mnu_vtable_Click();
  auto* table = qobject_cast<dltable*>(chart->TableOBJ.data());
  // A failed assertion leaves the case here, before any dialog runner has been set.
  ASSERT_NE(table, nullptr);
  QApplication::processEvents();
  env.check(table, "Data Table");

  // The chart's own dialogs, checked while they are up.
  ChartControl::setDialogRunner([&](QDialog& d) {
    d.show();
    QApplication::processEvents();
    env.check(&d, d.windowTitle().toLatin1().constData());
    return int(QDialog::Rejected);
  });
  chart->dlgraph()->setPEactions(LAUNCH_CUSTOMIZE_DIALOG);
  chart->dlgraph()->setPEactions(LAUNCH_EXPORT_DIALOG);
  // The runner is emptied because it captures env by reference, which must not outlive this
  // function.
  ChartControl::setDialogRunner({});
}

void Download(Env& env) {
  frm_dwnStatus::Silent = true;
  frm_dwnStatus::LogFile = false;
  // Its first step would open a port, fail and close the window (freeing it
  // at the next turn of the event loop) while it is being checked: the step
  // is held, and the window is held by a guarded pointer.
  QPointer<frm_dwnStatus> w = new frm_dwnStatus;
  // A result of -1 ends the case here, before the window is shown.
  ASSERT_NE(StopTask(w->InitTaskId), -1);
  w->show();
  QApplication::processEvents();
  // A guarded pointer becomes null once the window has been deleted, which is how an early close
  // is detected.
  ASSERT_FALSE(w.isNull()) << "the download window closed while it was checked";
  env.check(w, "download window");
  // The window is deleted here so it does not outlast the case.
  delete w.data();
}

// Adjacent tick labels of an axis stand apart: upright, by a line of text;
// along the time axis, by the widest label.
void ExpectReadableTicks(QCPAxis* axis, const std::string& what) {
  // Measured in the axis's tick label font, not the application font.
  const QFontMetrics fm(axis->tickLabelFont());
  const QVector<double> ticks = axis->tickVector();
  const QVector<QString> labels = axis->tickVectorLabels();
  int widest = 0;
  for (const QString& l : labels)
    for (const QString& line : l.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
  // Upright axes need one line height between ticks. The time axis needs the widest label, so with
  // labels 60 pixels wide, ticks 55 pixels apart fail.
  const int need = axis->orientation() == Qt::Vertical ? fm.height() : widest;
  for (int i = 1; i < ticks.size(); ++i)
    EXPECT_GE(std::abs(axis->coordToPixel(ticks[i]) - axis->coordToPixel(ticks[i - 1])), need)
        << what << ": tick labels " << labels.value(i - 1).toStdString() << " and " << labels.value(i).toStdString()
        << " overlap";
}

// The monitor's windows share the workspace: each whole, none over another,
// together covering nearly all of it, and every strip chart's plot tall
// enough to read, its ticks apart.
void CheckMonitorArrangement(Env& env, frm_DataPackRT& status, const std::string& m) {
  // Each failure is traced with the monitor model and the font.
  SCOPED_TRACE(m + "arrangement @" + env.font);
  const QRect workspace = env.main->mdiArea()->viewport()->rect();
  // The status window and setup panel are always included. A strip chart is added only when its
  // host is visible.
  std::vector<std::pair<std::string, QRect>> windows = {{"status window", Forms::Host(&status)->geometry()},
                                                        {"setup panel", Forms::Host(status.RTCalib)->geometry()}};
  const std::pair<const char*, frm_RealTime*> charts[3] = {
      {"level chart", status.RTLevel}, {"velocity chart", status.RTVelocity}, {"temperature chart", status.RTTemperature}};
  for (const auto& [name, chart] : charts) {
    if (!chart || !Forms::Host(chart)->isVisible()) continue;
    windows.emplace_back(name, Forms::Host(chart)->geometry());
    // The first pane of a shown strip chart must be at least 100 pixels high.
    const int plot = chart->RTGraph()->paneRect(0).height();
    EXPECT_GE(plot, 100) << name << (chart->SmallView ? " (small view)" : " (main view)") << " plot " << plot << " px high";
    QCPAxisRect* rect = chart->RTGraph()->plot()->axisRect();
    ExpectReadableTicks(rect->axis(QCPAxis::atLeft), name);
    // Time ticks are checked only in the main view. A small view is checked for its upright ticks
    // alone.
    if (!chart->SmallView) ExpectReadableTicks(rect->axis(QCPAxis::atBottom), name);
  }
  // Areas are summed in 64 bits. Because no two windows may overlap, the sum equals the area they
  // cover whenever that check passes.
  long long covered = 0;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const QRect& r = windows[i].second;
    EXPECT_TRUE(workspace.contains(r)) << windows[i].first << " outside the workspace";
    covered += (long long)r.width() * r.height();
    for (std::size_t j = i + 1; j < windows.size(); ++j)
      EXPECT_FALSE(r.intersects(windows[j].second)) << windows[i].first << " over " << windows[j].first;
  }
  // For example, in a 1200 x 700 workspace of 840000 pixels, the windows must cover at least
  // 714000.
  EXPECT_GE(double(covered) / (double(workspace.width()) * workspace.height()), 0.85)
      << "the monitor leaves much of the workspace empty";
}

void Monitor(Env& env, std::uint16_t model) {
  sim::LoggerSimState state;
  state.model = model;
  state.header = sim::SampleLoggerHeader();
  sim::SimLogger logger(state);
  ASSERT_TRUE(logger.ok());
  // The previous port map is saved and set back at the end, so later cases see what they saw
  // before.
  const QByteArray saved = qgetenv(PortMap::OverrideVariable);
  // Port 5 is mapped to the simulated logger's device, matching the port chosen below.
  qputenv(PortMap::OverrideVariable, QByteArray("5=") + QByteArray::fromStdString(logger.devicePath()));
  CurrentSensorRegistry() = DefaultSensorRegistry();
  // Setup-on-open is switched on so the setup panel is up and can be checked with the monitor.
  CurrentSettings().ShowSetupOnOpen = true;
  env.main->comm()->cfg().Port = 5;
  env.main->comm()->cfg().Settings = "28800,n,8,1";
  mnu_Drtmonitor_Click(*env.main);
  auto* status = qobject_cast<frm_DataPackRT*>(env.main->RealTimeWindow.data());
  ASSERT_NE(status, nullptr);
  QApplication::processEvents();
  const std::string m = "monitor " + std::to_string(model) + ": ";
  // The click message and the error status label are allowed to overlap.
  env.check(status, (m + "status window").c_str(), {{"lbl_clickmess", "lbl_ErrorStat"}});
  env.check(status->RTCalib, (m + "setup panel").c_str());
  for (frm_RealTime* c : {status->RTLevel.data(), status->RTVelocity.data(), status->RTTemperature.data()})
    if (c && Forms::Host(c)->isVisible()) env.check(c, (m + "strip chart").c_str(), {{"RTGraph", "ssp_RTvalues"}});
  CheckMonitorArrangement(env, *status, m);
  if (const QString dir = qEnvironmentVariable("ZUROZI_LAYOUT_SHOTS"); !dir.isEmpty())
    env.main->grab().save(dir + QStringLiteral("/monitor_%1_workspace_@%2.png").arg(model).arg(QString::fromStdString(env.font)));
  // Model 61 also has its tall side-view setup panel opened, checked, and unloaded.
  if (model == 61) {
    frm_setupDP_SideView* side = OpenSetupSideView(*status);
    QApplication::processEvents();
    env.check(side, (m + "tall setup panel").c_str());
    Forms::Unload(side);
  }
  status->cmd_Close_Click();
  // Deferred deletes are run, so the monitor's windows are gone before the port closes and the
  // next case starts.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  env.main->comm()->ClosePort();
  qputenv(PortMap::OverrideVariable, saved);
}

void RadioLogging(Env& env) {
  sim::SimCellModem modem;
  ASSERT_TRUE(modem.ok());
  const QByteArray saved = qgetenv(PortMap::OverrideVariable);
  QByteArray map;
  // Builds the map "1=/nonexistent/1,2=<modem>,...,15=/nonexistent/15". Only port 2 reaches the
  // simulated modem, and there is no comma after the last entry.
  for (int p = 1; p <= 15; ++p)
    map += QByteArray::number(p) + "=" + (p == 2 ? QByteArray::fromStdString(modem.devicePath()) : "/nonexistent/" + QByteArray::number(p)) +
           (p < 15 ? "," : "");
  qputenv(PortMap::OverrideVariable, map);
  // Radio state is reset before and after, so no state passes between this case and others.
  RadioState() = RadioLoggingState{};
  frm_main::RadioLoggingWindow(true);
  frm_CellLogging* w = CellLoggingWindow();
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  env.check(w, "radio logging");
  {
    // The dialog is made for the logging window and deleted right after its check.
    auto* d = new frm_CellConfig(*w);
    ShowAndCheck(env, d, "two-modem dialog");
    delete d;
  }
  Forms::Unload(w);
  // Runs the deletes left pending by unloading the logging window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qputenv(PortMap::OverrideVariable, saved);
  RadioState() = RadioLoggingState{};
}

struct WindowCase {
  const char* name;
  std::function<void(Env&)> open;
};

// Each case runs with its own newly started main window and its own checker.
const WindowCase kWindows[] = {
    {"main window", MainWindow},
    {"Communication Settings", CommunicationSettings},
    {"modem status", ModemStatus},
    {"Units", Units},
    {"list editor, 3 items", [](Env& e) { ListEditor(e, 3, "list editor, 3 items"); }},
    {"list editor, 69 items", [](Env& e) { ListEditor(e, 69, "list editor, 69 items"); }},
    {"small dialogs", SmallDialogs},
    {"Channel Setup", ChannelSetup},
    {"chart, Data Table, chart dialogs", ChartAndTable},
    {"download window", Download},
    {"monitor, model 60", [](Env& e) { Monitor(e, 60); }},
    {"monitor, model 61", [](Env& e) { Monitor(e, 61); }},
    {"radio logging", RadioLogging},
};

// The parameter is a point size for the application font. Zero keeps the default.
class WindowLayoutTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    // The application font is saved here and set back in TearDown, so later tests keep the
    // default.
    saved_ = QApplication::font();
    QFont f = saved_;
    if (GetParam() > 0) f.setPointSizeF(GetParam());
    QApplication::setFont(f);
    // Data logs are reset on both sides of the test, so log slots start free.
    DataLogs().ResetForTests();
  }
  void TearDown() override {
    QApplication::setFont(saved_);
    DataLogs().ResetForTests();
  }
  test::TestHome home_;
  QFont saved_;
};

TEST_P(WindowLayoutTest, EveryWindowShowsAllItsControlsWhole) {
  ASSERT_GE(QGuiApplication::primaryScreen()->availableGeometry().width(), kSmallestDesktop.width())
      << "the test runs on a 1280 x 800 desktop";
  // 12.0 gives "12 pt", and 0.0 gives "default font".
  const std::string font = GetParam() > 0 ? std::to_string(int(GetParam())) + " pt" : "default font";
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    test::ScriptedPrompts prompts;
    frm_main* main = test::StartTestMainWindow();
    main->show();
    LayoutChecker checker;
    Env env{checker, main, font};
    c.open(env);
    std::string all;
    for (const std::string& p : checker.problems()) all += "\n  " + p;
    // All of a case's problems go into one failure message, one per line.
    EXPECT_TRUE(checker.problems().empty()) << all;
    // Every chart window still open is set to close silently before the main window closes.
    for (QWidget* w : Forms::All())
      if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
    test::CloseTestMainWindow();
    // Runs pending deletes, so windows from this case are gone before the next starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Runs the whole check twice: at the default font and at 12 points.
INSTANTIATE_TEST_SUITE_P(Fonts, WindowLayoutTest, ::testing::Values(0.0, 12.0));

}  // namespace
}  // namespace zurozi
