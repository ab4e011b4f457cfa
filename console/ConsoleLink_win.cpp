#include "console/ConsoleLink_win.h"

#include "framework/Handle_win.h"

namespace zn {
namespace {

inline void UnmapView(void* view) { UnmapViewOfFile(view); }
using MappedView = UniqueAny<void*, UnmapView>;

struct Objects {
  KernelHandle mapping, parent, child;
};

// The link to one launched server's console: the view of the mapping, the
// two events, and a handle of its own to the server's process, so that the
// guardian's release of its handle on relaunch never leaves the link
// waiting on a closed handle.
class WinConsoleLink final : public IConsoleLink {
 public:
  WinConsoleLink(Objects o, MappedView view, KernelHandle process)
      : o_(std::move(o)), view_(std::move(view)), process_(std::move(process)) {}
  uint8_t* Memory() override { return static_cast<uint8_t*>(view_.get()); }
  size_t Size() const override { return kConsoleMappingSize; }
  void Ask() override { SetEvent(o_.parent.get()); }
  ConsoleWait Await(uint32_t timeoutMs) override {
    // The process too: a server that dies mid-request never sets the event.
    HANDLE waits[2] = {o_.child.get(), process_.get()};
    switch (WaitForMultipleObjects(2, waits, FALSE, timeoutMs)) {
      case WAIT_OBJECT_0:
        return ConsoleWait::Answered;
      case WAIT_OBJECT_0 + 1:
        return ConsoleWait::ServerEnded;
      case WAIT_TIMEOUT:
        return ConsoleWait::TimedOut;
      default:
        return ConsoleWait::ServerEnded;  // a wait that cannot be made: nothing more to ask
    }
  }

 private:
  Objects o_;
  MappedView view_;
  KernelHandle process_;
};

class WinConsoleHandles final : public IConsoleHandles {
 public:
  explicit WinConsoleHandles(Objects o) : o_(std::move(o)) {}
  ConsoleHandleValues Values() const override {
    // A handle's value is the same number in the process that inherits it.
    auto v = [](const KernelHandle& h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h.get())); };
    return {v(o_.mapping), v(o_.parent), v(o_.child)};
  }
  std::vector<void*> Handles() const override { return {o_.mapping.get(), o_.parent.get(), o_.child.get()}; }
  std::unique_ptr<IConsoleLink> Link(void* process) override {
    MappedView view(MapViewOfFile(o_.mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kConsoleMappingSize));
    HANDLE own = nullptr;
    if (!view || !DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0))
      return nullptr;
    return std::make_unique<WinConsoleLink>(std::move(o_), std::move(view), KernelHandle(own));
  }

 private:
  Objects o_;
};

}  // namespace

std::unique_ptr<IConsoleHandles> MakeConsoleHandles() {
  Objects o;
  o.mapping.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     static_cast<DWORD>(kConsoleMappingSize), nullptr));
  o.parent.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  o.child.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  if (!o.mapping || !o.parent || !o.child) return nullptr;
  return std::make_unique<WinConsoleHandles>(std::move(o));
}

}  // namespace zn
