#include "framework/ServiceApp_win.h"

#include "framework/Application.h"
#include "framework/Handle_win.h"

namespace zn {
namespace {

// The one service object this process serves; set by Run before the
// dispatcher can call ServiceMain.
TService* g_service = nullptr;

// Wakes the service thread's request loop.
constexpr UINT kWakeMessage = WM_APP + 0x51;

}  // namespace

TService::TService(std::string name, std::string displayName)
    : name_(std::move(name)), displayName_(std::move(displayName)) {
  InitializeCriticalSection(&statusLock_);
  InitializeCriticalSection(&stopGate_);
}

bool TService::UnlessStopping(const std::function<void()>& action) {
  EnterCriticalSection(&stopGate_);
  const bool run = !Terminated();
  if (run) action();
  LeaveCriticalSection(&stopGate_);
  return run;
}

void TService::ReportStatus(DWORD state, DWORD exitCode) {
  EnterCriticalSection(&statusLock_);
  currentState_ = state;
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS;
  status.dwCurrentState = state;
  // The pre-shutdown gives a server time to save what it holds; a system
  // without it sends the shutdown itself.
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN : 0;
  status.dwWin32ExitCode = exitCode;
  status.dwWaitHint = state == SERVICE_STOP_PENDING ? waitHint_ : 0;
  status.dwCheckPoint = state == SERVICE_STOP_PENDING ? checkPoint_ : 0;
  if (statusHandle_) SetServiceStatus(statusHandle_, &status);
  LeaveCriticalSection(&statusLock_);
}

void TService::ReportStopProgress(DWORD ms) {
  EnterCriticalSection(&statusLock_);
  ++checkPoint_;
  waitHint_ = ms + kStopWaitHintMs;
  LeaveCriticalSection(&statusLock_);
  if (currentState_ == SERVICE_STOP_PENDING) ReportStatus(SERVICE_STOP_PENDING);
}

DWORD WINAPI TService::ControlHandler(DWORD control, DWORD, LPVOID, LPVOID context) {
  auto* self = static_cast<TService*>(context);
  switch (control) {
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
      self->shuttingDown_ = true;
      [[fallthrough]];
    case SERVICE_CONTROL_STOP:
      // Acknowledged here, on the dispatcher thread, so the manager never
      // waits on a tick or a launch that is running elsewhere: only on the
      // one call inside the gate (a process being created), so that what it
      // started exists before the requester hears the stop was taken.
      EnterCriticalSection(&self->stopGate_);
      if (self->currentState_ == SERVICE_RUNNING) self->ReportStatus(SERVICE_STOP_PENDING);
      self->Terminate();
      LeaveCriticalSection(&self->stopGate_);
      if (DWORD id = self->serviceThreadId_) PostThreadMessageA(id, kWakeMessage, 0, 0);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      self->ReportStatus(self->currentState_);
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI TService::ServiceMain(DWORD, LPSTR*) {
  TService* self = g_service;
  self->statusHandle_ = RegisterServiceCtrlHandlerExA(self->name_.c_str(), ControlHandler, self);
  if (!self->statusHandle_) return;
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before any request
  self->serviceThreadId_ = GetCurrentThreadId();
  self->serviceThreadRunning_ = true;
  self->ReportStatus(SERVICE_RUNNING);
  self->ServiceExecute();
  self->serviceThreadRunning_ = false;
  self->serviceThreadId_ = 0;
  self->ReportStatus(SERVICE_STOPPED, NO_ERROR);
}

void TService::ProcessRequests(bool waitForMessage) {
  MSG msg;
  if (waitForMessage) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      Terminate();
      return;
    }
  } else if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    return;
  }
  do {
    if (msg.message == WM_QUIT) {
      Terminate();
      return;
    }
    if (msg.message != kWakeMessage) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  } while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

bool TService::Run() {
  g_service = this;
  mainThreadId_ = GetCurrentThreadId();
  struct Dispatch {
    TService* self;
    bool connected;
  } dispatch{this, false};
  KernelHandle thread(CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* d = static_cast<Dispatch*>(p);
        SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>(d->self->name_.c_str()), &TService::ServiceMain},
                                        {nullptr, nullptr}};
        d->connected = StartServiceCtrlDispatcherA(table) != FALSE;
        PostThreadMessageA(d->self->mainThreadId_, WM_QUIT, 0, 0);
        return 0;
      },
      &dispatch, 0, nullptr));
  if (!thread) return false;
  PumpMainThread();
  WaitForSingleObject(thread.get(), INFINITE);
  return dispatch.connected;
}

void TService::PumpMainThread() {
  MSG msg;
  while (!QuitRequested()) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    HANDLE object = MainObject();
    // MWMO_INPUTAVAILABLE: without it the wait ignores messages that were
    // already queued when it began, which a handler may have left there.
    DWORD woke = MsgWaitForMultipleObjectsEx(object ? 1 : 0, &object, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (object && woke == WAIT_OBJECT_0) {
      MainObjectSignalled();
    } else if (woke == WAIT_FAILED && object) {
      // An object the wait refuses (a handle without the right to wait on
      // it): messages alone wake this round, as they would without one.
      MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
}

// --- TTimer ---------------------------------------------------------------

namespace {
constexpr UINT kSetTimerMessage = WM_APP + 0x52;
constexpr UINT_PTR kTimerId = 1;
constexpr char kTimerClass[] = "ZenthropTimerWindow";
}  // namespace

TTimer::TTimer(UINT intervalMs, std::function<void()> onTimer)
    : interval_(intervalMs), onTimer_(std::move(onTimer)) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kTimerClass;
    RegisterClassA(&wc);
    registered = true;
  }
  window_.reset(CreateWindowExA(0, kTimerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                                nullptr));
  SetWindowLongPtrA(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TTimer::Apply(bool enabled) {
  KillTimer(window_.get(), kTimerId);
  if (enabled) SetTimer(window_.get(), kTimerId, interval_, nullptr);
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (GetWindowThreadProcessId(window_.get(), nullptr) == GetCurrentThreadId())
    Apply(enabled);
  else  // the window's own thread owns its timers
    SendMessageA(window_.get(), kSetTimerMessage, enabled ? 1 : 0, 0);
}

LRESULT CALLBACK TTimer::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TTimer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && msg == kSetTimerMessage) {
    self->Apply(wp != 0);
    return 0;
  }
  if (self && msg == WM_TIMER && wp == kTimerId) {
    if (self->enabled_ && self->onTimer_) self->onTimer_();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace zn
