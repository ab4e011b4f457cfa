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
// A request for the host's page waits for a gathering (up to about a second)
// in a queue of its own, so pages never hold the slots a probe or a scrape
// needs; and the last slots are kept for an address that holds none.
struct ClientSlot {
  uint32_t peer = 0;     // the client's address
  uint64_t since = 0;    // accepted, ms
  bool head = false;     // its request head is complete
  uint64_t headAt = 0;   // since then, ms
  bool hostQueue = false;  // moved to the queue of requests waiting for the host
  bool operator==(const ClientSlot&) const = default;
};

inline constexpr size_t kMaxClientSlots = 8;
inline constexpr size_t kMaxSlotsPerPeer = 4;
// Free slots an address that already holds one may not take.
inline constexpr size_t kSlotsForNewPeers = 2;
// The requests waiting for the host, in all and from one address.
inline constexpr size_t kMaxHostWaiting = 8;
inline constexpr size_t kMaxHostWaitingPerPeer = 2;
// The head must be complete within this time of the connection...
inline constexpr uint64_t kHeadMs = 1500;
// ...and the answer gone within this time of the head.
inline constexpr uint64_t kAnswerMs = 5000;

struct Admission {
  enum Kind { Admit, Replace, Refuse } kind = Admit;
  size_t replaced = 0;  // for Replace: the index of the slot the new client takes
  bool operator==(const Admission&) const = default;
};

// What a new client from `peer` gets among the clients served now (those in
// the host's queue hold no slot). Its own address's slots count first: when
// they are all taken, or it holds some and only the slots kept for new
// addresses are free, it takes the oldest of them still sending its head,
// else it is refused, even with slots free. Then the total: a free slot, else
// (none free at all) the oldest still sending its head of any address, else
// refused.
Admission AdmitClient(const std::vector<ClientSlot>& served, uint32_t peer);

// Whether a complete request from `peer` for the host may wait in its queue;
// one that may not is told the endpoint is busy.
bool AdmitHostWait(const std::vector<ClientSlot>& served, uint32_t peer);

// A bound on how often one address may connect: a burst, then a steady rate.
// Loose enough for any scraper, probe or page; a client in a loop is told
// so (429) without costing a slot. Remembers the busiest addresses
// (kRatePeers); one forgotten starts with a full burst again. The host's
// own 127.0.0.1 is not bound: a program on the host can do worse than ask
// in a loop, and the host's own monitoring asks from there.
class PeerRate {
 public:
  static constexpr uint32_t kUnbound = 0x7F000001;
  static constexpr uint32_t kBurst = 200;
  static constexpr uint32_t kPerSecond = 100;
  static constexpr size_t kRatePeers = 64;
  // Whether a connection from peer at now (ms) is within its bound; counts it.
  bool Allow(uint32_t peer, uint64_t now);

 private:
  struct Peer {
    uint32_t address = 0;
    uint64_t at = 0;        // the last refill, ms
    uint64_t milliTokens = 0;  // a connection costs 1000
  };
  std::vector<Peer> peers_;
};

// When a client's time is over: the head's deadline until its head is
// complete, the answer's after.
uint64_t SlotDeadline(const ClientSlot& slot);

}  // namespace zn
