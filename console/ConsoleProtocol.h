#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// The dedicated server's console front-end protocol, from the guardian's
// side. In its text-console mode the server takes three inherited handles
// on its command line: a shared-memory mapping and two auto-reset events.
// The guardian writes a request into the mapping and sets the parent event;
// a thread of the server answers into the mapping and sets the child event.
// The mapping begins with 32-bit slots: slot 0 the request code and, on
// return, the result (nonzero: done); slots 1 and 2 the arguments. Text,
// both ways, starts at byte 4, over the argument slots.
inline constexpr int32_t kConsoleWriteText = 2;  // NUL-terminated text from byte 4, typed as keys
inline constexpr int32_t kConsoleGetText = 3;    // rows slot 1..slot 2, 80 bytes each, from byte 4
inline constexpr int32_t kConsoleGetHeight = 4;  // the screen's rows, in slot 1
inline constexpr int32_t kConsoleSetHeight = 5;  // slot 1: the rows wanted
inline constexpr size_t kConsoleTextAt = 4;
inline constexpr size_t kConsoleSlotsEnd = 12;
inline constexpr int kConsoleColumns = 80;

// The screen the guardian asks for, and a mapping that holds all of it
// with room to spare.
inline constexpr int kConsoleRows = 200;
inline constexpr size_t kConsoleMappingSize = 64 * 1024;
static_assert(kConsoleTextAt + size_t{kConsoleRows} * kConsoleColumns <= kConsoleMappingSize);

// One request's bound: a server that dies or hangs mid-request costs the
// asker this long at most.
inline constexpr uint32_t kConsoleTimeoutMs = 2000;

// The server's line editor keeps printable ASCII alone, and the guardian
// takes no line longer than this.
inline constexpr size_t kConsoleMaxLine = 255;

enum class LineFault { None, NotAscii, TooLong };
// Whether a line can be typed into the server as it stands. Checked before
// anything is sent: a line the editor would silently cut is refused whole.
LineFault CheckConsoleLine(std::string_view line);

enum class ConsoleWait { Answered, ServerEnded, TimedOut };

// The mapping and the two events of one launched server, as the client sees
// them. The platform's link waits on the child event together with the
// server's process, so a server that ends mid-request is seen at once.
class IConsoleLink {
 public:
  virtual ~IConsoleLink() = default;
  virtual uint8_t* Memory() = 0;
  virtual size_t Size() const = 0;
  virtual void Ask() = 0;  // sets the parent event
  virtual ConsoleWait Await(uint32_t timeoutMs) = 0;
};

enum class ConsoleResult {
  Done,
  Failed,       // the server answered 0 (it did not do it), or the mapping is too small to ask at all
  TimedOut,     // sent, but no answer within the time; the answer is still owed
  Busy,         // an earlier request's answer is still owed: nothing was sent
  ServerEnded,  // the server is gone; this link serves nothing more
  Refused,      // a line CheckConsoleLine refuses: nothing was sent
};

// The protocol's one client for one server: one request at a time (the
// caller serialises), each bounded by the timeout. The server checks no
// bounds, so every range is clipped here to the screen and the mapping.
class ConsoleClient {
 public:
  explicit ConsoleClient(IConsoleLink& link, uint32_t timeoutMs = kConsoleTimeoutMs)
      : link_(&link), timeoutMs_(timeoutMs) {}

  ConsoleResult Height(int& rows);
  ConsoleResult SetHeight(int rows);
  // Rows first..last of the screen, each 80 bytes as the server holds them.
  // Rows beyond the screen's height or the mapping are left out; the
  // height is asked first when it is not known yet.
  ConsoleResult Rows(int first, int last, std::vector<std::string>& rows);
  // Types the line and Enter. An answer still owed is waited for first, as
  // long as one request may take: the screen is read twice a second, so a
  // slow console nearly always owes one, and a line that found it owing
  // would never go. Busy: it did not come, nothing was sent. TimedOut: the
  // line went and may still be typed.
  ConsoleResult Type(std::string_view line);

  bool Ended() const { return ended_; }
  // The height the server last told, 0 before it has.
  int KnownHeight() const { return height_; }

 private:
  // Sends the request whose slots and text are already in place, except
  // slot 0, which this sets; Done when the server answered nonzero.
  ConsoleResult Exchange(int32_t code);
  // Whether a request may go out now: no answer owed, or the owed one has
  // come in since, or within `waitMs`.
  ConsoleResult Ready(uint32_t waitMs = 0);
  int32_t Slot(int i) const;
  void SetSlot(int i, int32_t v);
  int RowsThatFit() const;

  IConsoleLink* link_;
  uint32_t timeoutMs_;
  bool owed_ = false;
  bool ended_ = false;
  int height_ = 0;
};

// The screen as the channel sends it: one line per row, trailing blanks
// trimmed, control bytes shown as blanks.
std::string ScreenText(const std::vector<std::string>& rows);

}  // namespace zn
