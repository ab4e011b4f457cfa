// The host page and Prometheus's discovery list from a table of hosts: their
// shape, what the game server chose shown only as text, and the JSON read
// back by Python's own parser. The day of restarts behind the page's chart,
// and the page's figures as they cross the local channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Utf8.h"
#include "status/Figures.h"
#include "status/HostPage.h"
#include "status/HttpFront.h"

using namespace zn;

namespace {

std::string At(int64_t t) { return "T" + std::to_string(t); }

InstanceStatus Copy(const std::string& service, const std::string& folder) {
  InstanceStatus i;
  i.service = service;
  i.state = kServiceRunningState;
  i.serverFolder = folder;
  i.serverPort = 27015;
  i.endpoint = {9150, "127.0.0.1"};
  i.source = FiguresSource::Guardian;
  i.figures.running = true;
  i.figures.pid = 812;
  i.figures.uptimeMs = 3723000;
  i.info = ServerInfo{"Stand-in HLDS", "de_dust2", 3, 12, 1};
  return i;
}

InstanceStatus Stopped(const std::string& service) {
  InstanceStatus i = Copy(service, "D:\\cs2");
  i.state = 1;
  i.source = FiguresSource::Unavailable;
  i.figures = {};
  i.info.reset();
  return i;
}

InstanceStatus Hostile() {
  InstanceStatus i = Copy("ZNTP4", "C:\\srv\\<b>x</b>");
  i.info->name = "<script>alert(1)</script>";
  i.info->map = "de_\"dust\"&'2'";
  i.figures.dialogCaption = "Fatal error";
  i.figures.dialogText = "</pre><script>alert(2)</script>";
  i.figures.lastLines = {"<img src=x onerror=alert(3)>", "L 01/02/2027 - 08:00:00: \"name<1>\" say \"hi\""};
  i.figures.lastEnd = LastEnd{1700000000, RestartReason::Ended, 0xC0000005};
  return i;
}

// GBK: a server folder and host name in Chinese, as a Chinese server names them.
InstanceStatus Chinese() {
  InstanceStatus i = Copy("ZNTP3", "E:\\游戏\\反恐精英");
  i.info->name = "中文服务器";
  i.info->map = "地图";
  i.endpoint = {9152, "0.0.0.0"};
  return i;
}

struct Host {
  const char* what;
  std::vector<InstanceStatus> instances;
  std::vector<std::string> rows;  // data-service of each row, in order
  size_t targets;                 // entries in /sd
};

std::vector<Host> Hosts() {
  InstanceStatus off = Copy("ZNTP2", "C:\\cs-off");
  off.switchedOn = false;
  off.figures.running = false;
  off.figures.switchedOff = true;
  off.info.reset();
  off.endpoint = {0, "127.0.0.1"};
  return {
      {"none", {}, {}, 0},
      {"one", {Copy("ZNTP", "C:\\cs")}, {"ZNTP"}, 1},
      {"three", {Copy("ZNTP", "C:\\cs"), off, Chinese()}, {"ZNTP", "ZNTP2", "ZNTP3"}, 2},
      {"one stopped", {Copy("ZNTP", "C:\\cs"), Stopped("ZNTP2")}, {"ZNTP", "ZNTP2"}, 2},
      {"hostile", {Hostile()}, {"ZNTP4"}, 1},
      {"chinese", {Chinese()}, {"ZNTP3"}, 1},
  };
}

PageContext Context() { return {1700003600, At, GbkToUtf8, "0123456789abcdef0123456789abcdef"}; }

// Runs a Python script over text on its standard input; its output.
std::string Python(const std::string& script, const std::string& input) {
  // Named by the process: the sanitizer trees, and other checkouts on one
  // machine, run this test at the same time.
  const std::string own = testing::TempDir() + "zn_page_" + std::to_string(getpid());
  const std::string in = own + "_in.txt", code = own + ".py";
  std::ofstream(in, std::ios::binary) << input;
  std::ofstream(code, std::ios::binary) << script;
  std::string out;
  if (FILE* p = popen(("python3 " + code + " < " + in).c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  std::remove(in.c_str());
  std::remove(code.c_str());
  return out;
}

// What a browser's parser makes of the page: the elements that could run
// or load anything, the rows by their service, and all the text.
constexpr char kPageShape[] = R"(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.out = []; self.text = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag in ('script', 'style', 'img', 'iframe', 'link', 'object', 'embed', 'form', 'button', 'input', 'a'):
            self.out.append(tag + ('+nonce' if a.get('nonce') else ''))
        if tag == 'tr' and 'data-service' in a:
            self.out.append('row ' + a['data-service'] + ' ' + a['data-server'])
        for k in a:
            if k.startswith('on'): self.out.append('handler ' + k)
    def handle_data(self, d): self.text.append(d)
p = P(); p.feed(sys.stdin.buffer.read().decode('utf-8'))
print('\n'.join(p.out)); print('TEXT ' + ''.join(p.text).replace('\n', ' '))
)";

constexpr char kJsonShape[] = R"(
import sys, json
d = json.loads(sys.stdin.buffer.read().decode('utf-8'))
if isinstance(d, list):
    for e in d:
        l = e['labels']
        print(e['targets'][0], l['instance_name'], l['server_folder'], l['server_port'], sorted(e))
else:
    for g in d['guardians']:
        print(g['service'], g['state'], g['server']['running'], g.get('query', {}).get('name', '-'))
)";

}  // namespace

