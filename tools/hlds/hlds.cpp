// Stand-in for the dedicated game server, for tests and the demo. Every start
// appends one line to HLDS.LOG beside the executable:
//   pid=<id>|cmd=<command line as received>|cwd=<working folder>|flags=<hex>|show=<n>|created=<hex>|began=<hex>
//   |affinity=<hex>|system=<hex>|priority=<hex>
// created is the process's creation time as the platform keeps it (a
// FILETIME), so a test can tell when it was created whatever it did since;
// began is the system time (a FILETIME too) when its own code first ran, for
// the benchmarks that time a start to the program's first instruction;
// affinity, system and priority are its own affinity mask, the host's and
// its priority class, as it runs its first lines.
// Then it runs until terminated. A file EXITCODE.TXT beside it holding a
// number makes it exit at once with that code instead.
// ENGINE.TXT beside it: it loads its engine as the real server does, so the
// engine library swds.dll must be beside it too; without it it exits at once
// with code 1, as the real server that cannot load its engine. A library
// whose text holds "silent" (a build whose server never comes up to serve)
// makes it answer nothing, as SILENT.TXT does, for as long as it runs.
// Each start that loads it appends "pid=<id>|engine=<the library's first
// line>" to ENGINE.LOG beside it ("engine=" alone without one): which build
// each launch saw.
//
// While it runs it answers the game's info query (A2S_INFO) on UDP
// 127.0.0.1:<n> from its "-port <n>" parameter (27015 without one), or on
// the address of its "+ip <a.b.c.d>" parameter when that is on the loopback
// network 127.0.0.0/8 (any other stays 127.0.0.1: the stand-in never listens
// beyond this machine), as a
// current server does: a request without a challenge gets a challenge, the
// request repeated with it gets an 'I' reply. Switch files beside it, looked
// at for every request:
//   GOLDSRC.TXT  an older 'm' reply goes out before the 'I' reply
//   SILENT.TXT   nothing is answered, as from a hung server; the process lives on
//   PLAYERS.TXT  "<players> <bots>", e.g. "2 1": 2 players on, 1 of them a bot
//                (a lone number is players without bots); both replies carry
//                them. Without the file nobody is on.
//   HOSTNAME.TXT the server's name in both replies, as its bytes (the first
//                line, up to 200 bytes); without it "Stand-in HLDS".
// Every datagram received appends one line to QUERY.LOG beside it:
//   pid=<id>|port=<n>|got=<plain|challenged|stale|bad|elsewhere>|sent=<challenge|info|m+info|none>
// (elsewhere: sent to another address than the one it serves, unanswered)
//
// Error boxes, looked for at the start and then once a second:
//   FATAL.TXT    shows a message box with the file's text, captioned as the
//                real server's fatal error is; while it is up nothing is
//                answered, and once it is closed the process exits with -1
//   PASSING.TXT  beside it: the box closes itself after a second
//   WINDOW.TXT   shows, once, a dialog-class window of its own with the same
//                caption and the file's text in an edit field: no message
//                box, which the guardian must leave alone
// Looked for at the start only:
//   DIALOG.TXT   its main window is an ordinary dialog (dialog class), as
//                some servers' own windows are: a label of id -1 with the
//                file's text, an edit field and a push button of IDOK. No
//                message box either, though it has the box's text id
// Each box or window shown appends one line to BOX.LOG beside it:
//   pid=<id>|shown=<fatal|passing|window|dialog>|at=<GetTickCount64>
//
// Given -condebug (any letter case) it keeps its console log as the real
// server does: each line appended to qconsole.log in its working folder,
// the file opened, appended to and closed for every line, shared for reading
// and writing only (so a rename fails while a line is written, and an open
// fails while the file is being renamed). Its lines are numbered:
//   pid=<id> n=<n> 控制台第<n>行 <padding>
// CONDEBUG.TXT beside it, read at the start: "<lines a second> [<last line>
// [<line length>]]"; without it one line a second. After the last line
// (0: none) it exits with code 3. An open refused for a moment is tried again
// and counted: "pid=<id>|refused=<n>" is appended to CONDEBUG.LOG beside it
// for every line that had to wait.
//
// Given "-HFILE <n> -HPARENT <n> -HCHILD <n>" it serves the console
// front-end protocol on those inherited handles (a mapping and two events):
// its screen holds a status row (row 0, rewritten twice a second), its
// command line, and "] <line>" for every line typed into it. Each typed line
// also appends "pid=<id>|line=<line>" to COMMANDS.LOG beside it. At its start
// it appends one line to HANDLES.LOG:
//   pid=<id>|hfile=<ok|bad>|hparent=<ok|bad>|hchild=<ok|bad>|inheritable=<n>
// where n counts the handles it holds that are marked inheritable: at that
// moment the ones it inherited and the few the platform gives every
// process (a test counts those on a launch that inherits nothing). CONSOLE.TXT beside it, read for
// every request: "slow <ms>" answers each request that much later, "never"
// takes requests and answers none.
//
// A typed line, or one through its remote console on the query's port, is
// also run as the server's own command: "quit" (QUIT.TXT: a delay, or
// "ignore") and "say" (SAY.LOG); see RunCommand and Rcon below. END.LOG,
// written only as it quits, tells a graceful end from a termination.
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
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

