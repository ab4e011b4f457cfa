#include "app/Dispatch.h"

#include <windows.h>

#include "framework/ConsoleOut_win.h"
#include "guardian/SettingsFileWatch.h"
#include "record/EventLog_win.h"
#include "service/Instances.h"
#include "service/Registration_win.h"
#include "settings/ServerCFG.h"
#include "window/ConsoleViewer_win.h"
#include "window/Main.h"

namespace zn {

std::string SystemUpper(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

namespace {

void RecordSettingsFile(TfMain& window, const SettingsFileNote& note) {
  const FamilyMember own = InstalledGuardian(window.ScmHandle.get());
  WinEventSink(own ? own.name : InstanceName(kFirstInstance))
      .Write(SettingsFileEntry(SettingsFileOutcome(note), note.error ? SystemErrorText(note.error) : std::string()));
}

}  // namespace

// Our framework only runs in service mode, so no argument ever needs hiding
// from it.
Mode ServiceCreate(TfMain& window, SettingsFileCheck& settingsCheck, int& exitCode) {
  window.FormShow();
  const Mode mode = ChooseMode(ParamsOf(GetCommandLineA()), SystemUpper);
  std::optional<SettingsFileNote> note = mode == Mode::Service ? std::nullopt : settingsCheck.TakeNote();
  switch (mode) {
    case Mode::Service:
    case Mode::Status:  // reported before any window exists; never comes here
    case Mode::Check:   // so is this
    case Mode::Update:  // the same
      break;
    case Mode::Install:
      // Its Apply refuses a file that stayed UTF-8 before writing anything,
      // and the install goes no further: the profile functions would add a
      // GBK section of defaults beside the operator's and start the wrong
      // server. Nobody may be there to see a box: the reason is recorded
      // (the file's own entry, below) and printed to a console if any.
      try {
        window.BBInstallClick(nullptr);
      } catch (const ESettingsLeftAsUtf8& refused) {
        WriteToConsole(std::string(refused.what()) + "\r\n" + kInstallRefusedText + "\r\n", CP_ACP,
                       ConsoleStream::Error);
        if (!note) note = refused.note;
        exitCode = kInstallRefusedExitCode;
      }
      break;
    case Mode::Uninstall:
      window.BBUninstallClick(nullptr);
      break;
    case Mode::Interactive:
      if (note && note->kind == SettingsFileNote::NotConverted) window.Notice = NotConvertedMessage(*note);
      window.ShowModal();
      break;
    case Mode::Console: {
      // The copy's own instance, found as every other mode finds it. A user
      // who is no administrator gets no full-rights manager handle, but may
      // still read the registrations, and is then told the pipe refused him.
      ServiceHandle readOnly;
      SC_HANDLE scm = window.ScmHandle.get();
      if (!scm) {
        readOnly.reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
        scm = readOnly.get();
      }
      FamilyMember instance = InstalledGuardian(scm);
      ShowConsoleViewer(instance.number, instance.name, [&window] {
        sServerCFG read;
        GuardianRead(read, window.SettingsFile, window.Settings);
        return read.Console;
      });
      break;
    }
  }
  // After the action, so an install's entry goes to the source it registered.
  if (note) RecordSettingsFile(window, *note);
  return mode;
}

}  // namespace zn
