#include <windows.h>
#include <ole2.h>

#include <exception>

#include "alerts/Alerts_win.h"
#include "app/CheckCommand_win.h"
#include "app/Dispatch.h"
#include "app/ServerConsole_win.h"
#include "app/ServerWatches_win.h"
#include "app/UpdateRequest_win.h"
#include "framework/Application.h"
#include "framework/PipeChannel_win.h"
#include "record/EventLog_win.h"
#include "guardian/Unit1.h"
#include "rcon/RconSocket_win.h"
#include "serverlog/LogFiles_win.h"
#include "serverlog/ServerLog.h"
#include "service/Instances.h"
#include "service/Registration_win.h"
#include "status/GuardianStatus_win.h"
#include "status/StatusCommand_win.h"
#include "settings/SettingsEncoding_win.h"
#include "window/Main.h"

using namespace zn;

// The one place where the parts meet: the window, the guardian service, the
// registration the guardian removes itself with and the guardian's sinks.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int exitCode = 0;
  try {
    // A report needs no window: it is gathered, written and done. A program
    // started without a console shows it in a message box.
    const std::vector<std::string> params = ParamsOf(GetCommandLineA());
    const Mode chosen = ChooseMode(params, SystemUpper);
    if (chosen == Mode::Status) return RunStatus(params, StatusOutput::ConsoleOrBox);
    // So does the settings file's check.
    if (chosen == Mode::Check) return RunCheck(true);
    if (chosen == Mode::Update) return RunUpdateRequest(StatusOutput::ConsoleOrBox, ExePath());
    OleInitialize(nullptr);  // the folder picker needs it on this thread
    // Before the window loads the file: one saved as UTF-8 is GBK by then.
    static SettingsFileCheck settingsCheck(WinSettingsFileBytes::Instance(), ProgramFolder() + kSettingsFileName);
    settingsCheck.Look();
    fMain = new TfMain();
    fMain->SettingsCheck = &settingsCheck;
    ZNTP = new TZNTP(fMain->SettingsFile.FileName(), fMain->Settings, [] { fMain->BBUninstallClick(nullptr); });
    ZNTP->WatchSettingsFile(settingsCheck);
    // Interactive until the dispatch has chosen: an action that throws
    // leaves no service to run.
    Mode mode = Mode::Interactive;
    try {
      mode = ServiceCreate(*fMain, settingsCheck, exitCode);
    } catch (const std::exception& e) {
      ShowException(e);
    }
    if (mode == Mode::Service) {
      // Which instance this copy is, is found from the registrations, as
      // every other mode finds it: nothing on the command line says so.
      std::string name = GuardianServiceName(fMain->ScmHandle.get());
      ZNTP->Rename(name, InstanceDisplayName(InstanceNumber(name)));
      // The server's watches, then the settings file's: a further watch is
      // one more line here, placed by when it must be asked.
      static ServerWatches watches;
      watches.AddTo(*ZNTP);
      ZNTP->AddWatch(ZNTP->SettingsFileWatcher());
      // Who is told what happened, in this order: the restart record, under
      // the instance's own source. A further listener is one more line here.
      ZNTP->AddSink(GuardianEvents(name));
      // The local channel, one per instance, with the verbs of whoever serves
      // one: the server's console for its viewers, and /Status's figures.
      static ChannelVerbs verbs;
      static ServerConsole console(verbs);
      ZNTP->AddLaunchExtra(console.Launch());
      ZNTP->AddSink(console.Sink());
      ZNTP->AddWatch(console.Watch());
      // The ends the guardian chooses ask the server to quit first, through
      // its console, else its remote console; the latter tells its faults.
      static RconLines rcon(WinRconSocket::Make, ReadWholeFile, [](std::string_view t) { return AnsiToUtf8(t); });
      ZNTP->AddWatch(rcon);
      static FirstLinesThatReach serverLines({&console.Lines(), &rcon});
      ZNTP->SetServerLines(serverLines);
      // Those still on when a restart or an update has waited are warned.
      watches.Restarts.WarnThrough(serverLines);
      watches.Updates.WarnThrough(serverLines);
      // The server's console log: its switch after the console's, its
      // rotation and its last lines for the sinks told of an end.
      static WinLogFiles logFiles;
      static ServerLog serverLog(logFiles);
      ZNTP->AddLaunchExtra(serverLog);
      ZNTP->AddWatch(serverLog);
      // The figures: told as a sink, and shown every tick as a watch that
      // never asks for an end (last, so it sees what the others decided).
      auto* status = new GuardianStatus(name);
      ZNTP->AddSink(status->Sink());
      ZNTP->AddWatch(status->Sink());
      status->Serve(verbs);
      // "Zenthrop /Update": a check now, which still waits for an empty server.
      verbs.Register(kUpdateVerb, [](std::string_view) {
        return watches.Updates.AskCheck() ? ChannelAnswer::Ok() : ChannelAnswer::Error(kUpdatesOff);
      });
      // A name another process holds is recorded, once, and asked for again
      // every second on the channel's own thread: the guardian guards on.
      static std::string pipeName = ChannelPipeName(name);
      static WinEventSink channelRecord(name);
      static PipeChannelServer channel;
      channel.Start(pipeName, verbs, [](DWORD error) {
        channelRecord.Write(ChannelNameTakenEntry(pipeName, ErrorText(error, SystemErrorText(error))));
      });
      // The alerts, which go by the guardian's own read of the settings.
      ZNTP->AddSink(GuardianAlerts(name, []() -> const sServerCFG& { return ZNTP->CurrentSettings(); }));
      ZNTP->Run();
    }
  } catch (const std::exception& e) {
    ShowStartupException(e);
  }
  return exitCode;
}
