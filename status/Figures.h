#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "guardian/OutcomeKinds.h"
#include "query/Query.h"

namespace zn {

// What one guardian can tell about itself and its server: the figures behind
// /metrics, /health and /Status. Written by the guardian's outcome sink (its
// own threads) and by the endpoint's query (the endpoint's thread), read by
// the endpoint and the local channel (their threads): every call takes the
// one lock, briefly, and nothing here ever waits on anything else.

// Why the guardian's server ended or was replaced (guardian/OutcomeKinds.h),
// as the series name it.
inline constexpr std::array<const char*, kRestartReasonCount> kRestartReasonNames = {
    "ended", "hung", "switched_off", "scheduled", "took_over", "dialog", "updated"};
inline constexpr size_t kRestartReasons = kRestartReasonNames.size();

// How an update of the game ended, as the series name it.
enum class UpdateEnd { Updated, Failed, RolledBack };
inline constexpr std::array<const char*, 3> kUpdateEndNames = {"updated", "failed", "rolled_back"};
inline constexpr size_t kUpdateEnds = kUpdateEndNames.size();

// What the game's update is doing, as the views name it: nothing pending, a
// newer build waiting for an empty server, the install under way, the
// offered build refused (rolled back before), or checks that cannot tell the
// builds.
enum class UpdateState { None, Waiting, Updating, Refused, CheckFailed };
inline constexpr std::array<const char*, 5> kUpdateStateNames = {"none", "waiting", "updating", "refused",
                                                                 "check_failed"};
inline constexpr size_t kUpdateStates = kUpdateStateNames.size();
static_assert(static_cast<size_t>(UpdateState::CheckFailed) + 1 == kUpdateStates);

struct UpdateView {
  UpdateState state = UpdateState::None;
  uint64_t from = 0;     // Waiting, Updating: the build installed
  uint64_t offered = 0;  // the build the last check found offered; 0 none known
  int64_t minutes = 0;   // whole minutes in the state
  std::string problem;   // CheckFailed: why, in words (the program's code page)
  bool operator==(const UpdateView&) const = default;
};

// "有新版本 101，等待空服（已 3 分钟）", "正在更新 100 → 101（已 3 分钟）", ...;
// empty for none.
std::string UpdateStateText(const UpdateView& update);

// A server's info reply older than this tells nothing about the server now.
inline constexpr uint64_t kInfoFreshMs = 3000;

// The restarts of the last day, by the hour: [0] is the hour now (of the
// wall clock), [23] the one that began 23 hours before it.
inline constexpr size_t kDayHours = 24;
using DayOfRestarts = std::array<std::array<uint32_t, kRestartReasons>, kDayHours>;

// The server's last lines the page's payload carries at most.
inline constexpr size_t kLastLinesMax = 20;

// A box's caption and text are kept up to this many bytes each.
inline constexpr size_t kDialogTextBytes = 4096;

// How the last server of the guardian ended: when, why, and, when it ended
// by itself, its exit code.
struct LastEnd {
  int64_t at = 0;
  RestartReason reason = RestartReason::Ended;
  std::optional<uint32_t> exitCode;
  bool operator==(const LastEnd&) const = default;
};

struct FiguresSnapshot {
  bool running = false;
  uint32_t pid = 0;
  uint64_t uptimeMs = 0;  // since the guardian launched or took over the server
  uint64_t serverStarts = 0;
  std::array<uint64_t, kRestartReasons> restarts{};
  uint64_t launchFailures = 0;
  bool hangCheck = false;
  // The server's last info reply, while it is fresh.
  std::optional<ServerInfo> info;
  // The last restart of any reason: when (seconds since 1970) and why.
  std::optional<int64_t> lastRestartAt;
  RestartReason lastReason = RestartReason::Ended;
  DayOfRestarts lastDay{};
  std::optional<LastEnd> lastEnd;
  bool switchedOff = false;  // the settings say the server shall not run
  bool gaveUp = false;       // no launch succeeded: the guardian removes itself
  // The last box that held the server up, in the server's code page.
  std::string dialogCaption;
  std::string dialogText;
  // The server's last lines at its last end, oldest first, once the
  // guardian keeps the server's log; none until then. The page shows them
  // when there are any.
  std::vector<std::string> lastLines;
  // The cores and priority class the guardian gave the running server; 0:
  // the platform's own (or a server taken over, which it did not create).
  uint64_t affinity = 0;
  uint32_t priorityClass = 0;
  // The server folder's volume, once measured (the server log's keys on).
  std::optional<uint64_t> diskFreeBytes;
  // The game's build the server folder's manifest shows, as the update
  // last read it; 0: not known (no updates). The updates' ends by kind.
  uint64_t build = 0;
  std::array<uint64_t, kUpdateEnds> updates{};
  UpdateView update;

