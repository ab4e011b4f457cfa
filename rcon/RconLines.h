#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "guardian/ServerLines.h"
#include "guardian/Watch.h"

namespace zn {

// One exchange's datagrams, to one address and port.
class IRconSocket {
 public:
  virtual ~IRconSocket() = default;
  virtual bool Open(const std::string& address, uint16_t port) = 0;
  virtual bool Send(std::string_view datagram) = 0;
  // The next datagram from that address within the time, or none.
  virtual std::optional<std::string> Receive(uint32_t timeoutMs) = 0;
};
using RconSocketMaker = std::function<std::unique_ptr<IRconSocket>()>;
// The bytes of a file (the game folder's server.cfg), or none.
using RconFileReader = std::function<std::optional<std::string>(const std::string& path)>;
// The program's text (GBK) as the game's chat reads it (UTF-8).
using ChatText = std::function<std::string(std::string_view)>;

// Why a line did not go through the remote console, as the record tells it.
// The password itself is never part of it.
enum class RconFault {
  None,
  NoPassword,      // "自动", and server.cfg sets none (or cannot be read)
  NotSendable,     // it holds a '"' or a control byte
  Refused,         // "Bad rcon_password."; never sent again until it changes
  NoAnswer,        // no challenge (or no reply) within the time
  Malformed,       // a reply that is none of the exchange's
};
const char* RconFaultText(RconFault fault);

// An answer is waited for this long, once: a server that does not answer
// is terminated by the end's own wait.
inline constexpr uint32_t kRconAnswerMs = 2000;

// The server's remote console as a way to type a line into it, when the
// console is off and a password is given (`RCON密码`, or "自动" for the
// one the game folder's server.cfg sets). The exchanges run on a thread of
// its own, one line after the other; the tick only queues. As a watch it
// never asks for an end: its Notice tells a fault once, until a line goes
// through again or the fault changes.
class RconLines final : public IServerLines, public IWatch {
 public:
  RconLines(RconSocketMaker make, RconFileReader read, ChatText chat = nullptr)
      : make_(std::move(make)), read_(std::move(read)), chat_(std::move(chat)) {}
  ~RconLines() override { Stop(); }
  RconLines(const RconLines&) = delete;
  RconLines& operator=(const RconLines&) = delete;

  bool Reaches(const sServerCFG& settings) override;
  void Send(const std::string& line) override;
  // The remote console takes any bytes: a text beyond ASCII goes in the
  // chat's own UTF-8, where the program can convert it; else its ASCII form.
  void Say(const WarningText& warning) override;
  void Stop();

  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }
  std::optional<Outcome> Notice() override;
  void Ending() override { Stop(); }

  // Exchanges done, for tests.
  uint64_t Exchanges() const;

 private:
  struct Target {
    std::string address;
    uint16_t port = 0;
    std::string password;
  };
  struct Line {
    Target to;
    std::string text;
  };
  void Run();
  RconFault Exchange(const Line& line);
  // A fault to tell, once until another (or a success) comes.
  void Note(RconFault fault);
  void NoteLocked(RconFault fault);

  RconSocketMaker make_;
  RconFileReader read_;
  ChatText chat_;
  Target target_;  // the tick's: what the last Reaches chose

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Line> lines_;
  std::thread thread_;
  bool stop_ = false;
  std::string refused_;            // a password the server refused
  RconFault told_ = RconFault::None;
  std::optional<RconFault> toTell_;
  uint64_t exchanges_ = 0;
};

}  // namespace zn
