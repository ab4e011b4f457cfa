#include "status/MetricsFront_win.h"

#include <ws2tcpip.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/AnsiText.h"
#include "framework/Handle_win.h"
#include "record/EventLog_win.h"
#include "query/UdpQuery_win.h"
#include "status/AddressText.h"
#include "status/ClientSlots.h"
#include "status/HttpFront.h"
#include "status/StatusCommand_win.h"

namespace zn {
namespace {

uint64_t Now() { return GetTickCount64(); }

struct Client {
  Socket socket;
  ClientSlot slot;
  std::string in;
  std::string out;
  bool answered = false;
  // Waiting for the host to be gathered.
  bool waiting = false;
  HttpRequestHead head;
  std::string arrivedOn;  // the address the connection came in on
};

// A fresh nonce for the page's own style and script, from the system's
// generator; without one there is no page, since a guessable nonce lets a
// server's name run as script.
std::string PageNonce() {
  unsigned char bytes[16];
  if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return {};
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string LocalAddress(SOCKET s) {
  sockaddr_in a{};
  int length = sizeof a;
  char text[INET_ADDRSTRLEN] = {};
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
      !inet_ntop(AF_INET, &a.sin_addr, text, sizeof text))
    return {};
  return text;
}

HttpAnswer HostAnswer(const Client& c, const std::vector<InstanceStatus>& host, const std::string& servedBy) {
  PageContext context{UnixNow(), LocalTimeText, AnsiToUtf8, c.head.path == "/" ? PageNonce() : std::string(),
                      servedBy};
  if (c.head.path == "/" && context.nonce.empty()) return {503, "text/plain; charset=utf-8", "no page\n"};
  return HostRoute(c.head, host, context, c.arrivedOn);
}

// The host, gathered on a thread of its own for every client waiting then;
// the thread wakes the endpoint's when it has done. /sd needs only the
// registrations and settings files, the page and /status.json the channels
// and the servers too.
class HostGathering {
 public:
  HostGathering(std::string servedBy, std::function<void()> wake)
      : servedBy_(std::move(servedBy)), wake_(std::move(wake)) {}
  ~HostGathering() {
    if (thread_.joinable()) thread_.join();
  }

  // Answers the waiting clients a fresh gathering does for, and starts one
  // for the rest unless one runs.
  void Serve(std::vector<Client>& clients) {
    TakeFinished();
    bool wantsFull = false, waiting = false;
    const bool fresh = any_ && Now() - lastAt_ < MetricsFront::kHostFreshMs;
    for (Client& c : clients) {
      if (!c.waiting || !c.socket) continue;
      const bool full = c.head.path != "/sd";
      if (fresh && (lastFull_ || !full)) {
        c.waiting = false;
        c.out = EncodeResponse(HostAnswer(c, last_, servedBy_));
        c.answered = true;
        continue;
      }
      waiting = true;
      wantsFull |= full;
    }
    if (!waiting || thread_.joinable()) return;
    runningFull_ = wantsFull;
    thread_ = std::thread([this, wantsFull] {
      std::vector<InstanceStatus> host = GatherStatus(wantsFull ? kPageGather : kDiscoveryGather);
      {
        std::lock_guard<std::mutex> hold(lock_);
        result_ = std::move(host);
        done_ = true;
      }
      wake_();
    });
  }

 private:
  void TakeFinished() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!done_) return;
      done_ = false;
      last_ = std::move(result_);
    }
    thread_.join();  // it has only the wake left to do
    lastAt_ = Now();
    lastFull_ = runningFull_;
    any_ = true;
  }

  const std::string servedBy_;
  std::function<void()> wake_;
  std::thread thread_;
  bool runningFull_ = false;
  std::mutex lock_;
  bool done_ = false;
  std::vector<InstanceStatus> result_;
  std::vector<InstanceStatus> last_;
  uint64_t lastAt_ = 0;
  bool lastFull_ = false;
  bool any_ = false;
};

