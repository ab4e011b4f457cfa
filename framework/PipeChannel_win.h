#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "framework/Handle_win.h"
#include "framework/PipeChannel.h"

namespace zn {

// The serving side of the local channel: message-mode pipe instances under
// one name, the access list of ChannelAccessSddl, remote clients refused. One
// thread listens and one thread serves each connected client, so neither a
// slow client nor a slow handler ever holds up the caller's own thread.
class PipeChannelServer {
 public:
  // Clients served at once. A further one is served too, and the longest
  // idle of the others is ended to make room (SlotToFree).
  static constexpr int kMaxClients = static_cast<int>(kChannelSlots);
  // A client that takes no answer within this time is disconnected.
  static constexpr DWORD kWriteTimeoutMs = 5000;
  // How often a name that another process holds is asked for again.
  static constexpr DWORD kRetakeMs = 1000;
  // Told, on the channel's thread, that the name could not be taken (the
  // platform's error); once, until the name is held again.
  using Refused = std::function<void(DWORD error)>;

  // idleMs: how long a connection may go without a request.
  explicit PipeChannelServer(DWORD idleMs = kChannelIdleMs) : idleMs_(idleMs) {}
  ~PipeChannelServer() { Stop(); }
  PipeChannelServer(const PipeChannelServer&) = delete;
  PipeChannelServer& operator=(const PipeChannelServer&) = delete;

  // Starts the channel's thread, which takes the name with a first pipe
  // instance: a name some other process holds already is never joined,
  // since its owner would hear our clients; it is told to `refused` and
  // asked for again every kRetakeMs until it is free. False (GetLastError
  // set) only when the channel cannot be set up at all. `verbs` must outlive
  // the server.
  bool Start(const std::string& pipeName, const ChannelVerbs& verbs, Refused refused = {});
  // Ends every connection and thread; returns once they have all ended.
  void Stop();
  // Clients connected right now (those being ended among them).
  int Clients() const { return clients_.load(); }
  // Whether the channel holds its name.
  bool Holding() const { return holding_.load(); }

 private:
  struct Connection {
    std::thread thread;
    KernelHandle end;  // manual reset: set to end it, to make room or at the stop
    std::atomic<uint64_t> lastRequestMs{0};
    bool ending = false;  // under connectionsLock_
    std::atomic<bool> done{false};
  };
  HANDLE NewInstance(bool first);
  void Listen(KernelHandle first);
  // Serves a newly connected instance, ending the longest idle connection
  // when the slots are full.
  void Admit(KernelHandle pipe);
  void Serve(KernelHandle pipe, Connection* self);
  void Reap(bool all);

  DWORD idleMs_;
  std::string name_;
  const ChannelVerbs* verbs_ = nullptr;
  Refused refused_;
  SecurityDescriptor descriptor_;
  KernelHandle stop_;       // manual reset: set once, by Stop
  KernelHandle slotFreed_;  // auto reset: a connection has ended
  std::thread listener_;
  std::mutex connectionsLock_;
  std::list<Connection> connections_;
  std::atomic<int> clients_{0};
  std::atomic<bool> holding_{false};
};

enum class ChannelFault {
  None,
  NotFound,      // no pipe under the name: nothing serves it
  AccessDenied,  // the access list refuses this user
  Busy,          // every instance stayed taken for the whole time
  TimedOut,      // no answer within the time
  Broken,        // the other side went, or sent what no answer looks like
  Impostor,      // the pipe under the name is served by another process than the one asked for
};

// The asking side: one connection, one request at a time, each bounded by a
// time. Any fault closes the connection; Connect opens a new one.
class PipeChannelClient {
 public:
  ChannelFault Connect(const std::string& pipeName, DWORD timeoutMs);
  ChannelFault Ask(std::string_view verb, std::string_view payload, ChannelAnswer& answer, DWORD timeoutMs);
  // Whether the last Ask's request was written whole: after a fault, whether
  // the other side may still act on it.
  bool Written() const { return written_; }
  bool Connected() const { return static_cast<bool>(pipe_); }
  // The connection itself, for asking the platform about it (who serves it).
  HANDLE Pipe() const { return pipe_.get(); }
  // The process that serves the connection; 0 when unknown or not connected.
  DWORD ServerProcessId() const;
  void Close() { pipe_.reset(); }

 private:
  KernelHandle pipe_;
  KernelHandle event_;
  bool written_ = false;
};

}  // namespace zn
