#include "status/StatusCommand_win.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "framework/AnsiText.h"
#include "framework/Application.h"
#include "framework/CommandLine.h"
#include "framework/ConsoleOut_win.h"
#include "framework/Handle_win.h"
#include "framework/PipeChannel_win.h"
#include "guardian/ServerProgram.h"
#include "guardian/TakeOver.h"
#include "process/ProcessApi_win.h"
#include "query/UdpQuery_win.h"
#include "service/GuardianChannel_win.h"
#include "service/Instances.h"
#include "service/ServiceManager_win.h"
#include "settings/Profile_win.h"
#include "settings/ServerCFG.h"
#include "settings/ServerPort.h"
#include "status/MetricsFront_win.h"

namespace zn {
namespace {

constexpr ULONGLONG kEpochTicks = 116444736000000000ULL;  // 1970-01-01 in 100-ns steps since 1601

// The platform's states begin at 1, so 0 is free to mean that the service could not be opened or
// queried.
uint32_t StateOf(SC_HANDLE scm, const std::string& name) {
  // The status alone: an ordinary user may read it.
  ServiceHandle service(OpenServiceA(scm, name.c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status{};
  if (!service || !QueryServiceStatus(service.get(), &status)) return 0;
  return status.dwCurrentState;
}

void AskGuardian(InstanceStatus& out, const GatherLimits& limits) {
  PipeChannelClient client;
  const ChannelFault connected = ConnectToGuardian(client, out.service, limits.channelMs);
  if (connected == ChannelFault::AccessDenied || connected == ChannelFault::Impostor) {
    out.source = connected == ChannelFault::AccessDenied ? FiguresSource::NeedsAdmin : FiguresSource::NotTheGuardian;
    return;
  }
  if (connected != ChannelFault::None) return;
  ChannelAnswer answer;
  if (client.Ask(limits.detail ? kStatusDetailVerb : kStatusVerb, "", answer, limits.channelMs) != ChannelFault::None)
    return;
  // A copy of an older build knows only /Status's verb.
  if (limits.detail && !answer.ok && answer.reason.starts_with("unknown-verb") &&
      client.Ask(kStatusVerb, "", answer, limits.channelMs) != ChannelFault::None)
    return;
  if (!answer.ok) return;
  if (std::optional<FiguresSnapshot> f = ParseFiguresPayload(answer.payload)) {
    out.figures = *f;
    out.source = FiguresSource::Guardian;
  }
}

// One exchange per server, all of them at once.
struct Asking {
  InstanceStatus* status = nullptr;
  uint16_t port = 0;
  Ipv4 address = kLoopbackAddress;
  // Held by pointer, so the vector can move an Asking without moving the channel itself.
  std::unique_ptr<UdpQueryChannel> channel = std::make_unique<UdpQueryChannel>();
  InfoQuery query;
};

void AskServers(std::vector<Asking>& asking, unsigned long queryMs) {
  for (Asking& a : asking) a.channel->Send(a.address, a.port, a.query.Request());
  const ULONGLONG until = GetTickCount64() + queryMs;
  for (;;) {
    bool waiting = false;
    for (Asking& a : asking) {
      if (a.status->info) continue;
      std::string datagram;
      while (a.channel->Receive(a.address, a.port, datagram)) {
        const bool challenged = !a.query.Take(datagram);
        if (std::optional<ServerInfo> info = ParseServerInfo(datagram)) {
          a.status->info = info;
          break;
        }
        if (challenged) a.channel->Send(a.address, a.port, a.query.Request());
      }
      waiting |= !a.status->info;
    }
    if (!waiting || GetTickCount64() >= until) return;
    Sleep(5);
  }
}

// Whether the file can be read, as the guardian reads it: a read that cannot
// open the file hands out defaults without a word.
SettingsState SettingsFileState(const std::string& file, uint32_t& error) {
  const HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Trap: the failure is INVALID_HANDLE_VALUE, which KernelHandle takes for a handle.
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return SettingsState::Read;
  }
  error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return SettingsState::Missing;
  if (error == ERROR_ACCESS_DENIED) return SettingsState::Refused;
  return SettingsState::Unreadable;
}

// A process from the server's program file with the server's port: the one
// sign of a running server the guardian cannot vouch for. The port alone
// could be any server's.
bool ServerProcessRuns(const sServerCFG& settings) {
  WinProcessApi& processes = WinProcessApi::Instance();
  bool found = false;
  for (const TRunningProcess& p : processes.RunningFrom(ServerProgramPath(settings.ServerPath))) {
    found |= SameServer(p, settings.ServerParams);
    processes.Close(p.hProcess);
  }
  return found;
}

}  // namespace

int64_t UnixNow() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<int64_t>((ticks - kEpochTicks) / 10000000ULL);
}

std::string LocalTimeText(int64_t unixSeconds) {
  // 100 ns steps since 1601.
  const ULONGLONG ticks = static_cast<ULONGLONG>(unixSeconds) * 10000000ULL + kEpochTicks;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME u{}, local{};
  FileTimeToSystemTime(&utc, &u);
  SystemTimeToTzSpecificLocalTime(nullptr, &u, &local);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
                local.wMinute, local.wSecond);
  return buf;
}

