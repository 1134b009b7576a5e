#pragma once
// Runs a log-file decoder to its end, answering "go on" at each question,
// and checks the round trip of every log it hands back.
#include "download/decoders/instrumentlog.h"
#include "fuzzsupport.h"

namespace zurozi::fuzz {

inline void RunLogFileDecoder(LogFileDecoder& d) {
  for (int step = 0; step < 1000000; ++step) {
    LogFileStep s = d.Step();
    if (s.Log) CheckDatRoundTrip(*s.Log);
    if (s.AskContinue) d.AnswerContinue(step % 2 == 0);
    if (s.Finished) return;
  }
  Fail("the decoder never finishes");
}

// Decoding at noon on 1 June 2024.
inline LogFileClock FuzzLogFileClock() { return LogFileClockAt(45444.5); }

}  // namespace zurozi::fuzz
