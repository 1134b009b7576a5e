#pragma once
// The cellular modem layer: AT commands on the radio-logging window's own
// serial port (115200 baud, 8 data bits, no parity, 1 stop bit), separate
// from the instrument port. An exchange discards what was received, writes
// the command and CR, waits until enough characters have arrived or the time
// is up, and reads everything as one string. Waits yield to the message loop.
#include <QString>

#include <cstdint>
#include <functional>

namespace zurozi {

class CommControl;

class CellModem {
 public:
  static constexpr const char* PortSettings = "115200,n,8,1";
  static constexpr int HighestPort = 15;

  explicit CellModem(CommControl& port);
  CommControl& Port() { return port_; }

  // Waits until `wanted` characters have been received or limit x 2 ms have
  // passed. 0 when fewer arrived; else the time left in units of 2 ms, at
  // least 1 (also when they came at the very deadline or the wait woke after
  // it); -1 when the port is closed or limit exceeds 16383.
  int WaitForModemReply(int wanted, int limit);
  // Whether what has arrived so far is a whole reply, however short.
  using ReplyEnded = std::function<bool(const QString& received)>;
  // The same wait, also ended (with 0 while fewer than `wanted` characters
  // are in) as soon as `ended` holds for what has arrived.
  int WaitForModemReply(int wanted, int limit, const ReplyEnded& ended);
  // Discards what was received, writes command + CR, waits for `wanted`
  // characters or `ms` milliseconds: the wait's result.
  int Send(const QString& command, int wanted, int ms);
  // Everything received, as one string (emptying the buffer).
  QString ReadAll();
  void Discard();

  // Searches ports `first` to 15 for a modem that answers "AT+CMGF=1",
  // initialises the first one and leaves it open: its port number, or 0 with
  // the port closed. A port whose modem reports an error brings the
  // "Modem Network Error" message and the search goes on.
  std::int16_t FindCellModem(int first);
  // The message of a search that found no modem: `usual`, or, when a port
  // did not open because its lock file was past the file-size limit, why no
  // port opens in this session.
  QString NoModemMessage(const QString& usual) const;
  // The row of the SIM card of the modem on `port` in the SIM table, asking
  // for the phone number of an unknown card; 0 for the PC's own card, a
  // cancelled prompt or no reply. The port's number and open state are
  // restored afterwards.
  std::int16_t IdentifySimCard(int port);
  // Checks signal quality and registration of the modem on the open port,
  // setting the local bars and roaming; false when the check failed.
  bool CheckSignal();
  // Band reading after the first signal check of the window's load.
  void ReadBandAtLoad();
  // Band query on the timer ("AT#BND?", then automatic band selection off).
  void QueryBand();

 private:
  void ClosePort();

  CommControl& port_;
  bool lockFileTooLarge_ = false;  // the last search met a port whose lock file was past the limit
};

}  // namespace zurozi
