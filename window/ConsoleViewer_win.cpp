#include "window/ConsoleViewer_win.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/Application.h"
#include "framework/Handle_win.h"
#include "framework/PipeChannel_win.h"
#include "service/GuardianChannel_win.h"
#include "console/ConsoleRelay.h"
#include "window/ConsoleView.h"
#include "window/Dpi_win.h"
#include "window/Layout.h"
#include "window/Pictures_win.h"
#include "window/Scale.h"

namespace zn {
namespace {

constexpr char kViewerClass[] = "TfConsole";
constexpr DWORD kViewerStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr UINT kAnswerMessage = WM_APP + 1;
constexpr DWORD kRefreshMs = 500;
// Above the guardian's own bound for a typed line, so its answer, whatever
// it is, comes back rather than a time-out that leaves the line's fate unknown.
constexpr DWORD kTypeTimeoutMs = static_cast<DWORD>(ConsoleRelay::kLineAnswerWithin.count()) + 2000;
constexpr DWORD kScreenTimeoutMs = 2000;
constexpr int kMargin = 6;
constexpr int kVisibleRows = 30;

// What the channel's thread hands the window, one posted message each.
struct Answer {
  bool screen = false;  // the answer to a screen request; else to a typed line
  bool reached = false;  // the guardian answered at all
  bool delivered = false;  // the request reached the guardian whole
  ViewerFault fault = ViewerFault::NoAnswer;
  ChannelAnswer answer;
};

// The channel's side of the viewer: one thread connects, asks for the screen
// twice a second and types the lines the window queues, and posts every
// answer to the window.
class ViewerChannel {
 public:
  ViewerChannel(HWND window, std::string serviceName) : window_(window), serviceName_(std::move(serviceName)) {
    thread_ = std::thread(&ViewerChannel::Run, this);
  }
  ~ViewerChannel() {
    {
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Type(std::string line) {
    {
      std::lock_guard<std::mutex> g(lock_);
      lines_.push_back(std::move(line));
    }
    wake_.notify_all();
  }

 private:
  void Post(std::unique_ptr<Answer> a) {
    if (PostMessageA(window_, kAnswerMessage, 0, reinterpret_cast<LPARAM>(a.get()))) a.release();
  }
  static ViewerFault FaultOf(ChannelFault f) {
    switch (f) {
      case ChannelFault::NotFound:
        return ViewerFault::NotRunning;
      case ChannelFault::AccessDenied:
        return ViewerFault::AccessDenied;
      case ChannelFault::Impostor:
        return ViewerFault::NotTheGuardian;
      default:
        return ViewerFault::NoAnswer;
    }
  }
  ChannelFault Ask(PipeChannelClient& client, const char* verb, const std::string& payload, Answer& a,
                   DWORD timeoutMs) {
    // Nothing, not even the screen's request, goes to a pipe that another
    // process serves: the lines typed here may hold passwords.
    ChannelFault f =
        client.Connected() ? ChannelFault::None : ConnectToGuardian(client, serviceName_, kScreenTimeoutMs);
    if (f != ChannelFault::None) return f;
    f = client.Ask(verb, payload, a.answer, timeoutMs);
    a.delivered = client.Written();
    return f;
  }
  // A connection the guardian has closed meanwhile fails at the write: the
  // line surely went nowhere, so it is tried once more on a new one.
  ChannelFault TypeLine(PipeChannelClient& client, const std::string& line, Answer& a) {
    const bool wasConnected = client.Connected();
    ChannelFault f = Ask(client, kVerbType, line, a, kTypeTimeoutMs);
    if (f != ChannelFault::None && !a.delivered && wasConnected) f = Ask(client, kVerbType, line, a, kTypeTimeoutMs);
    return f;
  }
  void Run() {
    PipeChannelClient client;
    std::unique_lock<std::mutex> lock(lock_);
    while (!stop_) {
      std::string line;
      bool typing = !lines_.empty();
      if (typing) {
        line = std::move(lines_.front());
        lines_.pop_front();
      }
      lock.unlock();
      auto a = std::make_unique<Answer>();
      a->screen = !typing;
      ChannelFault f = typing ? TypeLine(client, line, *a) : Ask(client, kVerbScreen, "", *a, kScreenTimeoutMs);
      a->reached = f == ChannelFault::None;
      a->fault = FaultOf(f);
      Post(std::move(a));
      lock.lock();
      if (!typing)
        wake_.wait_for(lock, std::chrono::milliseconds(kRefreshMs), [this] { return stop_ || !lines_.empty(); });
    }
  }

  HWND window_;
  std::string serviceName_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::string> lines_;
  bool stop_ = false;
  std::thread thread_;
};

class Viewer {
 public:
  Viewer(int instance, std::string serviceName, std::function<bool()> consoleOn)
      : instance_(instance), serviceName_(std::move(serviceName)), consoleOn_(std::move(consoleOn)) {}
  void Run();

 private:
  static LRESULT CALLBACK ProcEntry(HWND w, UINT m, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT m, WPARAM wp, LPARAM lp);
  HWND Control(ConsoleControl c) const { return controls_[static_cast<int>(c)]; }
  int Scaled(int pixels) const { return ScaledPixels(pixels, dpi_); }
  void Build();
  void Place();
  void Send();
  void Take(const Answer& a);
  void ShowScreen(const std::string& rows);
  void Note(const std::string& text) {
    if (note_ != text) SetWindowTextA(Control(ConsoleControl::Status), (note_ = text).c_str());
  }
  std::string Input() const;
  void TakeLine(const Answer& a);

  // Why there is no pipe to reach: the copy has no service, its service is
  // not running, or it runs with the console off and so opened none.
  std::string NoPipeNote() const;

  int instance_;
  std::string serviceName_;
  std::function<bool()> consoleOn_;
  HWND window_ = nullptr;
  HWND controls_[kConsoleControlCount] = {};
  // Freed with the viewer, after Run has destroyed its window.
  Icon icon_;
  Font fixed_, font_;
  int dpi_ = kDesignDpi;
  int cellW_ = 8, cellH_ = 16;
  std::string shown_, note_;
  std::string lineNote_;  // what the last typed line came to, shown until the next screen note
  // A line that did not surely go keeps its note until the next line or an
  // edit of the input, whatever the screen's notes say meanwhile.
  bool lineNoteKept_ = false;
  bool sending_ = false;  // a line is on its way
  std::string sendingText_;
  bool settingInput_ = false;  // the viewer itself changes the input
  int lastTextRow_ = -1;       // of the screen shown
  std::unique_ptr<ViewerChannel> channel_;
  bool closed_ = false;
};

LRESULT CALLBACK Viewer::ProcEntry(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    auto* self = static_cast<Viewer*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    self->window_ = w;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Viewer*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  return self ? self->Handle(m, wp, lp) : DefDlgProcA(w, m, wp, lp);
}

void Viewer::Build() {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  icon_ = MakeIcon(kProgramIconArt);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hIcon = wc.hIconSm = icon_.get();
  // A dialog-class window: IsDialogMessage gives Tab between the controls
  // and Enter as IDOK, which sends the line.
  wc.lpfnWndProc = &Viewer::ProcEntry;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kViewerClass;
  RegisterClassExA(&wc);

  CreateWindowExA(0, kViewerClass, ConsoleCaption(instance_).c_str(), kViewerStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  100, 100, nullptr, nullptr, inst, this);
  SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.get()));
  SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.get()));
  // Sized once its DPI is known, on the monitor it was put on, as the
  // configuration window is.
  dpi_ = WindowDpi(window_);
  // Fixed pitch, so the server's 80 columns line up as it drew them.
  fixed_.reset(CreateFontA(-ScaledPixels(14, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "新宋体"));
  font_ = FormFont(dpi_);
  if (HDC dc = GetDC(window_)) {
    HGDIOBJ old = SelectObject(dc, fixed_.get());
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) cellW_ = tm.tmAveCharWidth, cellH_ = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
  }
  const int m = Scaled(kMargin);
  RECT frame{0, 0, kConsoleColumns * cellW_ + GetSystemMetrics(SM_CXVSCROLL) + 2 * m + Scaled(8),
             kVisibleRows * cellH_ + Scaled(80)};
  AdjustWindowRectEx(&frame, kViewerStyle, FALSE, 0);
  RECT placed{};
  GetWindowRect(window_, &placed);
  Box box{placed.left, placed.top, frame.right - frame.left, frame.bottom - frame.top};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& w = monitor.rcWork;
    box = FitInWorkArea(box, {w.left, w.top, w.right - w.left, w.bottom - w.top});
  }
  SetWindowPos(window_, nullptr, box.left, box.top, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);

  struct Row {
    ConsoleControl id;
    const char* cls;
    DWORD style;
    const char* text;
    bool fixed;
  };
  // In tab order: the input line first, where the typing goes.
  const Row rows[] = {
      {ConsoleControl::Input, "EDIT", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, "", true},
      {ConsoleControl::Send, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON, kConsoleSendText, false},
      {ConsoleControl::Screen, "EDIT",
       WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, "", true},
      {ConsoleControl::Status, "STATIC", SS_NOPREFIX | SS_LEFTNOWORDWRAP, "", false},
  };
  for (const Row& r : rows) {
    HWND c = CreateWindowExA(0, r.cls, r.text, WS_CHILD | WS_VISIBLE | r.style, 0, 0, 10, 10, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(ConsoleControlId(r.id))), inst, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(r.fixed ? fixed_.get() : font_.get()), FALSE);
    controls_[static_cast<int>(r.id)] = c;
  }
  // One past what the guardian takes: a longer paste is cut to that and then
  // refused with its note, never cut silently to a line that would go.
  SendMessageA(Control(ConsoleControl::Input), EM_SETLIMITTEXT, kConsoleMaxLine + 1, 0);
  Place();
}

