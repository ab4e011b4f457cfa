#include "window/Main.h"

#include <exception>
#include <iterator>
#include <utility>

#include "framework/Application.h"
#include "service/Registration_win.h"
#include "settings/IntText.h"
#include "settings/Profile_win.h"
#include "window/ApplyQuestion.h"
#include "window/ConsoleView.h"
#include "window/ConsoleViewer_win.h"
#include "window/ControlKinds_win.h"
#include "window/Dpi_win.h"
#include "window/Forum.h"
#include "window/GlyphButton_win.h"
#include "window/GroupBox_win.h"
#include "window/HelpText.h"
#include "window/Layout.h"
#include "window/Pictures_win.h"
#include "window/Scale.h"
#include "window/SpeedButton_win.h"

namespace zn {

// AppProc reads this and copes with null, when there is no form to pass anything to.
TfMain* fMain = nullptr;

namespace {

constexpr char kFormClass[] = "TfMain";
constexpr char kAppClass[] = "TApplication";

// TfMain's control fields, by ControlId.
HWND TfMain::* const kFields[kControlCount] = {
    &TfMain::GroupBox2,   &TfMain::StartServer, &TfMain::Label1,      &TfMain::CSSPath,
    &TfMain::Label2,      &TfMain::CSSParam,    &TfMain::SelectPath,  &TfMain::GroupBox1,
    &TfMain::AutoRetray,  &TfMain::RetrayCount, &TfMain::BBInstall,   &TfMain::BBUninstall,
    &TfMain::HideServerWindow, &TfMain::bSave,  &TfMain::BBHelp,      &TfMain::StaticText1,
};

// Creation and the frame calculation must use the same two style values, or the client area would
// come out at the wrong size. Without a sizing border the user cannot resize the window.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTEXTHELP;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// The application's window never shows a face of its own: it only owns the
// form, so the taskbar entry carries the application title. Whatever would
// activate it goes on to the form.
LRESULT CALLBACK AppProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // A form disabled behind a modal box must not be given the focus, so being visible is not
  // enough.
  HWND form = fMain ? fMain->Handle : nullptr;
  bool formUsable = form && IsWindowVisible(form) && IsWindowEnabled(form);
  switch (m) {
    case WM_SETFOCUS:
      if (formUsable) {
        SetFocus(form);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (form && IsWindowVisible(form)) PostMessageA(form, WM_CLOSE, 0, 0);
      // Returned even when nothing was posted: DefWindowProc would answer WM_CLOSE by destroying
      // this window, and the form it owns with it.
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

void RegisterClasses(HICON icon, WNDPROC formProc) {
  // A class name can be registered only once in a process, so a later call does nothing and its
  // arguments are ignored.
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hIcon = icon;
  wc.hIconSm = icon;

  // A dialog-class window: DefDlgProc keeps the focused control across
  // activations, as the form did, and IsDialogMessage drives the keyboard.
  wc.lpfnWndProc = formProc;
  // DefDlgProc keeps its own data in these extra bytes and needs at least this many.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kFormClass;
  RegisterClassExA(&wc);

  // The same structure serves all three classes, so each block must reset whatever differs from
  // the one before it.
  wc.lpfnWndProc = GroupBoxProc;
  wc.cbWndExtra = 0;
  wc.hIcon = wc.hIconSm = nullptr;
  wc.lpszClassName = kGroupBoxClass;
  RegisterClassExA(&wc);

  wc.lpfnWndProc = AppProc;
  wc.hIcon = wc.hIconSm = icon;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kAppClass;
  RegisterClassExA(&wc);
}

}  // namespace

// Turns a window message into a method call. The object's pointer arrives with WM_NCCREATE, as the
// last argument of CreateWindowExA, and is kept in the window's user data. Messages sent even
// earlier, such as WM_GETMINMAXINFO, find no object and get the default handling.
LRESULT CALLBACK TfMain::FormProcEntry(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    auto* self = static_cast<TfMain*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    // Set here and not from the creation call's result, because HandleMessage already uses Handle
    // for messages that arrive before that call returns.
    self->Handle = w;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TfMain*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  if (!self) return DefDlgProcA(w, m, wp, lp);
  return self->HandleMessage(m, wp, lp);
}

// Construction, in the designer's order.
TfMain::TfMain() : SettingsFile(WinProfile::Instance(), std::string()) {
  BuildWindow();                                                         // 1
  AppendHelpLines(HelpLines, ForumUrl());                                // 2
  ExeFolder = ProgramFolder();                                           // 3
  SettingsFile = TIniFile(WinProfile::Instance(), ExeFolder + kSettingsFileName);  // 4
  Settings = sServerCFG{};                                               // 5
  ScmHandle.reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));  // 6, unchecked
  if (!ScmHandle) ScmOpenError = GetLastError();
  LoadSettings(Settings, SettingsFile, ExeFolder);                       // 7
  SettingsSeen = Settings;
}

// Replaces font_ and the glyphs at once. A caller whose controls still use the old ones must keep
// those alive until the controls have changed over. The slot for Glyph::None is left empty.
void TfMain::MakeScaledResources(int dpi) {
  const int side = ScaledPixels(kGlyphSize, dpi);
  const std::pair<Glyph, const PixelArt*> glyphs[] = {
      {Glyph::Computer, &kComputerGlyph}, {Glyph::WasteBin, &kWasteBinGlyph}, {Glyph::HelpBook, &kHelpBookGlyph}};
  for (auto [glyph, art] : glyphs) glyphs_[static_cast<int>(glyph)] = MakeIcon(ScaledPicture(Decode(*art), side, side));
  font_ = FormFont(dpi);
}

// The order matters: classes before windows, the application window before the form it owns, and
// the form before its DPI, which decides the font, the glyphs and every control's box.
void TfMain::BuildWindow() {
  icon_ = MakeIcon(kProgramIconArt);
  RegisterClasses(icon_.get(), &TfMain::FormProcEntry);

  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  AppHandle = CreateWindowExA(0, kAppClass, ApplicationTitle().c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, screenW / 2,
                              screenH / 2, 0, 0, nullptr, nullptr, Instance(), nullptr);

  RECT frame{0, 0, kClientWidth, kClientHeight};
  // Grows the designed client area of 296 by 208 by the frame. The result is a first estimate,
  // which FitClient corrects at the end.
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  CreateWindowExA(kFormExStyle, kFormClass, kFormCaption, kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  frame.right - frame.left, frame.bottom - frame.top, AppHandle, nullptr, Instance(), this);
  // The window's own DPI is known once it exists, on the monitor it was put on.
  dpi_ = WindowDpi(Handle);
  MakeScaledResources(dpi_);
  SendMessageA(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  for (HWND w : {Handle, AppHandle}) {
    SendMessageA(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.get()));
    SendMessageA(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.get()));
  }

