// Who of the status endpoint's clients keeps a slot: a new client against
// the clients served now, and when each one's time is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "status/ClientSlots.h"

using namespace zn;

namespace {

constexpr uint32_t A = 0x7F000001, B = 0x0A000002, C = 0x0A000003;

ClientSlot Sending(uint32_t peer, uint64_t since) { return {peer, since, false, 0}; }
ClientSlot Answering(uint32_t peer, uint64_t since) { return {peer, since, true, since + 10}; }

struct Row {
  const char* name;
  std::vector<ClientSlot> served;
  uint32_t peer;
  Admission expected;
};

}  // namespace

TEST(ClientSlots, ANewClientGetsAFreeSlotOrTheOldestStillSendingItsHead) {
  const Admission admit{Admission::Admit, 0}, refuse{Admission::Refuse, 0};
  auto replace = [](size_t i) { return Admission{Admission::Replace, i}; };
  const std::vector<Row> rows = {
      {"nobody served", {}, A, admit},
      {"room, and the address has few",
       {Sending(A, 100), Sending(A, 200), Answering(B, 300)}, A, admit},
      // Four from one address: a fifth takes the oldest of them still sending,
      // even with slots free, so one address never holds them all.
      {"the address holds its four, two still sending",
       {Answering(A, 100), Sending(A, 300), Sending(A, 200), Answering(A, 400)}, A, replace(2)},
      {"the address holds its four, all answered",
       {Answering(A, 100), Answering(A, 200), Answering(A, 300), Answering(A, 400)}, A, refuse},
      {"another address beside those four",
       {Answering(A, 100), Answering(A, 200), Answering(A, 300), Answering(A, 400)}, B, admit},
      // Every slot taken: the oldest still sending of any address makes room.
      {"all eight taken, some still sending",
       {Sending(A, 500), Answering(A, 100), Sending(B, 150), Answering(B, 120), Sending(C, 400), Answering(C, 90),
        Answering(A, 95), Answering(B, 80)},
       C, replace(2)},
      {"all eight taken and answered",
       {Answering(A, 1), Answering(A, 2), Answering(A, 3), Answering(B, 4), Answering(B, 5), Answering(B, 6),
        Answering(C, 7), Answering(C, 8)},
       0x0A000004, refuse},
      // The attack: the dribbling clients and a flood from one address, and a
      // probe from the same one. It takes the oldest dribbler's slot.
      {"a probe beside dribblers of its own address",
       {Sending(A, 700), Sending(A, 600), Sending(A, 900), Sending(A, 800)}, A, replace(1)},
  };
  for (const Row& r : rows) EXPECT_EQ(AdmitClient(r.served, r.peer), r.expected) << r.name;
}

TEST(ClientSlots, TheHeadHasItsOwnShortDeadlineAndTheAnswerAnother) {
  EXPECT_EQ(SlotDeadline(Sending(A, 10'000)), 10'000 + kHeadMs);
  EXPECT_EQ(SlotDeadline({A, 10'000, true, 11'400}), 11'400 + kAnswerMs);
  EXPECT_LE(kHeadMs, 2000u) << "a dribbling client holds a slot only briefly";
  EXPECT_GT(kAnswerMs, kHeadMs);
}

TEST(ClientSlots, AnAttackKeepsRoomForAProbe) {
  // Ten dribblers and a flood from one address, each new one admitted by the
  // rule; the probe that comes after them gets a slot every time, and no
  // address ever holds more than its share.
  std::vector<ClientSlot> served;
  uint64_t now = 1000;
  for (int round = 0; round < 200; ++round) {
    now += 7;
    const Admission a = AdmitClient(served, A);
    ASSERT_NE(a.kind, Admission::Refuse) << "a dribbler refused at round " << round;
    if (a.kind == Admission::Replace) served[a.replaced] = Sending(A, now);
    else served.push_back(Sending(A, now));
    ASSERT_LE(served.size(), kMaxSlotsPerPeer);
    if (round % 10 == 0) {
      ASSERT_NE(AdmitClient(served, A).kind, Admission::Refuse) << "the probe refused at round " << round;
    }
  }
}

namespace {
ClientSlot Waiting(uint32_t peer, uint64_t since) { return {peer, since, true, since + 10, true}; }
}  // namespace

// Page requests waiting for the host's gathering hold no slot; the last free
// slots are for an address that holds none.
TEST(ClientSlots, PagesWaitApartAndTheLastSlotsAreForNewAddresses) {
  const Admission admit{Admission::Admit, 0}, refuse{Admission::Refuse, 0};
  auto replace = [](size_t i) { return Admission{Admission::Replace, i}; };
  std::vector<ClientSlot> pages;
  for (uint64_t i = 0; i < 4; ++i) pages.push_back(Waiting(A, i)), pages.push_back(Waiting(B, i));
  std::vector<ClientSlot> six = {Answering(A, 1), Answering(A, 2), Sending(A, 3), Answering(B, 4), Answering(B, 5),
                                 Answering(B, 6)};
  const std::vector<Row> rows = {
      {"eight pages waiting for the host, a probe from their address", pages, A, admit},
      {"eight pages waiting for the host, a probe from another", pages, C, admit},
      {"six taken: a new address gets one of the last two", six, C, admit},
      {"six taken: an address holding some takes its own oldest still sending", six, A, replace(2)},
      {"six taken: an address holding only answered ones is refused", six, B, refuse},
  };
  for (const Row& r : rows) EXPECT_EQ(AdmitClient(r.served, r.peer), r.expected) << r.name;

  std::vector<ClientSlot> queue = {Waiting(A, 1), Waiting(B, 2), Answering(C, 3)};
  EXPECT_TRUE(AdmitHostWait(queue, A));
  queue.push_back(Waiting(A, 4));
  EXPECT_FALSE(AdmitHostWait(queue, A)) << "one address waits with two pages at most";
  EXPECT_TRUE(AdmitHostWait(queue, C));
  for (uint32_t p = 10; queue.size() < kMaxHostWaiting + 1; ++p) queue.push_back(Waiting(p, 5));
  EXPECT_FALSE(AdmitHostWait(queue, C)) << "the queue is full";
}

TEST(ClientSlots, AnAddressConnectingInALoopIsBoundedAndNoOtherIs) {
  constexpr uint32_t D = 0x7F000002;  // another loopback address than the host's own
  PeerRate rate;
  uint32_t allowed = 0;
  for (int i = 0; i < 1000; ++i) allowed += rate.Allow(D, 10'000);
  EXPECT_EQ(allowed, PeerRate::kBurst) << "a burst, then no more at the same moment";
  EXPECT_TRUE(rate.Allow(B, 10'000)) << "another address has its own bound";
  allowed = 0;
  for (int i = 0; i < 1000; ++i) allowed += rate.Allow(D, 11'000);
  EXPECT_EQ(allowed, PeerRate::kPerSecond) << "a second later, a second's worth";
  // A probe a second, a scrape every few: never near the bound.
  for (uint64_t t = 20'000; t < 80'000; t += 200) ASSERT_TRUE(rate.Allow(C, t)) << t;
  // The host's own address is never bound.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(rate.Allow(PeerRate::kUnbound, 100'000)) << i;
  // Past the addresses it remembers, a new one starts with its full burst.
  for (uint32_t p = 100; p < 100 + PeerRate::kRatePeers; ++p) rate.Allow(p, 90'000);
  EXPECT_TRUE(rate.Allow(0x0B000001, 90'000));
}
