#include <gtest/gtest.h>

#include "settings/IntText.h"

using zn::ParseIntText;

namespace {

struct Case {
  const char* text;
  std::optional<int32_t> value;
};

TEST(IntText, FollowsTheRule) {
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},  // a leading zero is still decimal
      {"+5", 5},
      {"-5", -5},
      {"   12", 12},  // leading spaces are skipped
      {"\t12", std::nullopt},  // tabs are not
      {"12 ", std::nullopt},   // trailing blanks make it invalid
      {"12abc", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$10", 16},
      {"x10", 16},
      {"X1f", 31},
      {"0x10", 16},
      {"0XfF", 255},
      {"$FFFFFFFF", -1},  // the 32-bit pattern
      {"$80000000", INT32_MIN},
      {"$100000000", std::nullopt},
      {"$000000000010", 16},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"x", std::nullopt},
      {"-$10", std::nullopt},  // no sign before a hexadecimal number
      {"+0x10", std::nullopt},
      {"$1G", std::nullopt},
      {"  $10", 16},
      {"1 2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIntText(c.text), c.value) << '"' << c.text << '"';
}

TEST(IntText, DefaultAndRewrite) {
  EXPECT_EQ(zn::StrToIntDef("abc", 3), 3);
  EXPECT_EQ(zn::StrToIntDef("0x10", 3), 16);
  EXPECT_EQ(zn::RewriteHexPrefix("0x10"), "$10");
  EXPECT_EQ(zn::RewriteHexPrefix("0X1"), "$1");
  EXPECT_EQ(zn::RewriteHexPrefix("0x"), "0x");  // the bare prefix is left alone
  EXPECT_EQ(zn::RewriteHexPrefix(" 0x1"), " 0x1");
  EXPECT_EQ(zn::IntToStr(-7), "-7");
  EXPECT_EQ(zn::IntToStr(0), "0");
}

}  // namespace
