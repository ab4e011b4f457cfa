#pragma once
// A small HTTP server on 127.0.0.1 in the test's own process, standing in
// for a robot's webhook: it records every request and answers each with the
// reply set at the time, after the delay set at the time. Each connection
// has a thread of its own, so a slow answer holds up no other request.
#include <winsock2.h>
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/Handle_win.h"

namespace wt {

class HttpStub {
 public:
  struct Reply {
    int status = 200;
    std::string body = "{\"errcode\":0,\"errmsg\":\"ok\"}";
    DWORD delayMs = 0;
  };
  struct Request {
    std::string method, target, body;
    std::map<std::string, std::string> headers;  // names lower-cased
    DWORD at = 0;         // GetTickCount when its body was complete
    bool noted = false;   // what the note said, when one was set
  };

  HttpStub();
  ~HttpStub();
  HttpStub(const HttpStub&) = delete;
  HttpStub& operator=(const HttpStub&) = delete;

  unsigned short Port() const { return port_; }
  std::string Url(const std::string& path = "/hook") const;
  void Answer(Reply reply);
  // Asked as each request arrives, before it is answered.
  void Note(std::function<bool()> note);

  std::vector<Request> Requests();
  // Waits until at least n requests have arrived; returns them.
  std::vector<Request> WaitForRequests(size_t n, DWORD timeoutMs);

 private:
  void Accept();
  void Serve(SOCKET s);

  zn::Socket listener_;
  unsigned short port_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  Reply reply_;
  std::function<bool()> note_;
  std::vector<Request> requests_;
  bool ending_ = false;
  int serving_ = 0;
  std::thread acceptor_;
  HANDLE endEvent_;
};

// A loopback port nobody listens on: connections to it are refused.
unsigned short RefusingPort();

}  // namespace wt
