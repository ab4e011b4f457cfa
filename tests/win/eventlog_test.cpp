// The restart record on the platform: the message table in Zenthrop.exe, the
// event-source registration, the failure actions, the writer.
#include <gtest/gtest.h>

#include "record/EventLog_win.h"
#include "process/ProcessApi_win.h"
#include "service/RecordSetup_win.h"
#include "support/EventLogReader.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// FormatMessageA given an exact language id looks for that language only and doesn't fall back to
// another, so a missing translation comes back as an empty text instead of the other language's.
const WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const WORD kChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// The text Event Viewer would show: the program's message for id in lang
// with the insertion strings put in; empty when there is none.
std::string Message(HMODULE program, DWORD id, WORD lang, const std::vector<std::string>& strings) {
  // Holds bare pointers into strings, one pointer-sized slot for each insertion, so strings must
  // outlive the call below.
  std::vector<DWORD_PTR> args;
  for (const std::string& s : strings) args.push_back(reinterpret_cast<DWORD_PTR>(s.c_str()));
  char buf[2048];
  // The argument-array flag makes the last parameter a plain array, hence the cast. On failure,
  // also when the text doesn't fit buf, n is 0 and the result is empty.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, program, id, lang, buf,
                           sizeof buf, args.empty() ? nullptr : reinterpret_cast<va_list*>(args.data()));
  // Built from n, not from a terminator. The loop then strips only line breaks, so a blank put in
  // by a last string of " " stays, as the full texts compared below show.
  std::string out(buf, n);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The strings stand in insertion order, the first for %1. There must be as many as the message
// uses, because FormatMessageA can't tell how long the array is and would read past its end.
struct MessageCase {
  DWORD id;
  std::vector<std::string> strings;
};

