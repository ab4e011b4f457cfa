#include "status/HostPage.h"

#include <algorithm>
#include <cstdio>

#include "framework/JsonText.h"
#include "process/Placement.h"
#include "record/ExitCodeWords.h"
#include "status/AddressText.h"

namespace zn {
namespace {

// One colour per reason, in the order of kRestartReasonNames: the chart's
// bars and the legend.
constexpr const char* kReasonColour[] = {"#d64541", "#e8912d", "#8a8a8a", "#3c8dbc",
                                        "#8e6fc1", "#a0522d", "#2e9d8f"};
static_assert(std::size(kReasonColour) == kRestartReasons);

constexpr char kStyle[] =
    "body{font-family:\"WenQuanYi Zen Hei\",\"Microsoft YaHei\",sans-serif;margin:16px;color:#222;background:#f6f7f9}"
    "h1{font-size:20px;margin:0 0 4px}#at{color:#666;margin:0 0 12px;font-size:13px}"
    "table{border-collapse:collapse;width:100%;background:#fff;font-size:13px}"
    "th,td{border:1px solid #d8dbe0;padding:6px 8px;text-align:left;vertical-align:top}"
    "th{background:#eceff3;font-weight:bold;white-space:nowrap}td.nw{white-space:nowrap}td.who{max-width:22em}"
    "td.who b{font-size:15px}.axis{display:flex;justify-content:space-between;width:144px;font-size:10px;color:#999}"
    "tr.down td:first-child{border-left:4px solid #d64541}tr.up td:first-child{border-left:4px solid #3a9d5d}"
    "tr.off td:first-child{border-left:4px solid #8a8a8a}"
    ".ok{color:#2f7d4a;font-weight:bold}.bad{color:#c0392b;font-weight:bold}.muted{color:#888}"
    ".small{font-size:12px;color:#555;word-break:break-all}"
    "pre{white-space:pre-wrap;word-break:break-all;margin:4px 0 0;font-size:12px;background:#f3f3f3;padding:4px;"
    "max-height:8em;overflow:auto}"
    ".legend span{display:inline-block;margin-right:10px;font-size:12px}.legend svg{vertical-align:middle}"
    "svg.day{display:block;margin-bottom:2px}"
    "#lost{background:#c0392b;color:#fff;font-weight:bold;padding:8px 12px;margin:0 0 12px}"
    "body.stale #host{opacity:.45;filter:grayscale(1)}";

// Every kPageRefreshSeconds the page fetches itself and swaps in the parts
// that change: the server wrote (and escaped) them, so the script builds no
// markup of its own and nothing flickers. Only the body's markup is parsed:
// the new answer's style and script carry another nonce, which the browser
// would refuse (harmlessly, but loudly) even in a document that never runs.
// A row that did not change stays as it is; one that did is replaced, its
// log box scrolled to the newest line unless the operator had scrolled it
// away from there and its lines are the same. Two refreshes that fail in a
// row show the banner with the time of the last good one and grey the rows;
// the next good one takes them away. The body counts the refreshes
// (data-refreshed), for whoever wants to see that they happen.
constexpr char kScriptHead[] =
    "(function(){var busy=false,failed=0,b=document.body,lost=document.getElementById('lost');"
    "function end(p){p.scrollTop=p.scrollHeight}"
    "function rows(n){return n.querySelectorAll('tr[data-service]')}"
    "document.querySelectorAll('pre.log').forEach(end);"
    "function swap(o,n){var op=o.querySelector('pre.log'),kept=op&&op.scrollTop+op.clientHeight<op.scrollHeight-2,"
    "st=op?op.scrollTop:0,ot=op?op.textContent:null;n=document.adoptNode(n);o.replaceWith(n);"
    "var np=n.querySelector('pre.log');if(np){if(kept&&np.textContent==ot)np.scrollTop=st;else end(np)}}"
    "setInterval(function(){if(busy)return;busy=true;"
    "fetch(location.pathname,{cache:'no-store'}).then(function(r){if(!r.ok)throw r.status;return r.text()})"
    ".then(function(t){var d=new DOMParser().parseFromString(t.slice(t.indexOf('<body'),t.lastIndexOf('<script')),"
    "'text/html');failed=0;lost.hidden=true;b.classList.remove('stale');"
    "var na=d.getElementById('at'),oa=document.getElementById('at');if(na&&oa)oa.replaceWith(document.adoptNode(na));"
    "var nh=d.getElementById('host'),oh=document.getElementById('host');if(nh&&oh){var nr=rows(nh),or=rows(oh),"
    "same=nr.length==or.length;for(var i=0;same&&i<nr.length;i++)same=nr[i].dataset.service==or[i].dataset.service;"
    "if(!same){oh.replaceWith(document.adoptNode(nh));document.querySelectorAll('pre.log').forEach(end)}"
    "else for(var j=0;j<nr.length;j++)if(nr[j].outerHTML!=or[j].outerHTML)swap(or[j],nr[j])}"
    "b.dataset.refreshed=(+b.dataset.refreshed||0)+1})"
    ".catch(function(){if(++failed>=2&&lost.hidden){lost.querySelector('span').textContent="
    "document.getElementById('at').dataset.time;lost.hidden=false;b.classList.add('stale')}})"
    ".then(function(){busy=false})},";
constexpr char kScriptTail[] = ")})();";

// The page's own words, in the program's code page like every literal here.
constexpr char kTitle[] = "Halverond守护者 · 本机状态";
constexpr const char* kHeads[] = {"守护者", "服务", "服务器", "玩家", "地图", "运行时间", "24小时重启", "最近一次结束"};

class Page {
 public:
  explicit Page(const PageContext& c) : c_(c) {}
  // A literal of the program's own.
  Page& Lit(const char* gbk) {
    out_ += c_.toUtf8(gbk);
    return *this;
  }
  // Markup, ASCII.
  Page& Raw(std::string_view ascii) {
    out_ += ascii;
    return *this;
  }
  // Text from anywhere: the server, the settings, a box.
  Page& Text(std::string_view gbk) {
    out_ += EscapeHtml(c_.toUtf8(gbk));
    return *this;
  }
  Page& Num(uint64_t n) {
    out_ += std::to_string(n);
    return *this;
  }
  std::string Take() { return std::move(out_); }
  const PageContext& Context() const { return c_; }

