#pragma once
// The retrieval steps' side of the window layer: their exchanges on the
// instrument port (each one RunExchange) and their boxes through Prompts.
#include "download/retrieval.h"

#include <functional>

class QWidget;

namespace zurozi {

class SerialRetrievalHost : public RetrievalHost {
 public:
  explicit SerialRetrievalHost(QWidget& window) : window_(window) {}

  int OpenPort(QString& errorMessage) override;
  bool PortOpen() override;
  bool PortHeldElsewhere() override;
  PortReply RequestLoggingInfo(int timeoutMs) override;
  PortReply RequestBlock(const QByteArray& command, const BlockReplyForm& form, int timeoutMs,
                         int trailingWaitMs) override;
  QByteArray ReadLoggerExtraBytes() override;
  void Beep() override;
  void SetCaption(const QString& caption) override;
  void SetEstimate(const QString& text) override;
  void ShowError(const QString& text, const QString& title) override;
  void ShowWarning(const QString& text, const QString& title) override;
  bool AskYesNo(const QString& text, const QString& title, bool questionIcon) override;
  std::optional<QString> AskText(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
  void ChooseUnits(SensorSite& site) override;
  LogFileChoice ChooseLogFile(int filterIndex, const QString& folder) override;
  void SetDownloadError(const QString& text) override;
  double Now() override;
  bool WaitsGivenUp() override;
  bool CallLost() override;
  void Ended() override;

  // A log file chosen before the window opened (no dialog then).
  QString presetLogFile;
  std::function<void(const QString&)> onEstimate;

 private:
  std::function<bool()> GiveUp();

  QWidget& window_;
  // The retrieval runs over a modem call (the port opened on it).
  bool onCall_ = false;
};

// The units dialog of a new logger site; by default frm_units with the
// site's four units. Replaceable (tests).
extern std::function<void(SensorSite&)> DownloadUnitsDialog;

}  // namespace zurozi
