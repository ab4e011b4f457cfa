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

// Window styles as the platform sets them on a message box's controls.
constexpr uint32_t kChild = 0x50000000;      // WS_CHILD | WS_VISIBLE
constexpr uint32_t kTabStop = 0x00010000;    // WS_TABSTOP
constexpr uint32_t kTextStyle = kChild | 0x80;  // SS_LEFT | SS_NOPREFIX
constexpr uint32_t kIconStyle = kChild | kStaticIcon;
constexpr uint16_t kIconId = 0x14;  // the id the system gives a box's icon

ChildControl Text(uint16_t id = kBoxTextId, uint32_t style = kTextStyle) { return {"Static", id, style}; }
ChildControl Icon() { return {"Static", kIconId, kIconStyle}; }
ChildControl Push(uint16_t id, bool isDefault = false) {
  return {"Button", id, kChild | kTabStop | (isDefault ? kDefPushButton : kPushButton)};
}
// The controls of a message box with these buttons (the first the default),
// with an icon or without.
std::vector<ChildControl> BoxControls(std::vector<uint16_t> buttons = {1}, bool icon = true) {
  std::vector<ChildControl> out;
  if (icon) out.push_back(Icon());
  out.push_back(Text());
  for (size_t i = 0; i < buttons.size(); ++i) out.push_back(Push(buttons[i], i == 0));
  return out;
}

TopWindow Box(uint64_t id, const char* text = "Could not load library", uint32_t pid = kServer) {
  return {id, pid, kDialogClass, BoxControls(), kFatal, text};
}
TopWindow DialogWithoutText(uint64_t id) { return {id, kServer, kDialogClass, {Push(1, true)}, kFatal, ""}; }
TopWindow OtherClass(uint64_t id) { return {id, kServer, "Static", BoxControls(), kFatal, "x"}; }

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

struct ShapeCase {
  const char* name;
  std::vector<ChildControl> controls;
  bool isBox;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ErrorDialogShape : public ::testing::TestWithParam<ShapeCase> {};

// Which dialogs of the server's count as its message boxes, by their
// controls alone: every kind of box the system shows, and the dialogs of a
// server's own that carry a label of the box's text id.
TEST_P(ErrorDialogShape, OnlyTheSystemsMessageBoxCounts) {
  const ShapeCase& c = GetParam();
  const TopWindow w{1, kServer, kDialogClass, c.controls, kFatal, "text"};
  EXPECT_EQ(IsMessageBoxOf(w, kServer), c.isBox);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ErrorDialogShape,
    ::testing::Values(
        // A real message box of each type (MB_OK ... MB_CANCELTRYCONTINUE, and
        // with MB_HELP), and with each icon or none.
        ShapeCase{"ok_error_icon", BoxControls({1}), true},
        ShapeCase{"ok_no_icon", BoxControls({1}, false), true},
        ShapeCase{"ok_cancel_question", BoxControls({1, 2}), true},
        ShapeCase{"abort_retry_ignore_warning", BoxControls({3, 4, 5}), true},
        ShapeCase{"yes_no_cancel_information", BoxControls({6, 7, 2}), true},
        ShapeCase{"yes_no", BoxControls({6, 7}, false), true},
        ShapeCase{"retry_cancel", BoxControls({4, 2}), true},
        ShapeCase{"cancel_try_continue", BoxControls({2, 10, 11}), true},
        ShapeCase{"ok_help", BoxControls({1, 9}), true},
        ShapeCase{"class_names_in_capitals", {{"STATIC", kBoxTextId, kTextStyle}, {"BUTTON", 1, kChild}}, true},
        // The server's own dialog of the report: a label of id -1 and an edit field.
        ShapeCase{"label_and_edit", {Text(), {"Edit", 100, kChild | 0x0800}}, false},
        ShapeCase{"label_ok_and_edit", {Text(), Push(1, true), {"Edit", 100, kChild}}, false},
        ShapeCase{"label_ok_and_list", {Text(), Push(1, true), {"ListBox", 101, kChild}}, false},
        ShapeCase{"label_ok_and_combo", {Text(), Push(1, true), {"ComboBox", 102, kChild}}, false},
        // A property sheet: a tab, a page (a dialog of its own) and its buttons.
        ShapeCase{"property_sheet",
                  {{"SysTabControl32", 0x3020, kChild},
                   {"#32770", 0, kChild},
                   Push(1, true),
                   Push(2),
                   Push(0x3021),
                   Push(9)},
                  false},
        ShapeCase{"a_check_box_beside_ok", {Icon(), Text(), Push(1, true), {"Button", 1, kChild | 0x03}}, false},
        ShapeCase{"a_button_of_its_own", {Text(), Push(1, true), Push(1001)}, false},
        ShapeCase{"a_second_label", {Text(), Text(1002), Push(1, true)}, false},
        ShapeCase{"two_text_statics", {Text(), Text(), Push(1, true)}, false},
        ShapeCase{"text_without_a_button", {Icon(), Text()}, false},
        ShapeCase{"buttons_without_the_text", {Icon(), Push(1, true), Push(2)}, false},
        ShapeCase{"the_text_id_on_an_icon_only", {{"Static", kBoxTextId, kIconStyle}, Push(1, true)}, false},
        ShapeCase{"two_icons", {Icon(), Icon(), Text(), Push(1, true)}, false},
        ShapeCase{"nothing", {}, false},
        ShapeCase{"more_controls_than_a_box_has", std::vector<ChildControl>(kMaxBoxControls + 1, Push(1)), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorDialogRule, CaptionAndTextAreCutBetweenCharacters) {
  const std::string longText = std::string(kMaxBoxTextBytes - 4, 'a') + "错误信息";  // GBK: 2 bytes each
  const std::string longCaption(kMaxBoxCaptionBytes + 1, 'c');
  ErrorDialogRule rule;
  TopWindow w{1, kServer, kDialogClass, BoxControls(), longCaption, longText};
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