void Viewer::Place() {
  RECT rc;
  GetClientRect(window_, &rc);
  const int m = Scaled(kMargin), gap = Scaled(4);
  const int w = rc.right - m * 2, inputH = cellH_ + Scaled(8), statusH = Scaled(18), sendW = Scaled(80);
  const int inputTop = rc.bottom - m - inputH, statusTop = inputTop - gap - statusH;
  MoveWindow(Control(ConsoleControl::Screen), m, m, w, statusTop - gap - m, TRUE);
  MoveWindow(Control(ConsoleControl::Status), m, statusTop, w, statusH, TRUE);
  MoveWindow(Control(ConsoleControl::Input), m, inputTop, w - sendW - Scaled(6), inputH, TRUE);
  MoveWindow(Control(ConsoleControl::Send), rc.right - m - sendW, inputTop, sendW, inputH, TRUE);
}

void Viewer::ShowScreen(const std::string& rows) {
  std::string text = ScreenForEdit(rows);
  if (text == shown_) return;
  HWND screen = Control(ConsoleControl::Screen);
  // A reader who scrolled back keeps the place; one who sees the last row
  // with text follows it. The server's screen is blank below its text, so
  // that row, not the screen's end, is where it opens and where new lines
  // come in.
  const int lines = static_cast<int>(SendMessageA(screen, EM_GETLINECOUNT, 0, 0));
  const int first = static_cast<int>(SendMessageA(screen, EM_GETFIRSTVISIBLELINE, 0, 0));
  RECT r;
  GetClientRect(screen, &r);
  const int visible = cellH_ > 0 ? (r.bottom - r.top) / cellH_ : 1;
  const bool following = shown_.empty() || first + visible >= lines ||
                         (lastTextRow_ >= first && lastTextRow_ < first + visible);
  shown_ = std::move(text);
  lastTextRow_ = LastTextRow(shown_);
  SendMessageA(screen, WM_SETREDRAW, FALSE, 0);
  SetWindowTextA(screen, shown_.c_str());
  const int top = following ? TopRowFor(lastTextRow_, visible) : first;
  SendMessageA(screen, EM_LINESCROLL, 0, top - static_cast<int>(SendMessageA(screen, EM_GETFIRSTVISIBLELINE, 0, 0)));
  SendMessageA(screen, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(screen, nullptr, TRUE);
}

void Viewer::Take(const Answer& a) {
  if (!a.screen) return TakeLine(a);
  if (!a.reached) {
    if (!lineNoteKept_) Note(a.fault == ViewerFault::NotRunning ? NoPipeNote() : ViewerNote(a.fault));
    return;
  }
  // The last screen stays in view whatever is wrong now; a new server's
  // first answer replaces it.
  if (a.answer.ok || !a.answer.payload.empty() || a.answer.reason == kReasonStarting) ShowScreen(a.answer.payload);
  const std::string why = ReasonNote(a.answer.reason);
  if (lineNoteKept_) {
    Note(lineNote_);
  } else if (!why.empty()) {
    Note(why);
    lineNote_.clear();
  } else {
    Note(lineNote_);
  }
}

void Viewer::TakeLine(const Answer& a) {
  sending_ = false;
  const LineReply reply = LineReplyOf(a.delivered, a.reached, a.answer);
  // Cleared only when it still holds the line that went: one typed on
  // meanwhile is the operator's.
  if (reply.clearInput && Input() == sendingText_) {
    settingInput_ = true;
    SetWindowTextA(Control(ConsoleControl::Input), "");
    settingInput_ = false;
  }
  lineNote_ = reply.note;
  lineNoteKept_ = !a.reached || !a.answer.ok;
  Note(lineNote_);
}

std::string Viewer::Input() const {
  HWND input = Control(ConsoleControl::Input);
  int n = GetWindowTextLengthA(input);
  std::string line(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(input, line.data(), n + 1);
  line.resize(static_cast<size_t>(n > 0 ? n : 0));
  return line;
}

std::string Viewer::NoPipeNote() const {
  if (serviceName_.empty()) return ViewerNote(ViewerFault::NotInstalled);
  // Rights every user has: the note is right for one who is no administrator.
  ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ServiceHandle service(scm ? OpenServiceA(scm.get(), serviceName_.c_str(), SERVICE_QUERY_STATUS) : nullptr);
  SERVICE_STATUS status{};
  if (!service) return ViewerNote(ViewerFault::NotInstalled);
  if (!QueryServiceStatus(service.get(), &status) || status.dwCurrentState != SERVICE_RUNNING)
    return ViewerNote(ViewerFault::NotRunning);
  if (consoleOn_ && !consoleOn_()) return ReasonNote(kReasonConsoleOff);
  // Running with the key on: its channel opens within its next second.
  return ReasonNote(kReasonStarting);
}

void Viewer::Send() {
  // One line at a time: Enter pressed again while the console is slow would
  // otherwise send the same line twice.
  if (sending_) return Note(kLineSendingNote);
  std::string line = Input();
  // Refused here as the guardian would refuse it: the line stays for mending.
  if (std::string why = LineNote(line); !why.empty()) {
    lineNote_ = why;
    lineNoteKept_ = true;
    Note(why);
    return;
  }
  if (!channel_) return;
  // The line stays in the input until its answer says it went.
  sending_ = true;
  sendingText_ = line;
  lineNote_ = kLineSendingNote;
  lineNoteKept_ = true;
  Note(lineNote_);
  channel_->Type(std::move(line));
}

LRESULT Viewer::Handle(UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SIZE:
      if (controls_[0]) Place();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      mm->ptMinTrackSize = {Scaled(320), Scaled(200)};
      return 0;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == IDOK || (id == ConsoleControlId(ConsoleControl::Send) && HIWORD(wp) == BN_CLICKED)) {
        Send();
        SetFocus(Control(ConsoleControl::Input));
        return 0;
      }
      if (id == IDCANCEL) return 0;  // Esc closes nothing: a half-typed line is not thrown away
      // The operator mends the line: its old note has had its say.
      if (id == ConsoleControlId(ConsoleControl::Input) && HIWORD(wp) == EN_CHANGE && !settingInput_ && !sending_ &&
          lineNoteKept_) {
        lineNoteKept_ = false;
        lineNote_.clear();
      }
      break;
    }
    case kAnswerMessage: {
      std::unique_ptr<Answer> a(reinterpret_cast<Answer*>(lp));
      Take(*a);
      return 0;
    }
    case WM_CLOSE:
      closed_ = true;
      return 0;
  }
  return DefDlgProcA(window_, m, wp, lp);
}