// The names a request may call this computer by besides its addresses.
// Read once, as the endpoint starts: a new name takes effect only once
// Windows restarts, and the guardian with it.
std::vector<std::string> ComputerNames() {
  std::vector<std::string> names;
  for (COMPUTER_NAME_FORMAT format : {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
    char name[256];
    DWORD size = sizeof name;
    if (GetComputerNameExA(format, name, &size) && size > 0) names.emplace_back(name, size);
  }
  return names;
}

bool NonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

// A listening socket on the settings' address and port, or the error why not.
Socket Listen(const StatusSettings& s, int& error) {
  Socket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!listener) {
    error = WSAGetLastError();
    return {};
  }
  // Exclusive, so no other program can bind the same port beside ours and
  // take the scrapes meant for this guardian.
  BOOL exclusive = TRUE;
  setsockopt(listener.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = ListenAddress(s.Address);
  a.sin_port = htons(static_cast<u_short>(s.Port));
  if (bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener.get(), 16) != 0 ||
      !NonBlocking(listener.get())) {
    error = WSAGetLastError();
    return {};
  }
  return listener;
}

void Answer(Client& c, const HttpAnswer& a) {
  c.out = EncodeResponse(a);
  c.answered = true;
}

// What every connection is answered by, fixed while the endpoint runs.
struct Endpoint {
  const std::string& instanceName;
  Figures& figures;
  const std::vector<std::string>& ownNames;
};

std::vector<ClientSlot> SlotsOf(const std::vector<Client>& clients) {
  std::vector<ClientSlot> slots;
  slots.reserve(clients.size());
  for (const Client& c : clients) slots.push_back(c.slot);
  return slots;
}

// Takes what has come, and answers once the head is complete or cannot be;
// a request for the host waits for its gathering in the host's queue, where
// it holds no slot, or hears it is busy when that queue is full.
void Read(Client& c, const Endpoint& e, const std::vector<Client>& clients) {
  char buf[2048];
  const int n = recv(c.socket.get(), buf, sizeof buf, 0);
  if (n <= 0) {
    if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) c.socket.reset();
    return;
  }
  c.in.append(buf, static_cast<size_t>(n));
  HttpRequestHead head;
  const HeadState state = ParseRequestHead(c.in, head);
  if (state == HeadState::Incomplete) return;
  c.slot.head = true;
  c.slot.headAt = Now();
  c.in.clear();
  if (state != HeadState::Complete) {
    Answer(c, Refusal(state));
  } else if (!ForThisHost(head, e.ownNames)) {
    Answer(c, Misdirected());
  } else if (NeedsHost(head)) {
    if (AdmitHostWait(SlotsOf(clients), c.slot.peer)) {
      c.waiting = true;
      c.slot.hostQueue = true;
      c.head = head;
    } else {
      Answer(c, Busy());
    }
  } else {
    Answer(c, Route(head, e.instanceName, e.figures.Now(), AnsiToUtf8));
  }
}

// Sends what the socket takes now; true once everything has gone.
bool Drain(Client& c) {
  while (!c.out.empty()) {
    const int n = send(c.socket.get(), c.out.data(), static_cast<int>(c.out.size()), 0);
    if (n <= 0) return false;
    c.out.erase(0, static_cast<size_t>(n));
  }
  return true;
}

// Once the answer has gone, the close sends it on and ends the connection.
void CloseWhenSent(Client& c) {
  if (c.answered && c.socket && Drain(c)) {
    shutdown(c.socket.get(), SD_SEND);
    c.socket.reset();
  }
}