TEST(HostPage, ShapeAndEscapingOfEveryHost) {
  for (const Host& host : Hosts()) {
    SCOPED_TRACE(host.what);
    const std::string page = HostPageHtml(host.instances, Context());
    const std::string shape = Python(kPageShape, page);
    // Exactly the page's own style and script, both by the nonce; nothing
    // else that could run, load, act or be clicked.
    std::string expected = "style+nonce\n";
    for (size_t i = 0; i < host.rows.size(); ++i)
      expected += "row " + host.rows[i] + " " +
                  (!host.instances[i].ServerRuns() ? (host.instances[i].switchedOn ? "down" : "off") : "running") + "\n";
    expected += "script+nonce\nTEXT ";
    EXPECT_EQ(shape.substr(0, shape.find("TEXT ") + 5), expected);
    const std::string text = shape.substr(shape.find("TEXT "));
    EXPECT_NE(text.find(GbkToUtf8("本机状态")), std::string::npos);
    if (host.instances.empty()) {
      EXPECT_NE(text.find(GbkToUtf8("本机没有安装守护者。")), std::string::npos);
    }
    for (const InstanceStatus& i : host.instances) {
      // What the server and the settings say is there, as text, whole.
      EXPECT_NE(text.find(GbkToUtf8(i.serverFolder)), std::string::npos) << i.serverFolder;
      if (i.info) {
        EXPECT_NE(text.find(GbkToUtf8(i.info->name)), std::string::npos) << i.info->name;
        EXPECT_NE(text.find(GbkToUtf8(i.info->map)), std::string::npos) << i.info->map;
      }
      for (const std::string& line : i.figures.lastLines) EXPECT_NE(text.find(line), std::string::npos) << line;
      if (!i.figures.dialogText.empty()) {
        EXPECT_NE(text.find(i.figures.dialogText), std::string::npos);
      }
    }
  }
}

