/*
 * Serves a preset HTTP answer from inside the test process and keeps what was asked. The
 * constructor binds a port and starts the accept thread; each connection then gets a detached
 * thread running Serve, which parses the request, stores it, waits out the delay and replies. The
 * reply, note, stored requests and thread count are shared under lock_, and changed_ wakes both
 * tests waiting for requests and the destructor waiting for the count to reach zero.
 */
#include "support/HttpStub.h"

#include <ws2tcpip.h>

#include <cctype>
#include <cstdlib>

#include "support/WinTest.h"

namespace wt {
namespace {

zn::Socket BoundLoopback(unsigned short& port) {
  SocketsStarted();
  zn::Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  int len = sizeof a;
  getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

unsigned short RefusingPort() {
  unsigned short port = 0;
  BoundLoopback(port);  // closed again at once: nothing listens there
  return port;
}

// Manual reset, so a single SetEvent releases every Serve thread waiting out a delay.
HttpStub::HttpStub() : endEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  listener_ = BoundLoopback(port_);
  listen(listener_.get(), 16);
  acceptor_ = std::thread([this] { Accept(); });
}

HttpStub::~HttpStub() {
  {
    std::lock_guard<std::mutex> g(lock_);
    ending_ = true;
  }
  SetEvent(endEvent_);
  listener_.reset();  // ends the accept
  // Joining before the wait below means no new connection can raise serving_ again. The event is
  // closed last because Serve threads may still be waiting on it.
  acceptor_.join();
  std::unique_lock<std::mutex> g(lock_);
  changed_.wait(g, [&] { return serving_ == 0; });
  CloseHandle(endEvent_);
}

std::string HttpStub::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void HttpStub::Answer(Reply reply) {
  std::lock_guard<std::mutex> g(lock_);
  reply_ = std::move(reply);
}

void HttpStub::Note(std::function<bool()> note) {
  std::lock_guard<std::mutex> g(lock_);
  note_ = std::move(note);
}

std::vector<HttpStub::Request> HttpStub::Requests() {
  std::lock_guard<std::mutex> g(lock_);
  return requests_;
}

std::vector<HttpStub::Request> HttpStub::WaitForRequests(size_t n, DWORD timeoutMs) {
  std::unique_lock<std::mutex> g(lock_);
  changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= n; });
  return requests_;
}

void HttpStub::Accept() {
  for (;;) {
    SOCKET s = accept(listener_.get(), nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    std::lock_guard<std::mutex> g(lock_);
    if (ending_) {
      closesocket(s);
      return;
    }
    // Counted under the lock before the thread exists, so the destructor cannot see zero while a
    // connection is about to be served.
    ++serving_;
    std::thread([this, s] {
      Serve(s);
      std::lock_guard<std::mutex> done(lock_);
      --serving_;
      // Notifying with lock_ held keeps the destructor, which needs the lock to go on, from
      // destroying changed_ during the call.
      changed_.notify_all();
    }).detach();
  }
}

void HttpStub::Serve(SOCKET raw) {
  zn::Socket s(raw);
  std::string in;
  char buf[4096];
  size_t headEnd;
  while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
    const int n = recv(s.get(), buf, sizeof buf, 0);
    if (n <= 0) return;
    in.append(buf, n);
  }
  Request r;
  const std::string head = in.substr(0, headEnd);
  size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  r.method = first.substr(0, first.find(' '));
  // In "POST /hook HTTP/1.1" the spaces are at 4 and 10, so 5 characters from position 5 give
  // "/hook".
  r.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
  // at stands on the line break before each header, hence the steps of 2.
  for (size_t at = lineEnd; at != std::string::npos && at + 2 < head.size();) {
    const size_t next = head.find("\r\n", at + 2);
    const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      r.headers[Lower(line.substr(0, colon))] = line.substr(v);
    }
    at = next;
  }
  // A missing Content-Length reads as 0, so no body is waited for.
  const size_t length = strtoul(r.headers["content-length"].c_str(), nullptr, 10);
  r.body = in.substr(headEnd + 4);
  while (r.body.size() < length) {
    const int n = recv(s.get(), buf, sizeof buf, 0);
    if (n <= 0) return;
    r.body.append(buf, n);
  }
  r.at = GetTickCount();
  Reply reply;
  std::function<bool()> note;
  {
    // Copied so that the note and the delay run without lock_; a note may therefore call the
    // stub's own methods.
    std::lock_guard<std::mutex> g(lock_);
    reply = reply_;
    note = note_;
  }
  if (note) r.noted = note();
  {
    std::lock_guard<std::mutex> g(lock_);
    // Stored before the delay and the reply, so WaitForRequests can return while a slow answer is
    // still pending.
    requests_.push_back(r);
    changed_.notify_all();
  }
  // Cut short by the stub's end, so a test never waits out a slow answer.
  if (reply.delayMs && WaitForSingleObject(endEvent_, reply.delayMs) == WAIT_OBJECT_0) return;
  const std::string out = "HTTP/1.1 " + std::to_string(reply.status) +
                          " Whatever\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
  send(s.get(), out.data(), static_cast<int>(out.size()), 0);
  // Ends the sending side, then reads until the client closes, since closing with unread data
  // could reset the connection and lose the reply.
  shutdown(s.get(), SD_SEND);
  while (recv(s.get(), buf, sizeof buf, 0) > 0) {
  }
}

}  // namespace wt
