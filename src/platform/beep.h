#pragma once
// The short warning sound of a command that has nothing to act on.
namespace zurozi {

void Beep();
// Beeps sounded so far in this process (tests read it).
int BeepCount();

}  // namespace zurozi