TEST(HostPage, WhatEachRowSays) {
  InstanceStatus off = Copy("ZNTP2", "C:\\cs-off");
  off.switchedOn = false;
  off.figures.running = false;
  off.info.reset();
  InstanceStatus gaveUp = Copy("ZNTP3", "C:\\cs3");
  gaveUp.figures.running = false;
  gaveUp.figures.gaveUp = true;
  gaveUp.info.reset();
  InstanceStatus between = Copy("ZNTP5", "C:\\cs5");
  between.figures.running = false;
  between.info.reset();
  InstanceStatus missing = Stopped("ZNTP6");
  missing.settings = SettingsState::Missing;
  EXPECT_EQ(WhyNotRunning(Copy("ZNTP", "C:\\cs")), "");
  EXPECT_EQ(WhyNotRunning(off), "已关闭（启动服务器=0）");
  EXPECT_EQ(WhyNotRunning(gaveUp), "多次启动失败，守护者已放弃");
  EXPECT_EQ(WhyNotRunning(Stopped("ZNTP4")), "守护者未运行");
  EXPECT_EQ(WhyNotRunning(between), "正在重新启动");
  EXPECT_EQ(WhyNotRunning(missing), NotAskedText(missing));

  InstanceStatus ended = Hostile();
  ended.figures.lastDay[0][static_cast<size_t>(RestartReason::Ended)] = 2;
  ended.figures.lastDay[5][static_cast<size_t>(RestartReason::Hung)] = 1;
  const std::string page = HostPageHtml({ended, off}, Context());
  for (const char* words : {"T1700000000", "服务器结束，退出代码 0xC0000005（访问冲突）", "共 3 次：服务器结束 2，无响应 1",
                            "5小时前：无响应 1", "本小时：服务器结束 2", "已关闭（启动服务器=0）", "3/12", "机器人 1",
                            "1:02:03", "更新于 T1700003600，共 2 个守护者"})
    EXPECT_NE(page.find(GbkToUtf8(words)), std::string::npos) << words;
  // The script's refresh, and the page's own fallback without script.
  EXPECT_NE(page.find("setInterval"), std::string::npos);
  EXPECT_NE(page.find("<noscript><meta http-equiv=\"refresh\" content=\"5\"></noscript>"), std::string::npos);
}

