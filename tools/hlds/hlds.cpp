// Stand-in for the dedicated game server, for tests and the demo. Every start
// appends one line to HLDS.LOG beside the executable:
//   pid=<id>|cmd=<command line as received>|cwd=<working folder>|flags=<hex>|show=<n>|created=<hex>
// created is the process's creation time as the platform keeps it (a
// FILETIME), so a test can tell when it was created whatever it did since.
// Then it runs until terminated. A file EXITCODE.TXT beside it holding a
// number makes it exit at once with that code instead.
//
// While it runs it answers the game's info query (A2S_INFO) on UDP
// 127.0.0.1:<n> from its "-port <n>" parameter (27015 without one), as a
// current server does: a request without a challenge gets a challenge, the
// request repeated with it gets an 'I' reply. Switch files beside it, looked
// at for every request:
//   GOLDSRC.TXT  an older 'm' reply goes out before the 'I' reply
//   SILENT.TXT   nothing is answered, as from a hung server; the process lives on
//   PLAYERS.TXT  "<players> <bots>", e.g. "2 1": 2 players on, 1 of them a bot
//                (a lone number is players without bots); both replies carry
//                them. Without the file nobody is on.
// Every datagram received appends one line to QUERY.LOG beside it:
//   pid=<id>|port=<n>|got=<plain|challenged|stale|bad>|sent=<challenge|info|m+info|none>
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/AnsiText.h"

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace {

std::string OwnFolder() {
  char path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return zn::FolderPart(std::string_view(path, n), zn::AnsiLeadByte);
}

bool ReadExitCode(const std::string& file, DWORD& code) {
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return false;
  char buf[32] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  code = static_cast<DWORD>(strtoul(buf, nullptr, 0));
  return true;
}

// Appends are serialised by the share mode, so quick restarts never interleave.
void AppendLine(const std::string& file, const std::string& line) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    HANDLE h = CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(h);
      return;
    }
    Sleep(5);
  }
}

bool Exists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The number after the first "-port" among the blank-separated parameters.
unsigned short PortFromCommandLine(const char* cmd) {
  const char* p = cmd;
  for (;;) {
    while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    if (!*p) return 27015;
    const char* start = p;
    while (*p && static_cast<unsigned char>(*p) > ' ') ++p;
    if (p - start == 5 && _strnicmp(start, "-port", 5) == 0) {
      unsigned long n = strtoul(p, nullptr, 10);
      return n >= 1 && n <= 65535 ? static_cast<unsigned short>(n) : 27015;
    }
  }
}

struct Responder {
  std::string folder;
  unsigned short port;
};

const char kRequest[] = "\xFF\xFF\xFF\xFFTSource Engine Query";  // and its terminating zero: 25 bytes
constexpr int kRequestSize = 25;

void PutString(std::string& out, const char* s) { out.append(s, strlen(s) + 1); }

struct Counts {
  unsigned char players = 0;
  unsigned char bots = 0;
};

unsigned char Byte(int n) { return static_cast<unsigned char>(n < 0 ? 0 : n > 255 ? 255 : n); }

// A file caught while a test rewrites it (held open, or still empty) keeps
// the counts read before, so the server never looks empty for a moment.
Counts ReadCounts(const std::string& file, Counts before) {
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return before;
  int players = 0, bots = 0;
  if (fscanf(f, "%d %d", &players, &bots) >= 1) before = {Byte(players), Byte(bots)};
  fclose(f);
  return before;
}

std::string SourceInfo(unsigned short port, Counts c) {
  std::string r("\xFF\xFF\xFF\xFFI\x30", 6);
  PutString(r, "Stand-in HLDS");
  PutString(r, "de_dust2");
  PutString(r, "cstrike");
  PutString(r, "Counter-Strike");
  // id 10, players, 12 at most, bots, dedicated, Windows, public, no VAC
  const char fixed[9] = {0x0A, 0x00, static_cast<char>(c.players), 0x0C, static_cast<char>(c.bots), 'd', 'w', 0, 0};
  r.append(fixed, 9);
  PutString(r, "1.1.2.7/Stdio");
  r += '\x80';  // extra data: the game port
  r += static_cast<char>(port & 0xFF);
  r += static_cast<char>(port >> 8);
  return r;
}