// Set while the fatal box is up: a server held by its box answers nobody.
volatile LONG heldByBox = 0;
// Set at the start from the engine it loaded: a build that never serves.
bool silentEngine = false;

constexpr char kFatalCaption[] = "Fatal error - Dedicated server";

std::string ReadText(const std::string& file) {
  std::string text;
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  fclose(f);
  return text;
}

// The server's own commands, from its console or its remote console (via
// says which): "quit" ends it with 0 after the milliseconds QUIT.TXT beside
// it holds (none: at once; "ignore": it stays), appending
// "pid=<id>|end=quit|via=<via>" to END.LOG as it goes, so a test tells a
// graceful end from a termination, which writes nothing; "say <text>"
// appends "pid=<id>|via=<via>|text=<text>" to SAY.LOG. What it prints back.
struct Quit {
  std::string folder;
  std::string via;
  DWORD delay = 0;
};
DWORD WINAPI QuitLater(LPVOID param) {
  const Quit& q = *static_cast<Quit*>(param);
  Sleep(q.delay);
  AppendLine(q.folder + "END.LOG", "pid=" + std::to_string(GetCurrentProcessId()) + "|end=quit|via=" + q.via + "\r\n");
  ExitProcess(0);
}
std::string RunCommand(const std::string& folder, const char* via, const std::string& line) {
  const std::string pid = std::to_string(GetCurrentProcessId());
  if (line == "quit") {
    const std::string control = ReadText(folder + "QUIT.TXT");
    if (control.rfind("ignore", 0) == 0) return "";
    static Quit quit;
    if (quit.via.empty()) {
      quit = {folder, via, static_cast<DWORD>(strtoul(control.c_str(), nullptr, 10))};
      CloseHandle(CreateThread(nullptr, 0, QuitLater, &quit, 0, nullptr));
    }
    return "";
  }
  if (line.rfind("say ", 0) == 0) {
    AppendLine(folder + "SAY.LOG", "pid=" + pid + "|via=" + via + "|text=" + line.substr(4) + "\r\n");
    return "";
  }
  return "Unknown command \"" + line + "\"\n";
}

void LogShown(const std::string& folder, const char* what) {
  char line[128];
  snprintf(line, sizeof line, "pid=%lu|shown=%s|at=%llu\r\n", GetCurrentProcessId(), what,
           static_cast<unsigned long long>(GetTickCount64()));
  AppendLine(folder + "BOX.LOG", line);
}

BOOL CALLBACK PressOk(HWND w, LPARAM) {
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  if (strcmp(name, "#32770") == 0) PostMessageA(w, WM_COMMAND, IDOK, 0);
  return TRUE;
}

// Runs inside the box's own message loop, on this thread.
void CALLBACK ClosePassingBox(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  EnumThreadWindows(GetCurrentThreadId(), PressOk, 0);
}

// As the real server does on a fatal error: a box only a person can close,
// and the end once somebody has.
void ShowFatalBox(const std::string& folder) {
  const std::string text = ReadText(folder + "FATAL.TXT");
  const bool passing = Exists(folder + "PASSING.TXT");
  InterlockedExchange(&heldByBox, 1);
  if (passing) SetTimer(nullptr, 0, 1000, ClosePassingBox);
  LogShown(folder, passing ? "passing" : "fatal");
  MessageBoxA(nullptr, text.c_str(), kFatalCaption, MB_OK | MB_ICONERROR);
  ExitProcess(static_cast<UINT>(-1));
}