  // Every end and take-over counted, switch-offs among them.
  uint64_t RestartsTotal() const;
  // What the operator asked for: an end, but no restart.
  uint64_t SwitchOffs() const { return restarts[static_cast<size_t>(RestartReason::SwitchedOff)]; }
  // The restarts the views count: every end but the switch-offs.
  uint64_t Restarts() const { return RestartsTotal() - SwitchOffs(); }
  // The restarts of the last day for one reason.
  uint64_t DayRestarts(RestartReason reason) const;
  // Running and, with the hang check on, answering.
  bool Healthy() const { return running && (!hangCheck || info.has_value()); }
};

class Figures {
 public:
  using SteadyClock = std::function<uint64_t()>;  // milliseconds, never going back
  using WallClock = std::function<int64_t()>;     // seconds since 1970

  Figures(SteadyClock steady, WallClock wall) : steady_(std::move(steady)), wall_(std::move(wall)) {}

  // A server was launched, or one already running was taken over.
  // A launched one carries the cores and class it was given (0: none).
  void Started(uint32_t pid, bool takenOver, uint64_t affinity = 0, uint32_t priorityClass = 0);
  // The server ended or was terminated for the reason; a launch follows
  // unless it was switched off. The exit code comes with a server that
  // ended by itself.
  void Stopped(RestartReason reason, std::optional<uint32_t> exitCode = std::nullopt);
  // A box of the server's held it up; it is ended for that next.
  void HeldUpBy(const std::string& caption, const std::string& text);
  void SwitchedOn(bool on);
  // The server's last lines at an end that carries them (it ended by
  // itself, hung or was held up), replacing the ones kept.
  void LastLines(const std::vector<std::string>& lines);
  void DiskFree(uint64_t bytes);
  // A launch attempt failed; giving up ends all hope of a server.
  void LaunchFailed(bool gaveUp);
  void HangCheckOn(bool on);
  // The tick found no server running, whatever it was told before.
  void NotRunning();
  // An info reply from the server.
  void Heard(const ServerInfo& info);
  // The game's build installed, as a check or an update read it (0: unknown).
  void Build(uint64_t build);
  void UpdateEnded(UpdateEnd how);
  // What the update does now; its minutes count from a change of state or
  // of the offered build. An offered build of 0 keeps the one known.
  void Update(UpdateState state, uint64_t from, uint64_t offered, const std::string& problem = {});

  FiguresSnapshot Now() const;

 private:
  SteadyClock steady_;
  WallClock wall_;
  // Counts one restart in the wall clock's hour. Under the lock.
  void CountInDay(RestartReason reason, int64_t at);

  mutable std::mutex lock_;
  FiguresSnapshot s_;
  uint64_t since_ = 0;
  std::optional<ServerInfo> info_;
  uint64_t heardAt_ = 0;
  int64_t updateSince_ = 0;  // wall clock
  // The day's counts by slot (hour % 24), each with the hour it counts.
  DayOfRestarts day_{};
  std::array<int64_t, kDayHours> dayHour_{};
};

}  // namespace zn
