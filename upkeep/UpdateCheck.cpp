/*
 * Runs the client through IClientRunner to compare builds or install one, and judges the outcome
 * by exit code and manifest. CheckForUpdate gathers both builds, then lets Decide choose the step
 * and FaultOf name what went wrong. RunUpdate repeats the same command until AfterRun stops asking
 * for more.
 */
#include "upkeep/UpdateCheck.h"

#include "framework/AnsiText.h"
#include "upkeep/KeyValues.h"

namespace zn {
namespace {

// The path is joined without a separator, so serverFolder must end in one.
std::optional<uint64_t> Installed(IClientRunner& client, const ClientTask& task) {
  return InstalledBuild(client.ReadFile(task.serverFolder + kAppManifest));
}

}  // namespace

CheckResult CheckForUpdate(IClientRunner& client, const ClientTask& task, std::optional<uint64_t> refused,
                           uint32_t limitMs) {
  CheckResult r;
  // Else the client prints the app info it kept from its last run.
  client.RemoveFile(FolderPart(task.program, GbkLeadByte), kAppInfoCache);
  r.run = client.Run(task.program, CheckArguments(), task.serverFolder, limitMs);
  r.failure = FailureLine(r.run.output);
  // After an unclean run offered stays empty, and Decide then answers Unknown whatever was
  // printed.
  if (r.run.started && !r.run.timedOut && r.run.exitCode == 0)
    if (const std::optional<KvNode> app = FindAppInfo(r.run.output, kServerAppId))
      r.offered = OfferedBuild(*app, task.branch);
  r.installed = Installed(client, task);
  r.step = Decide(r.installed, r.offered, refused);
  r.fault = FaultOf(r.run, r.installed, r.offered);
  return r;
}

CheckFailure FaultOf(const ClientRun& run, std::optional<uint64_t> installed, std::optional<uint64_t> offered) {
  // The run is judged first, because a failed run also leaves offered empty and would otherwise be
  // reported as NoAppInfo.
  if (!run.started) return {CheckFault::NotStarted, run.error};
  if (run.timedOut) return {CheckFault::TimedOut, 0};
  if (run.exitCode != 0) return {CheckFault::ExitCode, run.exitCode};
  if (!offered) return {CheckFault::NoAppInfo, 0};
  if (!installed) return {CheckFault::NoManifest, 0};
  return {};
}

UpdateResult RunUpdate(IClientRunner& client, const ClientTask& task, uint64_t wanted, uint32_t runLimitMs) {
  UpdateResult r;
  const std::string arguments = UpdateArguments(task.serverFolder, task.branch, task.validate);
  for (RunVerdict v = RunVerdict::Again; v == RunVerdict::Again;) {
    r.last = client.Run(task.program, arguments, task.serverFolder, runLimitMs);
    ++r.runs;
    r.failure = FailureLine(r.last.output);
    r.build = Installed(client, task);
    // Neither case is tried again, and installed is still false here, even if the manifest already
    // shows the wanted build.
    if (!r.last.started || r.last.timedOut) break;
    v = AfterRun(r.runs, r.last.exitCode, r.build, wanted);
    r.installed = v == RunVerdict::Installed;
  }
  return r;
}

}  // namespace zn
