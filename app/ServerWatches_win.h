#pragma once
#include "access/FileAccess_win.h"
#include "access/PermissiveFiles.h"
#include "access/UpdateClientGate.h"
#include "dialog/ErrorDialogWatch.h"
#include "dialog/ServerWindows_win.h"
#include "guardian/Guardian.h"
#include "hang/HangCheck.h"
#include "process/ProcessApi_win.h"
#include "query/UdpQuery_win.h"
#include "schedule/ScheduledRestart.h"
#include "upkeep/PlacementCheck.h"
#include "upkeep/UpdateJobs_win.h"
#include "upkeep/UpdateWatch.h"

namespace zn {

// The watches of the guarded server that every service run has, with what
// each looks through. Made before the mode is known, as they cost nothing
// until a service run asks them: the query socket is made by the first
// query, so with the hang check off and no restart pending there is none.
struct ServerWatches {
  ServerWatches();
  ServerWatches(const ServerWatches&) = delete;
  ServerWatches& operator=(const ServerWatches&) = delete;

  // In the order they are asked: a hung server's end goes before a
  // scheduled one, and both before a held-up one's (a held-up server found
  // hung in the same tick is ended once, as hung). The file check only
  // looks before launches.
  void AddTo(TGuardian& guardian);

  UdpQueryChannel QueryChannel;
  HangCheck ReplyWatch;
  // The daily restarts; they ask through ReplyWatch, so the socket is made
  // only once a restart is pending, when the hang check is off.
  ScheduledRestart Restarts;
  // A server held up by a message box of its own; it only reads windows.
  WinServerWindows ServerWindows;
  ErrorDialogWatch BoxWatch;
  // Who may change the server's files or the companion, looked at before each launch.
  WinFileAccess FileAccess;
  DailyFilesCheck FilesCheck;
  // Whether the update's client may run as the system: asked by the update.
  UpdateClientGate ClientGate{FileAccess, AnsiLeadByte};
  // What of the cores list and the priority word the launch cannot use.
  PlacementCheck Placement{WinProcessApi::Instance().SystemCores()};
  // The game's update; its client runs on the jobs' own thread, and it asks
  // who is on through ReplyWatch as the daily restart does.
  WinUpdateJobs UpdateJobs{WinProcessApi::Instance()};
  UpdateWatch Updates;
};

}  // namespace zn