std::vector<InstanceStatus> GatherStatus(const GatherLimits& limits) {
  ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
  WinServiceManager directory(scm.get());
  const std::vector<FamilyMember> family = Family(directory);
  // Sized once: the exchanges below point into it.
  std::vector<InstanceStatus> out(family.size());
  std::vector<std::optional<sServerCFG>> theirs(family.size());  // each copy's own settings, once read
  std::vector<Asking> asking;
  asking.reserve(family.size());
  for (size_t i = 0; i < family.size(); ++i) {
    const FamilyMember& m = family[i];
    InstanceStatus& s = out[i];
    s.service = m.name;
    s.state = StateOf(scm.get(), m.name);
    if (m.readable && !m.program.empty()) {
      const std::string folder = FolderPart(m.program, AnsiLeadByte, "\\/");
      s.serverFolder = folder;
      s.settings = SettingsFileState(folder + kSettingsFileName, s.settingsError);
      // Nothing is asked of a port the file does not name.
      if (s.settings != SettingsState::Read) continue;
      // The copy's own load, so this is the folder and port its guardian uses.
      TIniFile file(WinProfile::Instance(), folder + kSettingsFileName);
      sServerCFG& cfg = theirs[i].emplace();
      LoadSettings(cfg, file, folder);
      s.serverFolder = cfg.ServerPath;
      s.serverPort = ServerPortOf(cfg.ServerParams);
      s.switchedOn = cfg.StartServer;
      s.endpoint = ReadStatusSettings(file);
      if (limits.askServers) {
        const HangSettings hang = ReadHangSettings(file, cfg.ServerParams);
        Asking& a = asking.emplace_back();
        a.status = &s;
        a.port = static_cast<uint16_t>(hang.QueryPort);
        a.address = ServerAddressOf(cfg.ServerParams);
      }
    }
  }
  std::vector<std::thread> asked;
  if (limits.askChannels)
    for (InstanceStatus& s : out)
      if (s.GuardianRuns()) asked.emplace_back([&s, &limits] { AskGuardian(s, limits); });
  if (!asking.empty()) AskServers(asking, limits.queryMs);
  for (std::thread& t : asked) t.join();
  // Without the guardian's word, the running processes tell of its server.
  if (limits.askServers)
    for (size_t i = 0; i < out.size(); ++i)
      if (theirs[i] && out[i].source != FiguresSource::Guardian) out[i].serverProcess = ServerProcessRuns(*theirs[i]);
  return out;
}

int RunStatus(const std::vector<std::string>& params, StatusOutput output) {
  const StatusForm form = StatusFormOf(params);
  if (form == StatusForm::Usage) {
    if (!WriteToConsole(kMsgStatusUsage, CP_ACP, ConsoleStream::Error) && output == StatusOutput::ConsoleOrBox)
      ShowMessage(kMsgStatusUsage);
    return kStatusUsageExitCode;
  }
  const bool json = form == StatusForm::Json;
  const bool verbose = form == StatusForm::Verbose;
  // The server's last lines come with the detailed figures.
  GatherLimits limits = kStatusGather;
  limits.detail = json || verbose;
  const std::vector<InstanceStatus> instances = GatherStatus(limits);
  const int code = StatusExitCode(instances);
  const std::string text =
      json ? StatusJson(instances, LocalTimeText, AnsiToUtf8) : StatusText(instances, LocalTimeText, verbose);
  if (!WriteToConsole(text, json ? CP_UTF8 : CP_ACP) && output == StatusOutput::ConsoleOrBox)
    ShowMessage(json ? StatusText(instances, LocalTimeText, verbose) : text);
  return code;
}

}  // namespace zn
