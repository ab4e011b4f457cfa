// Stand-in for the game's console client, for tests. It takes the same "+"
// commands (+force_install_dir <folder>, +login anonymous, +app_info_update 1,
// +app_info_print 90, +app_update 90 [-beta <branch>] [validate], +quit),
// prints the client's own lines, and writes what the client writes: the app
// info it keeps in appcache\appinfo.vdf beside itself (made only when there
// is none, and printed from there: as the real client answers from that
// cache, a check must remove it first), and the
// app manifest steamapps\appmanifest_90.acf with the installed build, plus
// the engine library swds.dll naming the build, in the install folder.
//
// Every run appends one line to STEAMCMD.LOG beside it:
//   pid=<id>|args=<command line>|cwd=<working folder>|stdin=<eof|data|console|pipe|none>
// (stdin: what a first read of its standard input gave; the null device
// gives eof).
//
// STEAMCMD.TXT beside it chooses what it does, one "word value" a line:
//   mode success          installs the branch's build (the default)
//   mode disk             the update fails with state 0x202, exit code 8
//   mode appinfo_timeout  the app info never comes: exit code 1
//   mode missing_file     reports success and writes the manifest, but the
//                         engine library is missing
//   mode silent_server    installs the build, its engine library reading
//                         "build <n> silent": the server's stand-in, told by
//                         its ENGINE.TXT to load it, then answers no query
//   mode hang             waits for input that never comes (after the null
//                         device's end of file too), until it is ended
//   mode hang_update      checks as in success, but an update writes the new
//                         engine library (swds.dll saying "build <n> partial"),
//                         starts a helper of its own (itself with "-helper":
//                         it only waits, and writes its pid to STEAMCMD.HELPER
//                         beside it, logging no run) and then waits as hang
//                         does, without a manifest
//   runs <n>              an update needs n runs: the first n-1 report
//                         success and leave the old manifest (STEAMCMD.RUNS
//                         beside it counts them)
//   <branch> <build>      the build a branch offers; public is 101 unless told
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

std::string OwnFolder() {
  char path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\') + 1);
}

std::string ReadText(const std::string& file) {
  std::string text;
  if (FILE* f = fopen(file.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    fclose(f);
  }
  return text;
}

void WriteText(const std::string& file, const std::string& text, const char* how = "wb") {
  if (FILE* f = fopen(file.c_str(), how)) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
}

struct Setup {
  std::string mode = "success";
  int runs = 1;
  std::map<std::string, std::string> builds{{"public", "101"}};
};

Setup ReadSetup(const std::string& folder) {
  Setup s;
  const std::string text = ReadText(folder + "STEAMCMD.TXT");
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    const std::string word = line.substr(0, sp), value = line.substr(sp + 1);
    if (word == "mode") s.mode = value;
    else if (word == "runs") s.runs = atoi(value.c_str());
    else s.builds[word] = value;
  }
  return s;
}

std::string AppInfo(const Setup& s) {
  std::string out = "\"90\"\n{\n\t\"common\"\n\t{\n\t\t\"name\"\t\t\"Dedicated Server\"\n\t}\n";
  out += "\t\"depots\"\n\t{\n\t\t\"branches\"\n\t\t{\n";
  for (const auto& [branch, build] : s.builds)
    out += "\t\t\t\"" + branch + "\"\n\t\t\t{\n\t\t\t\t\"buildid\"\t\t\"" + build + "\"\n\t\t\t}\n";
  return out + "\t\t}\n\t}\n}\n";
}

std::string Manifest(const std::string& build) {
  return "\"AppState\"\n{\n\t\"appid\"\t\t\"90\"\n\t\"buildid\"\t\t\"" + build +
         "\"\n\t\"StateFlags\"\t\t\"4\"\n}\n";
}

// What a first read of standard input gives; a console or a pipe is only
// named, as a read there would wait for somebody.
const char* FirstInput() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!in || in == INVALID_HANDLE_VALUE) return "none";
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode)) return "console";
  if (GetFileType(in) == FILE_TYPE_PIPE) return "pipe";
  char c;
  DWORD got = 0;
  if (!ReadFile(in, &c, 1, &got, nullptr)) return "none";
  return got == 0 ? "eof" : "data";
}

void Say(const std::string& line) {
  fputs((line + "\n").c_str(), stdout);
  fflush(stdout);
}

}  // namespace