TEST(HostPage, AnswersAndTheirPolicy) {
  const std::vector<InstanceStatus> host = {Copy("ZNTP", "C:\\cs"), Hostile()};
  const PageContext c = Context();
  const HttpAnswer page = HostRoute({"GET", "/"}, host, c, "127.0.0.1");
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(page.csp, "default-src 'none'; style-src 'nonce-" + c.nonce + "'; script-src 'nonce-" + c.nonce +
                          "'; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  const std::string encoded = EncodeResponse(page);
  for (const char* header : {"\r\nX-Content-Type-Options: nosniff\r\n", "\r\nCache-Control: no-store\r\n",
                             "\r\nContent-Security-Policy: default-src 'none'; style-src 'nonce-"})
    EXPECT_NE(encoded.find(header), std::string::npos) << header;
  const HttpAnswer json = HostRoute({"GET", "/status.json"}, host, c, "127.0.0.1");
  EXPECT_EQ(json.contentType, "application/json");
  EXPECT_EQ(json.csp, kDenyAllCsp);
  EXPECT_EQ(json.body, StatusJson(host, At, GbkToUtf8));
  EXPECT_EQ(Python(kJsonShape, json.body),
            "ZNTP running True Stand-in HLDS\nZNTP4 running True <script>alert(1)</script>\n");
  EXPECT_EQ(HostRoute({"GET", "/sd"}, host, c, "127.0.0.1").contentType, "application/json");
}

TEST(ServiceDiscovery, OneTargetPerCopyWithAnEndpoint) {
  for (const Host& host : Hosts()) {
    SCOPED_TRACE(host.what);
    const std::string sd = ServiceDiscoveryJson(host.instances, "10.0.0.7", GbkToUtf8);
    const std::string parsed = Python(kJsonShape, sd);
    size_t lines = 0;
    for (char ch : parsed) lines += ch == '\n';
    EXPECT_EQ(lines, host.targets) << sd;
  }
  const std::string three = Python(kJsonShape, ServiceDiscoveryJson(Hosts()[2].instances, "10.0.0.7", GbkToUtf8));
  EXPECT_EQ(three, "127.0.0.1:9150 ZNTP C:\\cs 27015 ['labels', 'targets']\n10.0.0.7:9152 ZNTP3 " +
                       GbkToUtf8("E:\\游戏\\反恐精英") + " 27015 ['labels', 'targets']\n");
  EXPECT_EQ(ServiceDiscoveryJson({}, "", GbkToUtf8), "[]\n");
}

TEST(ServiceDiscovery, TargetAddresses) {
  struct Row {
    const char* settings;
    const char* arrivedOn;
    const char* target;
  } rows[] = {
      {"127.0.0.1", "127.0.0.1", "127.0.0.1"}, {"192.168.1.5", "127.0.0.1", "192.168.1.5"},
      {"0.0.0.0", "192.168.1.5", "192.168.1.5"}, {"0.0.0.0", "", "0.0.0.0"},
      {"localhost", "10.0.0.1", "127.0.0.1"},  {"1.2.3", "", "127.0.0.1"},
      {"1.2.3.256", "", "127.0.0.1"},          {"1.2.3.4 ", "", "127.0.0.1"},
      {"", "", "127.0.0.1"},                   {"01.2.3.4", "", "127.0.0.1"},
  };
  for (const Row& r : rows) EXPECT_EQ(TargetAddress(r.settings, r.arrivedOn), r.target) << r.settings;
}

TEST(FiguresDay, RestartsByTheHourForADay) {
  uint64_t steady = 0;
  int64_t wall = 1700000000;  // 22:13:20 UTC
  Figures f([&] { return steady; }, [&] { return wall; });
  f.Started(1, false);
  f.Stopped(RestartReason::Ended, 3);
  f.Started(2, false);
  f.Stopped(RestartReason::Hung);
  wall += 3600;
  f.Started(3, true);  // taken over: a restart of its own
  FiguresSnapshot s = f.Now();
  EXPECT_EQ(s.lastDay[0][static_cast<size_t>(RestartReason::TookOver)], 1u);
  EXPECT_EQ(s.lastDay[1][static_cast<size_t>(RestartReason::Ended)], 1u);
  EXPECT_EQ(s.lastDay[1][static_cast<size_t>(RestartReason::Hung)], 1u);
  EXPECT_EQ(s.DayRestarts(RestartReason::Ended), 1u);
  // The last end is the hang's: no exit code, since the guardian ended it.
  ASSERT_TRUE(s.lastEnd);
  EXPECT_EQ(*s.lastEnd, (LastEnd{1700000000, RestartReason::Hung, std::nullopt}));
  // 23 hours on the first hour is the oldest; one more and it is gone,
  // and its slot counts the new hour from nothing.
  wall += 22 * 3600;
  EXPECT_EQ(f.Now().lastDay[23][static_cast<size_t>(RestartReason::Hung)], 1u);
  wall += 3600;
  f.Stopped(RestartReason::Scheduled);
  s = f.Now();
  EXPECT_EQ(s.DayRestarts(RestartReason::Hung), 0u);
  EXPECT_EQ(s.DayRestarts(RestartReason::TookOver), 1u);
  EXPECT_EQ(s.lastDay[0][static_cast<size_t>(RestartReason::Scheduled)], 1u);
  // The totals since the guardian started stay.
  EXPECT_EQ(s.restarts[static_cast<size_t>(RestartReason::Hung)], 1u);
  // A clock put back a year forgets nothing it should not count.
  wall -= 365 * 24 * 3600;
  EXPECT_EQ(f.Now().RestartsTotal(), 4u);
  for (const auto& hour : f.Now().lastDay)
    for (uint32_t n : hour) EXPECT_EQ(n, 0u);
}

TEST(FiguresDay, ThePagesFiguresCrossTheChannel) {
  FiguresSnapshot f = Hostile().figures;
  f.lastDay[0][0] = 7;
  f.lastDay[23][5] = 4000000000u;
  f.switchedOff = true;
  f.gaveUp = true;
  f.dialogCaption = "Fatal error - Dedicated server";
  f.dialogText = std::string("line\nnext\xB0\xA1\n=x", 14);
  const std::string payload = FiguresDetailPayload(f);
  // ASCII lines, the texts among them too.
  for (char c : payload) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << payload;
  const std::optional<FiguresSnapshot> back = ParseFiguresPayload(payload);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->lastDay, f.lastDay);
  EXPECT_EQ(back->lastEnd, f.lastEnd);
  EXPECT_TRUE(back->switchedOff);
  EXPECT_TRUE(back->gaveUp);
  EXPECT_EQ(back->dialogCaption, f.dialogCaption);
  EXPECT_EQ(back->dialogText, f.dialogText);
  EXPECT_EQ(back->lastLines, f.lastLines);
  // /Status's verb keeps its payload: an older /Status reads it whole.
  EXPECT_EQ(FiguresPayload(f).find("day_"), std::string::npos);
  EXPECT_EQ(payload.rfind(FiguresPayload(f), 0), 0u);
  // Of the wrong shape: nothing believed.
  for (const char* bad : {"running=1\ndialog_text=4g\n", "running=1\ndialog_text=414\n", "running=1\nday_ended=1,2\n",
                          "running=1\nday_hung=" "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n",
                          "running=1\nday_nothing=0\n", "running=1\nlast_end_reason=later\n",
                          "running=1\nlast_exit_code=4294967296\n",
                          // Found by the fuzzer: a time beyond 64 signed bits read back as another.
                          "running=1\nlast_end=17000017000000000000\n", "running=1\nlast_restart=9223372036854775808\n",
                          "running=99999999999999999999\n"})
    EXPECT_FALSE(ParseFiguresPayload(bad)) << bad;
  std::string many = "running=1\n";
  for (size_t i = 0; i <= kLastLinesMax; ++i) many += "last_line=41\n";
  EXPECT_FALSE(ParseFiguresPayload(many));
}

