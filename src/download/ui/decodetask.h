#pragma once
// The decoder step of the download window: after the transfer (or the choice
// of an instrument log file) the window's decoder task calls it at every tick
// until it has finished. Each tick decodes one logging session; a session
// with points becomes a data log in the first free slot with its own chart
// window, complete before the tick returns, so Cancel or the window's closing
// between ticks never leaves a half-built log or a hidden window holding a
// slot.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace zurozi {

class frm_dwnStatus;

// One decoding run of one retrieval.
class DecoderTask {
 public:
  virtual ~DecoderTask() = default;
  // One tick; cancel: the task took the cancel bit. True when finished.
  virtual bool Tick(frm_dwnStatus& window, bool cancel) = 0;
};

using DecoderTaskFactory = std::function<std::unique_ptr<DecoderTask>(frm_dwnStatus& window)>;

// The decoder of step index (2 to 8 of the download window's chain).
void RegisterDecoderTask(std::int16_t index, DecoderTaskFactory factory);
// Registers the session-log decoder as step 2 and lets the download window
// run the registered decoders. A step without a decoder finishes at once.
void InstallDecoderTasks();

// The session-log decoder step (step 2).
std::unique_ptr<DecoderTask> NewSessionLogTask(frm_dwnStatus& window);

// "h:mm:ss" (elapsed time as the window shows it) in seconds; 0 when unreadable.
double ElapsedSeconds(const QString& text);

}  // namespace zurozi
