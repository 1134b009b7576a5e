#pragma once
// One operation of a memory-image decoder run under the error policy (internal).
#include "download/decoders/boundedreader.h"
#include "download/decoders/errorpolicy.h"

#include <utility>
#include <vector>

namespace zurozi {

// How a guarded operation ended.
enum class OpResult { Done, Skipped, Close, ClosePlain, Drop };

// Runs `op`. Before every try `save()` takes what a failure rolls back to and
// returns the callable that restores it. A DecodeFault restores, is counted
// into `issues` and ends as the policy says: the operation is tried again,
// skipped, or its session closed (with or without rescaling) or dropped.
template <class Save, class Op>
OpResult RunGuarded(DecoderErrorPolicy& policy, std::vector<DecoderIssue>& issues, Save&& save, Op&& op) {
  for (;;) {
    const auto restore = save();
    try {
      op();
      return OpResult::Done;
    } catch (const DecodeFault& fault) {
      restore();
      const DecoderIssue issue = policy.Take(fault.Number);
      issues.push_back(issue);
      switch (issue.Action) {
        case ErrorAction::Retry: continue;
        case ErrorAction::Skip: return OpResult::Skipped;
        case ErrorAction::CloseSession: return OpResult::Close;
        case ErrorAction::ClosePlain: return OpResult::ClosePlain;
        case ErrorAction::DropSession: return OpResult::Drop;
      }
    }
  }
}

}  // namespace zurozi
