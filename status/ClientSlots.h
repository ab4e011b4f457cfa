#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zn {

// Who of the status endpoint's clients keeps a slot, apart from the sockets
// (status/MetricsFront_win.*). A slow client may hold a slot only briefly and
// never all of them: a head must be complete soon after the connection, one
// address holds only a few slots, and a new client takes the slot of the
// oldest one still sending its head. So a probe that sends its request at
// once is answered however many clients dribble bytes or say nothing.
struct ClientSlot {
  uint32_t peer = 0;     // the client's address
  uint64_t since = 0;    // accepted, ms
  bool head = false;     // its request head is complete
  uint64_t headAt = 0;   // since then, ms
  bool operator==(const ClientSlot&) const = default;
};

inline constexpr size_t kMaxClientSlots = 8;
inline constexpr size_t kMaxSlotsPerPeer = 4;
// The head must be complete within this time of the connection...
inline constexpr uint64_t kHeadMs = 1500;
// ...and the answer gone within this time of the head.
inline constexpr uint64_t kAnswerMs = 5000;

struct Admission {
  enum Kind { Admit, Replace, Refuse } kind = Admit;
  size_t replaced = 0;  // for Replace: the index of the slot the new client takes
  bool operator==(const Admission&) const = default;
};

// What a new client from `peer` gets among the clients served now. Its own
// address's slots count first: when they are all taken, it takes the oldest
// of them still sending its head, else it is refused, even with slots free.
// Then the total: a free slot, else the oldest still sending its head of any
// address, else refused.
Admission AdmitClient(const std::vector<ClientSlot>& served, uint32_t peer);

// When a client's time is over: the head's deadline until its head is
// complete, the answer's after.
uint64_t SlotDeadline(const ClientSlot& slot);

}  // namespace zn