// Takes the connections waiting, a bounded number a pass so the clients
// served are read in between. Each gets a slot by the rule, which may be
// another's; one that gets none hears it is busy, and goes. A request sent
// with the connection is read at once, before a later newcomer could take
// its slot. An address over its rate hears so before any of that.
void Accept(const Socket& listener, std::vector<Client>& clients, const Endpoint& e, PeerRate& rate) {
  for (size_t taken = 0; taken < 2 * kMaxClientSlots; ++taken) {
    // No slot for the ended, also those answered and gone earlier in this
    // pass: a run of quick clients would otherwise fill their address's
    // slots with the dead and have the next ones told it is busy.
    std::erase_if(clients, [](const Client& c) { return !c.socket; });
    sockaddr_in from{};
    int length = sizeof from;
    Socket s(accept(listener.get(), reinterpret_cast<sockaddr*>(&from), &length));
    if (!s) return;
    if (!NonBlocking(s.get())) continue;
    Client c;
    c.socket = std::move(s);
    c.slot = {ntohl(from.sin_addr.s_addr), Now(), false, 0};
    c.arrivedOn = LocalAddress(c.socket.get());
    if (!rate.Allow(c.slot.peer, c.slot.since)) {
      Answer(c, TooMany());
      Drain(c);
      continue;
    }
    const Admission admission = AdmitClient(SlotsOf(clients), c.slot.peer);
    if (admission.kind == Admission::Refuse) {
      Answer(c, Busy());
      Drain(c);
      continue;
    }
    Client& placed = admission.kind == Admission::Replace ? clients[admission.replaced] : clients.emplace_back();
    // The one that makes room hears it is busy, as a refused one would: a
    // client that was only slow to send knows to ask again.
    if (admission.kind == Admission::Replace) {
      Answer(placed, Busy());
      Drain(placed);
    }
    placed = std::move(c);
    Read(placed, e, clients);
    CloseWhenSent(placed);
  }
}

}  // namespace

in_addr ListenAddress(const std::string& text) {
  in_addr a{};
  a.s_addr = htonl(INADDR_LOOPBACK);
  if (const std::optional<std::array<uint8_t, 4>> quad = DottedQuad(text)) std::memcpy(&a.s_addr, quad->data(), 4);
  return a;
}

MetricsFront::MetricsFront(std::string instanceName, Figures& figures, std::function<void(const EventEntry&)> record)
    : instanceName_(std::move(instanceName)), figures_(figures), record_(std::move(record)) {}

void MetricsFront::Configure(const StatusSettings& settings, int32_t queryPort, Ipv4 queryAddress) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    changed = !(wanted_ == settings) || queryPort_ != queryPort || queryAddress_ != queryAddress;
    wanted_ = settings;
    queryPort_ = queryPort;
    queryAddress_ = queryAddress;
  }
  if (changed) Wake();
  // A thread only once a port has been named: with the keys absent the
  // guardian has neither a thread nor a socket more than before.
  if (settings.Port != 0 && !thread_.joinable() && !stop_) thread_ = std::thread([this] { Run(); });
}

