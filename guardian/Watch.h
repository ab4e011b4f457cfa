#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "guardian/Outcome.h"
#include "settings/SettingsKeys.h"

namespace zn {

// The server as one tick sees it.
struct WatchedServer {
  void* process = nullptr;  // the watched server's process handle; null when none is held
  uint32_t pid = 0;
  bool running = false;     // its exit code says it still runs
  bool switchedOn = false;  // 启动服务器 as the tick read it
  bool stopping = false;    // a stop of the service has been accepted
};

// A rule that looks at the guarded server once a tick and may ask for its
// termination (the hang check, the scheduled restart). The guardian holds
// them in a list: every tick it lets each observe, then, while the server
// runs switched on, asks each in list order to look, terminates the server
// on the first that asks, and tells the sinks that watch's outcome. The
// server is then launched again as any ended server is.
// Every call is on the tick's thread (Started also on the body's, before the
// first tick), and must be short: never waits on the network or a peer.
class IWatch {
 public:
  virtual ~IWatch() = default;
  // A server was launched or taken over; a grace period starts here.
  virtual void Started(const WatchedServer& server) { (void)server; }
  // First thing every tick, whatever the server does and before any watch
  // looks: for a rule that must see every tick (the schedule's minutes).
  virtual void Observe(const WatchedServer& server, const sServerCFG& settings) {
    (void)server;
    (void)settings;
  }
  // Right after every Observe: what the watch has to tell that is no
  // termination (an entry of the settings it cannot use, say), once.
  virtual std::optional<Outcome> Notice() { return std::nullopt; }
  // While the server runs switched on, in list order until one asks: the
  // outcome of the termination this watch asks for (kind, pid and its
  // fields filled), or none.
  virtual std::optional<Outcome> Look(const WatchedServer& server, const sServerCFG& settings) = 0;
  // The termination this watch asked for has been done.
  virtual void Terminated(const Outcome& outcome) { (void)outcome; }
  // At a launch (never at a take-over), once its first creation has been
  // asked for, and told before what became of it: what the watch has to tell
  // about the server it starts. It never holds the launch back, and does not
  // keep the new server waiting.
  virtual std::vector<Outcome> AtLaunch(const sServerCFG& settings) {
    (void)settings;
    return {};
  }
  // Just before any outcome is told, on the thread that tells it: what the
  // watch knows of it that the guardian does not (what the server wrote
  // before it ended, say) goes into it here, for every sink to see.
  virtual void Amend(Outcome& outcome) { (void)outcome; }
  // Asked each tick before an ended server is launched again: while true the
  // launch waits (its files are being replaced, say) and later ticks ask
  // again. Never holds a server that runs, nor a stop.
  virtual bool HoldsLaunch() const { return false; }
  // The guardian stops, after its last tick and before the sinks end, on
  // the body's thread: what the watch has under way ends here, not at the
  // process's exit (a client it runs, files it moved), so the service reports
  // stopped with nothing of it left running. May wait for that work; what it
  // has to tell goes out through Notice.
  virtual void Ending() {}
  // At most how long Ending may take, so the stop can say so beforehand.
  virtual uint32_t EndingMayTakeMs() const { return 0; }
  // After Ending: the watch had the server down (ended for work on its
  // files) and the files are as they were, so the guardian starts it once,
  // unguarded, as it leaves a server that runs at a stop.
  virtual bool LeavesServerDown() const { return false; }
};

}  // namespace zn
