#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zn {

// Why a process found running from the server's program file counts as one
// that never got under way.
enum class NeverRanReason : int32_t {
  None,
  NoCpuTime,            // it has used no processor time at all, though old enough to have
  AllThreadsSuspended,  // not one of its threads may run
};

// What happened to the guarded server or to the guardian: one flat record
// per event, told to every outcome sink (guardian/OutcomeSink.h). Flat on
// purpose: a sink reads the fields its kind names and ignores the rest, so a
// new feature appends a kind (and, where none fits, a field) without
// touching the sinks that do not care.
struct Outcome {
  enum Kind {
    Nothing,           // a tick with nothing to tell; never told, kept for the record's own callers
    Relaunching,       // ended while switched on, a launch follows: pid, exitCode, uptimeMs
    SwitchedOff,       // running while switched off, terminated: pid
    NotAnswering,      // silent for too long, terminated: pid, silenceSeconds
    ScheduledRestart,  // terminated at a scheduled time: pid, scheduledMinute, humans, waitedMinutes
    ServiceStarted,    // the body has begun
    Launched,          // a server was created: pid, commandLine
    TakenOver,         // a running server was taken over: pid, othersLeft
    LaunchRetried,     // an attempt failed, another follows: error, retry, retryCount
    GaveUp,            // no attempt succeeded, the service removes itself: attempts, error
    HeldUpByDialog,    // a message box of the server's stayed up, terminated: pid, caption, text
    FilesPermissive,   // before a launch: others may change the server's file: file, accounts, fix
    SettingsFileConverted,     // saved as UTF-8, now GBK: file, copy
    SettingsFileNotConverted,  // saved as UTF-8, left so: file, codePoint (GBK lacks it) or error (writing)
    RestartTimesLeftOut,       // entries of the restart times that are not times: leftOut, times
    NeverRanReplaced,  // one found running from the program file never ran, terminated: pid, neverRan, uptimeMs (age)
    GuardedElsewhere,  // another guardian of this host guards the program file, nothing launched: program
    SettingsUnreadable,  // the settings file exists but cannot be read, the last read stays: error
    CoresLeftOut,      // entries of the cores list that name no core of the host: leftOut, affinity (what counts)
    PriorityUnknown,   // the priority setting is none of the words: leftOut (the value, as read)
    DiskFree,          // the server folder's volume measured: file (the folder), freeBytes, totalBytes
    DiskLow,           // that volume's free space has fallen low, once a spell: file, freeBytes, totalBytes
    // The game's update: oldBuild is the build installed, newBuild the one offered.
    UpdateFound,        // a newer build is offered: oldBuild, newBuild
    UpdateWaiting,      // people are on, the update waits for an empty server: oldBuild, newBuild, humans
    UpdateEnding,       // terminated for the update, its files set aside: pid, oldBuild, newBuild, humans, waitedMinutes
    Updated,            // the manifest shows the new build: oldBuild, newBuild, tookMs, attempts (client runs)
    UpdateFailed,       // not installed: oldBuild, newBuild, exitCode, stateCode, text (the client's Error! line),
                        // caption (the state code and its words), attempts;
                        // or the files could not be set aside (error, nothing touched)
    UpdateNotAnswering, // the updated server did not answer within its grace, terminated: pid, oldBuild, newBuild, silenceSeconds
    UpdateRolledBack,   // the files set aside are back, the old build launches: oldBuild, newBuild, updateFailed, error (0: all put back);
                        // after a failed install also its exitCode, stateCode, caption, text, attempts
    UpdateChecked,      // a check found nothing to install: oldBuild (installed, 0 unknown), newBuild (offered, 0 unknown),
                        // refusedBuild (the offered build, rolled back before; 0 none)
    UpdateStopped,      // the service stopped while the server was down for an update: oldBuild, newBuild,
                        // updateFailed (the install had begun: its client ended, the files put back), error (0: all put back)
    UpdateBranchRefused, // 更新分支 is no branch name the client's command line can take; no updates: leftOut (the value)
    LogRetentionUnreadable, // deletion keys whose values cannot be used, so they delete nothing: leftOut (the keys)
    LogRotationHeld,    // the console log's rotation refused for a spell: file (the log), waitedMinutes,
                        // text (who holds it, as the platform names them; empty when it cannot), error
    SettingRefused,      // a value of the settings file the read does not take: leftOut (key, value, used, why)
    SettingUnknownKey,   // a key of the section that no setting has: leftOut (key; its value never, it may be a secret)
    RemoteConsoleFailed, // a line for the server's remote console did not go through: text (why; never the password)
    ShutdownEnding,      // the system shuts down: the server ended before the guardian goes: pid, graceful, quitWaitSeconds
    UpdateCheckFailed,  // a check could not tell the builds, once per change of why: checkFault, program (the client's),
                        // error (not started), exitCode, text (the client's failure line)
    UpdateUnverified,   // the new build did not answer within its grace, and the old one had not answered before the
                        // update either: kept, unjudged: oldBuild, newBuild, silenceSeconds
    StartedAtStop,      // the guardian stopped while an update had the server down: the old build started once, left
                        // unguarded as a running server is at a stop: pid, commandLine; error when it could not start
    LogSweepRefused,    // the deletion of old logs refused a folder or file (a link, outside the server folder, not plain): file, text (why)
    UpdateClientOpen,   // others may change the update client: no check or install runs, once a spell: file, accounts, fix
    // New kinds are appended here, never inserted: a sink may keep counts by kind.
    // Each has its row in guardian/OutcomeKinds.h.
  };
  // The last kind: one appended takes its place here.
  static constexpr Kind kLastKind = UpdateClientOpen;

