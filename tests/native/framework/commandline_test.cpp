/*
 * Checks the way from a raw command line to the program's mode. SplitCommandLine cuts the line
 * into arguments with the program's token still first, ParamsOf gives those after it, and
 * ChooseMode picks the mode from them, with the upper-casing function passed in. ArgumentsText
 * takes another path and returns the rest of the line as raw text. The tests are tables that share
 * no state, so a new rule is a new row.
 */
#include <gtest/gtest.h>

#include "app/Mode.h"

using namespace zn;
using Args = std::vector<std::string>;

namespace {

TEST(CommandLine, SplitsByTheRule) {
  // A run of separators makes no empty argument; only a pair of quotes does. In a\"b c\" both
  // backslashes are kept and the quotes open and close a group, which gives a\b c\. Where char is
  // signed, bytes such as 0xB7 are negative, so a signed comparison with 32 would take them for
  // separators.
  const std::pair<const char*, Args> cases[] = {
      {"", {}},
      {"   ", {}},
      {"a", {"a"}},
      {"  a  b\tc\r\nd ", {"a", "b", "c", "d"}},
      {"\x01" "a\x1f" "b", {"a", "b"}},
      {"\"C:\\Program Files\\Z.exe\" /x", {"C:\\Program Files\\Z.exe", "/x"}},
      {"a\"b c\"d", {"ab cd"}},  // a quote anywhere toggles grouping
      {"/Start_\"Service\"", {"/Start_Service"}},
      {"\"unbalanced rest", {"unbalanced rest"}},
      {"a\\\"b c\\\"", {"a\\b c\\"}},  // backslashes escape nothing
      {"\"\"", {""}},
      {"x \"\" y", {"x", "", "y"}},
      {"\xb7\xfe\xce\xf1 \"\xc4\xbf \xc2\xbc\"", {"\xb7\xfe\xce\xf1", "\xc4\xbf \xc2\xbc"}},  // GBK bytes above 32
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(SplitCommandLine(line), want) << line;
  // The blank inside the quoted folder does not end the program's token, so only the two real
  // arguments remain.
  EXPECT_EQ(ParamsOf("\"C:\\a b\\Zenthrop.exe\" /Install x"), (Args{"/Install", "x"}));
  EXPECT_EQ(ParamsOf(""), Args{});
}

TEST(CommandLine, ChoosesMode) {
  // Nothing is trimmed: "/Install " with its blank, which only quotes can produce, is no switch.
  // Unlike the service switch, the others ignore case and whatever follows them.
  const std::pair<Args, Mode> cases[] = {
      {{}, Mode::Interactive},
      {{"/Start_Service"}, Mode::Service},
      {{"/start_service"}, Mode::Interactive},  // case-sensitive
      {{"/Start_Service", "x"}, Mode::Interactive},
      {{"/install"}, Mode::Install},
      {{"/INSTALL"}, Mode::Install},
      {{"/InStAlL", "/UnInstall"}, Mode::Install},  // only the first counts
      {{"/UnInstall"}, Mode::Uninstall},
      {{"/uninstall", "junk"}, Mode::Uninstall},
      {{"install"}, Mode::Interactive},
      {{"x", "/Install"}, Mode::Interactive},
      {{"/Install "}, Mode::Interactive},
      {{"/Status"}, Mode::Status},
      {{"/status", "json"}, Mode::Status},
      {{"/STATUS", "whatever"}, Mode::Status},
      {{"status"}, Mode::Interactive},
      {{"x", "/Status"}, Mode::Interactive},
  };
  for (const auto& [args, mode] : cases) EXPECT_EQ(ChooseMode(args, AsciiUpper), mode) << ::testing::PrintToString(args);
}

// The viewer's switch, which until it came opened the configuration window.
TEST(CommandLine, ChoosesTheConsoleViewer) {
  // The match is on the whole argument, slash included, so neither a shortened switch nor the bare
  // word is accepted.
  const std::pair<Args, Mode> cases[] = {
      {{"/Console"}, Mode::Console},
      {{"/CONSOLE"}, Mode::Console},
      {{"/console", "junk"}, Mode::Console},
      {{"x", "/Console"}, Mode::Interactive},
      {{"/Consol"}, Mode::Interactive},
      {{"Console"}, Mode::Interactive},
  };
  for (const auto& [args, mode] : cases) EXPECT_EQ(ChooseMode(args, AsciiUpper), mode) << ::testing::PrintToString(args);
}

// The settings file's check, which until it came opened the configuration window.
TEST(CommandLine, ChoosesTheSettingsCheck) {
  const std::pair<Args, Mode> cases[] = {
      {{"/Check"}, Mode::Check},
      {{"/CHECK"}, Mode::Check},
      {{"/check", "junk"}, Mode::Check},
      {{"x", "/Check"}, Mode::Interactive},
      {{"Check"}, Mode::Interactive},
  };
  for (const auto& [args, mode] : cases) EXPECT_EQ(ChooseMode(args, AsciiUpper), mode) << ::testing::PrintToString(args);
}

// A check now, asked of the running guardian.
TEST(CommandLine, ChoosesTheUpdateRequest) {
  const std::pair<Args, Mode> cases[] = {
      {{"/Update"}, Mode::Update},
      {{"/UPDATE", "junk"}, Mode::Update},
      {{"x", "/Update"}, Mode::Interactive},
      {{"Update"}, Mode::Interactive},
  };
  for (const auto& [args, mode] : cases) EXPECT_EQ(ChooseMode(args, AsciiUpper), mode) << ::testing::PrintToString(args);
}

}  // namespace

// Quotes and trailing blanks after the program's token are kept as typed; only the separators
// before the first argument go. In the third row the token ends at the first blank outside quotes,
// after Zenthrop.com, and "y z" keeps its quotes.
TEST(ArgumentsText, WhatFollowsTheProgramToken) {
  struct Row {
    const char* line;
    const char* rest;
  } rows[] = {
      {"Zenthrop /Install", "/Install"},
      {"\"C:\\a b\\Zenthrop.com\"  /Status json", "/Status json"},
      {"C:\\a\" b\"\\Zenthrop.com x \"y z\"", "x \"y z\""},
      {"Zenthrop", ""},
      {"", ""},
      {"  Zenthrop\t/UnInstall  ", "/UnInstall  "},
  };
  for (const Row& r : rows) EXPECT_EQ(zn::ArgumentsText(r.line), r.rest) << r.line;
}
