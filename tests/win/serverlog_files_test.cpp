// The server log's requests to the platform that the rules lean on, against
// Wine's: a log held open without delete sharing refuses its rename for as
// long as it is held, the holder named where the Restart Manager can name it;
// a log's making time is the local time it was made at; a UTF-8 line comes
// back in the program's code page.
#include <gtest/gtest.h>

#include "framework/Handle_win.h"
#include "serverlog/LogFiles_win.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(ServerLogFiles, AHolderWithoutDeleteSharingRefusesTheRenameUntilItLetsGo) {
  const std::string dir = wt::MakeFolder("serverlog_files");
  const std::string log = dir + "qconsole.log", piece = dir + "piece.log";
  wt::WriteFile(log, "line\n");
  WinLogFiles files;
  {
    // As a viewer that follows the file opens it: reads and writes shared, deletion not.
    const KernelHandle viewer(CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(viewer.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(files.Rename(log, piece), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    // Windows names this program; Wine's Restart Manager lists nobody.
    const std::string holder = files.HolderOf(log);
    printf("the holder as the platform names it: \"%s\"\n", holder.c_str());
    if (!holder.empty())
      EXPECT_NE(holder.find("(pid " + std::to_string(GetCurrentProcessId()) + ")"), std::string::npos) << holder;
  }
  EXPECT_EQ(files.Rename(log, piece), 0u) << "let go: renamed";
  wt::WriteFile(log, "again\n");
  EXPECT_EQ(files.Rename(log, piece), static_cast<uint32_t>(ILogFiles::kNameTaken)) << "never over a piece";
}

TEST(ServerLogFiles, ALogsMakingTimeIsItsLocalTime) {
  const std::string dir = wt::MakeFolder("serverlog_made");
  const std::string log = dir + "qconsole.log";
  WinLogFiles files;
  const LogTime before = files.Now();
  wt::WriteFile(log, "first line\n");
  const LogTime after = files.Now();
  const std::optional<LogTime> made = files.CreatedAt(log);
  ASSERT_TRUE(made.has_value());
  // Within a couple of seconds of the clock (whole seconds both, and the
  // file system's clock rounded its own way), across a midnight too.
  const auto ofDay = [](const LogTime& t) { return (t.hour * 60 + t.minute) * 60 + t.second; };
  const int apart = (ofDay(*made) - ofDay(before) + 86400) % 86400;
  EXPECT_TRUE(made->Date() == before.Date() || made->Date() == after.Date()) << RotatedName(*made);
  EXPECT_TRUE(apart <= ofDay(after) - ofDay(before) + 2 || apart >= 86400 - 2)
      << RotatedName(*made) << " not within " << RotatedName(before) << " .. " << RotatedName(after);
  EXPECT_FALSE(files.CreatedAt(dir + "none.log").has_value());
}

TEST(ServerLogFiles, AUtf8TextInTheProgramsCodePage) {
  WinLogFiles files;
  EXPECT_EQ(files.FromUtf8("\xE7\x8E\xA9\xE5\xAE\xB6 ok"), "玩家 ok");
}

}  // namespace
