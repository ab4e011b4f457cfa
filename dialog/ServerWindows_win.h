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

}  // namespace zn
