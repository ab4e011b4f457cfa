// The server's ends as every view tells them: an update's end is an update,
// a switch-off no restart, and a server whose state is not known is not
// said to be down.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "EndingWatch.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "Utf8.h"
#include "guardian/Guardian.h"
#include "status/Exposition.h"
#include "status/FiguresSink.h"
#include "status/HostPage.h"
#include "status/StatusReport.h"

using namespace zn;

namespace {

std::string At(int64_t t) { return "T" + std::to_string(t); }
PageContext Context() { return {1700003600, At, GbkToUtf8, "0123456789abcdef0123456789abcdef"}; }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

InstanceStatus Guarded(const FiguresSnapshot& figures) {
  InstanceStatus i;
  i.service = "ZNTP";
  i.state = kServiceRunningState;
  i.serverFolder = "C:\\cs";
  i.serverPort = 27015;
  i.source = FiguresSource::Guardian;
  i.figures = figures;
  return i;
}

// The real guardian's ticks, a watch ending its server for the update.
TEST(EndKinds, AnUpdatesEndIsAnUpdateInEveryView) {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  uint64_t steady = 0;
  int64_t wall = 1700000000;
  Figures figures{[&] { return steady; }, [&] { return wall; }};
  FiguresSink sink{figures, nullptr};
  EndingWatch watch;
  g.Set(kKeyServerPath, "C:\\srv");
  g.AddWatch(watch);
  g.AddWatch(sink);
  g.AddSink(sink);
  g.Execute();
  g.terminated = false;
  g.Tick();
  watch.ask = Outcome::UpdateEnding;
  g.Tick();  // ended for the update
  g.Tick();  // launched again
  const FiguresSnapshot s = figures.Now();
  EXPECT_STREQ(kRestartReasonNames[static_cast<size_t>(s.lastReason)], "updated");
  EXPECT_EQ(s.RestartsTotal(), 1u);
  EXPECT_TRUE(Has(FiguresPayload(s), "last_reason=updated\n")) << FiguresPayload(s);

  const InstanceStatus i = Guarded(s);
  const std::string text = StatusText({i}, At);
  EXPECT_TRUE(Has(text, "重启 1 次，最近一次: 更新 T1700000000")) << text;
  const std::string json = StatusJson({i}, At, GbkToUtf8);
  EXPECT_TRUE(Has(json, "\"last_restart\":{\"reason\":\"updated\"")) << json;
  EXPECT_TRUE(Has(json, "\"updated\":1")) << json;
  const std::string metrics = MetricsText("ZNTP", s, GbkToUtf8);
  EXPECT_TRUE(Has(metrics, "reason=\"updated\"} 1\n")) << metrics;
  EXPECT_TRUE(Has(metrics, "reason=\"scheduled\"} 0\n")) << metrics;
  const std::string page = HostPageHtml({i}, Context());
  EXPECT_TRUE(Has(page, GbkToUtf8("本小时：更新 1"))) << page;
  EXPECT_TRUE(Has(page, GbkToUtf8("共 1 次：更新 1"))) << page;
}

// Switched off: its end counted as a switch-off, apart from the restarts,
// and the server said to be off in /Status as on the page.
TEST(EndKinds, ASwitchOffIsNoRestart) {
  FiguresSnapshot f;
  f.switchedOff = true;
  f.restarts[static_cast<size_t>(RestartReason::SwitchedOff)] = 1;
  f.lastDay[0][static_cast<size_t>(RestartReason::SwitchedOff)] = 1;
  f.lastRestartAt = 1700000000;
  f.lastReason = RestartReason::SwitchedOff;
  f.lastEnd = LastEnd{1700000000, RestartReason::SwitchedOff, std::nullopt};
  InstanceStatus off = Guarded(f);
  off.switchedOn = false;

  EXPECT_EQ(StatusText({off}, At),
            "ZNTP  运行中  C:\\cs  | 已关闭（启动服务器=0）  | 查询无应答  | 重启 0 次，关闭 1 次（最近一次 T1700000000）\r\n");
  const std::string json = StatusJson({off}, At, GbkToUtf8);
  EXPECT_TRUE(Has(json, "\"restarts\":0,")) << json;
  EXPECT_TRUE(Has(json, "\"switch_offs\":1,")) << json;
  const std::string page = HostPageHtml({off}, Context());
  EXPECT_TRUE(Has(page, GbkToUtf8("共 0 次；关闭 1 次"))) << page;
  EXPECT_FALSE(Has(page, GbkToUtf8("共 1 次"))) << page;
  EXPECT_TRUE(Has(page, GbkToUtf8("已关闭（启动服务器=0）"))) << page;

  // A server that ended by itself before: one restart, the switch-off apart;
  // one switched off before its restarts: the last restart named.
  FiguresSnapshot crashed = f;
  crashed.restarts[static_cast<size_t>(RestartReason::Ended)] = 1;
  crashed.lastDay[0][static_cast<size_t>(RestartReason::Ended)] = 1;
  off.figures = crashed;
  EXPECT_TRUE(Has(StatusText({off}, At), "| 重启 1 次，关闭 1 次（最近一次 T1700000000）\r\n")) << StatusText({off}, At);
  EXPECT_TRUE(Has(HostPageHtml({off}, Context()), GbkToUtf8("共 1 次：服务器结束 1；关闭 1 次")));
  InstanceStatus on = Guarded(crashed);
  on.figures.switchedOff = false;
  on.figures.running = true;
  on.figures.lastReason = RestartReason::Ended;
  EXPECT_TRUE(Has(StatusText({on}, At), "| 重启 1 次，最近一次: 服务器结束 T1700000000，关闭 1 次\r\n"))
      << StatusText({on}, At);
}

// A stopped copy whose settings file is missing: /Status says the server's
// state is not known and nothing was asked; the page says the same.
TEST(EndKinds, AServerWhoseStateIsNotKnownIsNotSaidToBeDown) {
  InstanceStatus i;
  i.service = "ZNTP2";
  i.state = 1;  // stopped
  i.serverFolder = "C:\\cs2\\";
  i.settings = SettingsState::Missing;
  i.source = FiguresSource::Unavailable;
  EXPECT_EQ(StatusText({i}, At), "ZNTP2  已停止  C:\\cs2\\  | 服务器状态未知  | 未查询：ZNTP.INI 不存在  | 守护者数据不可用\r\n");
  const std::string page = HostPageHtml({i}, Context());
  EXPECT_TRUE(Has(page, GbkToUtf8("服务器状态未知"))) << page;
  EXPECT_TRUE(Has(page, GbkToUtf8("未查询：ZNTP.INI 不存在"))) << page;
  EXPECT_FALSE(Has(page, GbkToUtf8(">未运行<"))) << page;
  EXPECT_FALSE(Has(page, GbkToUtf8("查询无应答"))) << page;
  EXPECT_TRUE(Has(page, "data-server=\"unknown\"")) << page;
}

}  // namespace