TEST(MessageTable, EveryEntryReadsInChineseAndEnglish) {
  // Mapped as data, the program's resources can be read without running any of its code.
  HMODULE program = LoadLibraryExA((wt::BinFolder() + "Zenthrop.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  // ServerRelaunched comes twice because its last string takes two shapes: a lone blank, and
  // several lines that start with their own line break.
  const MessageCase cases[] = {
      {EventId::ServiceStarted, {}},
      {EventId::ServerLaunched, {"4242", "\"C:\\服务器\\HLDS.EXE\" -game cstrike"}},
      {EventId::ServerRelaunched, {"7 (0x00000007)", "1:02:03", " "}},
      {EventId::ServerRelaunched, {"7 (0x00000007)", "1:02:03", "\r\nqconsole.log:\r\nline 1\r\n第二行"}},
      {EventId::ServerSwitchedOff, {"4242"}},
      {EventId::ServerNotAnswering, {"4242", "61", " "}},
      {EventId::DiskLow, {"C:\\hlds", "512.0 MB", "20.0 GB"}},
      {EventId::UpdateRolledBack, {"100", "101", "the install failed / 安装失败", "-"}},
      {EventId::UpdateStopped, {"100", "101", "nothing installed yet / 尚未安装", "-"}},
      {EventId::LaunchRetried, {"2 (系统找不到指定的文件。)", "1", "3"}},
      {EventId::GaveUp, {"4", "2 (系统找不到指定的文件。)"}},
      {EventId::Suppressed, {"59", "3", "60"}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(ShownEventId(c.id));
    std::string en = Message(program, c.id, kEnglish, c.strings);
    std::string zh = Message(program, c.id, kChinese, c.strings);
    ASSERT_FALSE(en.empty()) << GetLastError();
    ASSERT_FALSE(zh.empty()) << GetLastError();
    EXPECT_NE(en, zh);
    // A percent sign left over would be an insertion that was not filled in. This works only while
    // no string in the cases holds one itself.
    EXPECT_EQ(en.find('%'), std::string::npos) << en;
    EXPECT_EQ(zh.find('%'), std::string::npos) << zh;
    // The inserted strings may hold GBK bytes, so one occurrence of each is cut from a copy; what
    // remains is the message's own wording, which must be plain ASCII.
    std::string ownEnglish = en;
    for (const std::string& s : c.strings) {
      EXPECT_NE(en.find(s), std::string::npos) << en << " lacks " << s;
      EXPECT_NE(zh.find(s), std::string::npos) << zh << " lacks " << s;
      if (size_t at = ownEnglish.find(s); at != std::string::npos) ownEnglish.erase(at, s.size());
    }
    // The unsigned type matters: as a signed char a GBK byte would be negative and pass the
    // comparison.
    for (unsigned char ch : ownEnglish) EXPECT_LT(ch, 0x80) << en;
  }
  // One text in full, GBK as the program's code page gives it back.
  EXPECT_EQ(Message(program, EventId::ServerRelaunched, kChinese, {"7 (0x00000007)", "1:02:03", " "}),
            "服务器已结束（退出代码 7 (0x00000007)，运行时间 1:02:03），正在重新启动。 ");
  EXPECT_EQ(Message(program, EventId::ServerRelaunched, kEnglish, {"7 (0x00000007)", "1:02:03", " "}),
            "The server had ended (exit code 7 (0x00000007), ran for 1:02:03) and is started again. ");
  FreeLibrary(program);
}

std::string RegString(HKEY key, const char* name, DWORD* type) {
  char buf[1024];
  DWORD size = sizeof buf;
  if (RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS) return "<none>";
  return std::string(buf, size && buf[size - 1] == 0 ? size - 1 : size);
}

TEST(EventSource, RegisteredWithTheProgramAsMessageFileAndRemoved) {
  const std::string program = "C:\\游戏 服务器\\Zenthrop.exe";
  ASSERT_TRUE(InstallEventSource(program));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(RegString(key, "EventMessageFile", &type), program);
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  DWORD types = 0, size = sizeof types;
  EXPECT_EQ(RegQueryValueExA(key, "TypesSupported", nullptr, &type, reinterpret_cast<BYTE*>(&types), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  // Error (1), warning (2) and information (4) together.
  EXPECT_EQ(types, 7u);
  RegCloseKey(key);

  // A second install points the source at the program installed last.
  ASSERT_TRUE(InstallEventSource("C:\\other\\Zenthrop.exe"));
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegString(key, "EventMessageFile", &type), "C:\\other\\Zenthrop.exe");
  // Closed before the removal, so that no handle of the test's own still refers to the key when it
  // is deleted.
  RegCloseKey(key);

  ASSERT_TRUE(RemoveEventSource());
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveEventSource());  // gone already: nothing to do
  // The Application log's own key stays.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Wine's service manager accepts SERVICE_CONFIG_FAILURE_ACTIONS and keeps
// nothing (QueryServiceConfig2A answers ERROR_INVALID_LEVEL), so what the
// platform is handed is checked here against a stand-in.
struct Captured {
  int calls = 0;
  SC_HANDLE service = nullptr;
  DWORD level = 0;
  DWORD reset = 0;
  bool rebootMsgNull = false, commandNull = false;
  std::vector<SC_ACTION> actions;
} captured;

// Stands in for ChangeServiceConfig2A. It is a plain function with no context argument, so it
// reports through the global captured. Values and actions are copied out during the call, because
// the structure behind info may be gone once the caller returns.
BOOL WINAPI FakeChangeServiceConfig2(SC_HANDLE service, DWORD level, LPVOID info) {
  ++captured.calls;
  captured.service = service;
  captured.level = level;
  auto* fa = static_cast<SERVICE_FAILURE_ACTIONSA*>(info);
  captured.reset = fa->dwResetPeriod;
  captured.rebootMsgNull = fa->lpRebootMsg == nullptr;
  captured.commandNull = fa->lpCommand == nullptr;
  captured.actions.assign(fa->lpsaActions, fa->lpsaActions + fa->cActions);
  return TRUE;
}

TEST(FailureActions, RestartAfterFiveSecondsThreeTimesThenNothing) {
  // The record is global, so it is cleared before each call under test; otherwise the call count
  // would carry over.
  captured = {};
  // A made-up handle: the fake only stores it, and the test checks that the same value arrives.
  SC_HANDLE service = reinterpret_cast<SC_HANDLE>(0x1234);
  ASSERT_TRUE(SetFailureActions(service, GuardianFailurePolicy(), FakeChangeServiceConfig2));
  EXPECT_EQ(captured.calls, 1);
  EXPECT_EQ(captured.service, service);
  EXPECT_EQ(captured.level, static_cast<DWORD>(SERVICE_CONFIG_FAILURE_ACTIONS));
  // The period is in seconds: one day without a failure sets the count back to zero.
  EXPECT_EQ(captured.reset, 86400u);
  EXPECT_TRUE(captured.rebootMsgNull);
  EXPECT_TRUE(captured.commandNull);
  // The service manager repeats the last action for failures beyond the list. The closing
  // SC_ACTION_NONE therefore ends the restarts: failures one to three restart after 5000 ms, the
  // fourth and later do nothing.
  ASSERT_EQ(captured.actions.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(captured.actions[i].Type, SC_ACTION_RESTART);
    EXPECT_EQ(captured.actions[i].Delay, 5000u);
  }
  EXPECT_EQ(captured.actions[3].Type, SC_ACTION_NONE);

  captured = {};
  // A null service must be refused before the platform function is reached, hence the count of 0.
  EXPECT_FALSE(SetFailureActions(nullptr, GuardianFailurePolicy(), FakeChangeServiceConfig2));
  EXPECT_EQ(captured.calls, 0);
}

TEST(EventWriter, EntriesReachTheLogWithIdTypeAndStrings) {
  WinEventSink sink;
  sink.Write({EventId::ServerLaunched, EventType::Information, {"4242", "\"C:\\服务器\\HLDS.EXE\" -game \"a b\""}});
  sink.Write({EventId::GaveUp, EventType::Error, {"3", "2 (" + SystemErrorText(2) + ")"}});
  sink.Write({EventId::ServiceStarted, EventType::Information, {}});
  std::vector<wt::LoggedEvent> events;
  // The entries may show up with a delay, so the log is read again until three are there. The
  // exact count is checked afterwards, to catch an entry too many.
  ASSERT_TRUE(wt::WaitFor([&] { return (events = wt::ReadLoggedEvents()).size() >= 3; }, 60000))
      << wt::WineDebugOutput();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].id, EventId::ServerLaunched);
  EXPECT_EQ(events[0].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(events[0].strings, (std::vector<std::string>{"4242", "\"C:\\服务器\\HLDS.EXE\" -game \"a b\""}));
  EXPECT_EQ(events[1].id, EventId::GaveUp);
  EXPECT_EQ(events[1].type, EVENTLOG_ERROR_TYPE);
  // Only the first string is compared; the second carries the system's own error text, which
  // depends on the platform and its language.
  EXPECT_EQ(events[1].strings[0], "3");
  EXPECT_EQ(events[2].id, EventId::ServiceStarted);
  EXPECT_TRUE(events[2].strings.empty());
}

TEST(EventWriter, SystemErrorTextHasNoLineBreak) {
  // System messages normally end in a line break, which would split an entry where the text is set
  // in brackets, as in "2 (...)" above.
  std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(EventWriter, UptimeRunsFromStartToEnd) {
  std::string dir = wt::MakeFolder("evlog_uptime");
  wt::InstallProgram(dir);
  wt::Process server = wt::Start("\"" + dir + "HLDS.EXE\"", dir);
  ASSERT_TRUE(server.process);
  // Sleeps 200 ms longer than the bound checked next, to leave room for coarse timing.
  Sleep(1200);
  uint64_t running = ProcessUptimeMs(server.process.get());
  EXPECT_GE(running, 1000u);
  server.Kill();
  // Kill alone doesn't prove the end; the uptime is read only once the process has surely gone.
  // Its handle is still open, so it can still be asked.
  ASSERT_NE(server.Wait(5000), static_cast<DWORD>(STILL_ACTIVE));
  uint64_t ended = ProcessUptimeMs(server.process.get());
  // Had the count gone on, the second reading would be some 600 ms higher than the first.
  Sleep(600);
  EXPECT_EQ(ProcessUptimeMs(server.process.get()), ended);  // stopped counting at its end
  EXPECT_GE(ended, running);
  EXPECT_LT(ended, 10000u);
  EXPECT_EQ(ProcessUptimeMs(nullptr), 0u);
}

}  // namespace
