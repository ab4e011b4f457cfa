#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConsoleProtocol.h"
#include "console/ConsoleRelay.h"
#include "guardian/LaunchExtra.h"
#include "guardian/OutcomeSink.h"
#include "guardian/Watch.h"

namespace zn {

// The decimal values of the three handles a launch with the console hands
// the server: the mapping and the two events.
struct ConsoleHandleValues {
  uint64_t file = 0;
  uint64_t parent = 0;
  uint64_t child = 0;
};

// Whether the parameters already hold the word -console (any letter case,
// split as the server's own command line is split).
bool HasConsoleSwitch(std::string_view params);

// The parameters of a launch with the console: " -console" appended when
// they hold no such word yet, then " -HFILE <n> -HPARENT <n> -HCHILD <n>".
std::string ConsoleParams(const std::string& params, const ConsoleHandleValues& values);

// The three objects of one launch, as the platform made them. Until Link,
// they are the launcher's; a launch that fails drops them with this object.
class IConsoleHandles {
 public:
  virtual ~IConsoleHandles() = default;
  virtual ConsoleHandleValues Values() const = 0;
  // The handles the server inherits, and no other.
  virtual std::vector<void*> Handles() const = 0;
  // The server was created: the link to it, which takes the objects over
  // and holds its own reference to the process.
  virtual std::unique_ptr<IConsoleLink> Link(void* process) = 0;
};
// Makes the objects for one launch; null when the platform could not.
using ConsoleHandleMaker = std::function<std::unique_ptr<IConsoleHandles>()>;

// Gives every launch with the key on its console, and the relay the
// console of the server the guardian now holds, or the reason it has none.
// The objects are made for each attempt and handed on only when the server
// was created; with the key off the call is left exactly as the launcher
// built it. `opening` runs once, the first time the key is seen on (by the
// watch's look at the settings, or by a launch), so a guardian whose key
// stays off opens no channel at all. As a watch it never asks for an end.
class ConsoleLaunch final : public ILaunchExtra, public IOutcomeSink, public IWatch {
 public:
  ConsoleLaunch(ConsoleRelay& relay, ConsoleHandleMaker make, std::function<void()> opening)
      : relay_(relay), make_(std::move(make)), opening_(std::move(opening)) {}

  void Prepare(TCreateProcessCall& call, const sServerCFG& settings) override;
  void Finished(const TProcessInformation* created) override;
  void Told(const Outcome& outcome) override;
  void Observe(const WatchedServer& server, const sServerCFG& settings) override;
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }

 private:
  void Open() {
    std::call_once(opened_, [this] {
      if (opening_) opening_();
    });
  }

  ConsoleRelay& relay_;
  ConsoleHandleMaker make_;
  std::function<void()> opening_;
  std::unique_ptr<IConsoleHandles> pending_;  // the attempt under way's objects
  // The body's thread and the tick's may each be first.
  std::once_flag opened_;
};

}  // namespace zn
