#include "status/ClientSlots.h"

namespace zn {
namespace {

// The oldest slot, among those of `peer` (or all when `anyPeer`), whose head
// is not complete; the count when there is none.
size_t OldestWithoutHead(const std::vector<ClientSlot>& served, uint32_t peer, bool anyPeer) {
  size_t oldest = served.size();
  for (size_t i = 0; i < served.size(); ++i) {
    const ClientSlot& s = served[i];
    if (s.head || (!anyPeer && s.peer != peer)) continue;
    if (oldest == served.size() || s.since < served[oldest].since) oldest = i;
  }
  return oldest;
}

Admission TakeOldest(const std::vector<ClientSlot>& served, uint32_t peer, bool anyPeer) {
  const size_t i = OldestWithoutHead(served, peer, anyPeer);
  if (i == served.size()) return {Admission::Refuse, 0};
  return {Admission::Replace, i};
}

}  // namespace

Admission AdmitClient(const std::vector<ClientSlot>& served, uint32_t peer) {
  size_t own = 0;
  for (const ClientSlot& s : served) own += s.peer == peer;
  if (own >= kMaxSlotsPerPeer) return TakeOldest(served, peer, false);
  if (served.size() < kMaxClientSlots) return {Admission::Admit, 0};
  return TakeOldest(served, peer, true);
}

uint64_t SlotDeadline(const ClientSlot& slot) {
  return slot.head ? slot.headAt + kAnswerMs : slot.since + kHeadMs;
}

}  // namespace zn