  // One more system-menu item, after the system's own: the controls and the
  // layout stay as they are.
  if (HMENU menu = GetSystemMenu(Handle, FALSE)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kConsoleMenuCommand, kConsoleMenuText);
  }

  for (ControlId id : CreationOrder()) {
    const ControlSpec& c = Control(id);
    // The parent's field is already filled, because CreationOrder puts containers before their
    // contents.
    HWND parent = c.parent == ControlId::Form ? Handle : this->*kFields[static_cast<int>(c.parent)];
    const ControlKindStyle& k = KindStyle(c.kind);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | k.style;
    if (c.tabStop) style |= WS_TABSTOP;
    if (!c.enabled) style |= WS_DISABLED;
    const Box box = ScaledBox(c, dpi_);
    // For a child window the menu argument carries the control's id, the number that WM_COMMAND
    // and WM_DRAWITEM later report.
    HWND w = CreateWindowExA(k.exStyle, k.windowClass, c.caption.c_str(), style, box.left, box.top, box.width,
                             box.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(DialogId(id))),
                             Instance(), nullptr);
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    // BM_SETCHECK sends no click notification, so no handler runs during construction.
    if (c.checked) SendMessageA(w, BM_SETCHECK, BST_CHECKED, 0);
    if (c.kind == ControlKind::FixedEdit) SendMessageA(w, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    if (c.kind == ControlKind::SpeedButton) MakeSpeedButton(w);
    this->*kFields[static_cast<int>(id)] = w;
  }
  FitClient();
}

