#include "platform/printoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "core/wholesavefile.h"
#include "platform/prompts.h"

namespace zurozi {
namespace {

const QString kTitle = QStringLiteral("Print");

// A name that stands for something other than a file or a folder (a device
// such as /dev/null, a pipe): written as it is, never replaced by a file.
bool isDevice(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isFile() && !info.isDir();
}

}  // namespace

PrintOutput::PrintOutput(QPrinter& printer) : printer_(printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat) fileName_ = printer.outputFileName();
}

PrintOutput::~PrintOutput() = default;  // a file not put in its place is discarded

bool PrintOutput::failed(const QString& why) {
  if (fileName_.isEmpty())
    prompts().MsgBox(QStringLiteral("The printout could not be sent to the printer %1.").arg(printer_.printerName()),
                     mb::OkOnly + mb::Exclamation, kTitle);
  else
    prompts().MsgBox(QStringLiteral("The printout could not be written to the file %1:\n%2")
                         .arg(QDir::toNativeSeparators(fileName_), why),
                     mb::OkOnly + mb::Exclamation, kTitle);
  return false;
}

bool PrintOutput::begin(QPainter& painter) {
  if (fileName_.isEmpty()) return painter.begin(&printer_) || failed({});
  if (isDevice(fileName_))
    file_ = std::make_unique<QFile>(fileName_);
  else
    file_ = std::make_unique<WholeSaveFile>(fileName_);
  if (!file_->open(QIODevice::WriteOnly)) return failed(file_->errorString());
  writer_ = std::make_unique<QPdfWriter>(file_.get());
  writer_->setResolution(printer_.resolution());
  writer_->setPageLayout(printer_.pageLayout());
  writer_->setPdfVersion(printer_.pdfVersion());
  writer_->setTitle(printer_.docName());
  writer_->setCreator(printer_.creator());
  if (painter.begin(writer_.get())) return true;
  writer_.reset();
  file_.reset();
  return failed(QStringLiteral("The PDF writer could not be started"));
}

bool PrintOutput::end(QPainter& painter) {
  const bool painted = painter.end();
  if (fileName_.isEmpty()) return painted || failed({});
  if (!file_) return false;
  writer_.reset();
  bool whole = painted;
  if (auto* save = dynamic_cast<WholeSaveFile*>(file_.get())) {
    if (!whole) save->cancelWriting();
    // The file takes the target's place only now, when every byte of it was
    // written; otherwise the half-written file is removed.
    whole = save->commit();
  } else {
    whole = file_->flush() && whole && file_->error() == QFileDevice::NoError;
    file_->close();
  }
  const QString why = file_->errorString();
  file_.reset();
  return whole || failed(why);
}

QPagedPaintDevice& PrintOutput::device() {
  if (writer_) return *writer_;
  return printer_;
}

QRectF PrintOutput::pageRect() {
  QPagedPaintDevice& d = device();
  return d.pageLayout().paintRectPixels(d.logicalDpiY());
}

}  // namespace zurozi
