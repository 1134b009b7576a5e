// The actions of a ChartControl: redraws, the full-screen view, the
// customize, export and print dialogs, and pictures for the clipboard.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "core/wholesavefile.h"
#include "platform/chartcontrol.h"
#include "platform/formfit.h"
#include "platform/printoutput.h"
#include "platform/prompts.h"
#include "platform/windowplace.h"

namespace zurozi {

void ChartControl::setPEactions(int action) {
  switch (action) {
    case REINITIALIZE_RESETIMAGE:
    case RESET_IMAGE: reinitialize(); break;
    case LAUNCH_MAXIMIZE: launchMaximize(); break;
    case LAUNCH_CUSTOMIZE_DIALOG: launchCustomize(); break;
    case LAUNCH_EXPORT_DIALOG: launchExport(); break;
    case LAUNCH_PRINT_DIALOG: launchPrint(); break;
    case COPY_BMP_TO_CLIPBOARD: copyToClipboard(); break;
    default: break;
  }
}

// A width or height of zero or less falls back to the plot's current size, and never below one
// pixel. For example, renderImage(0, 300) on a 640×480 plot gives a 640×300 picture.
QImage ChartControl::renderImage(int width, int height) {
  if (width <= 0) width = std::max(1, plot_->width());
  if (height <= 0) height = std::max(1, plot_->height());
  return plot_->toPixmap(width, height).toImage();
}

// The picture has renderImage's default size and is converted to Format_RGB32, with no alpha
// channel, before it is put on the clipboard.
void ChartControl::copyToClipboard() {
  QApplication::clipboard()->setImage(renderImage().convertToFormat(QImage::Format_RGB32));
}

// The whole file is built in memory before anything is written. An unknown format, a failed
// drawing or a failed write returns false, with the reason stored in *error. The format name is
// not case-sensitive, and "jpg" and "jpeg" give the same output.
bool ChartControl::exportToFile(const QString& path, const QString& format, int width, int height,
                                QString* error) {
  if (width <= 0) width = std::max(1, plot_->width());
  if (height <= 0) height = std::max(1, plot_->height());
  // Stores the reason only when the caller passed an error pointer. It returns false, so each
  // failure path can end with return failed(...).
  const auto failed = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString f = format.toLower();
  const bool pdf = f == QLatin1String("pdf");
  // Maps the format to the name Qt's image writer expects. Any other format gives nullptr; PDF is
  // handled apart.
  const char* kind = f == QLatin1String("jpg") || f == QLatin1String("jpeg") ? "JPG"
                     : f == QLatin1String("bmp")                             ? "BMP"
                     : f == QLatin1String("png")                             ? "PNG"
                                                                             : nullptr;
  if (!pdf && !kind) return failed(tr("Unknown picture format \"%1\"").arg(format));
  QByteArray bytes;
  {
    // The buffer lives in its own block, so it is closed before the bytes are written to the
    // target file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    if (pdf) {
      drawn = exportPdf(buffer, width, height);
    } else {
      // The image is filled with the desk colour first, so any area the plot does not paint still
      // gets that colour. A scale of 1.0 draws one chart pixel per image pixel.
      QImage image(width, height, QImage::Format_RGB32);
      image.fill(s_.deskColor);
      {
        // The painter's block ends before the save, so all drawing is finished when the image is
        // encoded.
        QCPPainter painter(&image);
        renderFor(painter, QSize(width, height), 1.0);
      }
      // PNG keeps Qt's default compression (-1). JPG and BMP are saved with quality 95.
      drawn = image.save(&buffer, kind, f == QLatin1String("png") ? -1 : 95);
    }
    if (!drawn) return failed(tr("The picture could not be made"));
  }
  // Written beside the target and put in its place only when whole: a failed
  // export leaves an existing file as it was.
  WholeSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed(file.errorString());
  file.write(bytes);
  if (!file.commit()) return failed(file.errorString());
  return true;
}

