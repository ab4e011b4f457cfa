#include "dialog/ErrorDialog.h"

#include <string_view>

namespace zn {

bool IsMessageBoxOf(const TopWindow& w, uint32_t pid) {
  return pid != 0 && w.pid == pid && w.className == kDialogClass && w.hasBoxText;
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
