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
  uint32_t openError = 0;  // another program holds the file open, sharing nothing
  std::function<void()> onOpen;
  bool Noticed() override { return std::exchange(notice, false); }
  FileStamp Stamp() override { return stamp; }
  uint32_t OpenError() override {
    if (onOpen) onOpen();
    return openError;
  }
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

TEST_F(SettingsRereadTest, TheLookBeforeAReadRunsOnlyWhenAReadIsDueAndBeforeIt) {
  int looks = 0;
  int readsAtLook = -1;
  const auto look = [&] {
    ++looks;
    readsAtLook = profile.reads;
  };
  const int readsBefore = profile.reads;
  live.Get(look);
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(readsAtLook, readsBefore) << "the look comes before the read it precedes";
  now += 1000;
  live.Get(look);
  EXPECT_EQ(looks, 1) << "nothing changed: no look";
  changes.stamp.writeTime += 1;
  now += 1000;
  live.Get(look);
  EXPECT_EQ(looks, 2);
}

// The profile read as the platform reads a file it cannot open: as if it
// were missing, every key its default.
struct HeldProfile final : IProfile {
  explicit HeldProfile(FakeProfile& f) : file(f) {}
  FakeProfile& file;
  bool held = false;
  std::function<void()> onRead;
  std::string Read(const std::string& f, const std::string& section, const std::string& key,
                   const std::string& def) override {
    if (onRead) onRead();
    return held ? def : file.Read(f, section, key, def);
  }
  bool Write(const std::string& f, const std::string& section, const std::string& key,
             const std::string& value) override {
    return file.Write(f, section, key, value);
  }
};

struct HeldFileTest : ::testing::Test {
  static constexpr uint32_t kSharingViolation = 32;
  FakeProfile profile;
  HeldProfile held{profile};
  TIniFile ini{held, kFile};
  sServerCFG defaults;  // the window's record, read while the file was as at the start
  FakeFileChanges changes;
  uint64_t now = 1'000'000;
  LiveSettings live{ini, defaults, changes, [this] { return now; }};

  void SetUp() override {
    profile.Set(kFile, kKeyStartServer, "0");
    profile.Set(kFile, kKeyServerParams, "-port 28000");
    LoadSettings(defaults, ini, "C:\\srv\\");
  }
  const sServerCFG& Tick() {
    now += 1000;
    return live.Get();
  }
  void Hold(bool on) {
    held.held = on;
    changes.openError = on ? kSharingViolation : 0;
    changes.notice = true;  // a holder that opens or closes it shows on the folder
  }
};

TEST_F(HeldFileTest, AFileHeldOpenKeepsTheLastSettingsReadAndIsReadAgainOnceFree) {
  ASSERT_FALSE(Tick().StartServer);
  // Switched on by hand; then a backup program holds the file for a while.
  profile.Set(kFile, kKeyStartServer, "1");
  changes.notice = true;
  ASSERT_TRUE(Tick().StartServer);
  EXPECT_EQ(live.ReadError(), 0u);
  Hold(true);
  for (int i = 0; i < 5; ++i) {
    const sServerCFG& s = Tick();
    EXPECT_TRUE(s.StartServer) << "the defaults of a file that seems missing say off";
    EXPECT_EQ(s.ServerParams, "-port 28000");
    EXPECT_EQ(live.ReadError(), kSharingViolation);
  }
  // An edit made while it was held, seen once it is free, with no new sign.
  profile.Set(kFile, kKeyServerParams, "-port 28001");
  held.held = false;
  changes.openError = 0;
  EXPECT_EQ(Tick().ServerParams, "-port 28001") << "read again at the first tick it is free";
  EXPECT_EQ(live.ReadError(), 0u);
}

TEST_F(HeldFileTest, AHoldTakenDuringTheReadSpoilsThatRead) {
  ASSERT_FALSE(Tick().StartServer);
  profile.Set(kFile, kKeyStartServer, "1");
  ASSERT_TRUE((changes.notice = true, Tick().StartServer));
  // Taken between the first key and the last.
  int reads = 0;
  held.onRead = [&] {
    if (++reads == 3) Hold(true);
  };
  changes.notice = true;
  EXPECT_TRUE(Tick().StartServer);
  EXPECT_EQ(Tick().ServerParams, "-port 28000");
}

TEST_F(HeldFileTest, HeldBeforeAnyWholeReadTheDefaultsAreWhatThereIs) {
  Hold(true);
  EXPECT_EQ(Tick().ServerParams, defaults.ServerParams);
  EXPECT_EQ(live.ReadError(), kSharingViolation);
}

TEST_F(HeldFileTest, MissingKeysInAFileThatCanBeReadKeepTheirDefaults) {
  FakeProfile empty;  // the file exists and holds a section without these keys
  HeldProfile readable{empty};
  TIniFile file{readable, kFile};
  sServerCFG window;
  LoadSettings(window, file, "C:\\srv\\");
  LiveSettings read{file, window, changes, [this] { return now; }};
  const sServerCFG& s = read.Get();
  EXPECT_EQ(read.ReadError(), 0u);
  EXPECT_TRUE(s.StartServer);
  EXPECT_TRUE(s.HideWindow);
  EXPECT_EQ(s.ServerParams, kDefaultServerParams);
  EXPECT_EQ(s.ServerPath, "C:\\srv\\");
}

}  // namespace