// The cores and the priority the guardian gave a server show under its
// process id; a server given neither shows neither.
TEST(HostPage, ThePlacementTheGuardianSet) {
  InstanceStatus placed = Copy("ZNTP", "C:\\cs");
  placed.figures.affinity = 0xC;
  placed.figures.priorityClass = 0x8000;
  InstanceStatus priorityOnly = Copy("ZNTP2", "C:\\cs2");
  priorityOnly.figures.priorityClass = 0x40;
  const std::string page = HostPageHtml({placed, priorityOnly, Copy("ZNTP3", "C:\\cs3")}, Context());
  EXPECT_NE(page.find(reinterpret_cast<const char*>(u8"<div class=\"small placement\">CPU 2-3，优先级 高于正常</div>")),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(reinterpret_cast<const char*>(u8"<div class=\"small placement\">优先级 低</div>")), std::string::npos);
  size_t count = 0;
  for (size_t at = 0; (at = page.find("small placement", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 2u);
}


namespace {

// Down for the update's install, the row says so, not "正在重新启动" (an
// operator would start the server by hand into the install); a waiting or
// refused build is said beside a running server; the client's words escaped.
TEST(HostPage, TheUpdatesStateInItsRow) {
  InstanceStatus installing = Copy("ZNTP", "C:\\cs");
  installing.figures.running = false;
  installing.info.reset();
  installing.figures.update = {UpdateState::Updating, 100, 101, 3, ""};
  const std::string down = HostPageHtml({installing}, Context());
  EXPECT_NE(down.find(GbkToUtf8("正在更新 100 → 101（已 3 分钟）")), std::string::npos);
  EXPECT_EQ(down.find(GbkToUtf8("正在重新启动")), std::string::npos);
  InstanceStatus failing = Copy("ZNTP", "C:\\cs");
  failing.figures.update = {UpdateState::CheckFailed, 0, 0, 0, "更新程序退出码 8：<script>x</script>"};
  const std::string up = HostPageHtml({failing}, Context());
  EXPECT_NE(up.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(up.find("<script>x"), std::string::npos);
}

}  // namespace
