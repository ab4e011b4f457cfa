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

// The platform's values a message box's controls are told by, copied so the
// rule stays platform-free (dialog/ServerWindows_win.cpp checks each
// against the platform's own): its buttons' ids, IDOK to IDCONTINUE, and the
// style bits that make a button a push button and a static an icon.
inline constexpr uint16_t kFirstBoxButtonId = 1;   // IDOK
inline constexpr uint16_t kLastBoxButtonId = 11;   // IDCONTINUE
inline constexpr uint32_t kButtonTypeMask = 0x0F;  // BS_TYPEMASK
inline constexpr uint32_t kPushButton = 0x00;      // BS_PUSHBUTTON
inline constexpr uint32_t kDefPushButton = 0x01;   // BS_DEFPUSHBUTTON
inline constexpr uint32_t kStaticTypeMask = 0x1F;  // SS_TYPEMASK
inline constexpr uint32_t kStaticIcon = 0x03;      // SS_ICON
// A message box holds its text, an icon and at most a handful of buttons;
// a window with more controls than this is some other dialog, and the
// lister reads no further than one past it.
inline constexpr size_t kMaxBoxControls = 16;

// One child control of a window, as the lister read it.
struct ChildControl {
  std::string className;
  uint16_t id = 0;     // the 16-bit control id
  uint32_t style = 0;  // the window style
  bool operator==(const ChildControl&) const = default;
};

// One top-level window, as far as the lister read it. It reads no more of a
// window than it takes to tell a message box of the server's from the rest:
// the system hands over the dialog-class windows alone, of those the owning
// process is read, and only of the server's own the controls, caption and
// text.
struct TopWindow {
  uint64_t id = 0;   // the window's handle value
  uint32_t pid = 0;  // the process whose thread made it
  std::string className;
  std::vector<ChildControl> controls;  // its direct children, in the platform's order
  std::string caption;
  std::string text;  // the text control's text
  bool operator==(const TopWindow&) const = default;
};

// Whether w is a message box shown by process pid: a dialog-class window of
// that process shaped as the system's message box, with one text static of
// id kBoxTextId, at least one push button, every button one of the box's
// (IDOK to IDCONTINUE), and no other control but an icon static. A dialog
// of the server's own (a label of id -1 beside an edit field, a property
// sheet) is no message box, whatever it says. An ordinary dialog's label
// has that id too, so the id alone tells nothing.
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
