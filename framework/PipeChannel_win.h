#pragma once
#include <windows.h>

#include <atomic>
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
  // Clients served at once; a further one waits (its connect times out at
  // its own end) until one of them has gone.
  static constexpr int kMaxClients = 8;
  // A client that takes no answer within this time is disconnected.
  static constexpr DWORD kWriteTimeoutMs = 5000;

  PipeChannelServer() = default;
  ~PipeChannelServer() { Stop(); }
  PipeChannelServer(const PipeChannelServer&) = delete;
  PipeChannelServer& operator=(const PipeChannelServer&) = delete;

  // Makes the first pipe instance at once, so a refusal is known to the
  // caller (false, GetLastError set): among them a name some other process
  // holds already, which is never joined. `verbs` must outlive the server.
  bool Start(const std::string& pipeName, const ChannelVerbs& verbs);
  // Ends every connection and thread; returns once they have all ended.
  void Stop();
  // Clients connected right now.
  int Clients() const { return clients_.load(); }

 private:
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  HANDLE NewInstance(bool first);
  void Listen(KernelHandle first);
  void Serve(KernelHandle pipe, Connection* self);
  void Reap(bool all);

  std::string name_;
  const ChannelVerbs* verbs_ = nullptr;
  SecurityDescriptor descriptor_;
  KernelHandle stop_;       // manual reset: set once, by Stop
  KernelHandle slotFreed_;  // auto reset: a connection has ended
  std::thread listener_;
  std::mutex connectionsLock_;
  std::list<Connection> connections_;
  std::atomic<int> clients_{0};
};

enum class ChannelFault {
  None,
  NotFound,      // no pipe under the name: nothing serves it
  AccessDenied,  // the access list refuses this user
  Busy,          // every instance stayed taken for the whole time
  TimedOut,      // no answer within the time
  Broken,        // the other side went, or sent what no answer looks like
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
  void Close() { pipe_.reset(); }

 private:
  KernelHandle pipe_;
  KernelHandle event_;
  bool written_ = false;
};

}  // namespace zn