// A dialog-class window that is no message box: its text is in an edit
// field, and no static control carries the box's text id.
void ShowOrdinaryWindow(const std::string& folder) {
  const std::string text = ReadText(folder + "WINDOW.TXT");
  HWND w = CreateWindowExA(0, "#32770", kFatalCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                           CW_USEDEFAULT, CW_USEDEFAULT, 360, 160, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE, 10, 10,
                  330, 60, w, reinterpret_cast<HMENU>(100), GetModuleHandleA(nullptr), nullptr);
  CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 130, 80, 80, 24, w,
                  reinterpret_cast<HMENU>(IDOK), GetModuleHandleA(nullptr), nullptr);
  LogShown(folder, "window");
}

// The main window as an ordinary dialog: what an operator's own tool or a
// server's console window looks like, a label of the box's text id beside
// an input field.
HWND MainDialog(const std::string& folder) {
  const std::string text = ReadText(folder + "DIALOG.TXT");
  HINSTANCE self = GetModuleHandleA(nullptr);
  HWND w = CreateWindowExA(0, "#32770", "Stand-in HLDS", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                           CW_USEDEFAULT, 360, 160, nullptr, nullptr, self, nullptr);
  CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 330, 20, w,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), self, nullptr);
  CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 10, 40, 330, 24,
                  w, reinterpret_cast<HMENU>(100), self, nullptr);
  CreateWindowExA(0, "BUTTON", "Start", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 130, 80, 80, 24, w,
                  reinterpret_cast<HMENU>(IDOK), self, nullptr);
  LogShown(folder, "dialog");
  return w;
}