  Kind kind = Nothing;
  uint32_t pid = 0;
  uint32_t exitCode = 0;        // Relaunching
  uint64_t uptimeMs = 0;        // Relaunching: from its start to its end
  int32_t silenceSeconds = 0;   // NotAnswering
  int32_t scheduledMinute = 0;  // ScheduledRestart: the time of day that came
  int32_t humans = -1;          // ScheduledRestart: people on at the last reply; -1 none heard
  int32_t waitedMinutes = 0;    // ScheduledRestart
  uint32_t error = 0;           // LaunchRetried, GaveUp, SettingsUnreadable: the platform's code for the last failure
  int32_t retry = 0;            // LaunchRetried: 1-based
  int32_t retryCount = 0;       // LaunchRetried: retries allowed
  int32_t attempts = 0;         // GaveUp
  std::string commandLine = {};        // Launched
  std::vector<uint32_t> othersLeft = {};  // TakenOver: further servers from the same file, oldest first
  std::string file = {};                  // SettingsFile*: the settings file; FilesPermissive: the folder or program; LogSweepRefused: what was refused
  std::string copy = {};                  // SettingsFileConverted: the original, kept beside it
  uint32_t codePoint = 0;                 // SettingsFileNotConverted: the character GBK lacks; 0: error says why
  std::vector<std::string> leftOut = {};  // RestartTimesLeftOut: the entries, as read
  std::vector<int> times = {};            // RestartTimesLeftOut: the times that count
  NeverRanReason neverRan = NeverRanReason::None;  // NeverRanReplaced
  std::string program = {};                        // GuardedElsewhere: the server program file
  // Launched: the cores and the priority class the server was given; 0 for
  // either: the platform's own. CoresLeftOut: the cores that count, 0 none.
  uint64_t affinity = 0;
  uint32_t priorityClass = 0;
  uint64_t oldBuild = 0, newBuild = 0;  // Update*
  uint64_t tookMs = 0;                  // Updated: from the server's end to the build installed
  uint32_t stateCode = 0;               // UpdateFailed: the state code of the client's line, 0 none
  bool updateFailed = false;            // UpdateRolledBack: after a failed install, not a silent new build
  uint64_t refusedBuild = 0;            // UpdateChecked
  uint32_t checkFault = 0;              // UpdateCheckFailed: the check's CheckFault (upkeep/UpdateCheck.h)
  bool updateInterrupted = false;       // UpdateRolledBack: put back at the start, the run before died mid-update
  uint32_t filesPutBack = 0;            // UpdateRolledBack: the set-aside files put back
  bool configsPutBack = false;          // UpdateRolledBack: the game's configuration files among them
  // Free texts for kinds that carry what the server itself showed (a
  // dialog's caption and text, a console line) or the update's client
  // printed; empty for the kinds above.
  std::string caption = {};
  std::string text = {};
  // FilesPermissive, UpdateClientOpen: the accounts by name, the commands
  // that fix it (one a line).
  std::string accounts = {};
  std::string fix = {};
  // Relaunching, NotAnswering, HeldUpByDialog, UpdateNotAnswering: the last lines of the
  // server's console log, oldest first, when it keeps one; none otherwise.
  std::vector<std::string> lastLines = {};
  uint64_t freeBytes = 0;   // DiskFree, DiskLow
  uint64_t totalBytes = 0;  // DiskFree, DiskLow
  // SwitchedOff, ScheduledRestart, UpdateEnding, ShutdownEnding: whether the server was asked
  // to quit first, and how that went. quitWaitSeconds 0: not asked, terminated
  // at once; otherwise the seconds from the quit to its end, which was its
  // own (graceful) or a termination once the wait was over.
  bool graceful = false;
  int32_t quitWaitSeconds = 0;
};

}  // namespace zn