// Lays the existing controls out again for the current dpi_ and font_. The stacking order is left
// alone, so RetrayCount stays above the check box it lies on.
void TfMain::PlaceControls() {
  SendMessageA(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  for (const ControlSpec& c : Controls()) {
    HWND w = this->*kFields[static_cast<int>(c.id)];
    const Box box = ScaledBox(c, dpi_);
    SetWindowPos(w, nullptr, box.left, box.top, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    // An edit takes margins from every new font: the count field keeps none.
    if (c.kind == ControlKind::FixedEdit) SendMessageA(w, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  }
  FitClient();
  InvalidateRect(Handle, nullptr, TRUE);
}

void TfMain::FitClient() {
  // The frame's thickness is the window's own at its DPI, whatever
  // AdjustWindowRectEx (the system's DPI) would say.
  RECT outer, inner;
  GetWindowRect(Handle, &outer);
  GetClientRect(Handle, &inner);
  const Box client = ScaledClient(dpi_);
  // A client rectangle starts at 0,0, so its right and bottom are its size. Outer minus inner is
  // the frame: with 302 outside, 296 inside and 370 wanted, the new width is 302 - 296 + 370 =
  // 376.
  if (inner.right != client.width || inner.bottom != client.height)
    SetWindowPos(Handle, nullptr, 0, 0, outer.right - outer.left - inner.right + client.width,
                 outer.bottom - outer.top - inner.bottom + client.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TfMain::HandleMessage(UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lp);
      int id = LOWORD(wp);
      // Other notifications, such as an edit's changes, go on to the default handling.
      if (HIWORD(wp) != BN_CLICKED) break;  // STN_CLICKED has the same code
      if (id == IDOK) {
        // Enter: presses the focused push button, as it does in the designer's forms.
        HWND focus = GetFocus();
        // BM_CLICK makes the button send its own WM_COMMAND, which comes back here with the
        // button's id and reaches Click. With the focus anywhere else, Enter does nothing.
        for (HWND b : {bSave, BBInstall, BBUninstall, BBHelp})
          if (focus == b && IsWindowEnabled(b)) SendMessageA(b, BM_CLICK, 0, 0);
        return 0;
      }
      if (id == IDCANCEL) return 0;  // no control of this window is its cancel button
      // Menu commands carry no window handle and are left out. The ids run from 100 to 115, so 110
      // gives index 10, BBInstall.
      if (from && id >= kFirstControlId && id < kFirstControlId + kControlCount) {
        Click(static_cast<ControlId>(id - kFirstControlId));
        return 0;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      const int id = static_cast<int>(item->CtlID) - kFirstControlId;
      if (item->CtlType == ODT_BUTTON && id >= 0 && id < kControlCount) {
        DrawGlyphButton(*item, glyphs_[static_cast<int>(Control(static_cast<ControlId>(id)).glyph)].get(), font_.get(),
                        dpi_);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      // A disabled edit keeps the window colour, greyed text only.
      HWND from = reinterpret_cast<HWND>(lp);
      // A disabled edit asks for its colours with this message, not WM_CTLCOLOREDIT. The labels
      // send it too and keep the default colours.
      if (from == RetrayCount || from == CSSPath || from == CSSParam) {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    }
    case WM_SETCURSOR:
      // The bottom line acts as a link and so shows a hand. Returning TRUE stops further
      // processing, which would set the cursor again.
      if (reinterpret_cast<HWND>(wp) == StaticText1 && LOWORD(lp) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale (per-monitor awareness only):
      // the platform has scaled the frame and suggests where it goes; the
      // inside is ours to scale. The old font and glyphs go once every
      // control has the new ones.
      Font oldFont = std::move(font_);
      Icon oldGlyphs[std::size(glyphs_)];
      for (size_t i = 0; i < std::size(glyphs_); ++i) oldGlyphs[i] = std::move(glyphs_[i]);
      // Both words of wp hold the same DPI, so one is enough. It must be stored before
      // PlaceControls, which scales by it.
      dpi_ = LOWORD(wp);
      MakeScaledResources(dpi_);
      if (const auto* suggested = reinterpret_cast<const RECT*>(lp))
        SetWindowPos(Handle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      PlaceControls();
      return 0;
    }
    case WM_HELP:
      return TRUE;  // no control has help attached
    case WM_SYSCOMMAND:
      // The low four bits are the system's own.
      if ((wp & 0xFFF0) == kConsoleMenuCommand) {
        if (!StartConsoleViewer()) ShowMessage(kConsoleStartFailed);
        return 0;
      }
      break;
    case WM_CLOSE:
      // Only ends ShowModal's loop. The message is kept from the default handling, and the window
      // is hidden, not destroyed, so it can be shown again.
      modalResult_ = IDCANCEL;
      return 0;
  }
  return DefDlgProcA(Handle, m, wp, lp);
}

// A click handler that fails shows the framework's error box; the window stays.
void TfMain::Click(ControlId id) {
  // A button passes itself as the sender.
  HWND control = this->*kFields[static_cast<int>(id)];
  // Exceptions have to be caught here, as they must not travel through the system's code that
  // called the window procedure.
  try {
    switch (Control(id).click) {
      case ClickHandler::None: break;
      case ClickHandler::SelectPath: SelectPathClick(); break;
      case ClickHandler::AutoRetray: AutoRetrayClick(); break;
      case ClickHandler::Apply: bSaveClick(); break;
      case ClickHandler::Install: BBInstallClick(control); break;
      case ClickHandler::Uninstall: BBUninstallClick(control); break;
      case ClickHandler::Help: BBHelpClick(); break;
      case ClickHandler::Link: StaticText1Click(); break;
    }
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void TfMain::Centre() {
  RECT wr;
  GetWindowRect(Handle, &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  SetWindowPos(Handle, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0,
               0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The fill: the show event, and once at start-up in every mode.
void TfMain::FormShow() {
  // Asks for the installed service at each show, so the buttons and the caption's number follow
  // the present state and not the one at start-up.
  FamilyMember instance = InstalledGuardian(ScmHandle.get());
  SetServiceButtons(static_cast<bool>(instance));
  ShowInstance(instance.number);
  SetText(CSSPath, Settings.ServerPath);
  SetText(CSSParam, Settings.ServerParams);
  // May also run the check box's click handler, as SetChecked does when the state changes.
  SetChecked(AutoRetray, Settings.AutoRetry);
  SetText(RetrayCount, IntToStr(Settings.RetryCount));
  SetChecked(StartServer, Settings.StartServer);
  SetChecked(HideServerWindow, Settings.HideWindow);
}

// The record is what the window read or last wrote; a hand edit of the file
// since is kept, and a key the operator changed in both places is asked
// about. A kept value is shown, so the next Apply does not take the old
// text for a change made in the window.
void TfMain::bSaveClick() {
  if (SettingsCheck)
    if (std::optional<SettingsFileNote> utf8 = SettingsCheck->LeftAsUtf8()) throw ESettingsLeftAsUtf8(*utf8);
  const auto kept = StoreSettings(
      Settings, SettingsFile,
      FormEntry(Text(CSSPath), Text(CSSParam), Checked(AutoRetray), Text(RetrayCount), Checked(StartServer),
                Checked(HideServerWindow)),
      [](const SettingKey& key, const std::string& inFile, const std::string& inWindow) {
        return AskYesNo(ChangedBothQuestion(key.key, inFile, inWindow));
      },
      &SettingsSeen);
  for (const SettingKey* key : kept) {
    const std::string_view k = key->key;
    if (k == kKeyServerPath) SetText(CSSPath, Settings.ServerPath);
    if (k == kKeyServerParams) SetText(CSSParam, Settings.ServerParams);
    if (k == kKeyAutoRetry) SetChecked(AutoRetray, Settings.AutoRetry);
    if (k == kKeyRetryCount) SetText(RetrayCount, IntToStr(Settings.RetryCount));
    if (k == kKeyStartServer) SetChecked(StartServer, Settings.StartServer);
    if (k == kKeyHideWindow) SetChecked(HideServerWindow, Settings.HideWindow);
  }
}

int TfMain::ShowModal() {
  // Cleared first, since the value left by an earlier run would end the loop at once.
  modalResult_ = 0;
  FormShow();  // the show event runs before the window is on screen
  // Centred on the first show only; later ones leave the window where the user moved it.
  if (!placed_) {
    Centre();
    placed_ = true;
  }
  ShowWindow(AppHandle, SW_SHOWNA);
  ShowWindow(Handle, SW_SHOW);
  SetForegroundWindow(Handle);
  // Unlike a bare SetFocus, this message also keeps the dialog manager's default button up to
  // date. TRUE says that wParam is a window handle.
  SendMessageA(Handle, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(StartServer), TRUE);  // the first tab stop
  // The notice is emptied before the box opens, so it appears once, over a form that is already
  // visible.
  if (!Notice.empty()) ShowMessage(std::exchange(Notice, std::string()));
  MSG msg;
  while (modalResult_ == 0) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // Zero means WM_QUIT, which this nested loop has now taken from the queue; an outer loop would
    // miss it unless it were posted again.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for whoever pumps next
      modalResult_ = IDCANCEL;
      break;
    }
    // A failed call ends the loop with modalResult_ still 0, and 0 is what the caller gets.
    if (got < 0) break;
    // Handles Tab, Enter and Esc and dispatches what it handles, so only messages it declines may
    // be dispatched here, or they would arrive twice.
    if (!IsDialogMessageA(Handle, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  ShowWindow(Handle, SW_HIDE);
  ShowWindow(AppHandle, SW_HIDE);
  return modalResult_;
}

bool TfMain::Showing() const { return Handle && IsWindowVisible(Handle); }

// Exactly one of the two buttons is enabled: the first while no service is installed, the second
// while one is.
void TfMain::SetServiceButtons(bool installed) {
  EnableWindow(BBInstall, !installed);
  EnableWindow(BBUninstall, installed);
}

void TfMain::ShowInstance(int instance) { SetText(Handle, FormCaption(instance)); }

// The reported length can exceed the real one, so the text is cut to what was copied. Five
// characters need a buffer of 6 for the terminating zero, and the string shrinks back to 5.
std::string TfMain::Text(HWND control) {
  int n = GetWindowTextLengthA(control);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(control, text.data(), n + 1);
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  return text;
}

void TfMain::SetText(HWND control, const std::string& text) { SetWindowTextA(control, text.c_str()); }

bool TfMain::Checked(HWND control) { return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TfMain::SetChecked(HWND control, bool checked) {
  if (Checked(control) == checked) return;  // no change, no event
  SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // Setting the state from code raises no click, so the handler that a user's click would start is
  // called by hand.
  if (control == AutoRetray) AutoRetrayClick();
}

// Notes only the windows it disables itself, so that EnableTaskWindows leaves alone those that
// were disabled before. Calls do not nest: a second one clears the list of the first.
void TfMain::DisableTaskWindows() {
  disabledWindows_.clear();
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM self) -> BOOL {
        if (IsWindowVisible(w) && IsWindowEnabled(w)) {
          // Noted before it is disabled, and reached through the pointer in the callback's
          // parameter, as a capturing lambda could not serve as the callback.
          reinterpret_cast<TfMain*>(self)->disabledWindows_.push_back(w);
          EnableWindow(w, FALSE);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(this));
}

void TfMain::EnableTaskWindows() {
  // A window may have been destroyed in the meantime, so each handle is checked before use.
  for (HWND w : disabledWindows_)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  disabledWindows_.clear();
  // Activation comes last, once the form can take input again, and is skipped while the form is
  // hidden.
  if (Showing()) SetActiveWindow(Handle);
}

}  // namespace zn
