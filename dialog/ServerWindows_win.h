#pragma once
#include "dialog/ErrorDialog.h"

namespace zn {

// The server's message boxes among the top-level windows of the desktop the
// guardian runs on, which the server, started by it, shares.
class WinServerWindows final : public IServerWindows {
 public:
  std::vector<TopWindow> Of(uint32_t pid) override;
  LeadByteRule LeadBytes() override { return AnsiLeadByte; }
};

// Every dialog-class top-level window of process pid, each read whole
// (controls, caption, the text control's text), boxes or not: what the
// rule is given to judge, for a test that looks at the judging itself.
std::vector<TopWindow> DialogWindowsOf(uint32_t pid);

}  // namespace zn
