#include "core/orderedwork.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zurozi {
namespace {

// Formatting runs at memory speed: more than four helpers only wait on each
// other and on the disk.
constexpr int kMostHelpers = 4;

int helperCount() {
  const int cpus = int(std::thread::hardware_concurrency());
  return std::clamp(cpus - 1, 0, kMostHelpers);
}

}  // namespace

bool MakeInOrder(int count, const std::function<void(int, QByteArray&)>& make,
                 const std::function<bool(int, QByteArray&)>& take) {
  const int helpers = std::min(helperCount(), count - 1);
  if (helpers <= 0) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
      out.resize(0);
      make(i, out);
      if (!take(i, out)) return false;
    }
    return true;
  }
  // Piece i is made into slot i % window; a helper begins piece i only once
  // piece i - window was taken, so the slot is free.
  const int window = 2 * helpers + 2;
  struct Slot {
    QByteArray bytes;
    bool ready = false;
  };
  std::vector<Slot> held(static_cast<std::size_t>(window));
  std::mutex m;
  std::condition_variable madeOne, tookOne;
  int nextToMake = 0, nextToTake = 0;
  bool stop = false;

  auto help = [&] {
    for (;;) {
      int i = 0;
      {
        std::unique_lock lock(m);
        tookOne.wait(lock, [&] { return stop || nextToMake >= count || nextToMake < nextToTake + window; });
        if (stop || nextToMake >= count) return;
        i = nextToMake++;
      }
      Slot& slot = held[std::size_t(i % window)];
      slot.bytes.resize(0);
      make(i, slot.bytes);
      {
        std::lock_guard lock(m);
        slot.ready = true;
      }
      madeOne.notify_one();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(std::size_t(helpers));
  for (int k = 0; k < helpers; ++k) threads.emplace_back(help);

  bool all = true;
  for (int i = 0; i < count; ++i) {
    Slot& slot = held[std::size_t(i % window)];
    {
      std::unique_lock lock(m);
      madeOne.wait(lock, [&] { return slot.ready; });
    }
    const bool go = take(i, slot.bytes);
    {
      std::lock_guard lock(m);
      slot.ready = false;
      ++nextToTake;
      if (!go) stop = true;
    }
    tookOne.notify_all();
    if (!go) {
      all = false;
      break;
    }
  }
  {
    std::lock_guard lock(m);
    stop = true;
  }
  tookOne.notify_all();
  for (std::thread& t : threads) t.join();
  return all;
}

}  // namespace zurozi
