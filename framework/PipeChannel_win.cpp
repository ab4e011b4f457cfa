#include "framework/PipeChannel_win.h"

#include <sddl.h>

#include <vector>

namespace zn {
namespace {

#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

enum class Io { Done, MoreData, Failed, Stopped, TimedOut };

// Waits for one overlapped operation that has been started on `h`, or for
// `stop`, or for the time. An operation that is given up is cancelled and
// waited out, so the OVERLAPPED and its buffer are never written after
// this returns.
Io Finish(HANDLE h, OVERLAPPED& o, BOOL started, HANDLE stop, DWORD timeoutMs, DWORD& bytes) {
  bytes = 0;
  if (!started) {
    DWORD e = GetLastError();
    if (e == ERROR_MORE_DATA) {
      GetOverlappedResult(h, &o, &bytes, FALSE);
      return Io::MoreData;
    }
    if (e != ERROR_IO_PENDING) return Io::Failed;
  }
  HANDLE waits[2] = {o.hEvent, stop};
  DWORD n = stop ? 2 : 1;
  DWORD w = WaitForMultipleObjects(n, waits, FALSE, timeoutMs);
  if (w != WAIT_OBJECT_0) {
    CancelIo(h);
    GetOverlappedResult(h, &o, &bytes, TRUE);
    return w == WAIT_OBJECT_0 + 1 ? Io::Stopped : Io::TimedOut;
  }
  if (GetOverlappedResult(h, &o, &bytes, FALSE)) return Io::Done;
  return GetLastError() == ERROR_MORE_DATA ? Io::MoreData : Io::Failed;
}

Io Write(HANDLE h, HANDLE event, std::string_view message, HANDLE stop, DWORD timeoutMs) {
  OVERLAPPED o{};
  o.hEvent = event;
  BOOL started = WriteFile(h, message.data(), static_cast<DWORD>(message.size()), nullptr, &o);
  DWORD bytes = 0;
  Io r = Finish(h, o, started, stop, timeoutMs, bytes);
  return r == Io::Done && bytes != message.size() ? Io::Failed : r;
}

// Reads one whole message of at most `limit` bytes; a longer one is Failed.
Io ReadMessage(HANDLE h, HANDLE event, std::string& message, size_t limit, HANDLE stop, DWORD timeoutMs) {
  message.clear();
  std::vector<char> buf(4096);
  for (;;) {
    OVERLAPPED o{};
    o.hEvent = event;
    BOOL started = ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), nullptr, &o);
    DWORD bytes = 0;
    Io r = Finish(h, o, started, stop, timeoutMs, bytes);
    if (r != Io::Done && r != Io::MoreData) return r;
    message.append(buf.data(), bytes);
    if (message.size() > limit) return Io::Failed;
    if (r == Io::Done) return Io::Done;
  }
}

}  // namespace

HANDLE PipeChannelServer::NewInstance(bool first) {
  SECURITY_ATTRIBUTES sa{sizeof sa, descriptor_.get(), FALSE};
  // The first instance claims the name: if another process made a pipe under
  // it already, it is not joined, since its owner would hear our clients.
  DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  DWORD mode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
  // The slots, a newcomer that has made one of them end, and the spare
  // instance that waits for the next client.
  return CreateNamedPipeA(name_.c_str(), open, mode, kMaxClients + 2, static_cast<DWORD>(kChannelMaxAnswer),
                          static_cast<DWORD>(kChannelMaxRequest), 0, &sa);
}

bool PipeChannelServer::Start(const std::string& pipeName, const ChannelVerbs& verbs, Refused refused) {
  if (listener_.joinable()) return true;
  name_ = pipeName;
  verbs_ = &verbs;
  refused_ = std::move(refused);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(ChannelAccessSddl().c_str(), SDDL_REVISION_1, &sd,
                                                            nullptr))
    return false;
  descriptor_.reset(sd);
  stop_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  slotFreed_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  if (!stop_ || !slotFreed_) return false;
  // Taken here when it can be, so a client may connect once this returns.
  KernelHandle first(NewInstance(true));
  if (first.get() == INVALID_HANDLE_VALUE) first.release();  // not a handle: the thread asks again
  holding_ = static_cast<bool>(first);
  listener_ = std::thread(&PipeChannelServer::Listen, this, std::move(first));
  return true;
}

void PipeChannelServer::Stop() {
  if (!listener_.joinable()) return;
  SetEvent(stop_.get());
  listener_.join();
  {
    std::lock_guard<std::mutex> lock(connectionsLock_);
    for (Connection& c : connections_) SetEvent(c.end.get());
  }
  Reap(true);
  holding_ = false;
}