 private:
  const PageContext& c_;
  std::string out_;
};

// The page's own words for an exit code, in Chinese only and with the hex
// alone for a status code; the record's ExitCodeText gives both languages
// and the decimal too, for whoever searches the log.
std::string ExitCodeInChinese(uint32_t code) {
  char buf[64];
  if (const ExitCodeWords* w = WordsForExitCode(code)) {
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(code));
    return std::string("退出代码 ") + buf + "（" + w->chinese + "）";
  }
  std::snprintf(buf, sizeof buf, code > 0xFFFF ? "0x%08X" : "%u", static_cast<unsigned>(code));
  return std::string("退出代码 ") + buf;
}

// 24 stacked bars, the oldest hour on the left, scaled to the busiest hour.
void DayChart(Page& p, const FiguresSnapshot& f) {
  constexpr int kBar = 6, kHeight = 28;
  uint64_t busiest = 1;
  for (const auto& hour : f.lastDay) {
    uint64_t n = 0;
    for (uint32_t v : hour) n += v;
    busiest = std::max(busiest, n);
  }
  p.Raw("<svg class=\"day\" width=\"144\" height=\"30\" viewBox=\"0 0 144 30\" role=\"img\">")
      .Raw("<rect x=\"0\" y=\"29\" width=\"144\" height=\"1\" fill=\"#bbb\"/>");
  for (size_t h = 0; h < kDayHours; ++h) {
    const auto& hour = f.lastDay[h];
    const int x = static_cast<int>(kDayHours - 1 - h) * kBar;
    int y = kHeight + 1;
    for (size_t r = 0; r < kRestartReasons; ++r) {
      if (!hour[r]) continue;
      const int height = std::max(1, static_cast<int>(hour[r] * kHeight / busiest));
      y -= height;
      p.Raw("<rect x=\"").Num(static_cast<uint64_t>(x)).Raw("\" y=\"").Num(static_cast<uint64_t>(y))
          .Raw("\" width=\"5\" height=\"").Num(static_cast<uint64_t>(height)).Raw("\" fill=\"")
          .Raw(kReasonColour[r]).Raw("\"><title>");
      if (h)
        p.Num(h).Lit("小时前");
      else
        p.Lit("本小时");
      p.Lit("：").Lit(RestartReasonText(static_cast<RestartReason>(r))).Raw(" ").Num(hour[r]).Raw("</title></rect>");
    }
  }
  p.Raw("</svg><div class=\"axis\"><span>").Lit("24小时前").Raw("</span><span>").Lit("现在").Raw("</span></div>");
}

void Restarts(Page& p, const InstanceStatus& i) {
  if (i.source != FiguresSource::Guardian) {
    p.Raw("<span class=\"muted\">").Lit(kMsgUnavailable).Raw("</span>");
    return;
  }
  DayChart(p, i.figures);
  // The switch-offs apart: they are what the operator asked for.
  constexpr auto kOff = RestartReason::SwitchedOff;
  uint64_t total = 0;
  for (size_t r = 0; r < kRestartReasons; ++r)
    if (static_cast<RestartReason>(r) != kOff) total += i.figures.DayRestarts(static_cast<RestartReason>(r));
  p.Lit("共 ").Num(total).Lit(" 次");
  bool first = true;
  for (size_t r = 0; r < kRestartReasons; ++r) {
    const uint64_t n = i.figures.DayRestarts(static_cast<RestartReason>(r));
    if (!n || static_cast<RestartReason>(r) == kOff) continue;
    p.Lit(first ? "：" : "，").Lit(RestartReasonText(static_cast<RestartReason>(r))).Raw(" ").Num(n);
    first = false;
  }
  if (const uint64_t off = i.figures.DayRestarts(kOff)) p.Lit("；").Lit(RestartReasonText(kOff)).Raw(" ").Num(off).Lit(" 次");
}

void LastEndCell(Page& p, const InstanceStatus& i) {
  if (i.source != FiguresSource::Guardian) {
    p.Raw("<span class=\"muted\">").Lit(kMsgUnavailable).Raw("</span>");
    return;
  }
  const FiguresSnapshot& f = i.figures;
  if (!f.lastEnd) {
    p.Raw("<span class=\"muted\">").Lit("没有").Raw("</span>");
  } else {
    p.Text(p.Context().localTime(f.lastEnd->at)).Raw("<br>").Lit(RestartReasonText(f.lastEnd->reason));
    if (f.lastEnd->exitCode) p.Lit("，").Lit(ExitCodeInChinese(*f.lastEnd->exitCode).c_str());
  }
  if (!f.dialogCaption.empty() || !f.dialogText.empty()) {
    p.Raw("<div class=\"small\">").Lit("最近的错误窗口：").Raw("</div><pre class=\"box\">");
    if (!f.dialogCaption.empty()) p.Text(f.dialogCaption).Raw("\n");
    p.Text(f.dialogText).Raw("</pre>");
  }
  if (!f.lastLines.empty()) {
    p.Raw("<div class=\"small\">").Lit("服务器日志的最后几行：").Raw("</div><pre class=\"log\">");
    for (const std::string& line : f.lastLines) p.Text(line).Raw("\n");
    p.Raw("</pre>");
  }
}

void Row(Page& p, const InstanceStatus& i) {
  const bool guardian = i.GuardianRuns();
  const bool server = i.ServerRuns();
  const std::string why = WhyNotRunning(i);
  const ServerInfo* info = i.Answer();
  // Nothing can be said of the server: it is not said to be down.
  const bool known = i.ServerKnown();
  const bool off = !server && known && i.SwitchedOff();
  const char* rowClass = guardian && server ? "up" : off || !known ? "off" : "down";
  p.Raw("<tr class=\"").Raw(rowClass).Raw("\" data-service=\"").Text(i.service).Raw("\" data-state=\"")
      .Raw(ServiceStateName(i.state)).Raw("\" data-server=\"")
      .Raw(server ? "running" : !known ? "unknown" : off ? "off" : "down")
      .Raw("\">");
  // Who: the service, the folder, the name the server gives itself.
  p.Raw("<td class=\"who\"><b>").Text(i.service).Raw("</b><div class=\"small\">").Text(i.serverFolder).Raw("</div>");
  if (info) p.Raw("<div class=\"small name\">").Text(info->name).Raw("</div>");
  p.Raw("</td><td class=\"nw\"><span class=\"").Raw(guardian ? "ok" : "bad").Raw("\">").Lit(ServiceStateText(i.state))
      .Raw("</span></td>");
  p.Raw("<td class=\"nw\">");
  if (server) {
    p.Raw("<span class=\"ok\">").Lit("运行中").Raw("</span>");
    if (i.source == FiguresSource::Guardian && i.figures.pid)
      p.Raw("<div class=\"small\">").Lit("进程 ").Num(i.figures.pid).Raw("</div>");
    // Only what the guardian set: without the keys the server runs as any program.
    if (i.source == FiguresSource::Guardian && (i.figures.affinity || i.figures.priorityClass)) {
      p.Raw("<div class=\"small placement\">");
      if (i.figures.affinity) p.Lit("CPU ").Text(CoresText(i.figures.affinity));
      if (i.figures.priorityClass)
        p.Lit(i.figures.affinity ? "，优先级 " : "优先级 ").Lit(PriorityWord(i.figures.priorityClass));
      p.Raw("</div>");
    }
  } else if (!known) {
    p.Raw("<span class=\"muted\">").Lit(kMsgServerUnknown).Raw("</span>");
  } else {
    p.Raw("<span class=\"bad\">").Lit("未运行").Raw("</span>");
  }
  // Unknown, the query's cell says why, as /Status does.
  if (!why.empty() && known) p.Raw("<div class=\"small why\">").Lit(why.c_str()).Raw("</div>");
  // The update's state beside the server's, unless the line above said it.
  if (i.source == FiguresSource::Guardian && i.figures.update.state != UpdateState::None) {
    const std::string update = UpdateStateText(i.figures.update);
    if (update != why) p.Raw("<div class=\"small update\">").Text(update).Raw("</div>");
  }
  p.Raw("</td><td class=\"nw\">");
  auto count = [](int n) { return static_cast<uint64_t>(std::max(0, n)); };
  if (info)
    p.Num(count(info->players)).Raw("/").Num(count(info->maxPlayers)).Raw("<div class=\"small\">")
        .Lit("机器人 ").Num(count(info->bots)).Raw("</div>");
  else if (i.settings != SettingsState::Read)
    p.Raw("<span class=\"muted\">").Lit(NotAskedText(i).c_str()).Raw("</span>");
  else
    p.Raw("<span class=\"muted\">").Lit("查询无应答").Raw("</span>");
  p.Raw("</td><td>");
  if (info) p.Text(info->map);
  p.Raw("</td><td class=\"nw\">");
  if (server && i.source == FiguresSource::Guardian) p.Raw(UptimeText(i.figures.uptimeMs));
  p.Raw("</td><td class=\"nw\">");
  Restarts(p, i);
  p.Raw("</td><td>");
  LastEndCell(p, i);
  p.Raw("</td></tr>");
}

void Legend(Page& p) {
  p.Raw("<p class=\"legend\">");
  for (size_t r = 0; r < kRestartReasons; ++r)
    p.Raw("<span><svg width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\" fill=\"").Raw(kReasonColour[r])
        .Raw("\"/></svg> ").Lit(RestartReasonText(static_cast<RestartReason>(r))).Raw("</span>");
  p.Raw("</p>");
}

}  // namespace

