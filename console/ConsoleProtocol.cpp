/*
 * Carries out requests to the server's console over a shared memory block that holds integer slots
 * at its start and text further in. A request first passes Ready, then fills the slots or the
 * text, then goes through Exchange, which signals the server and waits. Requests and answers reuse
 * the same memory, so an answer still owed after a timeout holds back later requests until it
 * arrives. Once the server is seen to have ended, Ready refuses further requests without waiting.
 */
#include "console/ConsoleProtocol.h"

#include <algorithm>
#include <cstring>

namespace zn {

// A line break counts as NotAscii, so one call cannot submit two lines; an empty line passes.
LineFault CheckConsoleLine(std::string_view line) {
  for (unsigned char c : line)
    if (c < 0x20 || c > 0x7E) return LineFault::NotAscii;
  if (line.size() > kConsoleMaxLine) return LineFault::TooLong;
  return LineFault::None;
}

int32_t ConsoleClient::Slot(int i) const {
  int32_t v;
  std::memcpy(&v, link_->Memory() + 4 * i, sizeof v);
  return v;
}

void ConsoleClient::SetSlot(int i, int32_t v) { std::memcpy(link_->Memory() + 4 * i, &v, sizeof v); }

int ConsoleClient::RowsThatFit() const {
  size_t size = link_->Size();
  return size > kConsoleTextAt ? static_cast<int>(std::min<size_t>((size - kConsoleTextAt) / kConsoleColumns, 1 << 20))
                               : 0;
}

ConsoleResult ConsoleClient::Ready(uint32_t waitMs) {
  if (ended_) return ConsoleResult::ServerEnded;
  if (link_->Size() < kConsoleSlotsEnd) return ConsoleResult::Failed;
  if (!owed_) return ConsoleResult::Done;
  // The server that was late may answer any time, into the mapping: until
  // it has, nothing else is written there, and its answer is not taken for
  // a later request's.
  switch (link_->Await(waitMs)) {
    case ConsoleWait::Answered:
      owed_ = false;
      return ConsoleResult::Done;
    case ConsoleWait::ServerEnded:
      ended_ = true;
      return ConsoleResult::ServerEnded;
    case ConsoleWait::TimedOut:
      break;
  }
  return ConsoleResult::Busy;
}

ConsoleResult ConsoleClient::Exchange(int32_t code) {
  SetSlot(0, code);
  link_->Ask();
  switch (link_->Await(timeoutMs_)) {
    case ConsoleWait::Answered:
      return Slot(0) != 0 ? ConsoleResult::Done : ConsoleResult::Failed;
    case ConsoleWait::ServerEnded:
      ended_ = true;
      return ConsoleResult::ServerEnded;
    case ConsoleWait::TimedOut:
      break;
  }
  // The request stays outstanding: Ready must collect its answer before the memory is written
  // again.
  owed_ = true;
  return ConsoleResult::TimedOut;
}

ConsoleResult ConsoleClient::Height(int& rows) {
  if (ConsoleResult r = Ready(); r != ConsoleResult::Done) return r;
  ConsoleResult r = Exchange(kConsoleGetHeight);
  if (r == ConsoleResult::Done) {
    // A height below none is none; nothing taller than the mapping holds is
    // ever asked for, whatever the server claims.
    height_ = std::max(0, Slot(1));
    rows = height_;
  }
  return r;
}

ConsoleResult ConsoleClient::SetHeight(int rows) {
  if (ConsoleResult r = Ready(); r != ConsoleResult::Done) return r;
  SetSlot(1, std::clamp(rows, 1, RowsThatFit()));
  ConsoleResult r = Exchange(kConsoleSetHeight);
  height_ = 0;  // asked again before the next rows
  return r;
}

ConsoleResult ConsoleClient::Rows(int first, int last, std::vector<std::string>& rows) {
  rows.clear();
  // Zero means unknown, so a height the server reported as zero is asked for again on each call.
  if (height_ <= 0) {
    int h = 0;
    if (ConsoleResult r = Height(h); r != ConsoleResult::Done) return r;
  }
  first = std::max(first, 0);
  // With a height of 25 and room for at least that many, rows 20 to 40 become 20 to 24.
  last = std::min({last, height_ - 1, RowsThatFit() - 1});
  // Nothing to fetch, yet a busy or ended server is still reported.
  if (last < first) return Ready();
  if (ConsoleResult r = Ready(); r != ConsoleResult::Done) return r;
  SetSlot(1, first);
  SetSlot(2, last);
  ConsoleResult r = Exchange(kConsoleGetText);
  if (r != ConsoleResult::Done) return r;
  const char* text = reinterpret_cast<const char*>(link_->Memory() + kConsoleTextAt);
  for (int i = 0; i <= last - first; ++i) rows.emplace_back(text + size_t(i) * kConsoleColumns, kConsoleColumns);
  return r;
}

ConsoleResult ConsoleClient::Type(std::string_view line) {
  if (CheckConsoleLine(line) != LineFault::None) return ConsoleResult::Refused;
  // Waits for a late answer here and for its own in Exchange, so a call can last about two
  // timeouts.
  if (ConsoleResult r = Ready(timeoutMs_); r != ConsoleResult::Done) return r;
  static_assert(kConsoleTextAt + kConsoleMaxLine + 2 <= kConsoleMappingSize);
  if (kConsoleTextAt + line.size() + 2 > link_->Size()) return ConsoleResult::Refused;
  char* text = reinterpret_cast<char*>(link_->Memory() + kConsoleTextAt);
  std::memcpy(text, line.data(), line.size());
  text[line.size()] = '\n';  // Enter
  text[line.size() + 1] = '\0';
  return Exchange(kConsoleWriteText);
}

std::string ScreenText(const std::vector<std::string>& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string row = rows[i];
    for (char& c : row)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    // For an all-blank row the search gives npos, and adding 1 wraps to 0, so the whole row is
    // erased; "ab  " finds 1 and is cut from 2.
    row.erase(row.find_last_not_of(' ') + 1);
    if (i) out += '\n';
    out += row;
  }
  return out;
}

}  // namespace zn
