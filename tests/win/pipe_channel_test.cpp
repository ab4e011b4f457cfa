// The local channel on the real platform's named pipes: verbs answered by
// name, several clients at once, a client gone mid-request, a name some
// other process holds, the access list the pipe really carries, and a stop
// that ends every connection.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <atomic>
#include <thread>

#include "framework/PipeChannel_win.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

std::string UniqueName(const char* what) {
  return ChannelPipeName(std::string("test.") + what + "." + std::to_string(GetCurrentProcessId()));
}

struct PipeChannelTest : ::testing::Test {
  ChannelVerbs verbs;
  PipeChannelServer server;
  std::string name = UniqueName(::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::atomic<int> slowCalls{0};

  void SetUp() override {
    verbs.Register("echo", [](std::string_view p) { return ChannelAnswer::Ok(std::string(p)); });
    verbs.Register("big", [](std::string_view) { return ChannelAnswer::Ok(std::string(200 * 81, 'r')); });
    verbs.Register("slow", [this](std::string_view) {
      ++slowCalls;
      Sleep(1500);
      return ChannelAnswer::Ok("late");
    });
    ASSERT_TRUE(server.Start(name, verbs)) << GetLastError();
  }
};

TEST_F(PipeChannelTest, AnswersEachVerbByName) {
  PipeChannelClient c;
  ASSERT_EQ(c.Connect(name, 2000), ChannelFault::None);
  ChannelAnswer a;
  ASSERT_EQ(c.Ask("echo", "changelevel de_inferno", a, 2000), ChannelFault::None);
  EXPECT_EQ(a, ChannelAnswer::Ok("changelevel de_inferno"));
  ASSERT_EQ(c.Ask("big", "", a, 2000), ChannelFault::None);  // longer than one read
  EXPECT_EQ(a.payload.size(), 200u * 81);
  ASSERT_EQ(c.Ask("nothing", "", a, 2000), ChannelFault::None);
  EXPECT_EQ(a, ChannelAnswer::Error("unknown-verb nothing"));
  EXPECT_TRUE(wt::WaitFor([&] { return server.Clients() == 1; }, 60000));
  c.Close();
  EXPECT_TRUE(wt::WaitFor([&] { return server.Clients() == 0; }, 60000));
}

TEST_F(PipeChannelTest, NoServerIsNotFound) {
  PipeChannelClient c;
  EXPECT_EQ(c.Connect(UniqueName("nobody"), 500), ChannelFault::NotFound);
  ChannelAnswer a;
  EXPECT_EQ(c.Ask("echo", "", a, 500), ChannelFault::Broken);
}

// Every client has a thread of its own: a slow answer to one holds up no
// other, and all are served.
TEST_F(PipeChannelTest, ServesSeveralClientsAtOnce) {
  PipeChannelClient slow;
  ASSERT_EQ(slow.Connect(name, 2000), ChannelFault::None);
  std::thread t([&] {
    ChannelAnswer a;
    EXPECT_EQ(slow.Ask("slow", "", a, 5000), ChannelFault::None);
    EXPECT_EQ(a.payload, "late");
  });
  ASSERT_TRUE(wt::WaitFor([&] { return slowCalls.load() == 1; }, 60000));
  PipeChannelClient others[4];
  DWORD start = GetTickCount();
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(others[i].Connect(name, 2000), ChannelFault::None) << i;
    ChannelAnswer a;
    ASSERT_EQ(others[i].Ask("echo", std::to_string(i), a, 2000), ChannelFault::None) << i;
    EXPECT_EQ(a.payload, std::to_string(i));
  }
  EXPECT_LT(GetTickCount() - start, 1000u);  // not behind the slow one
  EXPECT_EQ(server.Clients(), 5);
  t.join();
}

// A client that asks and goes before the answer, or sends a message longer
// than any request, loses its own connection only.
TEST_F(PipeChannelTest, AClientGoneMidRequestHarmsNothing) {
  {
    PipeChannelClient leaving;
    ASSERT_EQ(leaving.Connect(name, 2000), ChannelFault::None);
    ChannelAnswer a;
    EXPECT_EQ(leaving.Ask("slow", "", a, 200), ChannelFault::TimedOut);
    EXPECT_FALSE(leaving.Connected());
  }
  PipeChannelClient flood;
  ASSERT_EQ(flood.Connect(name, 2000), ChannelFault::None);
  ChannelAnswer a;
  EXPECT_EQ(flood.Ask("echo", std::string(kChannelMaxRequest + 1, 'x'), a, 2000), ChannelFault::Broken);

  PipeChannelClient c;
  ASSERT_EQ(c.Connect(name, 2000), ChannelFault::None);
  ASSERT_EQ(c.Ask("echo", "still", a, 3000), ChannelFault::None);
  EXPECT_EQ(a.payload, "still");
  EXPECT_TRUE(wt::WaitFor([&] { return server.Clients() == 1; }, 60000));
}