void PipeChannelServer::Reap(bool all) {
  std::lock_guard<std::mutex> lock(connectionsLock_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (all || it->done.load()) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void PipeChannelServer::Listen(KernelHandle next) {
  KernelHandle connected(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!connected) return;
  bool told = false;
  while (WaitForSingleObject(stop_.get(), 0) != WAIT_OBJECT_0) {
    Reap(false);
    if (!next) {
      // More connected than the slots while ended ones are still going: the
      // next instance waits for one of them.
      if (clients_.load() > kMaxClients) {
        HANDLE waits[2] = {stop_.get(), slotFreed_.get()};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        continue;
      }
      // With no connection left the channel holds no instance: the name is
      // claimed afresh, and may have been taken meanwhile.
      const bool first = clients_.load() == 0;
      HANDLE h = NewInstance(first);
      if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (first) {
          holding_ = false;
          if (!told && refused_) refused_(error);
          told = true;
        }
        WaitForSingleObject(stop_.get(), kRetakeMs);
        continue;
      }
      next.reset(h);
      holding_ = true;
      told = false;
    }
    OVERLAPPED o{};
    o.hEvent = connected.get();
    ResetEvent(o.hEvent);
    BOOL started = ConnectNamedPipe(next.get(), &o);
    bool accepted = started != FALSE;
    if (!started) {
      DWORD e = GetLastError();
      if (e == ERROR_PIPE_CONNECTED) {
        accepted = true;  // the client came between the create and the connect
      } else if (e == ERROR_IO_PENDING) {
        DWORD bytes = 0;
        accepted = Finish(next.get(), o, FALSE, stop_.get(), INFINITE, bytes) == Io::Done;
      }
    }
    if (!accepted) {
      next.reset();  // a client that came and went at once, or the stop
      continue;
    }
    // The spare is made while the connected instance still holds the name,
    // so the name is never let go between two clients.
    KernelHandle spare(NewInstance(false));
    if (spare.get() == INVALID_HANDLE_VALUE) spare.release();  // not a handle: nothing to close
    Admit(std::move(next));
    next = std::move(spare);
  }
}

void PipeChannelServer::Admit(KernelHandle pipe) {
  KernelHandle end(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!end) return;  // closes the instance: that client alone is refused
  const uint64_t now = GetTickCount64();
  std::lock_guard<std::mutex> lock(connectionsLock_);
  std::vector<ChannelSlot> slots;
  std::vector<Connection*> of;
  for (Connection& c : connections_) {
    if (c.done.load()) continue;
    slots.push_back({c.lastRequestMs.load(), c.ending});
    of.push_back(&c);
  }
  if (size_t i = SlotToFree(slots); i != std::string::npos) {
    of[i]->ending = true;
    SetEvent(of[i]->end.get());
  }
  clients_.fetch_add(1);
  Connection& c = connections_.emplace_back();
  c.end = std::move(end);
  c.lastRequestMs = now;
  c.thread = std::thread(&PipeChannelServer::Serve, this, std::move(pipe), &c);
}

void PipeChannelServer::Serve(KernelHandle pipe, Connection* self) {
  KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::string request;
  // A client that sends nothing for idleMs_ is let go: one that never speaks
  // would hold its slot for ever.
  while (event && ReadMessage(pipe.get(), event.get(), request, kChannelMaxRequest, self->end.get(), idleMs_) ==
                      Io::Done) {
    self->lastRequestMs = GetTickCount64();
    if (Write(pipe.get(), event.get(), verbs_->Dispatch(request), self->end.get(), kWriteTimeoutMs) != Io::Done) break;
  }
  // Whatever ended it (the client gone mid-request, a message too long, its
  // silence, the room made for a newcomer, the stop), only this connection
  // is lost.
  DisconnectNamedPipe(pipe.get());
  pipe.reset();
  clients_.fetch_sub(1);
  self->done.store(true);
  SetEvent(slotFreed_.get());
}

ChannelFault PipeChannelClient::Connect(const std::string& pipeName, DWORD timeoutMs) {
  Close();
  if (!event_) event_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!event_) return ChannelFault::Broken;
  DWORD start = GetTickCount();
  for (;;) {
    // Identification only: whoever serves the name learns who asks but can
    // never act as the asker (an administrator, as a rule).
    HANDLE h = CreateFileA(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      pipe_.reset(h);
      break;
    }
    DWORD e = GetLastError();
    if (e == ERROR_ACCESS_DENIED) return ChannelFault::AccessDenied;
    if (e != ERROR_PIPE_BUSY) return ChannelFault::NotFound;
    DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs) return ChannelFault::Busy;
    WaitNamedPipeA(pipeName.c_str(), timeoutMs - spent);
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe_.get(), &mode, nullptr, nullptr)) {
    Close();
    return ChannelFault::Broken;
  }
  return ChannelFault::None;
}

DWORD PipeChannelClient::ServerProcessId() const {
  ULONG pid = 0;
  return pipe_ && GetNamedPipeServerProcessId(pipe_.get(), &pid) ? static_cast<DWORD>(pid) : 0;
}

ChannelFault PipeChannelClient::Ask(std::string_view verb, std::string_view payload, ChannelAnswer& answer,
                                    DWORD timeoutMs) {
  written_ = false;
  if (!pipe_) return ChannelFault::Broken;
  DWORD start = GetTickCount();
  Io w = Write(pipe_.get(), event_.get(), EncodeRequest(verb, payload), nullptr, timeoutMs);
  written_ = w == Io::Done;
  std::string message;
  Io r = Io::Failed;
  if (w == Io::Done) {
    DWORD spent = GetTickCount() - start;
    r = spent >= timeoutMs
            ? Io::TimedOut
            : ReadMessage(pipe_.get(), event_.get(), message, kChannelMaxAnswer, nullptr, timeoutMs - spent);
  } else {
    r = w;
  }
  if (r != Io::Done) {
    // A late answer would be taken for the next request's: the connection
    // goes with the request.
    Close();
    return r == Io::TimedOut ? ChannelFault::TimedOut : ChannelFault::Broken;
  }
  answer = DecodeAnswer(message);
  return ChannelFault::None;
}

}  // namespace zn
