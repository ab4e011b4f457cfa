// When the guardian reads its settings file again: on a change notice, a
// changed size or write time, or once the safety interval has passed; and
// that what it then reads is the file as it is.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "FakeProfile.h"
#include "settings/SettingsReread.h"

using namespace zn;

namespace {

const std::string kFile = "C:\\srv\\ZNTP.INI";

struct FakeFileChanges final : IFileChanges {
  bool notice = false;
  FileStamp stamp{true, 120, 5000};
  bool Noticed() override { return std::exchange(notice, false); }
  FileStamp Stamp() override { return stamp; }
};

struct SettingsRereadTest : ::testing::Test {
  FakeProfile profile;
  TIniFile ini{profile, kFile};
  sServerCFG defaults;
  FakeFileChanges changes;
  uint64_t now = 1'000'000;
  LiveSettings live{ini, defaults, changes, [this] { return now; }};

  void SetUp() override { LoadSettings(defaults, ini, "C:\\srv\\"); }
  // One tick a second later; whether it read the file.
  bool TickRead() {
    now += 1000;
    const int before = profile.reads;
    live.Get();
    return profile.reads != before;
  }
};

TEST_F(SettingsRereadTest, EachSignReadsOnceAndAnUnchangedFileIsNotRead) {
  EXPECT_TRUE(TickRead()) << "the first read always goes to the file";
  EXPECT_FALSE(TickRead());

  struct Row {
    const char* name;
    std::function<void(FakeFileChanges&)> sign;
  };
  const Row rows[] = {
      {"a notice on the folder", [](FakeFileChanges& c) { c.notice = true; }},
      {"another size", [](FakeFileChanges& c) { c.stamp.size += 1; }},
      {"another write time, the same size", [](FakeFileChanges& c) { c.stamp.writeTime += 1; }},
      {"the file deleted", [](FakeFileChanges& c) { c.stamp = {}; }},
      {"the file there again", [](FakeFileChanges& c) { c.stamp = {true, 120, 9000}; }},
  };
  for (const Row& row : rows) {
    row.sign(changes);
    EXPECT_TRUE(TickRead()) << row.name;
    EXPECT_FALSE(TickRead()) << row.name << ": seen once, not again";
  }
}

TEST_F(SettingsRereadTest, WithoutAnySignTheFileIsStillReadEverySafetyInterval) {
  ASSERT_TRUE(TickRead());
  int reads = 0;
  for (int i = 0; i < 60; ++i) reads += TickRead();
  EXPECT_EQ(reads, static_cast<int>(60 * 1000 / SettingsReread::kSafetyMs));
}

TEST_F(SettingsRereadTest, AnEditIsSeenByTheTickAfterItsNotice) {
  EXPECT_TRUE(live.Get().StartServer);
  profile.Set(kFile, kKeyStartServer, "0");
  EXPECT_FALSE(TickRead()) << "no sign yet: the edit waits for its notice";
  changes.notice = true;
  ASSERT_TRUE(TickRead());
  EXPECT_FALSE(live.Get().StartServer);
  // Every key of the section, and the written ones default to the record.
  profile.Set(kFile, kKeyHangCheck, "1");
  profile.Set(kFile, kKeyRestartTimes, "05:00");
  changes.stamp.size += 2;
  ASSERT_TRUE(TickRead());
  EXPECT_TRUE(live.Get().Hang.Enabled);
  EXPECT_EQ(live.Get().Schedule.RestartTimes, "05:00");
  EXPECT_EQ(live.Get().ServerPath, defaults.ServerPath);
}

}  // namespace