// A helper the client starts and leaves running, as the real one's
// self-updater or crash reporter may: it only waits to be ended.
void StartHelper() {
  char self[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command = "\"" + std::string(self, n) + "\" -helper";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

int main(int argc, char** argv) {
  const std::string own = OwnFolder();
  if (argc == 2 && std::string(argv[1]) == "-helper") {
    WriteText(own + "STEAMCMD.HELPER", std::to_string(GetCurrentProcessId()));
    for (;;) Sleep(1000);
  }
  const Setup setup = ReadSetup(own);
  char cwd[MAX_PATH * 4] = {};
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const char* input = FirstInput();
  char line[8192];
  snprintf(line, sizeof line, "pid=%lu|args=%s|cwd=%s|stdin=%s\r\n", GetCurrentProcessId(), GetCommandLineA(), cwd,
           input);
  WriteText(own + "STEAMCMD.LOG", line, "ab");

  Say("Steam Console Client - version 1716242052");
  Say("-- type 'quit' to exit --");
  Say("Loading Steam API...OK");

  std::string folder = cwd;
  const std::string cache = own + "appcache\\appinfo.vdf";
  for (int i = 1; i < argc; ++i) {
    const std::string cmd = argv[i];
    auto next = [&](std::string& into) {
      if (i + 1 < argc && argv[i + 1][0] != '+') {
        into = argv[++i];
        return true;
      }
      return false;
    };
    std::string value;
    if (cmd == "+force_install_dir") {
      if (next(value)) folder = value;
    } else if (cmd == "+login") {
      next(value);
      Say("Connecting anonymously to Steam Public...OK");
      if (setup.mode == "hang") {
        Say("Waiting for user info...");
        // As a client stuck at a prompt: it never goes on, whatever it reads.
        for (;;) {
          FirstInput();
          Sleep(1000);
        }
      }
      Say("Waiting for user info...OK");
    } else if (cmd == "+app_info_update") {
      next(value);
      if (setup.mode == "appinfo_timeout") {
        Say("ERROR! Timed out waiting for AppInfo update.");
        return 1;
      }
      // The cache is refreshed only when there is none: a stale one answers.
      if (GetFileAttributesA(cache.c_str()) == INVALID_FILE_ATTRIBUTES) {
        CreateDirectoryA((own + "appcache").c_str(), nullptr);
        WriteText(cache, AppInfo(setup));
      }
    } else if (cmd == "+app_info_print") {
      next(value);
      Say("AppID : 90, change number : 22577836/0, last change : Thu Mar 21 08:00:00 2024");
      fputs(ReadText(cache).c_str(), stdout);
    } else if (cmd == "+app_update") {
      next(value);
      std::string branch = "public";
      for (; i + 1 < argc && argv[i + 1][0] != '+'; ++i) {
        const std::string opt = argv[i + 1];
        if (opt == "-beta" && i + 2 < argc) branch = argv[++i + 1];
      }
      const std::string build = setup.builds.count(branch) ? setup.builds.at(branch) : setup.builds.at("public");
      if (!folder.empty() && folder.back() != '\\') folder += '\\';
      Say(" Update state (0x3) reconfiguring, progress: 0.00 (0 / 0)");
      Say(" Update state (0x61) downloading, progress: 12.50 (1048576 / 8388608)");
      Say(" Update state (0x61) downloading, progress: 100.00 (8388608 / 8388608)");
      if (setup.mode == "hang_update") {
        // Cut off mid-download: some new files are there, the manifest is not.
        WriteText(folder + "swds.dll", "build " + build + " partial\r\n");
        StartHelper();
        for (;;) {
          FirstInput();
          Sleep(1000);
        }
      }
      if (setup.mode == "disk") {
        Say("Error! App '90' state is 0x202 after update job.");
        return 8;
      }
      const int run = atoi(ReadText(own + "STEAMCMD.RUNS").c_str()) + 1;
      WriteText(own + "STEAMCMD.RUNS", std::to_string(run));
      if (run >= setup.runs) {
        CreateDirectoryA((folder + "steamapps").c_str(), nullptr);
        WriteText(folder + "steamapps\\appmanifest_90.acf", Manifest(build));
        if (setup.mode == "missing_file")
          DeleteFileA((folder + "swds.dll").c_str());
        else
          WriteText(folder + "swds.dll",
                    "build " + build + (setup.mode == "silent_server" ? " silent" : "") + "\r\n");
      }
      Say("Success! App '90' fully installed.");
    } else if (cmd == "+quit") {
      break;
    }
  }
  Say("Unloading Steam API...OK");
  return 0;
}