void MetricsFront::Wake() {
  const uint16_t port = wakePort_;
  if (!port) return;
  // The thread's WSAStartup holds the library for the process while its
  // wake socket exists; a datagram that is lost only means a wait runs out.
  Socket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  if (s) sendto(s.get(), "w", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void MetricsFront::Stop() {
  stop_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
}

void MetricsFront::Run() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  {
    const std::vector<std::string> ownNames = ComputerNames();
    const Endpoint endpoint{instanceName_, figures_, ownNames};
    Socket listener;
    StatusSettings bound{0, ""};
    StatusSettings failed{0, ""};  // the last settings that could not be bound, recorded once
    std::vector<Client> clients;
    PeerRate rate;
    HostGathering host(instanceName_, [this] { Wake(); });
    UdpQueryChannel udp;
    InfoQuery query;
    int32_t asked = 0;
    Ipv4 askedAt = kLoopbackAddress;
    uint64_t nextQuery = 0;
    uint64_t bindAgainAt = 0;  // a port that could not be had is tried again now and then
    // What wakes the wait below before its time: a datagram from Wake.
    Socket wake(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int selfLength = sizeof self;
    if (wake && bind(wake.get(), reinterpret_cast<sockaddr*>(&self), sizeof self) == 0 &&
        getsockname(wake.get(), reinterpret_cast<sockaddr*>(&self), &selfLength) == 0 && NonBlocking(wake.get()))
      wakePort_ = ntohs(self.sin_port);

    while (!stop_) {
      StatusSettings want;
      int32_t queryPort = 0;
      Ipv4 queryAddress = kLoopbackAddress;
      {
        std::lock_guard<std::mutex> hold(lock_);
        want = wanted_;
        queryPort = queryPort_;
        queryAddress = queryAddress_;
      }
      // The program that held the port may have gone: tried again, quietly.
      if (!listener && bound.Port != 0 && Now() >= bindAgainAt) bound = {0, ""};
      if (!(want == bound)) {
        clients.clear();
        listener.reset();
        bound = want;
        if (want.Port != 0) {
          int error = 0;
          listener = Listen(want, error);
          if (!listener && !(want == failed)) {
            failed = want;
            record_({EventId::StatusCannotListen, EventType::Warning,
                     {want.Address + ":" + std::to_string(want.Port), ErrorText(error, SystemErrorText(error))}});
          }
          if (listener) failed = {0, ""};
          bindAgainAt = Now() + kBindAgainMs;
        }
      }

      // The server's info, asked without ever waiting: the replies are taken
      // on the next pass.
      const uint64_t now = Now();
      if (listener && queryPort > 0) {
        if (queryPort != asked || queryAddress != askedAt) {
          query.Forget();
          asked = queryPort;
          askedAt = queryAddress;
        }
        std::string datagram;
        for (int i = 0; i < 16 && udp.Receive(askedAt, static_cast<uint16_t>(asked), datagram); ++i) {
          query.Take(datagram);
          if (std::optional<ServerInfo> info = ParseServerInfo(datagram)) figures_.Heard(*info);
        }
        if (now >= nextQuery) {
          nextQuery = now + kQueryEveryMs;
          if (figures_.Now().running)
            udp.Send(askedAt, static_cast<uint16_t>(asked), query.Request());
          else
            query.Forget();
        }
      } else {
        udp.Close();
      }

      // Until the next query is due, a client's time runs out, or something
      // happens.
      uint64_t until = now + kWakeMs;
      if (listener && nextQuery < until) until = nextQuery;
      for (const Client& c : clients) until = std::min(until, SlotDeadline(c.slot));
      const long waitMs = until > now ? static_cast<long>(until - now) : 0;
      fd_set readable, writable;
      FD_ZERO(&readable);
      FD_ZERO(&writable);
      if (wake) FD_SET(wake.get(), &readable);
      if (listener) FD_SET(listener.get(), &readable);
      for (Client& c : clients)
        if (!c.waiting) FD_SET(c.socket.get(), c.answered ? &writable : &readable);
      timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
      if (readable.fd_count == 0 || select(0, &readable, &writable, nullptr, &wait) == SOCKET_ERROR) {
        Sleep(static_cast<DWORD>(waitMs));
        continue;
      }
      if (wake && FD_ISSET(wake.get(), &readable)) {
        char drained[16];
        while (recv(wake.get(), drained, sizeof drained, 0) > 0) {
        }
      }
      if (!listener) continue;

      // Those served first, so that a client accepted on the last pass has
      // its head read before newcomers may take its slot.
      for (Client& c : clients) {
        if (!c.answered && !c.waiting && FD_ISSET(c.socket.get(), &readable)) Read(c, endpoint, clients);
        CloseWhenSent(c);
      }
      if (FD_ISSET(listener.get(), &readable)) Accept(listener, clients, endpoint, rate);
      host.Serve(clients);
      // The dead and the slow go; one that never sends delays nobody but itself.
      const uint64_t after = Now();
      std::erase_if(clients, [after](const Client& c) { return !c.socket || after >= SlotDeadline(c.slot); });
    }
    wakePort_ = 0;
  }
  WSACleanup();
}

}  // namespace zn
