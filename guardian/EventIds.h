#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace zn {

// The restart record's entries as the program's message table
// (record/GuardianEvents.mc) numbers them: what every outcome's row
// (guardian/OutcomeKinds.h) and the record's own entries name.

// The entry types, with the platform's EVENTLOG_* values.
enum class EventType : uint16_t { Error = 1, Warning = 2, Information = 4 };

// One line per entry: its name, its message id (severity bits included;
// Event Viewer shows the low word as the event id) and the symbol the
// message compiler gives its text. The Windows build checks each id against
// its compiled text in one loop (record/EventLog_win.cpp), so an id without
// a text, or with another entry's, does not build.
#define ZN_EVENT_IDS(X)                                                                 \
  X(ServiceStarted, 0x40000001, ZN_MSG_SERVICE_STARTED)                                \
  X(ServerLaunched, 0x40000002, ZN_MSG_SERVER_LAUNCHED)                                \
  X(ServerRelaunched, 0x80000003, ZN_MSG_SERVER_RELAUNCHED)                            \
  X(ServerSwitchedOff, 0x40000004, ZN_MSG_SERVER_SWITCHED_OFF)                         \
  X(ServerNotAnswering, 0x80000005, ZN_MSG_SERVER_NOT_ANSWERING)                       \
  X(LaunchRetried, 0x80000006, ZN_MSG_LAUNCH_RETRIED)                                  \
  X(GaveUp, 0xC0000007, ZN_MSG_GAVE_UP)                                                \
  X(Suppressed, 0x40000008, ZN_MSG_SUPPRESSED)                                         \
  X(ScheduledRestart, 0x40000009, ZN_MSG_SCHEDULED_RESTART)                            \
  X(ServerTakenOver, 0x4000000A, ZN_MSG_SERVER_TAKEN_OVER)                             \
  /* An install refused because another instance on the host guards the   */          \
  /* same server or port, or every instance name is taken; written by the */          \
  /* refused copy's silent install.                                       */          \
  X(InstallRefusedSameServer, 0x8000000B, ZN_MSG_INSTALL_REFUSED_SAME_SERVER)          \
  X(InstallRefusedSamePort, 0x8000000C, ZN_MSG_INSTALL_REFUSED_SAME_PORT)              \
  X(InstallRefusedFull, 0x8000000D, ZN_MSG_INSTALL_REFUSED_FULL)                       \
  /* A server found running from the program file had never run:          */          \
  /* terminated and replaced instead of taken over.                       */          \
  X(ServerNeverRan, 0x8000000E, ZN_MSG_SERVER_NEVER_RAN)                               \
  /* Another guardian of this host guards the program file: nothing       */          \
  /* launched.                                                            */          \
  X(GuardedElsewhere, 0x8000000F, ZN_MSG_GUARDED_ELSEWHERE)                            \
  /* The settings file exists but could not be read: the last settings    */          \
  /* stay.                                                                */          \
  X(SettingsUnreadable, 0x80000010, ZN_MSG_SETTINGS_UNREADABLE)                        \
  /* The status endpoint's port cannot be had; the guardian guards on.    */          \
  X(StatusCannotListen, 0x80000018, ZN_MSG_STATUS_CANNOT_LISTEN)                       \
  /* An install refused because another instance serves its status on the */          \
  /* same port; written as the three above are.                           */          \
  X(InstallRefusedSameStatusPort, 0x80000019, ZN_MSG_INSTALL_REFUSED_SAME_STATUS_PORT) \
  /* The settings file was saved as UTF-8: converted to GBK with the      */          \
  /* original kept beside it, or left as it is for a character GBK does   */          \
  /* not have.                                                            */          \
  X(SettingsFileConverted, 0x40000011, ZN_MSG_SETTINGS_FILE_CONVERTED)                 \
  X(SettingsFileNotConverted, 0x80000013, ZN_MSG_SETTINGS_FILE_NOT_CONVERTED)          \
  /* Entries of "定时重启" that are not times and are ignored.            */          \
  X(RestartTimesLeftOut, 0x80000012, ZN_MSG_RESTART_TIMES_LEFT_OUT)                    \
  /* A message box of the server's stayed up (dialog/ErrorDialog.h): the  */          \
  /* server was terminated and is started again.                          */          \
  X(ServerHeldUpByDialog, 0x80000016, ZN_MSG_SERVER_HELD_UP_BY_DIALOG)                 \
  /* Someone but the system and the administrators may change the         */          \
  /* server's program or its folder (found at install and before          */          \
  /* launches, once a day per file); the install could not give the       */          \
  /* guardian's own files their list.                                     */          \
  X(FilesPermissive, 0x8000001C, ZN_MSG_FILES_PERMISSIVE)                              \
  X(FileNotProtected, 0x8000001D, ZN_MSG_FILE_NOT_PROTECTED)                           \
  /* The alerts' own failures: an address that takes no alert, and alerts */         \
  /* dropped because they came faster than they could be sent.            */          \
  X(AlertFailing, 0x8000001A, ZN_MSG_ALERT_FAILING)                                    \
  X(AlertsDropped, 0x8000001B, ZN_MSG_ALERTS_DROPPED)                                  \
  /* Another process holds the local channel's pipe name; the guardian    */          \
  /* asks for it again every second.                                      */          \
  X(ChannelNameTaken, 0x8000001E, ZN_MSG_CHANNEL_NAME_TAKEN)                           \
  /* Entries of "CPU亲和" that name no core of the host, and a "进程优先级" */        \
  /* that is none of the words: ignored, the server launched all the same. */         \
  X(CoresLeftOut, 0x80000021, ZN_MSG_CORES_LEFT_OUT)                                   \
  X(PriorityUnknown, 0x80000022, ZN_MSG_PRIORITY_UNKNOWN)                              \
  /* The server folder's volume is low on free space (once a spell).      */          \
  X(DiskLow, 0x8000001F, ZN_MSG_DISK_LOW)                                              \
  /* The game's update through its client (upkeep/UpdateWatch.h): a newer */          \
  /* build found, waiting for an empty server, the server ended for it,   */          \
  /* installed, failed, and the old build put back.                       */          \
  X(UpdateFound, 0x40000023, ZN_MSG_UPDATE_FOUND)                                      \
  X(UpdateWaiting, 0x40000024, ZN_MSG_UPDATE_WAITING)                                  \
  X(UpdateEnding, 0x40000025, ZN_MSG_UPDATE_ENDING)                                    \
  X(Updated, 0x40000026, ZN_MSG_UPDATED)                                               \
  X(UpdateFailed, 0xC0000027, ZN_MSG_UPDATE_FAILED)                                    \
  X(UpdateRolledBack, 0x80000028, ZN_MSG_UPDATE_ROLLED_BACK)                           \
  /* The service stopped while the server was down for the update: the old */         \
  /* build's files are in place for the next start.                       */          \
  X(UpdateStopped, 0x80000029, ZN_MSG_UPDATE_STOPPED)                                  \
  /* "更新分支" is no branch name: no updates are looked for until it is  */          \
  /* mended.                                                              */          \
  X(UpdateBranchRefused, 0x8000002A, ZN_MSG_UPDATE_BRANCH_REFUSED)                    \
  /* A step of an install or a removal the service control manager        */          \
  /* refused, with its reason; written by the window's and the silent     */          \
  /* runs alike.                                                          */          \
  X(ServiceStepFailed, 0x80000014, ZN_MSG_SERVICE_STEP_FAILED)                         \
  /* A deletion key of the server log that cannot be read, so deletes     */          \
  /* nothing; the console log's rotation refused for a spell by a program */          \
  /* holding it.                                                          */          \
  X(LogRetentionUnreadable, 0x80000017, ZN_MSG_LOG_RETENTION_UNREADABLE)               \
  X(LogRotationHeld, 0x80000020, ZN_MSG_LOG_ROTATION_HELD)                             \
  /* A value of the settings file the guardian does not take, and a key   */          \
  /* of its section it does not know: once per value.                     */          \
  X(SettingRefused, 0x8000002B, ZN_MSG_SETTING_REFUSED)                                \
  X(SettingUnknownKey, 0x8000002C, ZN_MSG_SETTING_UNKNOWN_KEY)                        \
  /* A line for the server's remote console that did not go through, and  */          \
  /* the server ended for the system's shutdown.                          */          \
  X(RemoteConsoleFailed, 0x80000030, ZN_MSG_REMOTE_CONSOLE_FAILED)                     \
  X(ShutdownEnding, 0x40000031, ZN_MSG_SHUTDOWN_ENDING)                               \
  /* A check could not tell the builds (the client missing or failing, no */          \
  /* manifest), once per change of why; a new build kept without a        */          \
  /* verdict, as the old one did not answer the query either; the old     */          \
  /* build started once, unguarded, by a stop that came while the update  */          \
  /* had the server down.                                                 */          \
  X(UpdateCheckFailed, 0x8000002D, ZN_MSG_UPDATE_CHECK_FAILED)                         \
  X(UpdateUnverified, 0x8000002E, ZN_MSG_UPDATE_UNVERIFIED)                            \
  X(StartedAtStop, 0x8000002F, ZN_MSG_STARTED_AT_STOP)                                \
  /* The deletion of old logs refused a folder or a file: a link, a folder */         \
  /* outside the server folder, no plain file; others may change the      */          \
  /* update client, so no check or install runs (once a spell).           */          \
  X(LogSweepRefused, 0x80000032, ZN_MSG_LOG_SWEEP_REFUSED)                             \
  X(UpdateClientOpen, 0x80000033, ZN_MSG_UPDATE_CLIENT_OPEN)

