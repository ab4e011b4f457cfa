// The guardian's local channel against clients that are not what they seem:
// a pipe of its name made by someone else before the service starts, which
// /Status and the console viewer refuse without sending it a byte while the
// guardian asks for its name until it has it; and eight connections that
// never speak, beside which /Status is still answered.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/Handle_win.h"
#include "framework/PipeChannel_win.h"
#include "guardian/ServiceIdentity.h"
#include "record/EventRecord.h"
#include "status/StatusReport.h"
#include "support/ConsoleViewer.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "window/ConsoleView.h"

using namespace zn;

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string StatusOut() {
  return wt::RunCaptured(Quoted(wt::BinFolder() + "Zenthrop.com") + " /Status", false).out;
}

// A pipe under the guardian's name, one instance, served by this test: it
// takes each client in turn, reads whatever it sends and counts it.
class Squatter {
 public:
  explicit Squatter(const std::string& name) {
    pipe_.reset(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 4096, 4096, 0, nullptr));
    if (pipe_.get() == INVALID_HANDLE_VALUE) {
      pipe_.release();
      return;
    }
    stop_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    thread_ = std::thread([this] { Serve(); });
  }
  ~Squatter() { Leave(); }
  bool Holds() const { return static_cast<bool>(pipe_); }
  void Leave() {
    if (!thread_.joinable()) return;
    SetEvent(stop_.get());
    thread_.join();
    pipe_.reset();
  }
  std::atomic<int> clients{0};
  std::atomic<size_t> bytes{0};

 private:
  // Waits for an overlapped call, or the stop; false for the stop or a failure.
  bool Wait(BOOL started, OVERLAPPED& o, DWORD& n) {
    if (!started && GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA)
      return GetLastError() == ERROR_PIPE_CONNECTED;
    HANDLE waits[2] = {o.hEvent, stop_.get()};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      CancelIo(pipe_.get());
      GetOverlappedResult(pipe_.get(), &o, &n, TRUE);
      return false;
    }
    return GetOverlappedResult(pipe_.get(), &o, &n, FALSE) || GetLastError() == ERROR_MORE_DATA;
  }
  void Serve() {
    KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    while (WaitForSingleObject(stop_.get(), 0) != WAIT_OBJECT_0) {
      OVERLAPPED o{};
      o.hEvent = event.get();
      ResetEvent(o.hEvent);
      DWORD n = 0;
      if (!Wait(ConnectNamedPipe(pipe_.get(), &o), o, n)) {
        DisconnectNamedPipe(pipe_.get());
        continue;
      }
      ++clients;
      // Whatever the client sends, until it goes or the test ends.
      for (;;) {
        char buf[4096];
        OVERLAPPED r{};
        r.hEvent = event.get();
        ResetEvent(r.hEvent);
        n = 0;
        if (!Wait(ReadFile(pipe_.get(), buf, sizeof buf, nullptr, &r), r, n)) break;
        bytes += n;
        if (n == 0) break;
      }
      DisconnectNamedPipe(pipe_.get());
    }
  }

  KernelHandle pipe_, stop_;
  std::thread thread_;
};

size_t Entries(uint32_t id) {
  size_t n = 0;
  for (const wt::LoggedEvent& e : wt::ReadLoggedEvents()) n += e.id == id;
  return n;
}

TEST(ChannelSquatter, RefusedByStatusAndTheViewerUntilTheGuardianHasItsName) {
  Squatter squatter(ChannelPipeName(kServiceName));
  ASSERT_TRUE(squatter.Holds()) << GetLastError();
  wt::GuardedServer g("squatted", {wt::Key(kKeyConsole, "1")});
  const std::string exe = g.Dir() + "Zenthrop.exe";
  ASSERT_TRUE(g.Install());
  ASSERT_NE(g.WaitForLaunch(1, 60000), 0u);
  // The guardian could not take its name: recorded once, and it guards on.
  ASSERT_TRUE(wt::WaitFor([] { return Entries(EventId::ChannelNameTaken) == 1; }, 60000));

  const std::string refused = std::string("守护者数据") + kMsgNotTheGuardian;
  const std::string before = StatusOut();
  EXPECT_NE(before.find(refused), std::string::npos) << before;
  EXPECT_GE(squatter.clients.load(), 1);

  {
    wt::ConsoleViewer v;
    ASSERT_TRUE(v.Open(exe, g.Dir()));
    EXPECT_TRUE(v.Says(ViewerNote(ViewerFault::NotTheGuardian), 10000)) << v.Status();
    // A typed line goes nowhere: the window says so and keeps it in the input.
    v.Type("rcon_password secret");
    EXPECT_TRUE(v.Says(LineReplyOf(false, false, ChannelAnswer{}).note, 5000)) << v.Status();
    EXPECT_EQ(v.Input(), "rcon_password secret");
  }
  EXPECT_EQ(squatter.bytes.load(), 0u) << "the squatter heard a client";
  EXPECT_EQ(wt::ReadFile(g.Dir() + "COMMANDS.LOG"), "");

  // Gone: the guardian has its channel within its next tries.
  squatter.Leave();
  std::string after;
  EXPECT_TRUE(wt::WaitFor([&] { return (after = StatusOut()).find("重启 0 次") != std::string::npos; }, 60000))
      << after;
  wt::ConsoleViewer v;
  ASSERT_TRUE(v.Open(exe, g.Dir()));
  EXPECT_TRUE(v.Shows("pid " + std::to_string(g.ServerPids().back()) + "  fps", 10000)) << v.Status();
  EXPECT_EQ(Entries(EventId::ChannelNameTaken), 1u);
}

// Clients that connect and never speak fill every slot; the next one still
// gets its answer, as the longest idle makes room for it.
TEST(ChannelSquatter, EightSilentConnectionsLeaveStatusAnswered) {
  wt::GuardedServer g("silent", {});
  ASSERT_TRUE(g.Install());
  ASSERT_NE(g.WaitForLaunch(1, 60000), 0u);
  std::vector<PipeChannelClient> silent(PipeChannelServer::kMaxClients);
  for (PipeChannelClient& c : silent) ASSERT_EQ(c.Connect(ChannelPipeName(kServiceName), 5000), ChannelFault::None);
  for (int round = 0; round < 2; ++round) {
    const std::string out = StatusOut();
    EXPECT_NE(out.find("重启 0 次"), std::string::npos) << "round " << round << ": " << out;
  }
}

}  // namespace
