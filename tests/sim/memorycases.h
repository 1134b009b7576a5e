#pragma once
// Memory images of each logging mode and a retrieval host that answers from a
// MemoryServer in memory (the window tests run the same server on a pty).
#include "download/retrieval.h"
#include "sim/memoryserver.h"

#include <QStringList>
#include <deque>
#include <set>

namespace zurozi::test {

// One instrument to retrieve from: the information reply, the image served,
// the logger header, and where the received image must match.
struct ModeCase {
  const char* name;
  sim::Bytes info;
  sim::Bytes image;
  std::array<std::uint8_t, 256> header{};
  bool echo = false;
  std::int32_t start = 0;  // the image must match from start to end
  std::int32_t end = 0;
};

// Session logging, sessions area (firmware 2.88): start 8192, end 74565,
// gap start 12262, the information bytes 7 and 8 at 10DFEh and 10DFFh.
ModeCase SessionsCase(bool areaVelocity = false);
// Session logging, 24-hour report area, firmware 3.00 (address echo).
ModeCase ReportCase();
// A Quillfin logger (mode 127) whose header gives the end 74565 (AAh mark).
ModeCase QuillfinCase();
// A KVX logger (mode 113) whose memory has wrapped: read to 2 x 64K - 1.
ModeCase KvxWrappedCase();
// Mode 15: start 65536 + 2 x 256, end 100000.
ModeCase DO3Case();

// The addresses the session transfer skips are 0 in the received image;
// everything else from start to end equals the image served.
bool SessionImageMatches(const ModeCase& c, const MemoryImage& received,
                         const std::vector<std::uint32_t>& requested, int blockSize,
                         QString* why = nullptr);
bool RangeMatches(const ModeCase& c, const MemoryImage& received, QString* why = nullptr);

class ServerHost : public RetrievalHost {
 public:
  explicit ServerHost(sim::MemoryServer& server) : server_(server) {}

  int OpenPort(QString&) override { return 0; }
  bool PortOpen() override { return true; }
  PortReply RequestLoggingInfo(int) override;
  PortReply RequestBlock(const QByteArray& command, const BlockReplyForm& form, int, int) override;
  QByteArray ReadLoggerExtraBytes() override;
  void ShowError(const QString& text, const QString& title) override { messages << title + ": " + text; }
  bool AskYesNo(const QString& text, const QString& title, bool) override;
  std::optional<QString> AskText(const QString&, const QString& title, const QString&) override;
  void ChooseUnits(SensorSite&) override { ++unitsDialogs; }
  LogFileChoice ChooseLogFile(int, const QString&) override { return fileChoice; }
  void SetDownloadError(const QString& text) override { downloadError = text; }
  double Now() override { return 40000.5; }

  QStringList messages;   // every box: "title: text"
  std::deque<bool> answers;
  std::optional<QString> siteName;
  int unitsDialogs = 0;
  LogFileChoice fileChoice;
  QString downloadError;
  int portErrorsFromBlock = 0;  // from this block request on, the port fails
  std::set<int> portErrorsAt;   // these block requests (from 1) fail on the port once

 private:
  sim::MemoryServer& server_;
  int blockRequests_ = 0;
};

// Runs both steps to their end; false when step 0 ended the chain.
bool RunRetrieval(Retrieval& r);

}  // namespace zurozi::test
