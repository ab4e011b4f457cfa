// When a message box holds the server up: the rule, its watch and the tick
// against window lists and a clock of the test's own.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FakeEventSink.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "FakeQueryChannel.h"
#include "dialog/ErrorDialog.h"
#include "dialog/ErrorDialogWatch.h"
#include "record/EventRecord.h"
#include "hang/HangCheck.h"

using namespace zn;

namespace {

bool Gbk(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

constexpr uint32_t kServer = 4242;
constexpr char kFatal[] = "Fatal error - Dedicated server";

TopWindow Box(uint64_t id, const char* text = "Could not load library", uint32_t pid = kServer) {
  return {id, pid, kDialogClass, true, kFatal, text};
}
TopWindow DialogWithoutText(uint64_t id) { return {id, kServer, kDialogClass, false, kFatal, ""}; }
TopWindow OtherClass(uint64_t id) { return {id, kServer, "Static", true, kFatal, "x"}; }

// The windows as the platform would list them this tick; kServer stands for
// whichever server the guardian runs now.
struct FakeServerWindows final : IServerWindows {
  std::vector<TopWindow> shown;
  int lists = 0;
  std::vector<TopWindow> Of(uint32_t pid) override {
    ++lists;
    std::vector<TopWindow> out = shown;
    for (TopWindow& w : out)
      if (w.pid == kServer) w.pid = pid;
    return out;
  }
  LeadByteRule LeadBytes() override { return Gbk; }
};

// One tick: the windows shown then, and the key as the file has it.
struct Look {
  uint64_t atMs;
  std::vector<TopWindow> windows;
  bool keyOn = true;
};

struct TickCase {
  const char* name;
  std::vector<Look> looks;
  // The tick (index) that ends the server, and the one entry it writes; none
  // when it is never ended.
  std::optional<size_t> endedAt;
  uint32_t entryId = EventId::ServerHeldUpByDialog;
  std::vector<std::string> entry = {};  // "<pid>" stands for the server's id
  int32_t hangSilenceSeconds = 0;  // the hang check on with this threshold and no grace; 0 off
};

// The whole decision as the service takes it: the real guardian's tick, the
// hang check before the box watch in the list, the restart record as sink.
class ErrorDialogOnTheTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(ErrorDialogOnTheTick, OneEndAndOneEntryForAServerHeldUp) {
  const TickCase& c = GetParam();
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeServerWindows windows;
  FakeQueryChannel channel;  // nothing ever answers
  HangCheck hang{channel, [&] { return g.now; }};
  ErrorDialogWatch watch{windows, [&] { return g.now; }};
  FakeEventSink sink;
  EventRecorder rec{sink, [&] { return g.now; }};
  g.Set(kKeyServerPath, "C:\\srv");
  g.Set(kKeyHangCheck, c.hangSilenceSeconds ? "1" : "0");
  g.Set(kKeySilenceSeconds, std::to_string(c.hangSilenceSeconds ? c.hangSilenceSeconds : 60));
  g.Set(kKeyGraceSeconds, "0");
  g.AddWatch(hang);
  g.AddWatch(watch);
  g.AddSink(rec);
  g.Execute();
  g.terminated = false;  // serving on
  const uint32_t server = ServerProcess.dwProcessId;
  const uint64_t start = g.now;

  auto endings = [&] {
    std::vector<EventEntry> out;
    for (const EventEntry& e : sink.entries)
      if (e.id == EventId::ServerHeldUpByDialog || e.id == EventId::ServerNotAnswering) out.push_back(e);
    return out;
  };
  for (size_t i = 0; i < c.looks.size(); ++i) {
    const Look& look = c.looks[i];
    g.Set(kKeyErrorDialogCheck, look.keyOn ? "1" : "0");
    windows.shown = look.windows;
    g.now = start + look.atMs;
    const int listsBefore = windows.lists;
    g.Tick();
    const bool ended = c.endedAt && i >= *c.endedAt;
    // The key 0 lists nothing at all; 1 lists once a tick, unless the server
    // is on its way out for an earlier watch.
    const bool endedByAnother = ended && i == *c.endedAt && c.entryId != EventId::ServerHeldUpByDialog;
    EXPECT_EQ(windows.lists - listsBefore, look.keyOn && !endedByAnother ? 1 : 0) << "tick " << i;
    ASSERT_EQ(procs.terminations.size(), ended ? 1u : 0u) << "tick " << i;
    ASSERT_EQ(endings().size(), ended ? 1u : 0u) << "tick " << i;
    if (ended && i == *c.endedAt) {
      EXPECT_EQ(procs.terminations[0].second, 0u);  // as the switch-off ends it
      std::vector<std::string> strings = c.entry;
      for (std::string& t : strings)
        if (t == "<pid>") t = std::to_string(server);
      strings.push_back(" ");  // no console log kept: no last lines below the text
      EXPECT_EQ(endings()[0], (EventEntry{c.entryId, EventType::Warning, strings}));
      // Started again as any server that ends, and its box no longer counts.
      windows.shown.clear();
      g.now += 1000;
      g.Tick();
      EXPECT_EQ(procs.launches(), 2u);
      EXPECT_EQ(procs.terminations.size(), 1u);
      EXPECT_EQ(endings().size(), 1u);
      return;
    }
  }
  EXPECT_FALSE(c.endedAt) << "never ended";
}

const std::vector<std::string> kFatalEntry{"<pid>", kFatal, "Could not load library"};

INSTANTIATE_TEST_SUITE_P(
    Decision, ErrorDialogOnTheTick,
    ::testing::Values(
        TickCase{"seen_once", {{0, {Box(1)}}}, std::nullopt},
        TickCase{"same_box_4749_ms_later", {{0, {Box(1)}}, {4749, {Box(1)}}}, std::nullopt},
        TickCase{"same_box_5_s_later", {{0, {Box(1)}}, {1000, {Box(1)}}, {5000, {Box(1)}}}, 2,
                 EventId::ServerHeldUpByDialog, kFatalEntry},
        // Five ticks from a late one: held up, not a sixth tick later.
        TickCase{"same_box_five_late_ticks_later", {{0, {Box(1)}}, {4750, {Box(1)}}}, 1,
                 EventId::ServerHeldUpByDialog, kFatalEntry},
        TickCase{"another_box_5_s_later", {{0, {Box(1)}}, {5000, {Box(2)}}, {9700, {Box(2)}}}, std::nullopt},
        TickCase{"another_box_stays_5_s_from_its_own_sight", {{0, {Box(1)}}, {5000, {Box(2)}}, {10000, {Box(2)}}},
                 2, EventId::ServerHeldUpByDialog, kFatalEntry},
        // Gone within 5 s, then shown again: the new sight starts afresh.
        TickCase{"gone_within_5_s",
                 {{0, {Box(1)}}, {3000, {}}, {5000, {Box(1)}}, {9700, {Box(1)}}, {10000, {Box(1)}}}, 4,
                 EventId::ServerHeldUpByDialog, kFatalEntry},
        TickCase{"dialog_without_a_text_control", {{0, {DialogWithoutText(1)}}, {6000, {DialogWithoutText(1)}}},
                 std::nullopt},
        TickCase{"window_of_another_class", {{0, {OtherClass(1)}}, {6000, {OtherClass(1)}}}, std::nullopt},
        TickCase{"box_of_another_process",
                 {{0, {Box(1, "x", kServer + 1)}}, {6000, {Box(1, "x", kServer + 1)}}}, std::nullopt},
        // Beside other windows, and with a newer box: the one longest up is told.
        TickCase{"the_longest_up_is_told",
                 {{0, {OtherClass(7), Box(1, "first")}}, {2000, {Box(2, "second"), Box(1, "first")}},
                  {5000, {Box(2, "second"), DialogWithoutText(3), Box(1, "first")}}},
                 2, EventId::ServerHeldUpByDialog, {"<pid>", kFatal, "first"}},
        TickCase{"key_off", {{0, {Box(1)}, false}, {5000, {Box(1)}, false}, {10000, {Box(1)}, false}}, std::nullopt},
        // Set to 1 later, the box counts from the first tick that looks.
        TickCase{"key_set_on_later",
                 {{0, {Box(1)}, false}, {5000, {Box(1)}, false}, {6000, {Box(1)}}, {10700, {Box(1)}},
                  {11000, {Box(1)}}},
                 4, EventId::ServerHeldUpByDialog, kFatalEntry},
        // Found hung in the very tick the box's time is up: ended once, as hung
        // (the earlier watch in the list), and recorded once.
        TickCase{"hang_check_due_in_the_same_tick",
                 {{0, {Box(1)}}, {1000, {Box(1)}}, {2000, {Box(1)}}, {3000, {Box(1)}}, {4000, {Box(1)}},
                  {5000, {Box(1)}}},
                 5, EventId::ServerNotAnswering, {"<pid>", "5"}, 5},
        // Found hung first: ended and recorded as hung, the box never.
        TickCase{"hang_check_due_first",
                 {{0, {Box(1)}}, {1000, {Box(1)}}, {2000, {Box(1)}}, {3000, {Box(1)}}, {5000, {Box(1)}}}, 3,
                 EventId::ServerNotAnswering, {"<pid>", "3"}, 3},
        // The box's time is up first, with the hang check on: ended as held up.
        TickCase{"box_first_with_the_hang_check_on",
                 {{0, {Box(1)}}, {1000, {Box(1)}}, {5000, {Box(1)}}, {9000, {Box(1)}}}, 2,
                 EventId::ServerHeldUpByDialog, kFatalEntry, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorDialogRule, ForgottenOnAskingAfresh) {
  ErrorDialogRule rule;
  EXPECT_FALSE(rule.Look({Box(1)}, kServer, 1000, Gbk));
  rule.Forget();
  EXPECT_FALSE(rule.Look({Box(1)}, kServer, 6000, Gbk));
  EXPECT_TRUE(rule.Look({Box(1)}, kServer, 11000, Gbk));
}

// A handle value of a box of a server gone, seen again under the next
// server's id, is a box of its own.
TEST(ErrorDialogRule, TheSameHandleOfAnotherServerIsAnotherBox) {
  ErrorDialogRule rule;
  EXPECT_FALSE(rule.Look({Box(1)}, kServer, 1000, Gbk));
  EXPECT_FALSE(rule.Look({Box(1, "t", kServer + 1)}, kServer + 1, 6000, Gbk));
  EXPECT_TRUE(rule.Look({Box(1, "t", kServer + 1)}, kServer + 1, 11000, Gbk));
}

TEST(ErrorDialogRule, NoServerNoBox) {
  TopWindow w = Box(1, "t", 0);
  EXPECT_FALSE(IsMessageBoxOf(w, 0));
  EXPECT_TRUE(IsMessageBoxOf(Box(1), kServer));
}

TEST(ErrorDialogRule, CaptionAndTextAreCutBetweenCharacters) {
  const std::string longText = std::string(kMaxBoxTextBytes - 4, 'a') + "错误信息";  // GBK: 2 bytes each
  const std::string longCaption(kMaxBoxCaptionBytes + 1, 'c');
  ErrorDialogRule rule;
  TopWindow w{1, kServer, kDialogClass, true, longCaption, longText};
  ASSERT_FALSE(rule.Look({w}, kServer, 0, Gbk));
  std::optional<HeldUpBox> held = rule.Look({w}, kServer, 5000, Gbk);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->caption, std::string(kMaxBoxCaptionBytes - 3, 'c') + "...");
  // 997 bytes would end inside the first double-byte character.
  EXPECT_EQ(held->text, std::string(kMaxBoxTextBytes - 4, 'a') + "...");
}

TEST(ErrorDialogRule, CutKeepsWholeCharactersAndShortTexts) {
  struct Cut {
    std::string text;
    size_t max;
    std::string cut;
  };
  for (const Cut& c : std::vector<Cut>{{"", 5, ""},
                                       {"abcde", 5, "abcde"},
                                       {"abcdef", 5, "ab..."},
                                       {"a错误", 5, "a错误"},
                                       {"a错误b", 5, "a..."},
                                       {"a错误信息", 7, "a错..."},
                                       {"错误信息", 7, "错误..."},
                                       {"错误信息", 6, "错..."}})
    EXPECT_EQ(CutBetweenCharacters(c.text, c.max, Gbk), c.cut) << c.text << " " << c.max;
}

}  // namespace
