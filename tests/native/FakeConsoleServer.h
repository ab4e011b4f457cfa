#pragma once
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "framework/PipeChannel.h"
#include "console/ConsoleProtocol.h"

namespace zn {
// Answers as the tests read them in a failure.
inline void PrintTo(const ChannelAnswer& a, std::ostream* os) {
  *os << (a.ok ? "ok" : "error " + a.reason) << " [" << a.payload.substr(0, 80) << "]";
}
}  // namespace zn

// The server's side of the console protocol, played in the caller's thread:
// Ask() marks a request, Await() answers it the way `mode` says. Like the
// real server it checks no bounds: a range past its screen or the mapping
// is recorded as an overrun instead of being written. Slow answers each
// request `answerAfterMs` after it was asked, on a clock of its own that only
// the waits move, so a slow server plays out the same on any machine.
struct FakeConsoleServer : zn::IConsoleLink {
  enum Mode { Answers, AnswersZero, Late, Never, Dies, Slow };
  Mode mode = Answers;
  uint32_t answerAfterMs = 3000;  // Slow
  uint64_t clockMs = 0;           // Slow: the time the waits have passed
  uint32_t owedMs = 0;            // Slow: until the pending answer comes
  std::vector<uint8_t> memory;
  std::vector<std::string> screen;  // each row 80 columns
  std::string typed;                // every byte written to it
  int requests = 0;                 // Ask() calls: what reached the server
  bool pending = false;             // asked, not answered yet
  bool lateAnswerIn = false;        // Late: the answer has come in since
  bool overran = false;
  bool ended = false;

  explicit FakeConsoleServer(size_t size = zn::kConsoleMappingSize, int height = 25) : memory(size) {
    SetHeight(height);
  }
  void SetHeight(int h) {
    screen.assign(h, std::string(zn::kConsoleColumns, ' '));
    for (int i = 0; i < h; ++i) Put(i, "row " + std::to_string(i));
  }
  void Put(int row, const std::string& text) {
    screen[row] = (text + std::string(zn::kConsoleColumns, ' ')).substr(0, zn::kConsoleColumns);
  }

  uint8_t* Memory() override { return memory.data(); }
  size_t Size() const override { return memory.size(); }
  void Ask() override {
    ++requests;
    pending = true;
    owedMs = answerAfterMs;
  }
  zn::ConsoleWait Await(uint32_t timeoutMs) override {
    if (ended) return zn::ConsoleWait::ServerEnded;
    if (!pending) {
      if (mode == Slow) clockMs += timeoutMs;
      return zn::ConsoleWait::TimedOut;
    }
    switch (mode) {
      case Slow:
        if (owedMs > timeoutMs) {
          clockMs += timeoutMs;
          owedMs -= timeoutMs;
          return zn::ConsoleWait::TimedOut;
        }
        clockMs += owedMs;
        owedMs = 0;
        break;
      case Answers:
      case AnswersZero:
        break;
      case Late:
        if (!lateAnswerIn) return zn::ConsoleWait::TimedOut;
        break;
      case Never:
        return zn::ConsoleWait::TimedOut;
      case Dies:
        ended = true;
        return zn::ConsoleWait::ServerEnded;
    }
    pending = false;
    Serve();
    return zn::ConsoleWait::Answered;
  }

  int32_t Slot(int i) const {
    int32_t v;
    std::memcpy(&v, memory.data() + 4 * i, 4);
    return v;
  }
  void SetSlot(int i, int32_t v) { std::memcpy(memory.data() + 4 * i, &v, 4); }

 private:
  void Serve() {
    int32_t code = Slot(0);
    int32_t result = mode == AnswersZero ? 0 : 1;
    if (code == zn::kConsoleGetHeight) {
      SetSlot(1, static_cast<int32_t>(screen.size()));
    } else if (code == zn::kConsoleSetHeight) {
      // Rows kept, new ones blank, as a console's buffer grows.
      if (mode != AnswersZero) screen.resize(Slot(1), std::string(zn::kConsoleColumns, ' '));
    } else if (code == zn::kConsoleGetText) {
      int first = Slot(1), last = Slot(2);
      size_t bytes = size_t(last - first + 1) * zn::kConsoleColumns;
      if (first < 0 || last >= static_cast<int>(screen.size()) || last < first ||
          zn::kConsoleTextAt + bytes > memory.size()) {
        overran = true;
      } else {
        for (int r = first; r <= last; ++r)
          std::memcpy(memory.data() + zn::kConsoleTextAt + size_t(r - first) * zn::kConsoleColumns, screen[r].data(),
                      zn::kConsoleColumns);
      }
    } else if (code == zn::kConsoleWriteText) {
      const char* text = reinterpret_cast<const char*>(memory.data() + zn::kConsoleTextAt);
      typed += std::string(text, strnlen(text, memory.size() - zn::kConsoleTextAt));
    }
    SetSlot(0, result);
  }
};
