#include <windows.h>
#include <ole2.h>

#include <exception>

#include "app/Application.h"
#include "app/Dispatch.h"
#include "guardian/Unit1.h"
#include "window/Main.h"

using namespace zn;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    OleInitialize(nullptr);  // the folder picker needs it on this thread
    fMain = new TfMain();
    ZNTP = new TZNTP();
    try {
      ZNTP->ServiceCreate();
    } catch (const std::exception& e) {
      ShowException(e);
    }
    if (DispatchedMode() == Mode::Service) ZNTP->Run();
  } catch (const std::exception& e) {
    ShowStartupException(e);
  }
  return 0;
}
