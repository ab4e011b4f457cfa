#include "guardian/HangCheck.h"

#include "app/CommandLine.h"
#include "settings/IntText.h"
#include "settings/ServerCFG.h"

namespace zn {
namespace {

int32_t InRange(int32_t value, int32_t lo, int32_t hi, int32_t def) { return value >= lo && value <= hi ? value : def; }

bool IsPortSwitch(const std::string& arg) { return AsciiUpper(arg) == "-PORT"; }

}  // namespace

int32_t QueryPortFromParams(std::string_view serverParams) {
  // Split as the server's own run-time library splits its command line; the
  // first "-port" is the one the server takes.
  std::vector<std::string> args = SplitCommandLine(serverParams);
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (IsPortSwitch(args[i])) return InRange(StrToIntDef(args[i + 1], 0), 1, 65535, kDefaultQueryPort);
  return kDefaultQueryPort;
}

HangSettings ReadHangSettings(TIniFile& f, const std::string& serverParams) {
  HangSettings s;
  s.Enabled = f.ReadBool(kSection, kKeyHangCheck, false);
  const int32_t port = QueryPortFromParams(serverParams);
  s.QueryPort = InRange(f.ReadInteger(kSection, kKeyQueryPort, port), 1, 65535, port);
  s.SilenceSeconds = InRange(f.ReadInteger(kSection, kKeySilenceSeconds, kDefaultSilenceSeconds),
                             kMinSilenceSeconds, kMaxSeconds, kDefaultSilenceSeconds);
  s.GraceSeconds = InRange(f.ReadInteger(kSection, kKeyGraceSeconds, kDefaultGraceSeconds), 0, kMaxSeconds,
                           kDefaultGraceSeconds);
  return s;
}

HangCheck::HangCheck(IQueryChannel& channel, Clock clock)
    : channel_(channel), clock_(std::move(clock)), launchedAt_(clock_()) {
  answers_.lastHeard = launchedAt_;
}

void HangCheck::Launched() {
  launchedAt_ = clock_();
  watching_ = false;
  query_.Forget();
  answers_.counts.reset();
}

bool HangCheck::Tick(const HangSettings& s, bool ask) {
  if (!s.Enabled && !ask) {
    // Whoever asked last (a scheduled restart's wait) is done: no socket is
    // kept for nothing. Closing a closed channel costs nothing.
    channel_.Close();
    watching_ = false;
    return false;
  }
  const uint64_t now = clock_();
  if (!watching_ || port_ != s.QueryPort) {
    // The first query to this server, or to this port: silence counts from
    // the moment we began to ask, not from the launch.
    watching_ = true;
    port_ = s.QueryPort;
    answers_.lastHeard = now;
    answers_.counts.reset();
    query_.Forget();
  }
  const uint16_t port = static_cast<uint16_t>(port_);

  std::string datagram;
  for (int i = 0; i < kMaxDatagramsPerTick && channel_.Receive(port, datagram); ++i) {
    if (!query_.Take(datagram)) continue;
    answers_.lastHeard = now;
    if (query_.LastCounts()) {
      answers_.counts = query_.LastCounts();
      answers_.countsAt = now;
    }
  }

  const bool pastGrace = now - launchedAt_ >= static_cast<uint64_t>(s.GraceSeconds) * 1000;
  const bool silent = now - answers_.lastHeard >= static_cast<uint64_t>(s.SilenceSeconds) * 1000;
  if (s.Enabled && pastGrace && silent) return true;

  // A query that never left proves nothing about the server's silence.
  if (!channel_.Send(port, query_.Request())) answers_.lastHeard = now;
  return false;
}

}  // namespace zn
