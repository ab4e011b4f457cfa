// Entry 3 names the common crash codes in words beside the number, so an
// operator reading the record tells a crash from a server that chose to end.
#include <gtest/gtest.h>

#include "FakeEventSink.h"
#include "record/EventRecord.h"
#include "record/ExitCodeWords.h"

using namespace zn;

namespace {

struct WordsCase {
  uint32_t code;
  const char* shown;  // the entry's first insertion string
};

class ExitCodeWordsInEntry3 : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ExitCodeWordsInEntry3, TheEntryNamesTheCode) {
  FakeEventSink sink;
  EventRecorder rec(sink, [] { return uint64_t{1'000'000}; });
  rec.Tick({TickOutcome::Relaunching, 77, GetParam().code, 61'000});
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].id, EventId::ServerRelaunched);
  EXPECT_EQ(sink.entries[0].strings, (std::vector<std::string>{GetParam().shown, "0:01:01", " "}));
}

INSTANTIATE_TEST_SUITE_P(
    Record, ExitCodeWordsInEntry3,
    ::testing::Values(
        // Codes a program picks itself stay bare numbers.
        WordsCase{0, "0 (0x00000000)"}, WordsCase{1, "1 (0x00000001)"},
        WordsCase{0xFFFFFFFF, "4294967295 (0xFFFFFFFF)"},
        // A status code that is no common crash is not guessed at.
        WordsCase{0xC0000006, "3221225478 (0xC0000006)"},
        WordsCase{0xC0000005, "3221225477 (0xC0000005, access violation / 访问冲突)"},
        WordsCase{0xC00000FD, "3221225725 (0xC00000FD, stack overflow / 栈溢出)"},
        WordsCase{0xC0000409, "3221226505 (0xC0000409, buffer overrun / 缓冲区溢出)"},
        WordsCase{0xC000013A, "3221225786 (0xC000013A, ended by Ctrl+C / 被 Ctrl+C 结束)"},
        WordsCase{0xC0000374, "3221226356 (0xC0000374, heap corruption / 堆损坏)"},
        WordsCase{0xC000001D, "3221225501 (0xC000001D, illegal instruction / 非法指令)"},
        WordsCase{0xC0000096, "3221225622 (0xC0000096, privileged instruction / 特权指令)"},
        WordsCase{0xC0000094, "3221225620 (0xC0000094, integer division by zero / 整数被零除)"},
        WordsCase{0x80000003, "2147483651 (0x80000003, breakpoint / 断点)"},
        WordsCase{0xC0000017, "3221225495 (0xC0000017, out of memory / 内存不足)"},
        WordsCase{0xC0000135, "3221225781 (0xC0000135, a DLL was not found / 找不到所需的DLL)"},
        WordsCase{0xC0000142, "3221225794 (0xC0000142, a DLL failed to initialise / DLL初始化失败)"},
        WordsCase{0xC0000417, "3221226519 (0xC0000417, invalid parameter to the C runtime / C运行库参数无效)"}),
    [](const auto& info) {
      char name[16];
      snprintf(name, sizeof name, "x%08X", info.param.code);
      return std::string(name);
    });

// Every row of the words table is one code, so no code has two names.
TEST(ExitCodeWords, EachCodeOnce) {
  for (size_t i = 0; i < std::size(kExitCodeWords); ++i) {
    EXPECT_EQ(WordsForExitCode(kExitCodeWords[i].code), &kExitCodeWords[i]) << i;
    EXPECT_NE(*kExitCodeWords[i].english, '\0');
    EXPECT_NE(*kExitCodeWords[i].chinese, '\0');
  }
}

}  // namespace
