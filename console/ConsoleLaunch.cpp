#include "console/ConsoleLaunch.h"

#include "framework/CommandLine.h"
#include "guardian/OutcomeKinds.h"
#include "guardian/ServerProgram.h"

namespace zn {

bool HasConsoleSwitch(std::string_view params) {
  for (const std::string& word : SplitCommandLine(params))
    if (AsciiUpper(word) == "-CONSOLE") return true;
  return false;
}

std::string ConsoleParams(const std::string& params, const ConsoleHandleValues& v) {
  std::string out = params;
  if (!HasConsoleSwitch(params)) out += " -console";
  out += " -HFILE " + std::to_string(v.file);
  out += " -HPARENT " + std::to_string(v.parent);
  out += " -HCHILD " + std::to_string(v.child);
  return out;
}

void ConsoleLaunch::Prepare(TCreateProcessCall& call, const sServerCFG& settings) {
  pending_.reset();
  call.inheritOnly.clear();  // a retry after a launch with the console on
  if (!settings.Console) return;
  Open();
  pending_ = make_ ? make_() : nullptr;
  // Objects the platform would not make: the server is launched without
  // its console rather than not at all.
  if (!pending_) return;
  call.commandLine = ServerCommandLine(settings.ServerPath, ConsoleParams(settings.ServerParams, pending_->Values()));
  call.inheritOnly = pending_->Handles();
}

void ConsoleLaunch::Finished(const TProcessInformation* created) {
  std::unique_ptr<IConsoleHandles> handles = std::move(pending_);
  if (!created) return;  // the server before it, if any, is told by its own outcome
  std::unique_ptr<IConsoleLink> link = handles ? handles->Link(created->hProcess) : nullptr;
  if (link)
    relay_.Attach(std::move(link));
  else
    relay_.Detach(kReasonConsoleOff);
}

void ConsoleLaunch::Observe(const WatchedServer&, const sServerCFG& settings) {
  if (settings.Console) Open();
  relay_.KeyOn(settings.Console);
}

void ConsoleLaunch::Told(const Outcome& o) {
  if (o.kind == Outcome::TakenOver) {
    relay_.Detach(kReasonTakenOver);
    return;
  }
  // The server ended, or is being ended, or none will come: nothing to show
  // until the next.
  if (RowOf(o.kind).end != EndOf::None || o.kind == Outcome::GaveUp) relay_.Detach(kReasonNoServer);
}

}  // namespace zn