// One page the size of the chart as the screen shows it (width x height
// pixels at the screen's resolution), drawn at the PDF's own resolution.
bool ChartControl::exportPdf(QIODevice& device, int width, int height) {
  QPdfWriter writer(&device);
  writer.setResolution(1200);
  writer.setCreator(QApplication::applicationName());
  writer.setTitle(s_.mainTitle);
  // The page size in points is pixels divided by the screen's dots per inch, times 72. For
  // example, 960 pixels at 96 dpi is 10 inches, which is 720 points.
  const QSizeF pagePoints(width * 72.0 / screenDpi(), height * 72.0 / screenDpi());
  writer.setPageLayout(QPageLayout(QPageSize(pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                   QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QCPPainter painter;
  if (!painter.begin(&writer)) return false;
  // The layout stays in screen pixels and the painter scales it up to the writer's resolution. At
  // 1200 dpi over a 96 dpi screen that is 12.5, so the 960-pixel layout fills the 12000-dot page
  // width.
  renderFor(painter, QSize(width, height), writer.resolution() / screenDpi());
  return painter.end();
}

// The printable page is turned back into screen pixels, so the chart is laid out as on screen and
// then scaled. For example, a 600 dpi printer over a 96 dpi screen gives a scale of 6.25, and a
// 6000-dot page is laid out 960 pixels wide.
bool ChartControl::printTo(QPrinter& printer) {
  PrintOutput out(printer);
  QCPPainter painter;
  if (!out.begin(painter)) return false;
  const QRectF page = out.pageRect();
  const double scale = printer.resolution() / screenDpi();
  const QSize layout(std::max(1, int(page.width() / scale)), std::max(1, int(page.height() / scale)));
  renderFor(painter, layout, scale);
  return out.end(painter);
}

// Vectorized mode without caching makes the plot draw onto the device itself, not from cached
// pixmaps. The cursor prompt is hidden and the legend's corner reserve dropped only while
// toPainter runs. Both are put back before the on-screen replot.
void ChartControl::renderFor(QCPPainter& painter, const QSize& layout, double scale) {
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  // The scale is set before the fill, so the fill's rectangle and the plot's layout are both in
  // chart pixels.
  painter.scale(scale, scale);
  const bool prompt = cursorPrompt_ && cursorPrompt_->visible();
  if (prompt) cursorPrompt_->setVisible(false);
  painter.fillRect(QRect(QPoint(0, 0), layout), s_.deskColor);
  keepLegendClearOfCorner(false);
  plot_->toPainter(&painter, layout.width(), layout.height());
  keepLegendClearOfCorner(true);
  if (prompt) cursorPrompt_->setVisible(true);
  replotNow();  // the layout of the screen again
}

// Shows a second ChartControl given this control's settings, in a maximized dialog. Nothing is
// read back from that view when the dialog closes.
void ChartControl::launchMaximize() {
  QDialog dlg(window());
  dlg.setObjectName(QStringLiteral("chartMaximized"));
  dlg.setWindowTitle(s_.mainTitle);
  auto* lay = new QVBoxLayout(&dlg);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* view = new ChartControl(&dlg);
  view->setState(s_);
  lay->addWidget(view);
  if (QScreen* screen = this->screen()) dlg.resize(screen->availableSize());
  dlg.setWindowState(Qt::WindowMaximized);
  // The view builds its panes and series from the settings before the dialog is shown.
  view->setPEactions(REINITIALIZE_RESETIMAGE);
  view->setFocus();
  runDialog(dlg);
}

// The fields start from the current settings. Only OK writes them back, then reinitialize rebuilds
// the chart from them.
void ChartControl::launchCustomize() {
  QDialog dlg(window());
  dlg.setObjectName(QStringLiteral("chartCustomize"));
  OpenOver(&dlg, window());
  dlg.setWindowTitle(tr("Customize Graph"));
  auto* form = new QFormLayout;
  auto line = [&](const QString& name, const QString& label, const QString& text) {
    auto* e = new QLineEdit(text, &dlg);
    e->setObjectName(name);
    // Wide enough for the title it holds (and for a longer one typed in).
    const QFontMetrics fm = e->fontMetrics();
    // Worked example: with an average character width of 7 and a 300-pixel title, wanted is
    // max(280, 300 + 28) = 328. That value is then capped at half the available desktop width.
    const int room = AvailableDesktop(window()).width() / 2;
    const int wanted = std::max(40 * fm.averageCharWidth(), fm.horizontalAdvance(text) + 4 * fm.averageCharWidth());
    e->setMinimumWidth(std::min(room, wanted));
    form->addRow(label, e);
    return e;
  };
  QLineEdit* main = line(QStringLiteral("mainTitle"), tr("Main title"), s_.mainTitle);
  QLineEdit* sub = line(QStringLiteral("subTitle"), tr("Subtitle"), s_.subTitle);
  QLineEdit* xl = line(QStringLiteral("xAxisLabel"), tr("X axis label"), s_.xAxisLabel);
  std::vector<QLineEdit*> ys, ss;
  // One row is made per axis that is both built and present in the settings. This keeps the
  // write-back into s_.axes at the apply step within range.
  for (int a = 0; a < axisCount() && std::size_t(a) < s_.axes.size(); ++a)
    ys.push_back(line(QStringLiteral("yAxisLabel%1").arg(a), tr("Y axis %1 label").arg(a + 1), s_.axes[std::size_t(a)].label));
  for (int s = 0; s < subsets(); ++s)
    ss.push_back(line(QStringLiteral("subsetLabel%1").arg(s), tr("Series %1 label").arg(s + 1), subsetLabels(s)));
  auto* grid = new QComboBox(&dlg);
  grid->setObjectName(QStringLiteral("gridLines"));
  grid->addItems({tr("Both"), tr("Y axis"), tr("X axis"), tr("None")});
  // The chosen index itself is stored back as gridLineControl, so the item order is the setting's
  // value. A stored value outside 0 to 3 is shown clamped.
  grid->setCurrentIndex(std::clamp(s_.gridLineControl, 0, 3));
  form->addRow(tr("Grid lines"), grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  auto* lay = new QVBoxLayout(&dlg);
  lay->addLayout(form);
  lay->addWidget(buttons);
  // Cancel or close leaves every setting as it was.
  if (runDialog(dlg) != QDialog::Accepted) return;
  s_.mainTitle = main->text();
  s_.subTitle = sub->text();
  s_.xAxisLabel = xl->text();
  for (std::size_t a = 0; a < ys.size(); ++a) s_.axes[a].label = ys[a]->text();
  for (std::size_t s = 0; s < ss.size(); ++s) s_.subsets[s].label = ss[s]->text();
  s_.gridLineControl = grid->currentIndex();
  reinitialize();
}

void ChartControl::launchExport() {
  QDialog dlg(window());
  dlg.setObjectName(QStringLiteral("chartExport"));
  OpenOver(&dlg, window());
  dlg.setWindowTitle(tr("Export Graph"));
  auto* form = new QFormLayout;
  auto* format = new QComboBox(&dlg);
  format->setObjectName(QStringLiteral("format"));
  // These four names are the formats exportToFile accepts.
  format->addItems({QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("pdf")});
  form->addRow(tr("Format"), format);
  auto* w = new QSpinBox(&dlg);
  w->setObjectName(QStringLiteral("width"));
  // Width and height start at the plot's current size, raised to the spin boxes' least value of
  // 50.
  w->setRange(50, 10000);
  w->setValue(std::max(50, plot_->width()));
  form->addRow(tr("Width (pixels)"), w);
  auto* h = new QSpinBox(&dlg);
  h->setObjectName(QStringLiteral("height"));
  h->setRange(50, 10000);
  h->setValue(std::max(50, plot_->height()));
  form->addRow(tr("Height (pixels)"), h);
  auto* path = new QLineEdit(&dlg);
  path->setObjectName(QStringLiteral("path"));
  auto* browse = new QPushButton(tr("Browse..."), &dlg);
  auto* row = new QHBoxLayout;
  row->addWidget(path);
  row->addWidget(browse);
  form->addRow(tr("File"), row);
  connect(browse, &QPushButton::clicked, &dlg, [&] {
    FileDialogRequest request;
    request.title = tr("Export Graph");
    // With png chosen the filter reads "PNG (*.png)|*.png". Path is only replaced when a name was
    // picked.
    request.filter = QStringLiteral("%1 (*.%2)|*.%2").arg(format->currentText().toUpper(), format->currentText());
    request.fileName = path->text();
    request.defaultExt = format->currentText();
    request.overwritePrompt = true;
    const FileDialogResult chosen = prompts().ShowSave(request);
    if (!chosen.cancelled && !chosen.fileName.isEmpty()) path->setText(chosen.fileName);
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  // OK without a file name says so and leaves the dialog open on the name.
  connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
    if (!path->text().trimmed().isEmpty()) {
      dlg.accept();
      return;
    }
    prompts().MsgBox(tr("Please enter the name of the file to export the graph to."), mb::OkOnly + mb::Exclamation,
                     tr("Export Graph"));
    path->setFocus();
  });
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  auto* lay = new QVBoxLayout(&dlg);
  lay->addLayout(form);
  lay->addWidget(buttons);
  if (runDialog(dlg) != QDialog::Accepted) return;
  QString target = path->text().trimmed();
  if (target.isEmpty()) return;
  // A name whose suffix is one of the listed formats, or "jpeg", is kept as typed. Any other name
  // gets the chosen format appended. For example, "chart" with pdf becomes "chart.pdf", and
  // "chart.v2" with png becomes "chart.v2.png".
  const QString suffix = QFileInfo(target).suffix().toLower();
  bool known = suffix == QLatin1String("jpeg");
  for (int k = 0; k < format->count(); ++k) known = known || suffix == format->itemText(k);
  if (!known) target += QLatin1Char('.') + format->currentText();
  QString why;
  // The failure message shows the path with the platform's native separators, followed by the
  // reason exportToFile gave.
  if (!exportToFile(target, format->currentText(), w->value(), h->value(), &why))
    prompts().MsgBox(tr("The graph could not be exported to %1:\n%2").arg(QDir::toNativeSeparators(target), why),
                     mb::OkOnly + mb::Exclamation, tr("Export Graph"));
}

void ChartControl::launchPrint() {
  // A high-resolution printer set to landscape, with the main title as the document name. Nothing
  // prints if the printer dialog is cancelled.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(s_.mainTitle);
  if (!prompts().ShowPrinter(printer)) return;
  printTo(printer);
}

}  // namespace zurozi
