// When a message box holds the server up: the rule against window lists and
// a clock of the test's own.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "guardian/ErrorDialog.h"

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

// One look: the windows listed at a time.
struct Look {
  uint64_t atMs;
  std::vector<TopWindow> windows;
};

struct RuleCase {
  const char* name;
  std::vector<Look> looks;
  // The look (index) at which the server counts as held up, with what is
  // told; none when it never does.
  std::optional<size_t> heldAt;
  HeldUpBox told = {};
};

class ErrorDialogDecision : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ErrorDialogDecision, HeldUpOnlyByOneBoxThatStays) {
  const RuleCase& c = GetParam();
  ErrorDialogRule rule;
  for (size_t i = 0; i < c.looks.size(); ++i) {
    const std::optional<HeldUpBox> held = rule.Look(c.looks[i].windows, kServer, 1'000'000 + c.looks[i].atMs, Gbk);
    if (c.heldAt == i) {
      ASSERT_TRUE(held) << "look " << i;
      EXPECT_EQ(*held, c.told);
      return;
    }
    ASSERT_FALSE(held) << "look " << i;
  }
  EXPECT_FALSE(c.heldAt) << "never held up";
}

const HeldUpBox kToldFatal{kServer, kFatal, "Could not load library"};

INSTANTIATE_TEST_SUITE_P(
    Rule, ErrorDialogDecision,
    ::testing::Values(
        RuleCase{"seen_once", {{0, {Box(1)}}}, std::nullopt},
        RuleCase{"same_box_4999_ms_later", {{0, {Box(1)}}, {4999, {Box(1)}}}, std::nullopt},
        RuleCase{"same_box_5_s_later", {{0, {Box(1)}}, {1000, {Box(1)}}, {5000, {Box(1)}}}, 2, kToldFatal},
        // Not looked at in between (a late tick): the first sight still counts.
        RuleCase{"same_box_5_s_later_without_the_looks_between", {{0, {Box(1)}}, {5000, {Box(1)}}}, 1, kToldFatal},
        RuleCase{"another_box_5_s_later", {{0, {Box(1)}}, {5000, {Box(2)}}, {9999, {Box(2)}}}, std::nullopt},
        RuleCase{"another_box_stays_5_s_from_its_own_sight", {{0, {Box(1)}}, {5000, {Box(2)}}, {10000, {Box(2)}}}, 2,
                 kToldFatal},
        // Gone within 5 s, then shown again: the new sight starts afresh.
        RuleCase{"gone_within_5_s",
                 {{0, {Box(1)}}, {3000, {}}, {5000, {Box(1)}}, {9000, {Box(1)}}, {10000, {Box(1)}}},
                 4, kToldFatal},
        RuleCase{"dialog_without_a_text_control", {{0, {DialogWithoutText(1)}}, {6000, {DialogWithoutText(1)}}},
                 std::nullopt},
        RuleCase{"window_of_another_class", {{0, {OtherClass(1)}}, {6000, {OtherClass(1)}}}, std::nullopt},
        RuleCase{"box_of_another_process",
                 {{0, {Box(1, "x", kServer + 1)}}, {6000, {Box(1, "x", kServer + 1)}}}, std::nullopt},
        // Beside other windows, and with a newer box: the one longest up is told.
        RuleCase{"the_longest_up_is_told",
                 {{0, {OtherClass(7), Box(1, "first")}}, {2000, {Box(2, "second"), Box(1, "first")}},
                  {5000, {Box(2, "second"), DialogWithoutText(3), Box(1, "first")}}},
                 2, HeldUpBox{kServer, kFatal, "first"}}),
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
