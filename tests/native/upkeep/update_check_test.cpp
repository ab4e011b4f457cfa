// The check and the update's runs against a client in memory: the cache
// removed before the check, the builds read from what the client printed and
// the manifest it left, and the runs repeated until the manifest shows the
// build.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "upkeep/UpdateCheck.h"

using namespace zn;

namespace {

// Scripts what the client prints and returns, calls CheckForUpdate or RunUpdate, and compares the
// result and the calls made. FakeClient keeps one map of files that the manifest reads, the
// cache's removal and the run callback share, so a callback that rewrites the manifest stands for
// an install. Every table row builds its own FakeClient, so neither files nor log carry over to
// the next. The callback has to be set before the call, since Run invokes it without asking
// whether there is one.
const ClientTask kTask{.program = "C:\\steamcmd\\steamcmd.exe", .serverFolder = "C:\\hlds\\", .game = "cstrike", .branch = "", .validate = false};
// ReadFile looks paths up by their exact text, so a manifest asked for under another spelling
// reads as missing.
const std::string kManifest = "C:\\hlds\\steamapps\\appmanifest_90.acf";

std::string Manifest(int build) { return "\"AppState\" { \"buildid\" \"" + std::to_string(build) + "\" }"; }
// The beta branch stands at 900 whatever the argument, so the number offered tells which branch
// was read: Printed(100) gives 100 for no branch and 900 for "beta". The line before the block is
// ordinary client output that the reader has to get past.
std::string Printed(int build) {
  return "Loading Steam API...OK\n\"90\"\n{ \"depots\" { \"branches\" { \"public\" { \"buildid\" \"" +
         std::to_string(build) + "\" } \"beta\" { \"buildid\" \"900\" } } } }\n";
}

struct FakeClient final : IClientRunner {
  std::map<std::string, std::string> files;
  std::vector<std::string> log;  // "run <args>", "remove <path>", in order
  std::function<ClientRun(const std::string&)> run;
  // The time limit is ignored; a run that hangs is scripted through the timedOut flag of the
  // ClientRun the callback returns.
  ClientRun Run(const std::string& program, const std::string& arguments, const std::string& folder,
                uint32_t) override {
    EXPECT_EQ(program, kTask.program);
    EXPECT_EQ(folder, kTask.serverFolder);
    log.push_back("run " + arguments);
    return run(arguments);
  }
  // A missing file reads as "", the same as an empty one. Asking count first keeps operator[] from
  // adding an entry for a path that was only read.
  std::string ReadFile(const std::string& path) override { return files.count(path) ? files[path] : ""; }
  void RemoveFile(const std::string& folder, const std::string& name) override {
    const std::string path = folder + name;
    log.push_back("remove " + path);
    files.erase(path);
  }
};

TEST(UpdateCheck, TheCacheGoesFirstThenTheBuildsAreCompared) {
  struct Row {
    ClientRun run;
    std::string branch;
    std::optional<int> manifest;
    UpdateStep step;
    std::optional<uint64_t> offered;
    CheckFailure fault = {};  // what the check says is wrong, once per change of it
  };
  // The timed-out row has exit code 1 and a readable 101 in its output, yet expects TimedOut and
  // no offer: the timeout outranks both. Without a manifest the 101 is still reported as offered,
  // because only the installed side is unknown.
  const Row rows[] = {
      {{true, 0, 0, false, Printed(101)}, "", 100, UpdateStep::Update, 101},
      {{true, 0, 0, false, Printed(100)}, "", 100, UpdateStep::Same, 100},
      {{true, 0, 0, false, Printed(100)}, "beta", 100, UpdateStep::Update, 900},
      {{true, 0, 0, false, Printed(100)}, "nosuch", 100, UpdateStep::Unknown, {}, {CheckFault::NoAppInfo, 0}},
      {{true, 0, 0, false, Printed(101)}, "", {}, UpdateStep::Unknown, 101, {CheckFault::NoManifest, 0}},
      {{true, 0, 1, false, "ERROR! Timed out waiting for AppInfo update.\n"}, "", 100, UpdateStep::Unknown, {},
       {CheckFault::ExitCode, 1}},
      {{true, 0, 1, true, Printed(101)}, "", 100, UpdateStep::Unknown, {}, {CheckFault::TimedOut, 0}},
      {{false, 2, 0, false, ""}, "", 100, UpdateStep::Unknown, {}, {CheckFault::NotStarted, 2}},  // no client there
      {{false, 5, 0, false, ""}, "", {}, UpdateStep::Unknown, {}, {CheckFault::NotStarted, 5}},   // a folder, say
      {{true, 0, 0, false, "Loading Steam API...OK\n"}, "", 100, UpdateStep::Unknown, {}, {CheckFault::NoAppInfo, 0}},
  };
  for (const Row& r : rows) {
    FakeClient client;
    client.files["C:\\steamcmd\\appcache\\appinfo.vdf"] = "stale";
    if (r.manifest) client.files[kManifest] = Manifest(*r.manifest);
    client.run = [&](const std::string&) { return r.run; };
    ClientTask task = kTask;
    task.branch = r.branch;
    const CheckResult got = CheckForUpdate(client, task, std::nullopt);
    EXPECT_EQ(got.step, r.step) << r.run.output;
    EXPECT_EQ(got.offered, r.offered) << r.run.output;
    EXPECT_EQ(got.fault, r.fault) << r.run.output << " / " << r.branch;
    // Exactly one removal and one run, in this order, even in the rows where the client does not
    // start. The command is the same for every branch, which is picked from the output afterwards.
    EXPECT_EQ(client.log, (std::vector<std::string>{"remove C:\\steamcmd\\appcache\\appinfo.vdf",
                                                    "run +login anonymous +app_info_update 1 +app_info_print 90 +quit"}));
  }
  FakeClient client;
  client.files[kManifest] = Manifest(100);
  client.run = [](const std::string&) { return ClientRun{true, 0, 1, false, "ERROR! Timed out waiting for AppInfo update.\n"}; };
  EXPECT_EQ(CheckForUpdate(client, kTask, std::nullopt).failure, "ERROR! Timed out waiting for AppInfo update.");
  client.run = [](const std::string&) { return ClientRun{true, 0, 0, false, Printed(101)}; };
  // The same output and manifest give Update in the first row above; passing 101 as the refused
  // build is what turns the step into Refused.
  EXPECT_EQ(CheckForUpdate(client, kTask, 101u).step, UpdateStep::Refused);
}

TEST(UpdateCheck, RunsUntilTheManifestShowsTheBuild) {
  struct Row {
    int installsOnRun;  // 0: never
    uint32_t exitCode;
    bool timedOut;
    bool installed;
    int runs;
  };
  // An exit code of 0 and a "Success!" line do not count as installed: with installsOnRun 3, the
  // first two runs print it too, but the manifest still says 100, so the client is run again.
  const Row rows[] = {
      {1, 0, false, true, 1}, {3, 0, false, true, 3}, {4, 0, false, true, 4},
      {5, 0, false, false, 4},                          // four runs at most
      {0, 8, false, false, 4},                          // 0x202 every time
      {0, 0, true, false, 1},                           // a run that hangs ends the update
  };
  for (const Row& r : rows) {
    FakeClient client;
    client.files[kManifest] = Manifest(100);
    int runs = 0;
    client.run = [&](const std::string& args) {
      // The server folder ends in a backslash, which is doubled before the closing quote. A single
      // one would escape the quote under the usual Windows argument rules and draw the following
      // options into the path.
      EXPECT_EQ(args, "+force_install_dir \"C:\\hlds\\\\\" +login anonymous +app_update 90 +quit");
      if (++runs == r.installsOnRun) client.files[kManifest] = Manifest(101);
      return ClientRun{true, 0, r.exitCode, r.timedOut,
                       r.exitCode ? "Error! App '90' state is 0x202 after update job.\n"
                                  : "Success! App '90' fully installed.\n"};
    };
    const UpdateResult got = RunUpdate(client, kTask, 101);
    EXPECT_EQ(got.installed, r.installed) << r.installsOnRun << " " << r.exitCode;
    EXPECT_EQ(got.runs, r.runs) << r.installsOnRun << " " << r.exitCode;
    if (r.exitCode) {
      EXPECT_EQ(got.failure, "Error! App '90' state is 0x202 after update job.");
    }
  }
}

}  // namespace
