// Hostile command lines: each row is the whole line as GetCommandLineA would
// give it, the arguments after the program's token, and the mode chosen.
#include <gtest/gtest.h>

#include "app/Mode.h"

using namespace zn;
using Args = std::vector<std::string>;

namespace {

// Reserves the full size first, so ten thousand appends do not reallocate on the way; zero times
// gives an empty string.
std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The line is a std::string because two rows carry a zero byte inside, and a C string would lose
// what follows it before ParamsOf saw it. Expected arguments keep the spelling typed, without the
// grouping quotes.
struct Row {
  const char* what;
  std::string line;
  Args params;
  Mode mode;
};

// Gives a word for the mode, so a failed row prints names. A new Mode needs its own case here: two
// without one would both give "?" and compare equal in the table.
const char* Name(Mode m) {
  switch (m) {
    case Mode::Service: return "service";
    case Mode::Install: return "install";
    case Mode::Uninstall: return "uninstall";
    case Mode::Status: return "status";
    case Mode::Interactive: return "interactive";
    case Mode::Console: return "console";
    case Mode::Check: return "check";
    case Mode::Update: return "update";
  }
  return "?";
}

TEST(CommandLineBadInput, Table) {
  // The token is 27 characters with its quotes, so big gets 32767 - 1 - 27 - 1 = 32738. With the
  // blank between them the line is 32766 characters, and the zero fills the limit exactly.
  const std::string exe = "\"C:\\cs server\\Zenthrop.exe\"";
  // CreateProcess takes at most 32767 characters with the terminating zero.
  const std::string big(32767 - 1 - exe.size() - 1, 'a');
  const std::string manyLine = exe + Repeat(" a", 10000);
  const Args many(10000, "a");

  Args bigParam{std::string(big)};
  Args installMany{"/iNsTaLl"};
  installMany.insert(installMany.end(), many.begin(), many.end());
  // The service switch counts only when it stands alone, so these 10001 arguments must choose
  // Interactive, while installMany still chooses Install by its first argument.
  Args serviceMany{"/Start_Service"};
  serviceMany.insert(serviceMany.end(), many.begin(), many.end());

  // A quote flips grouping and is dropped: in "a"b" c the third one opens a group again, so the
  // blank stays and the result is ab c. A program token left open takes the whole line, /Install
  // included, and leaves no arguments. "\x1f" "b" is written as two literals because the hex
  // escape would take the b as another digit.
  const Row rows[] = {
      // 32 K characters
      {"32K one argument", exe + " " + big, bigParam, Mode::Interactive},
      {"32K of blanks after /Install", exe + " /Install" + std::string(32700, ' '), {"/Install"}, Mode::Install},
      {"32K inside quotes", exe + " \"" + std::string(32700, ' ') + "\"", {std::string(32700, ' ')},
       Mode::Interactive},
      // unbalanced quotes: grouping runs to the end of the line
      {"quote left open before the switch", exe + " \"/Start_Service", {"/Start_Service"}, Mode::Service},
      {"quote left open swallows the rest", exe + " \"/install x y", {"/install x y"}, Mode::Interactive},
      {"stray quote after the switch", exe + " /UnInstall\"", {"/UnInstall"}, Mode::Uninstall},
      {"program token left open", "\"C:\\cs\\Zenthrop.exe /Install", {}, Mode::Interactive},
      {"three quotes", exe + " \"a\"b\" c", {"ab c"}, Mode::Interactive},
      // only blanks
      {"empty line", "", {}, Mode::Interactive},
      {"only blanks", "   \t \r\n  ", {}, Mode::Interactive},
      {"program then blanks", exe + " \t\t   ", {}, Mode::Interactive},
      // control characters: 1 to 32 separate, 127 does not, zero ends the line
      {"bytes 1 to 31 as separators", exe + "\x01\x02\x1b\x1f/INSTALL\x0b", {"/INSTALL"}, Mode::Install},
      {"DEL is part of the argument", exe + " /Start_Service\x7f", {"/Start_Service\x7f"}, Mode::Interactive},
      {"zero byte ends the line", exe + std::string(" /Start\0_Service x", 18), {"/Start"}, Mode::Interactive},
      {"zero byte hides a second argument", exe + std::string(" /Start_Service\0 x", 18), {"/Start_Service"},
       Mode::Service},
      {"control characters inside quotes stay", exe + " \"a\x01\x1f" "b\"", {"a\x01\x1f" "b"}, Mode::Interactive},
      // the service switch with quotes inside it
      {"quotes inside the switch", exe + " /Start_\"Service\"", {"/Start_Service"}, Mode::Service},
      {"the switch quoted whole", exe + " \"/Start_Service\"", {"/Start_Service"}, Mode::Service},
      {"an empty pair inside", exe + " /Start_\"\"Service", {"/Start_Service"}, Mode::Service},
      {"a quoted blank inside", exe + " /Start_\" \"Service", {"/Start_ Service"}, Mode::Interactive},
      {"an empty argument after it", exe + " /Start_Service \"\"", {"/Start_Service", ""}, Mode::Interactive},
      {"quotes inside the install switch", exe + " /\"in\"STALL", {"/inSTALL"}, Mode::Install},
      {"backslash escapes nothing", exe + " /Start_Service\\\"", {"/Start_Service\\"}, Mode::Interactive},
      // very many arguments
      {"10000 arguments", manyLine, many, Mode::Interactive},
      {"install then 10000 arguments", exe + " /iNsTaLl" + Repeat(" a", 10000), installMany, Mode::Install},
      {"service switch then 10000 arguments", exe + " /Start_Service" + Repeat(" a", 10000), serviceMany,
       Mode::Interactive},
      {"10000 empty arguments", exe + Repeat(" \"\"", 10000), Args(10000, ""), Mode::Interactive},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Args params = ParamsOf(r.line);
    // Checked apart, so a failure shows how many arguments came out, which the bare true or false
    // of the next check cannot.
    EXPECT_EQ(params.size(), r.params.size());
    EXPECT_TRUE(params == r.params);  // not printed: some rows are 32 K long
    // Chosen from the arguments just split, not from the row's, so the two steps are tested
    // together.
    EXPECT_STREQ(Name(ChooseMode(params, AsciiUpper)), Name(r.mode));
  }
}

}  // namespace
