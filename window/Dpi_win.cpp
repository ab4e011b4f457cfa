#include "window/Dpi_win.h"

#include "framework/Handle_win.h"
#include "window/Layout.h"
#include "window/Scale.h"

namespace zn {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

GetDpiForWindowFn DpiForWindow() {
  // Looked up, never imported: an import of GetDpiForWindow would keep the
  // program from starting at all on Windows 7 to 10 1511, which lack it.
  static const GetDpiForWindowFn fn = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  return fn;
}

}  // namespace

int WindowDpi(HWND window) {
  if (GetDpiForWindowFn fn = DpiForWindow()) {
    if (UINT dpi = fn(window)) return static_cast<int>(dpi);
  }
  ScreenDC screen(GetDC(nullptr));
  const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : 96;
}

Font FormFont(int dpi) {
  return Font(CreateFontA(-ScaledFontHeight(dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          kFontName));
}

}  // namespace zn