std::string EscapeHtml(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // A control character has no business in a name; shown as nothing.
      case '\0': break;
      default: out += c;
    }
  }
  return out;
}

std::string WhyNotRunning(const InstanceStatus& i) {
  if (i.ServerRuns()) return {};
  const bool fromGuardian = i.source == FiguresSource::Guardian;
  if (!i.ServerKnown()) return NotAskedText(i);
  if (i.SwitchedOff()) return kMsgSwitchedOff;
  if (fromGuardian && i.figures.gaveUp) return "多次启动失败，守护者已放弃";
  if (!i.GuardianRuns()) return "守护者未运行";
  if (!fromGuardian) return i.source == FiguresSource::NeedsAdmin ? kMsgNeedsAdmin : "守护者无应答";
  if (i.figures.launchFailures) return "启动失败，正在重试";
  // Down for the update's install: not a relaunch an operator should help along.
  if (i.figures.update.state == UpdateState::Updating) return UpdateStateText(i.figures.update);
  return "正在重新启动";
}

std::string HostPageCsp(std::string_view nonce) {
  const std::string n(nonce);
  return "default-src 'none'; style-src 'nonce-" + n + "'; script-src 'nonce-" + n +
         "'; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::string HostPageHtml(const std::vector<InstanceStatus>& instances, const PageContext& c) {
  Page p(c);
  p.Raw("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>").Lit(kTitle)
      .Raw("</title><meta name=\"viewport\" content=\"width=device-width\">")
      .Raw("<noscript><meta http-equiv=\"refresh\" content=\"").Num(kPageRefreshSeconds).Raw("\"></noscript>")
      .Raw("<style nonce=\"").Raw(c.nonce).Raw("\">").Raw(kStyle).Raw("</style></head><body><h1>").Lit(kTitle)
      .Raw("</h1><p id=\"lost\" hidden>").Lit("无法连接守护者（上次更新 ").Raw("<span></span>").Lit("）")
      .Raw("</p><p id=\"at\" data-time=\"").Text(c.localTime(c.now)).Raw("\">").Lit("更新于 ")
      .Text(c.localTime(c.now)).Lit("，共 ").Num(instances.size()).Lit(" 个守护者");
  if (!c.servedBy.empty()) {
    p.Lit("，本页由 ").Text(c.servedBy);
    const auto own = std::find_if(instances.begin(), instances.end(),
                                  [&c](const InstanceStatus& i) { return i.service == c.servedBy; });
    if (own != instances.end() && !own->serverFolder.empty())
      p.Lit("（").Text(own->serverFolder).Lit("）提供");
    else
      p.Lit(" 提供");
  }
  p.Raw("</p>");
  Legend(p);
  p.Raw("<main id=\"host\">");
  if (instances.empty()) {
    p.Raw("<p class=\"none\">").Lit(kMsgNoGuardian).Raw("</p>");
  } else {
    p.Raw("<table><thead><tr>");
    for (const char* h : kHeads) p.Raw("<th>").Lit(h).Raw("</th>");
    p.Raw("</tr></thead><tbody>");
    for (const InstanceStatus& i : instances) Row(p, i);
    p.Raw("</tbody></table>");
  }
  p.Raw("</main><script nonce=\"").Raw(c.nonce).Raw("\">").Raw(kScriptHead).Num(kPageRefreshSeconds * 1000)
      .Raw(kScriptTail).Raw("</script></body></html>\n");
  return p.Take();
}

std::string TargetAddress(std::string_view settingsText, std::string_view arrivedOn) {
  if (!DottedQuad(settingsText)) return "127.0.0.1";
  if (settingsText == "0.0.0.0" && !arrivedOn.empty()) return std::string(arrivedOn);
  return std::string(settingsText);
}

std::string ServiceDiscoveryJson(const std::vector<InstanceStatus>& instances, std::string_view arrivedOn,
                                 ToUtf8Fn toUtf8) {
  std::string out = "[";
  for (const InstanceStatus& i : instances) {
    if (i.endpoint.Port <= 0) continue;
    if (out.size() > 1) out += ",";
    const std::string target = TargetAddress(i.endpoint.Address, arrivedOn) + ":" + std::to_string(i.endpoint.Port);
    out += "{\"targets\":[" + JsonQuoted(target) + "],\"labels\":{\"instance_name\":" + JsonQuoted(toUtf8(i.service)) +
           ",\"server_folder\":" + JsonQuoted(toUtf8(i.serverFolder)) + ",\"server_port\":" +
           JsonQuoted(std::to_string(i.serverPort)) + "}}";
  }
  return out + "]\n";
}

}  // namespace zn
