/*
 * Starts a program in a prepared folder, finds its main window and works its controls from
 * outside, through window messages and queries on the thread that owns them. Constructing a Window
 * does the whole start-up, and the other methods rely on the form it found. Calls that must not
 * block the test post their message, and the caller then waits for the effect by polling. Where a
 * message carries a pointer the platform does not translate between processes, the data goes
 * through a RemoteBuffer in the target. FolderPicker reads and moves the selection of the dialog's
 * tree the same way, by process id and window handle.
 */
#include "support/WindowDriver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <vector>

namespace wt {

namespace {

// EnumChildWindows visits nested descendants too, so controls inside group boxes or panels are
// found. The first match ends the search; null means no control has the id.
HWND FindById(HWND root, int id) {
  struct Ctx {
    int id;
    HWND found;
  } ctx{id, nullptr};
  EnumChildWindows(
      root,
      [](HWND w, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        if (GetDlgCtrlID(w) != c->id) return TRUE;
        c->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// Memory in another process, for messages whose pointers the platform does
// not carry across.
struct RemoteBuffer {
  zn::KernelHandle process;
  void* address = nullptr;
  RemoteBuffer(DWORD pid, size_t size)
      : process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid)) {
    if (process) address = VirtualAllocEx(process.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  // The body runs before the members are destroyed, so the process handle is still open for this
  // call. MEM_RELEASE requires a size of 0 and frees the whole reservation.
  ~RemoteBuffer() {
    if (address) VirtualFreeEx(process.get(), address, 0, MEM_RELEASE);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  void Write(const void* data, size_t n, size_t offset = 0) const {
    WriteProcessMemory(process.get(), static_cast<char*>(address) + offset, data, n, nullptr);
  }
  void Read(void* data, size_t n, size_t offset = 0) const {
    ReadProcessMemory(process.get(), static_cast<char*>(address) + offset, data, n, nullptr);
  }
  // The result is an address in the other process: pass it in a message, never dereference it
  // here.
  LPARAM At(size_t offset = 0) const { return reinterpret_cast<LPARAM>(static_cast<char*>(address) + offset); }
};

}  // namespace

namespace {
std::string Prepare(const std::string& name, const std::string& settings, bool withServer) {
  std::string folder = MakeFolder(name);
  InstallProgram(folder, withServer);
  if (!settings.empty()) WriteFile(folder + "ZNTP.INI", settings);
  return folder;
}
}  // namespace

// Members are initialised in declaration order, so folder must stay declared before process:
// Prepare has then copied the program and written the settings before the start.
Window::Window(const std::string& name, const std::string& settings, bool withServer)
    : folder(Prepare(name, settings, withServer)), process(Start("\"" + folder + "Zenthrop.exe\"", folder)) {
  // Each poll assigns form, so it stays null when the wait runs out.
  WaitFor([&] { return (form = FindWindowOf(process.pid, zn::kFormCaption)) != nullptr; }, 60000);
  if (!form) {
    fprintf(stderr, "no form: process %s\n", process.Wait(0) == STILL_ACTIVE ? "running" : "ended");
    for (HWND h : WindowsOf(process.pid)) {
      char cls[64] = {};
      GetClassNameA(h, cls, sizeof cls);
      fprintf(stderr, "  window %s '%s' visible=%d\n", cls, WindowText(h).c_str(), IsWindowVisible(h));
    }
  }
  // The modal loop runs once the first tab stop has the focus.
  if (form) WaitFocus(zn::ControlId::StartServer, 5000);
}

Window::~Window() {
  if (process.Wait(0) == STILL_ACTIVE) process.Kill();
}

HWND Window::Control(zn::ControlId id) const { return FindById(form, zn::DialogId(id)); }

bool Window::Checked(zn::ControlId id) const {
  return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Window::SetText(zn::ControlId id, const std::string& text) const {
  SendMessageA(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Both halves of wParam carry the scale, so 144 gives 0x00900090. The send is synchronous with a 5
// second limit, which keeps the remote rectangle allocated while the form handles it.
bool Window::SendDpiChanged(int dpi, const RECT& suggested) const {
  RemoteBuffer rect(process.pid, sizeof suggested);
  if (!rect.address) return false;
  rect.Write(&suggested, sizeof suggested);
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), rect.At(), SMTO_BLOCK, 5000, &result) != 0;
}

// GetFocus would only see the calling thread's own input state, hence the query by the form's
// thread id.
HWND Window::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

bool Window::WaitFocus(zn::ControlId id, DWORD timeoutMs) const {
  HWND want = Control(id);
  return WaitFor([&] { return Focus() == want; }, timeoutMs);
}

void Window::Key(WPARAM vk) const {
  HWND target = Focus();
  UINT scan = MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_VSC);
  // Bits 0-15 hold the repeat count and 16-23 the scan code; the release also sets bit 30 (was
  // down) and bit 31 (going up). Tab, scan code 0x0F, gives 0x000F0001 and then 0xC00F0001.
  PostMessageA(target, WM_KEYDOWN, vk, 1 | (scan << 16));
  PostMessageA(target, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

void Window::AltKey(char letter) const {
  // What TranslateMessage makes of Alt+letter: a system character, the
  // context bit telling Alt is down.
  PostMessageA(Focus(), WM_SYSCHAR, static_cast<WPARAM>(letter), 1 | (1u << 29));
}

HWND Window::WaitMessageBox(DWORD timeoutMs) const {
  return WaitForMessageBox(process.pid, "Zenthrop", timeoutMs);
}

DWORD Window::Close() {
  // Posted, so a handler that opens a message box cannot hold the test here; the wait then returns
  // STILL_ACTIVE if the program outlasts 10 seconds.
  PostMessageA(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  return process.Wait(10000);
}

FolderPicker FolderPicker::Wait(DWORD pid, const std::string& prompt, DWORD timeoutMs) {
  FolderPicker p;
  p.pid = pid;
  WaitFor(
      [&] {
        for (HWND w : WindowsOf(pid)) {
          if (!IsWindowVisible(w)) continue;
          char cls[64] = {};
          GetClassNameA(w, cls, sizeof cls);
          // Message boxes share the class #32770, so the prompt text is what identifies the
          // picker.
          if (std::string(cls) == "#32770" && FindChild(w, prompt)) {
            p.dialog = w;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return p;
}

namespace {
std::string ItemText(HWND tree, DWORD pid, LPARAM item) {
  // One remote block holds the TVITEMA followed by its text, so pszText must point at the remote
  // offset sizeof tv, not at a local array.
  RemoteBuffer remote(pid, sizeof(TVITEMA) + 1024);
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = reinterpret_cast<HTREEITEM>(item);
  tv.pszText = reinterpret_cast<char*>(remote.At(sizeof tv));
  tv.cchTextMax = 1024;
  remote.Write(&tv, sizeof tv);
  SendMessageA(tree, TVM_GETITEMA, 0, remote.At());
  char text[1024] = {};
  // Reading at most 1023 bytes leaves the last zero of text in place as terminator.
  remote.Read(text, sizeof text - 1, sizeof tv);
  return text;
}
}  // namespace

std::string FolderPicker::Selected() const {
  HWND tree = FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr);
  if (!tree) return {};
  auto item = static_cast<LPARAM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  return item ? ItemText(tree, pid, item) : std::string();
}

std::string FolderPicker::SettledSelection() const {
  std::string last = Selected();
  DWORD since = GetTickCount(), start = since;
  // A change restarts the 300 ms quiet period: one last seen at 200 ms returns at about 500 ms.
  // After 5 seconds the latest value is returned even if still moving.
  while (GetTickCount() - start < 5000) {
    Sleep(50);
    std::string now = Selected();
    if (now != last) {
      last = now;
      since = GetTickCount();
    } else if (GetTickCount() - since >= 300) {
      break;
    }
  }
  return last;
}

bool FolderPicker::SelectItem(const std::string& text) const {
  SettledSelection();  // our choice must not be overtaken by the picker's start-up
  HWND tree = FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr);
  if (!tree) return false;
  // Depth first through the items the tree holds so far.
  LPARAM found = 0;
  std::vector<LPARAM> pending{static_cast<LPARAM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0))};
  while (!pending.empty() && !found) {
    LPARAM item = pending.back();
    pending.pop_back();
    // A whole row of siblings is tested before any children, and the last pushed child row comes
    // next: roots A and B with children A1 and B1 are visited A, B, B1, A1. An empty tree gives a
    // zero item and the loop is skipped.
    for (; item && !found; item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
      if (ItemText(tree, pid, item).find(text) != std::string::npos) found = item;
      if (LPARAM child = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, item)) pending.push_back(child);
    }
  }
  if (!found) return false;
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, found);
  return WaitFor([&] { return Selected().find(text) != std::string::npos; }, 3000);
}

void FolderPicker::Ok() const { PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }
void FolderPicker::Cancel() const { PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); }

bool FolderPicker::WaitClosed(DWORD timeoutMs) const {
  return WaitFor([&] { return !IsWindow(dialog); }, timeoutMs);
}

}  // namespace wt