// More clients than slots: the one beyond is served at once, and the longest
// idle of the others (one that never asked) makes room; those that ask keep
// their connections.
TEST_F(PipeChannelTest, AClientBeyondTheSlotsTakesTheLongestIdlesSlot) {
  std::vector<PipeChannelClient> full(PipeChannelServer::kMaxClients);
  ChannelAnswer a;
  for (size_t i = 0; i < full.size(); ++i) {
    ASSERT_EQ(full[i].Connect(name, 2000), ChannelFault::None);
    Sleep(20);
  }
  for (size_t i = 1; i < full.size(); ++i) ASSERT_EQ(full[i].Ask("echo", "", a, 2000), ChannelFault::None) << i;
  ASSERT_TRUE(wt::WaitFor([&] { return server.Clients() == PipeChannelServer::kMaxClients; }, 60000));
  PipeChannelClient extra;
  ASSERT_EQ(extra.Connect(name, 2000), ChannelFault::None);
  ASSERT_EQ(extra.Ask("echo", "in", a, 2000), ChannelFault::None);
  EXPECT_EQ(a.payload, "in");
  EXPECT_TRUE(wt::WaitFor([&] { return server.Clients() == PipeChannelServer::kMaxClients; }, 60000));
  EXPECT_NE(full[0].Ask("echo", "", a, 1000), ChannelFault::None);  // the silent one went
  for (size_t i = 1; i < full.size(); ++i) EXPECT_EQ(full[i].Ask("echo", "", a, 2000), ChannelFault::None) << i;
}

// A connection that asks nothing for the idle bound is closed; one that asks
// more often than that stays.
TEST(PipeChannelIdle, ASilentConnectionIsClosedAnAskingOneStays) {
  ChannelVerbs verbs;
  verbs.Register("echo", [](std::string_view p) { return ChannelAnswer::Ok(std::string(p)); });
  PipeChannelServer server(1000);
  const std::string name = UniqueName("idle");
  ASSERT_TRUE(server.Start(name, verbs));
  PipeChannelClient silent, asking;
  ASSERT_EQ(silent.Connect(name, 2000), ChannelFault::None);
  ASSERT_EQ(asking.Connect(name, 2000), ChannelFault::None);
  ASSERT_TRUE(wt::WaitFor([&] { return server.Clients() == 2; }, 60000));
  ChannelAnswer a;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 3000) {
    ASSERT_EQ(asking.Ask("echo", "still", a, 2000), ChannelFault::None);
    Sleep(300);
  }
  EXPECT_EQ(server.Clients(), 1);
  EXPECT_NE(silent.Ask("echo", "", a, 1000), ChannelFault::None);
}

// A name that another server holds already is never joined: it is told
// once, and taken as soon as the other has let it go. Wine takes the
// first-instance flag and ignores it, so there the other holds the one
// instance its name allows.
TEST(PipeChannelName, ANameHeldElsewhereIsToldOnceAndTakenOnceFree) {
  const std::string name = UniqueName("held");
  ChannelVerbs verbs;
  verbs.Register("echo", [](std::string_view p) { return ChannelAnswer::Ok(std::string(p)); });
  KernelHandle other(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1,
                                      4096, 4096, 0, nullptr));
  ASSERT_NE(other.get(), INVALID_HANDLE_VALUE);
  std::atomic<int> told{0};
  std::atomic<DWORD> error{0};
  PipeChannelServer server;
  ASSERT_TRUE(server.Start(name, verbs, [&](DWORD e) {
    error = e;
    ++told;
  }));
  ASSERT_TRUE(wt::WaitFor([&] { return told.load() == 1; }, 60000));
  EXPECT_NE(error.load(), 0u);
  Sleep(2500);  // asked again twice meanwhile
  EXPECT_EQ(told.load(), 1);
  EXPECT_FALSE(server.Holding());

  other.reset();
  ASSERT_TRUE(wt::WaitFor([&] { return server.Holding(); }, 60000));
  PipeChannelClient c;
  ASSERT_EQ(c.Connect(name, 2000), ChannelFault::None);
  ChannelAnswer a;
  ASSERT_EQ(c.Ask("echo", "ours", a, 2000), ChannelFault::None);
  EXPECT_EQ(a.payload, "ours");
  EXPECT_EQ(c.ServerProcessId(), GetCurrentProcessId());
  EXPECT_EQ(told.load(), 1);
}

TEST_F(PipeChannelTest, StopEndsEveryConnection) {
  PipeChannelClient c[2];
  for (auto& x : c) ASSERT_EQ(x.Connect(name, 2000), ChannelFault::None);
  ASSERT_TRUE(wt::WaitFor([&] { return server.Clients() == 2; }, 60000));
  DWORD start = GetTickCount();
  server.Stop();
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(server.Clients(), 0);
  ChannelAnswer a;
  EXPECT_NE(c[0].Ask("echo", "", a, 1000), ChannelFault::None);
  PipeChannelClient late;
  EXPECT_EQ(late.Connect(name, 300), ChannelFault::NotFound);
}

// The access list the pipe carries, read back from the pipe itself: the
// system and the Administrators, everything each, nobody else. Wine keeps
// the list but does not enforce it, so this is what can be checked here.
TEST_F(PipeChannelTest, ThePipeCarriesTheAccessList) {
  PipeChannelClient c;
  ASSERT_EQ(c.Connect(name, 2000), ChannelFault::None);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(c.Pipe(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  SecurityDescriptor owned(sd);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 2);
  WELL_KNOWN_SID_TYPE want[2] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
  for (int i = 0; i < 2; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(IsWellKnownSid(&allowed->SidStart, want[i])) << i;
  }
}

}  // namespace
