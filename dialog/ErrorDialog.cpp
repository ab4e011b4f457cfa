#include "dialog/ErrorDialog.h"

#include <string_view>

#include "framework/CommandLine.h"

namespace zn {

bool IsMessageBoxOf(const TopWindow& w, uint32_t pid) {
  if (pid == 0 || w.pid != pid || w.className != kDialogClass) return false;
  if (w.controls.size() > kMaxBoxControls) return false;
  int texts = 0, icons = 0, buttons = 0;
  for (const ChildControl& c : w.controls) {
    // The platform's class names go in any letter case.
    const std::string kind = AsciiUpper(c.className);
    if (kind == "STATIC") {
      if ((c.style & kStaticTypeMask) == kStaticIcon)
        ++icons;
      else if (c.id == kBoxTextId)
        ++texts;
      else
        return false;  // a label of its own: some other dialog
    } else if (kind == "BUTTON") {
      const uint32_t type = c.style & kButtonTypeMask;
      // A check box or a radio button is an input of its own.
      if (type != kPushButton && type != kDefPushButton) return false;
      if (c.id < kFirstBoxButtonId || c.id > kLastBoxButtonId) return false;
      ++buttons;
    } else {
      return false;  // an edit field, a list, a combo box, a tab, a page ...
    }
  }
  return texts == 1 && icons <= 1 && buttons >= 1;
}

std::string CutBetweenCharacters(const std::string& text, size_t maxBytes, LeadByteRule isLead) {
  if (text.size() <= maxBytes) return text;
  static constexpr std::string_view kMore = "...";
  const size_t room = maxBytes > kMore.size() ? maxBytes - kMore.size() : 0;
  size_t end = 0;
  for (size_t next; (next = end + CharSize(text, end, isLead)) <= room;) end = next;
  return text.substr(0, end) + std::string(kMore);
}

std::optional<HeldUpBox> ErrorDialogRule::Look(const std::vector<TopWindow>& windows, uint32_t serverPid,
                                               uint64_t now, LeadByteRule isLead) {
  std::map<std::pair<uint32_t, uint64_t>, uint64_t> seen;
  const TopWindow* longest = nullptr;
  uint64_t longestSince = now;
  for (const TopWindow& w : windows) {
    if (!IsMessageBoxOf(w, serverPid)) continue;
    const auto key = std::make_pair(w.pid, w.id);
    const auto before = firstSeen_.find(key);
    const uint64_t since = before != firstSeen_.end() ? before->second : now;
    seen.emplace(key, since);
    if (since < longestSince || !longest) {
      longest = &w;
      longestSince = since;
    }
  }
  // A box not listed this time has gone; one listed again later is new.
  firstSeen_ = std::move(seen);
  if (!longest || now - longestSince + kLookLatenessMs < kHeldUpMs) return std::nullopt;
  return HeldUpBox{longest->pid, CutBetweenCharacters(longest->caption, kMaxBoxCaptionBytes, isLead),
                   CutBetweenCharacters(longest->text, kMaxBoxTextBytes, isLead)};
}

}  // namespace zn
