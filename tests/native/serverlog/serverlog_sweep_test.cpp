// The deletion pass away from the tick: it stops between two requests once
// told to, one runs at a time, and the guardian's end waits for it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "serverlog/LogRotation.h"
#include "serverlog/LogSweeper.h"

using namespace zn;

namespace {

constexpr int64_t kNow = 1'800'000'000, kDay = 86400;
const std::string kPieces = "C:\\srv\\ZNTP";

// One folder of old rotated logs; every deletion may be held at a gate.
struct GatedFiles final : ISweepFiles {
  int count = 0;
  std::mutex lock;
  std::condition_variable changed;
  bool gateShut = false;
  int deletions = 0;
  std::function<void()> onDelete;  // on the pass's thread, after each deletion

  std::vector<FolderEntry> List(const std::string&) override {
    std::vector<FolderEntry> out;
    for (int i = 0; i < count; ++i)
      out.push_back({RotatedName({2026, 1, 1, 0, i / 60, i % 60}), false, kNow - 30 * kDay});
    return out;
  }
  bool Hold(const std::string&, const std::string&) override { return true; }
  bool Delete(const std::string&) override {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return !gateShut; });
    ++deletions;
    changed.notify_all();
    hold.unlock();
    if (onDelete) onDelete();
    return true;
  }
  void Open() {
    std::lock_guard<std::mutex> hold(lock);
    gateShut = false;
    changed.notify_all();
  }
  int Deletions() {
    std::lock_guard<std::mutex> hold(lock);
    return deletions;
  }
  void AwaitDeletions(int n) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return deletions >= n; });
  }
};

SweepPlan OnePlan() { return {{{kPieces, LogOwner::Rotated, 7}}, "", 0, kNow, "C:\\srv"}; }

TEST(LogSweep, APassStopsBeforeTheRequestAfterItIsToldTo) {
  GatedFiles files;
  files.count = 100;
  std::atomic<bool> ending{false};
  files.onDelete = [&] {
    if (files.deletions == 3) ending = true;
  };
  RunSweep(OnePlan(), files, ending);
  EXPECT_EQ(files.deletions, 3);
}

TEST(LogSweep, OnePassAtATimeAndTheEndWaitsForIt) {
  GatedFiles files;
  files.count = 200;
  files.gateShut = true;
  LogSweeper sweeper(files);
  ASSERT_TRUE(sweeper.Start(OnePlan()));
  EXPECT_TRUE(sweeper.Busy());
  EXPECT_FALSE(sweeper.Start(OnePlan())) << "the last is under way";
  // Held at its first deletion while the guardian ends: the end waits for
  // it, and nothing is deleted after it (the pass may have gone on a while).
  std::thread ender([&] { sweeper.End(); });
  files.Open();
  ender.join();
  EXPECT_FALSE(sweeper.Busy());
  const int done = files.Deletions();  // none, if it ended before its first
  // A later pass begins anew, and one that is through lets the next start.
  files.count = 10;
  ASSERT_TRUE(sweeper.Start(OnePlan()));
  files.AwaitDeletions(done + 10);
  while (sweeper.Busy()) std::this_thread::yield();
  EXPECT_TRUE(sweeper.Start(OnePlan()));
  files.AwaitDeletions(done + 20);
  sweeper.End();
  EXPECT_EQ(files.Deletions(), done + 20);
}

}  // namespace
