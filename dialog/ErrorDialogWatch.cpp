#include "dialog/ErrorDialogWatch.h"

namespace zn {

std::optional<Outcome> ErrorDialogWatch::Look(const WatchedServer& server, const sServerCFG& settings) {
  if (!settings.ErrorDialogCheck) {
    // Switched on again later, a box that was up before counts from then.
    rule_.Forget();
    return std::nullopt;
  }
  const std::optional<HeldUpBox> held =
      rule_.Look(windows_.Of(server.pid), server.pid, clock_(), windows_.LeadBytes());
  if (!held) return std::nullopt;
  return Outcome{.kind = Outcome::HeldUpByDialog, .pid = held->pid, .caption = held->caption, .text = held->text};
}

}  // namespace zn
