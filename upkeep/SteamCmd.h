#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zn {

// The game client's side of an update: the command lines it is given, what
// its output says when it fails, and when a build counts as installed. The
// game server's app is 90; its manifest lies in the server folder.
inline constexpr char kServerAppId[] = "90";
inline constexpr char kAppManifest[] = "steamapps\\appmanifest_90.acf";
// The app info the client keeps between runs, removed before a check: else
// it answers from its cache and the check sees yesterday's build.
inline constexpr char kAppInfoCache[] = "appcache\\appinfo.vdf";
// A client that has not ended by then is ended: a check, and one run of an
// update (the game's files are a few hundred megabytes).
inline constexpr uint32_t kCheckLimitMs = 5 * 60 * 1000;
inline constexpr uint32_t kUpdateRunLimitMs = 30 * 60 * 1000;
// The client often needs several runs for this app before its manifest
// shows the new build.
inline constexpr int kUpdateRuns = 4;

// Whether a branch name can go into the client's command line as one word:
// 1 to 64 ASCII letters, digits, '.', '_' and '-', as the game's branches are
// named. Anything else (a blank, a '+' that would start a command of its own)
// is refused, not quoted: the client's parser has no quoting to trust.
inline constexpr size_t kMaxBranchName = 64;
bool BranchNameSound(std::string_view branch);

// The arguments after the client's program for a look at the public builds.
std::string CheckArguments();
// For an update of the server folder to the branch (empty: the public one,
// else a sound name), with the client's validation when asked (it rewrites
// edited files).
std::string UpdateArguments(std::string_view folder, std::string_view branch, bool validate);

// The client's failure line ("Error! App '90' state is 0x202 after update
// job.", "ERROR! Timed out waiting for AppInfo update."), trimmed; empty
// when it printed none.
std::string FailureLine(std::string_view output);
// The state code of such a line ("state is 0x202"), if it has one.
std::optional<uint32_t> StateCodeOf(std::string_view line);
// The state codes the client fails with, in words: "not enough disk space /
// 磁盘空间不足"; empty for one without words.
std::string StateWords(uint32_t code);

// Whether one more run is due after run number `run` (1-based) ended with
// exitCode and the manifest then said `installed`: never once the wanted
// build is in with a clean exit, never past the last run.
enum class RunVerdict { Installed, Again, Failed };
RunVerdict AfterRun(int run, uint32_t exitCode, std::optional<uint64_t> installed, uint64_t wanted);

// Whether a check's builds call for an update. The installed build comes
// from the manifest (none: the folder was not installed by the client, and
// the guardian does not take it over), the offered one from the app info
// (none: the check failed or the branch is not there). A build rolled back
// before is not tried again until the operator clears it.
enum class UpdateStep { Same, Update, Refused, Unknown };
UpdateStep Decide(std::optional<uint64_t> installed, std::optional<uint64_t> offered,
                  std::optional<uint64_t> refused);

}  // namespace zn