namespace EventId {
#define ZN_EVENT_ID(name, id, message) inline constexpr uint32_t name = id;
ZN_EVENT_IDS(ZN_EVENT_ID)
#undef ZN_EVENT_ID
}  // namespace EventId

// Every id, in the list's order.
#define ZN_EVENT_ID(name, id, message) id,
inline constexpr uint32_t kEventIds[] = {ZN_EVENT_IDS(ZN_EVENT_ID)};
#undef ZN_EVENT_ID

// The number Event Viewer shows for an id.
inline constexpr uint32_t ShownEventId(uint32_t id) { return id & 0xFFFF; }

// The type an id's severity bits give it: the entry is written with it.
inline constexpr EventType EventTypeOf(uint32_t id) {
  const uint32_t severity = id >> 30;
  return severity == 3 ? EventType::Error : severity == 2 ? EventType::Warning : EventType::Information;
}

constexpr bool EventIdsDistinct() {
  for (size_t i = 0; i < std::size(kEventIds); ++i)
    for (size_t j = i + 1; j < std::size(kEventIds); ++j)
      if (ShownEventId(kEventIds[i]) == ShownEventId(kEventIds[j])) return false;
  return true;
}
static_assert(EventIdsDistinct(), "two entries with one number: Event Viewer would show one's text for the other");

}  // namespace zn