std::string GoldSrcInfo(unsigned short port, Counts c) {
  std::string r("\xFF\xFF\xFF\xFFm", 5);
  PutString(r, ("127.0.0.1:" + std::to_string(port)).c_str());
  PutString(r, "Stand-in HLDS");
  PutString(r, "de_dust2");
  PutString(r, "cstrike");
  PutString(r, "Counter-Strike");
  // players, 12 at most, protocol 47, dedicated, Windows, public, no mod, no VAC, bots
  const char fixed[9] = {static_cast<char>(c.players), 0x0C, 0x2F, 'D', 'W', 0, 0, 0, static_cast<char>(c.bots)};
  r.append(fixed, 9);
  return r;
}

DWORD WINAPI Respond(LPVOID param) {
  const Responder& me = *static_cast<Responder*>(param);
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return 1;
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(me.port);
  // A server just terminated may still hold the port for a moment.
  while (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) Sleep(100);

  const DWORD pid = GetCurrentProcessId();
  const unsigned char challenge[4] = {static_cast<unsigned char>(0xA0 | (pid & 0x0F)),
                                      static_cast<unsigned char>(pid >> 4), static_cast<unsigned char>(pid >> 12),
                                      0x5A};
  std::string challengeReply("\xFF\xFF\xFF\xFF\x41", 5);
  challengeReply.append(reinterpret_cast<const char*>(challenge), 4);
  const std::string log = me.folder + "QUERY.LOG";
  Counts counts;

  for (;;) {
    char buf[2048];
    sockaddr_in from{};
    int fromLen = sizeof from;
    int n = recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n == SOCKET_ERROR) {
      Sleep(10);
      continue;
    }
    const bool isRequest = n >= kRequestSize && memcmp(buf, kRequest, kRequestSize) == 0;
    const char* got = !isRequest                                                  ? "bad"
                      : n == kRequestSize                                         ? "plain"
                      : n == kRequestSize + 4 && !memcmp(buf + kRequestSize, challenge, 4) ? "challenged"
                                                                                  : "stale";
    std::string sent = "none";
    if (isRequest && !Exists(me.folder + "SILENT.TXT")) {
      auto reply = [&](const std::string& d) {
        sendto(s, d.data(), static_cast<int>(d.size()), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
      };
      if (strcmp(got, "challenged") == 0) {
        counts = ReadCounts(me.folder + "PLAYERS.TXT", counts);
        sent = "info";
        if (Exists(me.folder + "GOLDSRC.TXT")) {
          reply(GoldSrcInfo(me.port, counts));
          sent = "m+info";
        }
        reply(SourceInfo(me.port, counts));
      } else {
        reply(challengeReply);
        sent = "challenge";
      }
    }
    char line[256];
    snprintf(line, sizeof line, "pid=%lu|port=%u|got=%s|sent=%s\r\n", pid, me.port, got, sent.c_str());
    AppendLine(log, line);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string folder = OwnFolder();
  STARTUPINFOA si{};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  char cwd[MAX_PATH * 4] = {};
  GetCurrentDirectoryA(sizeof cwd, cwd);

  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const unsigned long long createdAt =
      (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;

  char line[8192 * 4];
  snprintf(line, sizeof line, "pid=%lu|cmd=%s|cwd=%s|flags=%lx|show=%u|created=%llx\r\n", GetCurrentProcessId(),
           GetCommandLineA(), cwd, si.dwFlags, si.wShowWindow, createdAt);
  AppendLine(folder + "HLDS.LOG", line);

  DWORD code = 0;
  if (ReadExitCode(folder + "EXITCODE.TXT", code)) return static_cast<int>(code);

  // On a thread of its own, so the message loop below stays as it was.
  static Responder responder{folder, PortFromCommandLine(GetCommandLineA())};
  CloseHandle(CreateThread(nullptr, 0, Respond, &responder, 0, nullptr));

  HWND w = CreateWindowExA(0, "STATIC", "Stand-in HLDS", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 120,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // The show value the launcher passed, applied explicitly: Wine's
  // SW_SHOWDEFAULT does not look at the startup information.
  ShowWindow(w, (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL);
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
  }
}
