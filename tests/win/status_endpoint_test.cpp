// The status endpoint of a real guardian under Wine, against hostile
// clients: wrong methods and paths, names not its own, a request too large,
// one split over many packets, clients that connect and say nothing, many at
// once, slow ones with a flood. Throughout, the tick keeps its second: a
// switch-off by hand takes effect on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "record/EventRecord.h"
#include "settings/SettingsKeys.h"
#include "support/EndpointAttack.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/HttpClient.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

class StatusEndpoint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = wt::FreeTcpPort();
    server_ = new wt::GuardedServer("状态端点", {std::string(kKeyStatusPort) + "=" + std::to_string(port_)});
    ASSERT_TRUE(server_->Install());
    ASSERT_NE(server_->WaitForLaunch(1, 60000), 0u);
    ASSERT_TRUE(wt::WaitFor([] { return wt::StatusOf(wt::Get(port_, "/health")) == 200; }, 60000));
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static uint16_t port_;
  static wt::GuardedServer* server_;
};
uint16_t StatusEndpoint::port_ = 0;
wt::GuardedServer* StatusEndpoint::server_ = nullptr;

}  // namespace

TEST_F(StatusEndpoint, MetricsAndHealth) {
  const std::string r = wt::Get(port_, "/metrics");
  ASSERT_EQ(wt::StatusOf(r), 200) << r;
  EXPECT_NE(r.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
  const std::string body = wt::BodyOf(r);
  EXPECT_EQ(wt::Sample(body, "zenthrop_guardian_up{instance_name=\"ZNTP\"}"), "1");
  EXPECT_EQ(wt::Sample(body, "zenthrop_server_running{instance_name=\"ZNTP\"}"), "1");
  EXPECT_EQ(wt::Sample(body, "zenthrop_server_starts_total{instance_name=\"ZNTP\"}"), "1");
  // The stand-in's own info reply, asked by the endpoint itself.
  ASSERT_TRUE(wt::WaitFor(
      [] { return wt::Sample(wt::BodyOf(wt::Get(port_, "/metrics")), "zenthrop_server_max_players{") == "12"; }, 60000));
  EXPECT_NE(wt::Get(port_, "/metrics").find("zenthrop_server_info{instance_name=\"ZNTP\",map=\"de_dust2\",name=\"Stand-in HLDS\"} 1"),
            std::string::npos);
  EXPECT_EQ(wt::BodyOf(wt::Get(port_, "/health")), "ok\n");
  // The volume is measured for the endpoint itself, no log key set.
  std::string free;
  EXPECT_TRUE(wt::WaitFor(
      [&] { return !(free = wt::Sample(wt::BodyOf(wt::Get(port_, "/metrics")), "zenthrop_disk_free_bytes{")).empty(); },
      10000));
  EXPECT_GT(std::strtoull(free.c_str(), nullptr, 10), 0ull) << free;
}

TEST_F(StatusEndpoint, HostileRequests) {
  struct Row {
    const char* what;
    std::vector<std::string> pieces;
    DWORD pauseMs;
    int status;
  };
  std::vector<std::string> bytes;
  for (char c : std::string("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) bytes.emplace_back(1, c);
  const Row rows[] = {
      {"another method", {"POST /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc"}, 0, 405},
      {"DELETE", {"DELETE /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, 0, 405},
      {"an unknown path", {"GET /admin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, 0, 404},
      {"a path that climbs", {"GET /../metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, 0, 404},
      {"garbage", {std::string("\x16\x03\x01\x02\x00\x01\r\n\r\n", 10)}, 0, 400},
      {"a head over 8 KB", {"GET /metrics HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n"}, 0, 431},
      {"a head that never ends", {"GET /metrics HTTP/1.1\r\n", std::string(8300, 'b')}, 0, 431},
      {"one byte a packet", bytes, 15, 200},
      {"a form posted to the page", {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n\r\nstop"}, 0, 405},
      {"HEAD of the list", {"HEAD /sd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, 0, 405},
      {"a page under the list", {"GET /sd/x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, 0, 404},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string r = wt::Exchange(port_, row.pieces, row.pauseMs);
    EXPECT_EQ(wt::StatusOf(r), row.status) << r.substr(0, 200);
  }
}

// The host's page, its JSON and Prometheus's list through the socket: what
// a browser and Prometheus get, headers and all.
TEST_F(StatusEndpoint, HostPageJsonAndDiscoveryList) {
  auto nonce = [](const std::string& r) {
    const size_t at = r.find("style-src 'nonce-");
    return at == std::string::npos ? std::string() : r.substr(at + 17, 32);
  };
  const std::string page = wt::Get(port_, "/");
  ASSERT_EQ(wt::StatusOf(page), 200) << page.substr(0, 400);
  for (const char* header : {"\r\nContent-Type: text/html; charset=utf-8\r\n", "\r\nX-Content-Type-Options: nosniff\r\n",
                             "\r\nCache-Control: no-store\r\n", "\r\nContent-Security-Policy: default-src 'none'; "})
    EXPECT_NE(page.find(header), std::string::npos) << header;
  EXPECT_EQ(nonce(page).size(), 32u);
  EXPECT_NE(page.find("<script nonce=\"" + nonce(page) + "\">"), std::string::npos);
  EXPECT_NE(page.find("data-service=\"ZNTP\" data-state=\"running\" data-server=\"running\""), std::string::npos);
  // Every answer its own nonce.
  EXPECT_NE(nonce(wt::Get(port_, "/")), nonce(page));

  const std::string json = wt::Get(port_, "/status.json");
  EXPECT_EQ(wt::StatusOf(json), 200);
  EXPECT_EQ(wt::BodyOf(json).rfind("{\"guardians\":[{\"service\":\"ZNTP\",\"state\":\"running\"", 0), 0u) << json;
  EXPECT_NE(json.find("\r\nContent-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"), std::string::npos);

  const std::string sd = wt::BodyOf(wt::Get(port_, "/sd"));
  EXPECT_EQ(sd.rfind("[{\"targets\":[\"127.0.0.1:" + std::to_string(port_) + "\"],\"labels\":{\"instance_name\":\"ZNTP\"", 0),
            0u)
      << sd;
  EXPECT_NE(sd.find("\"server_port\":\"" + std::to_string(server_->Port()) + "\"}}]\n"), std::string::npos) << sd;
}

// A page whose own name was pointed at this computer (DNS rebinding) asks
// by that name: refused, with the headers every answer has and nothing of
// the host. Its addresses, localhost and its own names in any case are
// answered; a request of HTTP/1.1 must name one.
TEST_F(StatusEndpoint, AnsweredOnlyByItsOwnNames) {
  auto lowered = [](std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::vector<std::string> own;
  for (COMPUTER_NAME_FORMAT f : {ComputerNameNetBIOS, ComputerNameDnsHostname}) {
    char name[256];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameExA(f, name, &size) && size > 0);
    own.emplace_back(name, size);
  }
  const std::string port = std::to_string(port_);
  auto ask = [](const std::string& path, const std::string& headers, const char* version = "HTTP/1.1") {
    return wt::Exchange(port_, {"GET " + path + " " + version + "\r\n" + headers + "\r\n"});
  };
  struct Row {
    std::string what;
    std::string headers;
    int status;
  };
  const std::vector<Row> rows = {
      {"localhost", "Host: localhost:" + port + "\r\n", 200},
      {"the NetBIOS name " + own[0], "Host: " + own[0] + ":" + port + "\r\n", 200},
      {"the DNS name in lower case", "Host: " + lowered(own[1]) + "\r\n", 200},
      {"the IPv6 loopback's literal", "Host: [::1]:" + port + "\r\n", 200},
      {"a rebound name", "Host: rebind.attacker.example:" + port + "\r\n", 421},
      {"a name beginning as this one", "Host: " + own[1] + ".attacker.example\r\n", 421},
      {"no Host", "Accept: */*\r\n", 400},
      {"two Hosts", "Host: 127.0.0.1\r\nHost: attacker.example\r\n", 400},
  };
  for (const char* path : {"/status.json", "/", "/metrics"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(path) + ", " + row.what);
      const std::string r = ask(path, row.headers);
      ASSERT_EQ(wt::StatusOf(r), row.status) << r.substr(0, 300);
      if (row.status == 200) continue;
      for (const char* header : {"\r\nContent-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n",
                                 "\r\nX-Content-Type-Options: nosniff\r\n", "\r\nCache-Control: no-store\r\n"})
        EXPECT_NE(r.find(header), std::string::npos) << header;
      EXPECT_LT(wt::BodyOf(r).size(), 40u);
      EXPECT_EQ(r.find("ZNTP"), std::string::npos);
    }
  }
  EXPECT_EQ(ask("/", "Host: attacker.example\r\n").rfind("HTTP/1.1 421 Misdirected Request\r\n", 0), 0u);
  // HTTP/1.0 had no Host; no browser leaves it out, so an old client is served.
  EXPECT_EQ(wt::StatusOf(ask("/metrics", "", "HTTP/1.0")), 200);
}

// Clients one after another, each answered and gone before the next
// connects, as a scraper's retries or a script's loop come: an ended one
// holds no slot, so none of them is told the endpoint is busy.
TEST_F(StatusEndpoint, QuickClientsInARowAreAllAnswered) {
  std::vector<int> statuses;
  for (int i = 0; i < 1000; ++i) statuses.push_back(wt::StatusOf(wt::Get(port_, "/metrics")));
  for (size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], 200) << "request " << i;
}

TEST_F(StatusEndpoint, SilentClientsDelayNobodyAndAreDropped) {
  std::vector<Socket> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(wt::ConnectLoopback(port_));
  for (const Socket& s : silent) ASSERT_TRUE(s);
  const ULONGLONG before = GetTickCount64();
  const std::string scrape = wt::Get(port_, "/metrics");
  EXPECT_EQ(wt::StatusOf(scrape), 200) << scrape.substr(0, 200);
  EXPECT_LT(GetTickCount64() - before, 1000u) << "a scrape waited for the silent clients";
  // Each silent one is closed by the endpoint after a few seconds: its read
  // ends with the close, never with an answer, and well before the bound,
  // which only ends a hang.
  for (size_t i = 0; i < silent.size(); ++i) {
    DWORD timeout = 60000;
    setsockopt(silent[i].get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    char got[256];
    const ULONGLONG start = GetTickCount64();
    const int n = recv(silent[i].get(), got, sizeof got, 0);
    const int error = n < 0 ? WSAGetLastError() : 0;
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_LE(n, 0) << "silent client " << i << " was sent " << std::string(got, n > 0 ? n : 0);
    EXPECT_NE(error, WSAETIMEDOUT) << "silent client " << i << " was never dropped";
    std::printf("silent client %zu: its read ended after %llu ms (%d, error %d)\n", i,
                static_cast<unsigned long long>(took), n, error);
  }
}

TEST_F(StatusEndpoint, ManyClientsAtOnceAndTheTickKeepsItsSecond) {
  // Every slot held by a client that says nothing, and a crowd on top.
  std::vector<Socket> silent;
  for (int i = 0; i < 8; ++i) silent.push_back(wt::ConnectLoopback(port_));
  std::vector<int> statuses(30, -1);
  std::vector<std::thread> crowd;
  for (size_t i = 0; i < statuses.size(); ++i)
    crowd.emplace_back([i, &statuses] { statuses[i] = wt::StatusOf(wt::Get(port_, "/health")); });
  for (std::thread& t : crowd) t.join();
  int ok = 0;
  for (int s : statuses) {
    EXPECT_TRUE(s == 200 || s == 503) << s;  // served, or told at once that it is busy
    ok += s == 200;
  }
  // The silent ones hold their slots only until someone needs them.
  EXPECT_GT(ok, 0) << "the clients that say nothing kept every slot";
  silent.clear();
  // The slots free up: served again.
  EXPECT_TRUE(wt::WaitFor([] { return wt::StatusOf(wt::Get(port_, "/health")) == 200; }, 60000));

  // A switch-off by hand while clients flood the endpoint: the tick sees it
  // within its second, as without the endpoint. The flood comes from an
  // address of its own, whose rate is bounded apart from the probes'.
  const DWORD server = server_->ServerPids().back();
  auto flood = std::make_unique<wt::RequestFlood>(port_, std::vector<uint32_t>{0x7F000002}, 1, "/metrics");
  std::vector<Socket> more;
  for (int i = 0; i < 8; ++i) more.push_back(wt::ConnectLoopback(port_));
  const ULONGLONG edited = GetTickCount64();
  gt::SetKey(server_->Dir() + kSettingsFileName, kKeyStartServer, "0");
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(server); }, 60000));
  const ULONGLONG took = GetTickCount64() - edited;
  flood.reset();
  EXPECT_LT(took, 2500u);
  std::printf("switch-off under load: %llu ms\n", static_cast<unsigned long long>(took));
  more.clear();
  EXPECT_TRUE(wt::WaitFor([] { return wt::StatusOf(wt::Get(port_, "/health")) == 503; }, 60000));
  const std::string metrics = wt::Get(port_, "/metrics");
  EXPECT_EQ(wt::Sample(wt::BodyOf(metrics),
                       "zenthrop_server_restarts_total{instance_name=\"ZNTP\",reason=\"switched_off\"}"),
            "1") << metrics;
  gt::SetKey(server_->Dir() + kSettingsFileName, kKeyStartServer, "1");
  EXPECT_TRUE(wt::WaitFor([] { return wt::StatusOf(wt::Get(port_, "/health")) == 200; }, 60000));
}

// Ten clients that dribble a head that never ends and connect again when
// dropped and a flood of connections that say nothing, all from 127.0.0.2,
// and a probe a second from 127.0.0.1: every probe is answered, each soon.
TEST_F(StatusEndpoint, SlowClientsAndAFloodDelayNoProbe) {
  wt::EndpointAttack attack(port_);
  Sleep(1500);  // every dribbler connected, the first dropped
  std::vector<int> statuses;
  std::vector<ULONGLONG> took;
  for (int i = 0; i < 10; ++i, Sleep(1000)) {
    const ULONGLONG t0 = GetTickCount64();
    statuses.push_back(wt::StatusOf(wt::Get(port_, "/health")));
    took.push_back(GetTickCount64() - t0);
  }
  attack.Stop();
  std::string times;
  for (ULONGLONG t : took) times += std::to_string(t) + " ";
  std::printf("probes under attack: %s ms; %ld attacking connections, %ld slow ones dropped\n", times.c_str(),
              attack.Connections(), attack.Drops());
  for (size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], 200) << "probe " << i << " after " << took[i] << " ms";
  EXPECT_GT(attack.Drops(), 0) << "the slow clients were never dropped";
}

// Browsers (or a script) asking for the host's page in a loop from two
// addresses, four connections each: the probes and scrapes of a third are
// answered all the same, since a page waits for its gathering apart from
// the slots they need.
TEST_F(StatusEndpoint, PagesInALoopFromTwoAddressesDelayNoProbeOrScrape) {
  auto probe = [](std::vector<int>& statuses) {
    for (int i = 0; i < 20; ++i, Sleep(250))
      statuses.push_back(wt::StatusOf(wt::Get(port_, i % 2 ? "/metrics" : "/health")));
  };
  auto answered = [](const std::vector<int>& statuses) { return std::count(statuses.begin(), statuses.end(), 200); };
  std::vector<int> quiet, flooded;
  probe(quiet);
  long pages = 0;
  {
    wt::RequestFlood flood(port_, {0x7F000002, 0x7F000003}, 4);
    ASSERT_TRUE(wt::WaitFor([&] { return flood.Requests() >= 8; }, 30000)) << "the flood never got going";
    probe(flooded);
    pages = flood.Requests();
  }
  std::printf("probes answered: %lld of %zu without the flood, %lld of %zu during it (%ld page requests)\n",
              static_cast<long long>(answered(quiet)), quiet.size(), static_cast<long long>(answered(flooded)),
              flooded.size(), pages);
  for (size_t i = 0; i < flooded.size(); ++i) EXPECT_EQ(flooded[i], 200) << "probe " << i << " during the flood";
}

// A port another program holds: recorded once, the guardian guards on, and
// the endpoint comes up once the port is free.
TEST(StatusEndpointPortTaken, RecordedOnceAndTheServerIsGuarded) {
  const uint16_t port = wt::FreeTcpPort();
  Socket holder(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  ASSERT_EQ(bind(holder.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(holder.get(), 1), 0);
  wt::GuardedServer server("状态端口被占", {std::string(kKeyStatusPort) + "=" + std::to_string(port)});
  ASSERT_TRUE(server.Install());
  const DWORD first = server.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(wt::WaitFor(
      [] {
        for (const wt::LoggedEvent& e : wt::ReadLoggedEvents())
          if (e.id == EventId::StatusCannotListen && e.complete) return true;
        return false;
      },
      60000));
  // The guardian goes on: a killed server comes back.
  ASSERT_TRUE(gt::Kill(first));
  EXPECT_NE(server.WaitForLaunch(2, 60000), 0u);
  Sleep(2500);  // some ticks, each of which could have recorded it again
  int entries = 0;
  for (const wt::LoggedEvent& e : wt::ReadLoggedEvents()) {
    if (e.id != EventId::StatusCannotListen) continue;
    ++entries;
    ASSERT_FALSE(e.strings.empty());
    EXPECT_EQ(e.strings[0], "127.0.0.1:" + std::to_string(port));
  }
  EXPECT_EQ(entries, 1);
  holder.reset();
  EXPECT_TRUE(wt::WaitFor([&] { return wt::StatusOf(wt::Get(port, "/health")) == 200; }, 60000));
}

namespace {

std::string Restarts(uint16_t port, const char* reason) {
  return wt::Sample(wt::BodyOf(wt::Get(port, "/metrics")),
                    std::string("zenthrop_server_restarts_total{instance_name=\"ZNTP\",reason=\"") + reason + "\"}");
}

}  // namespace

// One count per end under its real reason, as /metrics and /Status json tell
// it: a killed server is one end, a switch-off and on is one switch-off and
// nothing else.
TEST(StatusEndpointCounts, AKillAndASwitchOffOnAreOneEndEach) {
  const uint16_t port = wt::FreeTcpPort();
  wt::GuardedServer server("状态计数", {std::string(kKeyStatusPort) + "=" + std::to_string(port)});
  ASSERT_TRUE(server.Install());
  const DWORD first = server.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return wt::StatusOf(wt::Get(port, "/health")) == 200; }, 60000));

  ASSERT_TRUE(gt::Kill(first));
  const DWORD second = server.WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return Restarts(port, "ended") == "1"; }, 60000)) << Restarts(port, "ended");
  Sleep(2000);  // ticks that could count it again
  for (const char* other : {"hung", "switched_off", "scheduled", "took_over", "dialog"})
    EXPECT_EQ(Restarts(port, other), "0") << other;
  EXPECT_EQ(Restarts(port, "ended"), "1");

  gt::SetKey(server.Dir() + kSettingsFileName, kKeyStartServer, "0");
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(second); }, 60000));
  Sleep(1500);
  gt::SetKey(server.Dir() + kSettingsFileName, kKeyStartServer, "1");
  ASSERT_NE(server.WaitForLaunch(3, 60000), 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return wt::StatusOf(wt::Get(port, "/health")) == 200; }, 60000));
  Sleep(2000);
  EXPECT_EQ(Restarts(port, "switched_off"), "1");
  EXPECT_EQ(Restarts(port, "ended"), "1") << "the switch-on was counted as an end";
  EXPECT_EQ(wt::Sample(wt::BodyOf(wt::Get(port, "/metrics")), "zenthrop_server_starts_total{instance_name=\"ZNTP\"}"),
            "3");

  // /Status tells the same last reason, the switch-off apart from the restart.
  const wt::Captured json = wt::RunCaptured("\"" + wt::BinFolder() + "Zenthrop.com\" /Status json", false);
  EXPECT_NE(json.out.find("\"restarts\":1,"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"switch_offs\":1,"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"last_restart\":{\"reason\":\"switched_off\""), std::string::npos) << json.out;
  const wt::Captured text = wt::RunCaptured("\"" + wt::BinFolder() + "Zenthrop.com\" /Status", false);
  EXPECT_NE(text.out.find("重启 1 次，关闭 1 次（最近一次 "), std::string::npos) << text.out << text.err;
}
