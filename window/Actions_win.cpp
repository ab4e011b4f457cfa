// The window's remaining actions: the folder picker, the retry toggle, the
// help box and the link line.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "framework/Application.h"
#include "framework/Handle_win.h"
#include "guardian/ServerProgram.h"
#include "window/Forum.h"
#include "window/HelpText.h"
#include "window/Main.h"

namespace zn {

namespace {

bool IsDirectory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

int CALLBACK PreselectStartFolder(HWND picker, UINT message, LPARAM, LPARAM startFolder) {
  if (message == BFFM_INITIALIZED) SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, startFolder);
  return 0;
}

}  // namespace

void TfMain::SelectPathClick() {
  const std::string start = Text(CSSPath);
  char displayName[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = AppHandle;
  bi.pidlRoot = nullptr;  // the desktop
  bi.pszDisplayName = displayName;
  bi.lpszTitle = "请选择CS服务器所在文件夹";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  // Preselect only a folder that exists: the picker would otherwise open
  // on whatever part of a stale path it can still find.
  if (IsDirectory(start)) {
    bi.lpfn = PreselectStartFolder;
    bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
  }

  UINT oldErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);  // no "insert a disk" boxes while browsing
  DisableTaskWindows();
  TaskMemory<ITEMIDLIST> item(SHBrowseForFolderA(&bi));
  EnableTaskWindows();
  SetErrorMode(oldErrorMode);
  if (!item) return;  // cancelled: nothing changes
  char folder[MAX_PATH * 2] = {};
  if (!SHGetPathFromIDListA(item.get(), folder)) folder[0] = '\0';  // not a folder on disk: refused below

  // Nothing is written here: the folder reaches the file with Apply or install.
  if (ServerPresentOnDisk(folder))
    SetText(CSSPath, folder);
  else
    ShowMessage("服务器路径错误！");
}

void TfMain::AutoRetrayClick() {
  bool on = Checked(AutoRetray);
  EnableWindow(RetrayCount, on);
  if (on && Showing()) SendMessageA(Handle, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(RetrayCount), TRUE);
}

void TfMain::BBHelpClick() { ShowMessage(JoinHelpText(HelpLines)); }

void TfMain::StaticText1Click() {
  ShellExecuteA(nullptr, "open", std::string(ForumUrl()).c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace zn