void Viewer::Run() {
  Build();
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(Control(ConsoleControl::Input));
  if (serviceName_.empty()) {
    Note(NoPipeNote());
  } else {
    Note(ReasonNote(kReasonStarting));
    channel_ = std::make_unique<ViewerChannel>(window_, serviceName_);
  }
  MSG msg;
  while (!closed_) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) break;
    if (!IsDialogMessageA(window_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // The channel's thread ends before the window: nothing is posted to a
  // window that is gone, and what was posted is freed below. A line still on
  // its way holds the thread up to its bound: the window goes from sight first.
  ShowWindow(window_, SW_HIDE);
  channel_.reset();
  for (MSG left; PeekMessageA(&left, window_, kAnswerMessage, kAnswerMessage, PM_REMOVE);)
    delete reinterpret_cast<Answer*>(left.lParam);
  DestroyWindow(window_);
}

}  // namespace

void ShowConsoleViewer(int instance, const std::string& serviceName, std::function<bool()> consoleOn) {
  Viewer viewer(instance, serviceName, std::move(consoleOn));
  viewer.Run();
}

bool StartConsoleViewer() {
  // Built by appending: GCC 12 warns falsely about "\"" + std::string.
  std::string commandLine(1, '"');
  commandLine.append(ExePath()).append("\" /Console");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Nothing of this window's process goes along: no handle is inherited.
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  KernelHandle process(pi.hProcess), thread(pi.hThread);
  return true;
}

}  // namespace zn
