#pragma once
// "Download Status": one retrieval of an instrument's data log from start to
// end, as a chain of task steps on the scheduler: step 0 the logging
// information (or the choice of an instrument log file), step 1 the memory
// transfer, then the raw dump and the decoder step of the instrument's
// family. It shows elapsed time, progress and the transfer estimate, offers
// Cancel, and on closing gives the main window its download, link and
// monitor commands back and closes the instrument port it held.
//
// Every showing makes a fresh retrieval: nothing of the previous one (image,
// firmware, counters, the last reply) is carried over. A step is never
// entered again while it runs (its task may tick while a step waits in an
// exchange or a dialog); the window closes only once the running step has
// returned.
#include "download/retrieval.h"
#include "download/ui/decodetask_common.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;

namespace zurozi {

class PortHold;
class SerialRetrievalHost;

class frm_dwnStatus : public QWidget {
  Q_OBJECT
 public:
  // Kept between retrievals until set again.
  static bool Silent;
  static bool LogFile;
  std::int16_t LogFileType = 0;

  // Loads the window: the retrieval starts at once. presetLogFile (log-file
  // road) skips the open dialog.
  explicit frm_dwnStatus(const QString& presetLogFile = {}, QWidget* parent = nullptr);
  ~frm_dwnStatus() override;

  // The step dispatcher, called by name by the task scheduler.
  Q_INVOKABLE void Task_LinkNotify(qint16 index);
  void cmd_Cancel_Click();
  void tmr_simul_Timer();
  // The "Elapsed" clock starts again from 0:00:00 (a decoder starting: from
  // then on it shows the decoding time, and the count the decoder's bytes).
  void RestartClock();
  // A step's caption (the request counts): shown at once, or at the next
  // refresh of the count when the last one is still being read.
  void SetStepCaption(const QString& caption);
  // The retrieval has ended (a box saying how may follow): the window leaves
  // the screen with its clock and count stopped and its Cancel off, so that
  // nothing tells another measure than the box, or runs on behind it.
  void EndOnScreen();
  // Whether a step's wait on the line is to end at once: the user cancelled
  // (the bit waits for the step's task to take it), or the window or the
  // program is closing.
  bool WaitsGivenUp() const;

  const Retrieval* retrieval() const { return retrieval_.get(); }
  Retrieval* retrieval() { return retrieval_.get(); }
  std::int16_t InitTaskId = 0, TransferTaskId = 0, DecoderTaskId = 0;
  bool closed() const { return closed_; }

  QPushButton* cmd_cancel() const { return cancel_; }
  QLabel* lbl_total() const { return total_; }
  QLabel* lbl_est() const { return est_; }
  QLabel* lbl_runtime() const { return runtime_; }
  QWidget* Picture1() const { return picture1_; }
  // Width of the progress bar last painted into Picture1, in twips.
  int BarWidth() const { return barWidth_; }

  // One call per tick of a decoder step (index 2 to 8): true when it has
  // finished. Without a decoder the chain ends once the image and its dump
  // are complete.
  static std::function<bool(frm_dwnStatus&, std::int16_t index, bool cancel)> DecoderStep;
  // The computer's clock as a day number: the download time, and the time
  // decoders date samples from when the log holds none.
  static std::function<double()> Now;

 signals:
  // The window has closed (the retrieval ended, failed or was cancelled).
  void retrievalEnded();

 protected:
  // Escape is the Cancel button, while Cancel is live.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Form_Load();
  void Form_Unload();
  void closeWindow();
  bool takeCancel(std::int16_t id);
  void startNext(std::int16_t& id, std::int16_t index, std::int32_t interval);
  void stepInit();
  void stepTransfer();
  void stepDecoder(std::int16_t index);
  void loadFailed(int error);
  void placeOverWorkspace();

  std::unique_ptr<SerialRetrievalHost> host_;
  std::unique_ptr<Retrieval> retrieval_;
  // The instrument port, held from the retrieval's first step to its end.
  std::unique_ptr<PortHold> portHold_;
  QPushButton* cancel_ = nullptr;
  QWidget* picture1_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* est_ = nullptr;
  QLabel* runtime_ = nullptr;
  QTimer* tmr_simul_ = nullptr;
  std::int64_t startMs_ = 0;
  QColor backColour_;  // the window's colour, base of the bar's shading
  int barWidth_ = 0;
  bool barPainted_ = false;
  QString pendingCaption_;
  std::int64_t captionMs_ = INT64_MIN / 2;  // when the caption last changed
  bool decoding_ = false;  // a decoder runs: the count is its own
  DecoderOutput decodedBefore_;  // what the decoders had shown when this one started
  bool inStep_ = false;
  bool closePending_ = false;
  bool closed_ = false;
};

// The finished image of the last retrieval that reached its decoder step
// (null before), for the decoders and for saving raw.
std::shared_ptr<const MemoryImage> LastRetrievedImage();

// Opens the download window for one retrieval, not modal. logFile empty:
// from the instrument over the port; else the instrument log file to decode.
// The caller has disabled the download, link and monitor commands.
void OpenDownloadWindow(bool silent, const QString& logFile);
// "Instrument Log (.Log)": the log-file road with the open dialog.
void OpenInstrumentLogWindow();
// The same, returning only when the window has closed (unattended download).
void RunDownloadWindowModal(bool silent, const QString& logFile = {});
// Assigns the link commands' ShowDownloadWindow hook.
void InstallDownloadWindow();

// The window a retrieval's boxes and dialogs open over: the main window whose
// command started it. The download window sits by the workspace's corner,
// where a box centred over it would be pushed into the desktop's corner.
QWidget* RetrievalBoxOwner(QWidget* downloadWindow);

}  // namespace zurozi
