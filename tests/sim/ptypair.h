#pragma once
// A pseudo-terminal pair for a simulated device: the program opens the slave
// by its /dev/pts path like any serial port; the simulator reads and writes
// the master (non-blocking). The pair keeps a slave descriptor of its own, so
// the master sees no hang-up while the program's port is closed.
#include <string>

namespace zurozi::sim {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  int masterFd() const { return master_; }
  int slaveFd() const { return slave_; }
  const std::string& slavePath() const { return slavePath_; }

  // Closes the master: the other end sees the line drop.
  void closeMaster();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace zurozi::sim
