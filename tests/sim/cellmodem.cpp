/*
 * Answers the command lines a SimDevice hands in, one CR-terminated line per call, and keeps what
 * tests inspect afterwards: every line taken, the message store, deleted slots and phone-book
 * entries. The responder and the test-side accessors share that state through mutex_. reply
 * chooses the text from the setup and store, while answer adds the bookkeeping, silence and delay.
 */
#include "sim/cellmodem.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zurozi::sim {
namespace {

const std::string kOk = "\r\nOK\r\n";

std::string Upper(std::string s) {
  // The unsigned char cast keeps toupper defined for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The quoted fields of an "AT+CPBW=i,"number",129,"name"" line.
void ParsePhoneBook(const std::string& args, int& index, std::string& number, std::string& name) {
  // A missing index gives 0; quotes pair up, an unpaired last one ends the scan, and absent fields
  // leave number and name unchanged.
  index = std::atoi(args.c_str());
  std::vector<std::string> quoted;
  std::size_t at = 0;
  while ((at = args.find('"', at)) != std::string::npos) {
    const std::size_t end = args.find('"', at + 1);
    if (end == std::string::npos) break;
    quoted.push_back(args.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  if (quoted.size() > 0) number = quoted[0];
  if (quoted.size() > 1) name = quoted[1];
}

}  // namespace

SimCellModem::SimCellModem(CellModemSetup setup) : setup_(std::move(setup)) {
  // Cleared again in the destructor, before any member is destroyed.
  device_.setResponder([this](std::span<const std::uint8_t> pending) { return answer(pending); });
}

SimCellModem::~SimCellModem() { device_.setResponder({}); }

void SimCellModem::setSetup(const CellModemSetup& setup) {
  std::lock_guard lock(mutex_);
  setup_ = setup;
}

void SimCellModem::store(int slot, StoredSms sms) {
  std::lock_guard lock(mutex_);
  store_[slot] = std::move(sms);
}

int SimCellModem::storedCount() const {
  std::lock_guard lock(mutex_);
  return int(store_.size());
}

std::vector<std::string> SimCellModem::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<int> SimCellModem::deletedSlots() const {
  std::lock_guard lock(mutex_);
  return deleted_;
}

std::map<int, std::pair<std::string, std::string>> SimCellModem::phoneBook() const {
  std::lock_guard lock(mutex_);
  return phoneBook_;
}

std::string SimCellModem::CmgrReply(const StoredSms& sms) {
  return "\r\n+CMGR: \"REC UNREAD\",\"" + sms.sender + "\",,\"" + sms.timeStamp + "\"\r\n" + sms.text +
         "\r\n\r\nOK\r\n";
}

SimAnswer SimCellModem::answer(std::span<const std::uint8_t> pending) {
  const auto cr = std::find(pending.begin(), pending.end(), std::uint8_t('\r'));
  // With no CR yet, the line is incomplete and an empty answer is returned.
  if (cr == pending.end()) return {};
  const std::string line(pending.begin(), cr);
  SimAnswer a;
  // The count includes the CR, so the next line starts after it.
  a.consumed = std::size_t(cr - pending.begin()) + 1;
  std::lock_guard lock(mutex_);
  commands_.push_back(line);
  // A silent modem still records and consumes the line.
  if (setup_.silent) return a;
  const std::string text = reply(line);
  a.reply.assign(text.begin(), text.end());
  if (!setup_.lateOn.empty() && line.find(setup_.lateOn) != std::string::npos) a.delayMs = setup_.lateMs;
  return a;
}

std::string SimCellModem::reply(const std::string& command) {
  const std::string c = Upper(command);
  // Checked first and case-sensitively, so errorOn can make any command fail, even a bare AT.
  if (!setup_.errorOn.empty() && command.find(setup_.errorOn) != std::string::npos) return setup_.errorReply;
  if (c == "AT+CIMI") return "\r\n" + setup_.imsi + "\r\n" + kOk;
  if (c == "AT+CSQ") return "\r\n+CSQ: " + std::to_string(setup_.rssi) + ",99\r\n" + kOk;
  if (c == "AT+CREG?") return "\r\n+CREG: 0," + std::to_string(setup_.registration) + "\r\n" + kOk;
  if (c == "AT+WMBS=7,1") return "\r\n+WMBS: " + std::to_string(setup_.band) + ",1\r\n" + kOk;
  if (c == "AT#BND?") return "\r\n#BND: " + std::to_string(setup_.band) + "\r\n" + kOk;
  if (c == "AT+CPMS?") {
    const std::string counts = std::to_string(store_.size()) + "," + std::to_string(setup_.storeSize);
    return "\r\n+CPMS: \"SM\"," + counts + ",\"SM\"," + counts + ",\"SM\"," + counts + "\r\n" + kOk;
  }
  if (StartsWith(c, "AT+CMGR=")) {
    const std::string invalidIndex = "\r\n+CMS ERROR: 321\r\n";
    // A non-numeric slot reads as 0 and gets the invalid-index error.
    const int slot = std::atoi(c.c_str() + 8);
    if (slot < 1 || slot > setup_.storeSize) return invalidIndex;
    const auto it = store_.find(slot);
    if (it == store_.end()) return setup_.emptySlotInvalid ? invalidIndex : kOk;
    return CmgrReply(it->second);
  }
  // Must come before the one-slot branch, where atoi would read 1 and delete slot 1 only; a full
  // clear is not added to deleted_.
  if (c == "AT+CMGD=1,4") {
    store_.clear();
    return kOk;
  }
  if (StartsWith(c, "AT+CMGD=")) {  // one slot
    const int slot = std::atoi(c.c_str() + 8);
    if (slot < 1 || slot > setup_.storeSize) return "\r\n+CMS ERROR: 321\r\n";
    store_.erase(slot);
    // Recorded even when the slot was already empty.
    deleted_.push_back(slot);
    return kOk;
  }
  if (StartsWith(c, "AT+CPBW=")) {
    int index = 0;
    std::string number, name;
    // Parsed from the command as sent, so the name keeps its case; a repeated index overwrites its
    // entry.
    ParsePhoneBook(command.substr(8), index, number, name);
    phoneBook_[index] = {number, name};
    return kOk;
  }
  // Any other AT command is accepted; anything else gets ERROR.
  if (StartsWith(c, "AT")) return kOk;
  return "\r\nERROR\r\n";
}

}  // namespace zurozi::sim
