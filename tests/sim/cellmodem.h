#pragma once
// A simulated GSM modem for SMS reports on a pseudo-terminal. It takes
// command lines ending in CR and answers without echo, each reply starting
// with CR LF: "AT+CMGF=1", "AT+CNMI=...", "AT E0" and the option commands
// with OK; "AT+CIMI" with its IMSI; "AT+CSQ" and "AT+CREG?" with the signal
// and registration of its setup; "AT+WMBS=7,1" and "AT#BND?" with its band;
// "AT+CPMS?" with the slots used and the store's size; "AT+CMGR=n" with the
// message stored in slot n in text mode (an empty slot gives a bare OK, or
// "+CMS ERROR: 321" like a slot beyond the store when emptySlotInvalid is set); "AT+CMGD=1,4"
// deletes every message, "AT+CMGD=n" the one in slot n; "AT+CPBW=i,..." writes a phone-book entry.
#include "sim/simdevice.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zurozi::sim {

struct StoredSms {
  std::string sender = "+15551234567";
  std::string timeStamp = "20/03/01,00:10:00+00";  // yy/MM/dd,hh:mm:ss plus zone
  std::string text;                                 // the message body, e.g. "A5...5A"
};

struct CellModemSetup {
  std::string imsi = "310150123456789";
  int rssi = 17;             // +CSQ signal value
  int registration = 1;      // +CREG state: 1 home, 5 roaming, 2 searching
  int band = 2;
  int storeSize = 10;        // message slots 1..storeSize
  bool emptySlotInvalid = false;  // an empty slot answers "+CMS ERROR: 321" (invalid index)
  std::string errorOn;       // a command holding this text gets "errorReply"
  std::string errorReply = "\r\nERROR\r\n";
  std::string lateOn;        // a command holding this text is answered lateMs late
  int lateMs = 0;
  bool silent = false;       // answers nothing
};

class SimCellModem {
 public:
  explicit SimCellModem(CellModemSetup setup = {});
  ~SimCellModem();
  SimCellModem(const SimCellModem&) = delete;
  SimCellModem& operator=(const SimCellModem&) = delete;

  bool ok() const { return device_.ok(); }
  const std::string& devicePath() const { return device_.devicePath(); }
  SimDevice& device() { return device_; }

  void setSetup(const CellModemSetup& setup);
  // Stores a message in slot n (1-based).
  void store(int slot, StoredSms sms);
  int storedCount() const;
  // The slots deleted one by one ("AT+CMGD=n"), in order.
  std::vector<int> deletedSlots() const;
  // Every command line taken, without its CR.
  std::vector<std::string> commands() const;
  // Phone-book entries written: index -> (number, name).
  std::map<int, std::pair<std::string, std::string>> phoneBook() const;

  // Text helpers for tests.
  static std::string CmgrReply(const StoredSms& sms);

 private:
  SimAnswer answer(std::span<const std::uint8_t> pending);
  std::string reply(const std::string& command);

  mutable std::mutex mutex_;
  CellModemSetup setup_;
  std::map<int, StoredSms> store_;
  std::map<int, std::pair<std::string, std::string>> phoneBook_;
  std::vector<std::string> commands_;
  std::vector<int> deleted_;
  SimDevice device_;  // last: its thread stops before the state goes
};

}  // namespace zurozi::sim
