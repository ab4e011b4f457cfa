/*
 * Decides who gets a connection slot, who may queue for the host and how fast one address may
 * connect. The slot functions only read the list they are given, so the caller must carry out the
 * returned Admission itself. PeerRate keeps state of its own, a token balance for each remembered
 * address.
 */
#include "status/ClientSlots.h"

#include <algorithm>

namespace zn {
namespace {

// The oldest slot, among those of `peer` (or all when `anyPeer`), whose head
// is not complete; the count when there is none.
size_t OldestWithoutHead(const std::vector<ClientSlot>& served, uint32_t peer, bool anyPeer) {
  size_t oldest = served.size();
  for (size_t i = 0; i < served.size(); ++i) {
    const ClientSlot& s = served[i];
    if (s.head || s.hostQueue || (!anyPeer && s.peer != peer)) continue;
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
  size_t own = 0, taken = 0;
  for (const ClientSlot& s : served) {
    if (s.hostQueue) continue;
    ++taken;
    own += s.peer == peer;
  }
  // With 8 slots and 2 kept, this holds at 6 or 7 taken: an address already holding one then gets
  // no further slot, while a newcomer still does.
  const bool onlyKeptOnesFree = taken < kMaxClientSlots && taken + kSlotsForNewPeers >= kMaxClientSlots;
  if (own >= kMaxSlotsPerPeer || (own > 0 && onlyKeptOnesFree)) return TakeOldest(served, peer, false);
  if (taken < kMaxClientSlots) return {Admission::Admit, 0};
  return TakeOldest(served, peer, true);
}

bool AdmitHostWait(const std::vector<ClientSlot>& served, uint32_t peer) {
  size_t own = 0, waiting = 0;
  for (const ClientSlot& s : served) {
    if (!s.hostQueue) continue;
    ++waiting;
    own += s.peer == peer;
  }
  return waiting < kMaxHostWaiting && own < kMaxHostWaitingPerPeer;
}

bool PeerRate::Allow(uint32_t address, uint64_t now) {
  if (address == kUnbound) return true;
  // Balances count thousandths of a connection, so 1 ms at 100 a second adds exactly 100 and 10 ms
  // pay for one; nothing is lost to rounding.
  constexpr uint64_t kCost = 1000, kFull = kBurst * kCost;
  auto it = std::find_if(peers_.begin(), peers_.end(), [address](const Peer& p) { return p.address == address; });
  if (it == peers_.end()) {
    if (peers_.size() >= kRatePeers) {
      // The one with the most left to spend is the least to fear.
      it = std::max_element(peers_.begin(), peers_.end(),
                            [](const Peer& a, const Peer& b) { return a.milliTokens < b.milliTokens; });
    } else {
      it = peers_.emplace(peers_.end());
    }
    *it = {address, now, kFull};
  }
  Peer& p = *it;
  // Times are unsigned: an earlier now would wrap to a huge refill, so it adds nothing and p.at
  // stays.
  if (now > p.at) p.milliTokens = std::min<uint64_t>(kFull, p.milliTokens + (now - p.at) * kPerSecond);
  p.at = std::max(p.at, now);
  if (p.milliTokens < kCost) return false;
  p.milliTokens -= kCost;
  return true;
}

uint64_t SlotDeadline(const ClientSlot& slot) {
  return slot.head ? slot.headAt + kAnswerMs : slot.since + kHeadMs;
}

}  // namespace zn