struct Responder {
  std::string folder;
  unsigned short port;
  unsigned long address;  // host order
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

// The name a server operator gave it, which may be anything at all.
std::string HostName(const std::string& folder) {
  std::string name = ReadText(folder + "HOSTNAME.TXT");
  name = name.substr(0, std::min(name.find_first_of("\r\n"), size_t{200}));
  return name.empty() || name.find('\0') != std::string::npos ? "Stand-in HLDS" : name;
}

std::string SourceInfo(unsigned short port, Counts c, const std::string& name) {
  std::string r("\xFF\xFF\xFF\xFFI\x30", 6);
  PutString(r, name.c_str());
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

std::string GoldSrcInfo(unsigned short port, Counts c, const std::string& name) {
  std::string r("\xFF\xFF\xFF\xFFm", 5);
  PutString(r, ("127.0.0.1:" + std::to_string(port)).c_str());
  PutString(r, name.c_str());
  PutString(r, "de_dust2");
  PutString(r, "cstrike");
  PutString(r, "Counter-Strike");
  // players, 12 at most, protocol 47, dedicated, Windows, public, no mod, no VAC, bots
  const char fixed[9] = {static_cast<char>(c.players), 0x0C, 0x2F, 'D', 'W', 0, 0, 0, static_cast<char>(c.bots)};
  r.append(fixed, 9);
  return r;
}

// The remote console on the query's port: "challenge rcon" is answered
// with a number, "rcon <number> "<password>" <command>" runs the command
// when the password is RCON.TXT's first line (no file: none is right) and
// the number the one handed out. Each datagram appends
// "pid=<id>|got=<challenge|rcon>|password=<good|bad>|command=<command>" to
// RCON.LOG; the password itself is never written.
bool Rcon(SOCKET s, const std::string& folder, const std::string& d, const sockaddr_in& from, int fromLen) {
  static const std::string head("\xFF\xFF\xFF\xFF", 4);
  if (d.compare(0, 4, head) != 0) return false;
  const std::string body = d.substr(4);
  static const unsigned long number = 1000000 + GetCurrentProcessId();
  const std::string pid = std::to_string(GetCurrentProcessId());
  auto reply = [&](const std::string& r) {
    const std::string out = head + r;
    sendto(s, out.data(), static_cast<int>(out.size()), 0, reinterpret_cast<const sockaddr*>(&from), fromLen);
  };
  if (body.rfind("challenge rcon", 0) == 0) {
    reply("challenge rcon " + std::to_string(number) + "\n");
    AppendLine(folder + "RCON.LOG", "pid=" + pid + "|got=challenge\r\n");
    return true;
  }
  if (body.rfind("rcon ", 0) != 0) return false;
  const char* p = body.c_str() + 5;
  char* end = nullptr;
  const unsigned long given = strtoul(p, &end, 10);
  std::string password, command;
  if (end && *end == ' ') {
    p = end + 1;
    if (*p == '"') {
      const char* close = strchr(p + 1, '"');
      if (close) {
        password.assign(p + 1, close);
        p = close + 1;
      } else {
        p += strlen(p);
      }
    } else {
      const char* blank = strchr(p, ' ');
      password.assign(p, blank ? blank : p + strlen(p));
      p = blank ? blank : p + strlen(p);
    }
    while (*p == ' ') ++p;
    command = p;
    while (!command.empty() && (command.back() == '\n' || command.back() == '\0')) command.pop_back();
  }
  std::string right = ReadText(folder + "RCON.TXT");
  right = right.substr(0, right.find_first_of("\r\n"));
  const bool good = given == number && !right.empty() && password == right;
  AppendLine(folder + "RCON.LOG", "pid=" + pid + "|got=rcon|password=" + (good ? "good" : "bad") +
                                      "|command=" + command + "\r\n");
  if (given != number) {
    reply("lBad challenge.\n");
  } else if (!good) {
    reply("lBad rcon_password.\n");
  } else {
    reply("l" + RunCommand(folder, "rcon", command));
  }
  return true;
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
  local.sin_addr.s_addr = htonl(me.address);
  local.sin_port = htons(me.port);
  // A server just terminated may still hold the port for a moment.
  while (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) Sleep(100);
  // Where each request was sent: a platform that binds an interface's
  // address as every address of that interface (Wine does, for the loopback
  // network) would otherwise answer a request to 127.0.0.1 that a server on
  // 127.0.0.2 never hears.
  DWORD on = 1;
  setsockopt(s, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on);
  LPFN_WSARECVMSG recvMsg = nullptr;
  GUID recvMsgId = WSAID_WSARECVMSG;
  WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &recvMsgId, sizeof recvMsgId, &recvMsg, sizeof recvMsg, &returned,
           nullptr, nullptr);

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
    int n = SOCKET_ERROR;
    bool elsewhere = false;  // sent to another address than the one it serves
    if (recvMsg) {
      char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
      WSABUF data{sizeof buf, buf};
      WSAMSG msg{};
      msg.name = reinterpret_cast<sockaddr*>(&from);
      msg.namelen = fromLen;
      msg.lpBuffers = &data;
      msg.dwBufferCount = 1;
      msg.Control = {sizeof control, control};
      DWORD got = 0;
      if (recvMsg(s, &msg, &got, nullptr, nullptr) == 0) {
        n = static_cast<int>(got);
        fromLen = msg.namelen;
        for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&msg); c; c = WSA_CMSG_NXTHDR(&msg, c))
          if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
            elsewhere = reinterpret_cast<IN_PKTINFO*>(WSA_CMSG_DATA(c))->ipi_addr.s_addr != htonl(me.address);
      }
    } else {
      n = recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    }
    if (n == SOCKET_ERROR) {
      Sleep(10);
      continue;
    }
    if (elsewhere) {
      char line[256];
      snprintf(line, sizeof line, "pid=%lu|port=%u|got=elsewhere|sent=none\r\n", GetCurrentProcessId(), me.port);
      AppendLine(me.folder + "QUERY.LOG", line);
      continue;
    }
    if (Rcon(s, me.folder, std::string(buf, n), from, fromLen)) continue;
    const bool isRequest = n >= kRequestSize && memcmp(buf, kRequest, kRequestSize) == 0;
    const char* got = !isRequest                                                  ? "bad"
                      : n == kRequestSize                                         ? "plain"
                      : n == kRequestSize + 4 && !memcmp(buf + kRequestSize, challenge, 4) ? "challenged"
                                                                                  : "stale";
    std::string sent = "none";
    if (isRequest && !silentEngine && !Exists(me.folder + "SILENT.TXT") && !heldByBox) {
      auto reply = [&](const std::string& d) {
        sendto(s, d.data(), static_cast<int>(d.size()), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
      };
      if (strcmp(got, "challenged") == 0) {
        counts = ReadCounts(me.folder + "PLAYERS.TXT", counts);
        const std::string name = HostName(me.folder);
        sent = "info";
        if (Exists(me.folder + "GOLDSRC.TXT")) {
          reply(GoldSrcInfo(me.port, counts, name));
          sent = "m+info";
        }
        reply(SourceInfo(me.port, counts, name));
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

// Just past the first blank-separated parameter spelled `name` (any letter
// case), or null.
const char* AfterWord(const char* cmd, const char* name) {
  const size_t len = strlen(name);
  for (const char* p = cmd;;) {
    while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    if (!*p) return nullptr;
    const char* start = p;
    while (*p && static_cast<unsigned char>(*p) > ' ') ++p;
    if (static_cast<size_t>(p - start) == len && _strnicmp(start, name, len) == 0) return p;
  }
}

bool HasWord(const char* cmd, const char* name) { return AfterWord(cmd, name) != nullptr; }

// The value after the first parameter spelled `name` (any letter case).
bool SwitchValue(const char* cmd, const char* name, unsigned long long& value) {
  const char* p = AfterWord(cmd, name);
  if (!p) return false;
  char* end = nullptr;
  value = strtoull(p, &end, 10);
  return end != p;
}

// The number after the first "-port" among the blank-separated parameters.
unsigned short PortFromCommandLine(const char* cmd) {
  unsigned long long n = 0;
  return SwitchValue(cmd, "-port", n) && n >= 1 && n <= 65535 ? static_cast<unsigned short>(n) : 27015;
}

// The address after the first "+ip", when it is four dotted decimals on the
// loopback network; 127.0.0.1 otherwise.
unsigned long AddressFromCommandLine(const char* cmd) {
  const char* p = AfterWord(cmd, "+ip");
  if (!p) return INADDR_LOOPBACK;
  while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
  unsigned long parts[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (i && *p++ != '.') return INADDR_LOOPBACK;
    char* end = nullptr;
    parts[i] = strtoul(p, &end, 10);
    if (end == p || parts[i] > 255) return INADDR_LOOPBACK;
    p = end;
  }
  if (*p && static_cast<unsigned char>(*p) > ' ') return INADDR_LOOPBACK;
  if (parts[0] != 127) return INADDR_LOOPBACK;
  return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
}

struct ConDebug {
  std::string folder;
  unsigned long rate = 1;       // lines a second
  unsigned long long last = 0;  // the last line before it exits; 0: never
  unsigned long width = 0;      // each line padded to this many bytes
};

// One line, as the real server appends it: open, append, close.
void AppendConsoleLine(const ConDebug& c, const std::string& line) {
  unsigned refused = 0;
  for (;;) {
    HANDLE h = CreateFileA("qconsole.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(h);
      break;
    }
    ++refused;
    Sleep(0);
  }
  if (refused) {
    char note[96];
    snprintf(note, sizeof note, "pid=%lu|refused=%u\r\n", GetCurrentProcessId(), refused);
    AppendLine(c.folder + "CONDEBUG.LOG", note);
  }
}

DWORD WINAPI WriteConsoleLog(void* arg) {
  const ConDebug& c = *static_cast<ConDebug*>(arg);
  const unsigned long long started = GetTickCount64();
  unsigned long long n = 0;
  for (;;) {
    // As many lines as the rate owes by now, then a short sleep.
    const unsigned long long due = (GetTickCount64() - started) * c.rate / 1000 + 1;
    while (n < due) {
      ++n;
      char line[512];
      int len = snprintf(line, sizeof line, "pid=%lu n=%llu 控制台第%llu行 ", GetCurrentProcessId(), n, n);
      std::string text(line, static_cast<size_t>(len));
      if (text.size() + 1 < c.width) text.append(c.width - text.size() - 1, '.');
      AppendConsoleLine(c, text + "\n");
      if (c.last && n >= c.last) ExitProcess(3);
    }
    Sleep(5);
  }
}

bool ValidHandle(HANDLE h) {
  DWORD flags = 0;
  return h && GetHandleInformation(h, &flags);
}

int InheritableHandles() {
  int n = 0;
  for (uintptr_t v = 4; v < 0x4000; v += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags) && (flags & HANDLE_FLAG_INHERIT)) ++n;
  }
  return n;
}

struct Console {
  std::string folder;
  std::string commandLine;
  HANDLE file = nullptr, parent = nullptr, child = nullptr;
};

constexpr int kColumns = 80;

class Screen {
 public:
  explicit Screen(int height) { Resize(height); }
  int Height() const { return static_cast<int>(rows_.size()) + 1; }
  void Resize(int height) {
    height = height < 2 ? 2 : height > 2000 ? 2000 : height;
    rows_.resize(height - 1, Blank());
  }
  // Below the status row, scrolling up; a long text wraps.
  void Print(const std::string& text) {
    for (size_t at = 0; at == 0 || at < text.size(); at += kColumns) {
      rows_.pop_front();
      rows_.push_back(Padded(text.substr(at, kColumns)));
    }
  }
  void Status(const std::string& text) { status_ = Padded(text); }
  const std::string& Row(int i) const { return i == 0 ? status_ : rows_[i - 1]; }

 private:
  static std::string Blank() { return std::string(kColumns, ' '); }
  static std::string Padded(std::string s) {
    s.resize(kColumns, ' ');
    return s;
  }
  std::string status_ = Blank();
  std::deque<std::string> rows_;
};

int32_t Slot(const char* view, int i) {
  int32_t v;
  memcpy(&v, view + 4 * i, 4);
  return v;
}
void SetSlot(char* view, int i, int32_t v) { memcpy(view + 4 * i, &v, 4); }

DWORD WINAPI ServeConsole(LPVOID param) {
  const Console& me = *static_cast<Console*>(param);
  char* view = static_cast<char*>(MapViewOfFile(me.file, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return 1;
  MEMORY_BASIC_INFORMATION mbi{};
  VirtualQuery(view, &mbi, sizeof mbi);
  const size_t size = mbi.RegionSize;
  const DWORD pid = GetCurrentProcessId();
  Screen screen(25);
  screen.Print("Stand-in HLDS console, pid " + std::to_string(pid));
  screen.Print(me.commandLine);
  std::string editLine;
  unsigned frames = 0;
  DWORD lastStatus = GetTickCount() - 1000;
  for (;;) {
    DWORD w = WaitForSingleObject(me.parent, 100);
    if (GetTickCount() - lastStatus >= 500) {
      lastStatus = GetTickCount();
      char status[128];
      snprintf(status, sizeof status, "pid %lu  fps 100.0  players 0/12  map de_dust2  frame %u", pid, ++frames);
      screen.Status(status);
    }
    if (w != WAIT_OBJECT_0) continue;
    std::string control = ReadText(me.folder + "CONSOLE.TXT");
    if (control.rfind("never", 0) == 0) continue;
    if (control.rfind("slow", 0) == 0) Sleep(strtoul(control.c_str() + 4, nullptr, 10));
    int32_t result = 1;
    switch (Slot(view, 0)) {
      case 2: {  // keystrokes: printable ASCII kept, a newline is Enter
        for (const char* c = view + 4; c < view + size && *c; ++c) {
          if (*c == '\n') {
            screen.Print("] " + editLine);
            AppendLine(me.folder + "COMMANDS.LOG", "pid=" + std::to_string(pid) + "|line=" + editLine + "\r\n");
            RunCommand(me.folder, "console", editLine);
            editLine.clear();
          } else if (*c >= 0x20 && *c <= 0x7E) {
            editLine += *c;
          }
        }
        break;
      }
      case 3: {  // rows slot 1..slot 2
        int first = Slot(view, 1), last = Slot(view, 2);
        // Refused rather than overrun: the test sees a bad range as a failure.
        if (first < 0 || last < first || last >= screen.Height() ||
            4 + static_cast<size_t>(last - first + 1) * kColumns > size) {
          result = 0;
          break;
        }
        for (int r = first; r <= last; ++r)
          memcpy(view + 4 + static_cast<size_t>(r - first) * kColumns, screen.Row(r).data(), kColumns);
        break;
      }
      case 4:
        SetSlot(view, 1, screen.Height());
        break;
      case 5:
        screen.Resize(Slot(view, 1));
        break;
      default:
        result = 0;
    }
    SetSlot(view, 0, result);
    SetEvent(me.child);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  FILETIME began{};
  GetSystemTimePreciseAsFileTime(&began);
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
  const unsigned long long beganAt =
      (static_cast<unsigned long long>(began.dwHighDateTime) << 32) | began.dwLowDateTime;
  DWORD_PTR own = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &own, &system);
  snprintf(line, sizeof line,
           "pid=%lu|cmd=%s|cwd=%s|flags=%lx|show=%u|created=%llx|began=%llx|affinity=%llx|system=%llx|priority=%lx\r\n",
           GetCurrentProcessId(), GetCommandLineA(), cwd, si.dwFlags, si.wShowWindow, createdAt, beganAt,
           static_cast<unsigned long long>(own), static_cast<unsigned long long>(system),
           GetPriorityClass(GetCurrentProcess()));
  AppendLine(folder + "HLDS.LOG", line);

  unsigned long long hfile = 0, hparent = 0, hchild = 0;
  const char* cmd = GetCommandLineA();
  static Console console{folder, cmd};
  if (SwitchValue(cmd, "-HFILE", hfile) && SwitchValue(cmd, "-HPARENT", hparent) &&
      SwitchValue(cmd, "-HCHILD", hchild)) {
    console.file = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(hfile));
    console.parent = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(hparent));
    console.child = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(hchild));
    auto okay = [](HANDLE h) { return ValidHandle(h) ? "ok" : "bad"; };
    const int inheritable = InheritableHandles();
    snprintf(line, sizeof line, "pid=%lu|hfile=%s|hparent=%s|hchild=%s|inheritable=%d\r\n", GetCurrentProcessId(),
             okay(console.file), okay(console.parent), okay(console.child), inheritable);
    AppendLine(folder + "HANDLES.LOG", line);
  }

  DWORD code = 0;
  if (ReadExitCode(folder + "EXITCODE.TXT", code)) return static_cast<int>(code);
  if (Exists(folder + "ENGINE.TXT")) {
    const std::string engine = ReadText(folder + "swds.dll");
    snprintf(line, sizeof line, "pid=%lu|engine=%s\r\n", GetCurrentProcessId(),
             engine.substr(0, engine.find_first_of("\r\n")).c_str());
    AppendLine(folder + "ENGINE.LOG", line);
    if (!Exists(folder + "swds.dll")) return 1;
    silentEngine = engine.find("silent") != std::string::npos;
  }

  if (HasWord(cmd, "-condebug")) {
    static ConDebug conDebug{folder};
    if (FILE* f = fopen((folder + "CONDEBUG.TXT").c_str(), "rb")) {
      if (fscanf(f, "%lu %llu %lu", &conDebug.rate, &conDebug.last, &conDebug.width) < 1) conDebug.rate = 1;
      fclose(f);
    }
    if (conDebug.rate == 0) conDebug.rate = 1;
    CloseHandle(CreateThread(nullptr, 0, WriteConsoleLog, &conDebug, 0, nullptr));
  }

  if (console.file && ValidHandle(console.file))
    CloseHandle(CreateThread(nullptr, 0, ServeConsole, &console, 0, nullptr));

  // On a thread of its own, so the message loop below stays as it was.
  static Responder responder{folder, PortFromCommandLine(GetCommandLineA()), AddressFromCommandLine(GetCommandLineA())};
  CloseHandle(CreateThread(nullptr, 0, Respond, &responder, 0, nullptr));

  HWND w = Exists(folder + "DIALOG.TXT")
               ? MainDialog(folder)
               : CreateWindowExA(0, "STATIC", "Stand-in HLDS", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                                 120, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // The show value the launcher passed, applied explicitly: Wine's
  // SW_SHOWDEFAULT does not look at the startup information.
  ShowWindow(w, (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL);
  bool windowShown = false;
  for (;;) {
    if (Exists(folder + "FATAL.TXT")) ShowFatalBox(folder);
    if (!windowShown && Exists(folder + "WINDOW.TXT")) {
      ShowOrdinaryWindow(folder);
      windowShown = true;
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
  }
}
