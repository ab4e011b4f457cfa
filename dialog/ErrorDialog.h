#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/AnsiText.h"

namespace zn {

// A server that hits a fatal error shows a message box and ends only once
// somebody presses OK. Under the service nobody ever sees it, so the process
// lives on doing nothing. These are the rules that notice such a box; seeing
// the windows is the platform's (dialog/ServerWindows_win.cpp).

// The platform's dialog class, and the control id a message box gives its
// text (a 16-bit id of -1). The platform has no constants for them; the
// Windows tests check them against a real message box.
inline constexpr char kDialogClass[] = "#32770";
inline constexpr uint16_t kBoxTextId = 0xFFFF;

// One top-level window, as far as the lister read it. It reads no more of a
// window than it takes to tell a message box of the server's from the rest:
// the system hands over the dialog-class windows alone, of those the owning
// process is read, and only of the server's own the text control, caption
// and text.
struct TopWindow {
  uint64_t id = 0;   // the window's handle value
  uint32_t pid = 0;  // the process whose thread made it
  std::string className;
  bool hasBoxText = false;  // a static control with the message box's text id
  std::string caption;
  std::string text;  // that control's text
  bool operator==(const TopWindow&) const = default;
};

// Whether w is a message box shown by process pid.
bool IsMessageBoxOf(const TopWindow& w, uint32_t pid);

// Where the windows come from.
class IServerWindows {
 public:
  virtual ~IServerWindows() = default;
  // The top-level windows of process pid that could be message boxes. The
  // platform's list goes through IsMessageBoxOf before it is handed on; a
  // fake may hand on anything, and the rule still takes only the boxes.
  virtual std::vector<TopWindow> Of(uint32_t pid) = 0;
  // The code page's lead bytes, for cutting a long text between characters.
  virtual LeadByteRule LeadBytes() = 0;
};

// What the record tells of a box that held the server up.
struct HeldUpBox {
  uint32_t pid = 0;
  std::string caption;
  std::string text;
  bool operator==(const HeldUpBox&) const = default;
};

// At most this much of a box's caption and text goes into the record: the
// gist of an error is in its first lines, and an entry of a few kilobytes
// per restart would only bury the others.
inline constexpr size_t kMaxBoxCaptionBytes = 200;
inline constexpr size_t kMaxBoxTextBytes = 1000;

// text itself when it has at most maxBytes bytes; else its first whole
// characters followed by "...", within maxBytes (which is more than 3).
std::string CutBetweenCharacters(const std::string& text, size_t maxBytes, LeadByteRule isLead);

// Decides when a server is held up: one and the same message box of its
// process has been there for kHeldUpMs. A box gone within that time was read
// by something (or closed itself) and is no concern of the guardian's.
class ErrorDialogRule {
 public:
  static constexpr uint64_t kHeldUpMs = 5000;
  // The looks come once a tick, and a tick runs a little late now and then:
  // five ticks from a late one can span 4.98 s, and waiting for a sixth
  // would keep a held-up server down a whole second longer. So a box seen on
  // looks this much short of kHeldUpMs apart counts as there for it.
  static constexpr uint64_t kLookLatenessMs = 250;

  // One look at the windows listed now, at time now (milliseconds, never
  // going back). The box that has held the server up longest, once one has
  // for kHeldUpMs; else nothing.
  std::optional<HeldUpBox> Look(const std::vector<TopWindow>& windows, uint32_t serverPid, uint64_t now,
                                LeadByteRule isLead);
  // Nothing is looked at (a new server, or the feature is off): whatever
  // was seen no longer counts.
  void Forget() { firstSeen_.clear(); }

 private:
  // Keyed on the process as well: a window handle value of a server gone may
  // come back with another.
  std::map<std::pair<uint32_t, uint64_t>, uint64_t> firstSeen_;
};

}  // namespace zn
