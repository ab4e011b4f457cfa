#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "guardian/ConsoleProtocol.h"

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

}  // namespace zn
