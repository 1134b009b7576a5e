#pragma once
// Where the pages of one print job go, with the end of the job checked.
//
// A printer that writes a PDF file gets its pages through a file written
// beside the target and put in its place only when whole: a write the system
// refuses (a full disk, a size limit, a folder that cannot be written) ends
// in a message that says which file could not be written and why, and leaves
// no broken file (a file that was there keeps what it held). A file name that
// stands for a device is written as it is, its writes checked. Any other
// printer takes the pages itself; a job it refuses is said too.
#include <QRectF>
#include <QString>

#include <memory>

class QFileDevice;
class QPagedPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;

namespace zurozi {

class PrintOutput {
 public:
  explicit PrintOutput(QPrinter& printer);
  ~PrintOutput();
  PrintOutput(const PrintOutput&) = delete;
  PrintOutput& operator=(const PrintOutput&) = delete;

  // Opens the output and begins `painter` on it; false (after saying why)
  // when neither can be done.
  bool begin(QPainter& painter);
  // Ends `painter` and puts the file in its place; false (after saying why,
  // with no broken file left) when the pages did not all reach their target.
  bool end(QPainter& painter);

  // The device the pages are painted on (valid after begin).
  QPagedPaintDevice& device();
  // The printable area of a page in device pixels.
  QRectF pageRect();
  // The PDF file the pages go to; empty for a printer.
  QString fileName() const { return fileName_; }

 private:
  bool failed(const QString& why);
  QPrinter& printer_;
  QString fileName_;
  std::unique_ptr<QFileDevice> file_;
  std::unique_ptr<QPdfWriter> writer_;
};

}  // namespace zurozi
