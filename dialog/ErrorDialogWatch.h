#pragma once
#include <functional>
#include <optional>

#include "dialog/ErrorDialog.h"
#include "guardian/Watch.h"

namespace zn {

// The watch that ends a server held up by a message box of its own
// (错误窗口检测, on unless the file says 0): once a tick it lists the
// server's boxes, and asks for the termination once one has stayed up for
// ErrorDialogRule::kHeldUpMs. With the key 0 nothing is listed at all.
class ErrorDialogWatch final : public IWatch {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds, never going back

  ErrorDialogWatch(IServerWindows& windows, Clock clock) : windows_(windows), clock_(std::move(clock)) {}

  // A box of the server before is no box of this one.
  void Started(const WatchedServer&) override { rule_.Forget(); }
  std::optional<Outcome> Look(const WatchedServer& server, const sServerCFG& settings) override;

 private:
  IServerWindows& windows_;
  Clock clock_;
  ErrorDialogRule rule_;
};

}  // namespace zn
