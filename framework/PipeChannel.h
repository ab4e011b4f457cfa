#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// The local channel from the operator's desktop to the guardian of one copy:
// one named pipe per instance, one message per request and one per answer.
//
//   request: <verb> "\n" <payload>
//   answer:  "ok" "\n" <payload>   or   "error " <reason> "\n" <payload>
//
// Verbs and reasons are ASCII; payloads are the program's code page (GBK).
// A request without a newline is a verb with an empty payload.

// "\\.\pipe\Zenthrop.<service name>": named after the instance, so each copy
// has its own and a viewer finds it from the copy's own service name.
std::string ChannelPipeName(std::string_view serviceName);

// Who may open the pipe at all. The guardian runs as the local system
// account and takes lines typed into its server: anyone else who could
// reach the pipe could type into a program running as LocalSystem.
struct ChannelTrustee {
  const char* sid;  // the SDDL abbreviation of a well-known account or group
  const char* who;
};
inline constexpr ChannelTrustee kChannelTrustees[] = {
    {"SY", "the local system account"},
    {"BA", "the Administrators group"},
};
// A protected access list (no entry inherited from anywhere) that allows the
// trustees above everything and nobody else anything: "D:P(A;;GA;;;SY)...".
std::string ChannelAccessSddl();

// The largest message either side takes; a longer one ends the connection.
// A screen of 200 rows of 80 columns is about 16 KiB.
inline constexpr size_t kChannelMaxRequest = 4096;
inline constexpr size_t kChannelMaxAnswer = 256 * 1024;

// How many clients the channel serves at once, and how long a connection may
// go without a request before it is closed: a viewer asks twice a second and
// /Status at once, so only a client that never speaks reaches it.
inline constexpr size_t kChannelSlots = 8;
inline constexpr uint32_t kChannelIdleMs = 45000;

// One served connection as the choice of a slot sees it.
struct ChannelSlot {
  uint64_t lastRequestMs = 0;  // its last request's arrival, or its connection's
  bool ending = false;         // told to end already: its slot is as good as free
};
// When a new client has come and the connections not ending fill `slots`
// places, the one to end so it gets one: the longest idle (the earliest
// last request; of equals, the first). None (npos) while there is room.
size_t SlotToFree(const std::vector<ChannelSlot>& connections, size_t slots = kChannelSlots);

struct ChannelRequest {
  std::string verb;
  std::string payload;
};
std::string EncodeRequest(std::string_view verb, std::string_view payload);
ChannelRequest DecodeRequest(std::string_view message);

struct ChannelAnswer {
  bool ok = false;
  std::string reason;   // set when !ok, ASCII, without newline
  std::string payload;  // may be set either way
  static ChannelAnswer Ok(std::string payload = {}) { return {true, {}, std::move(payload)}; }
  static ChannelAnswer Error(std::string reason, std::string payload = {}) {
    return {false, std::move(reason), std::move(payload)};
  }
  bool operator==(const ChannelAnswer&) const = default;
};
std::string EncodeAnswer(const ChannelAnswer& answer);
// An answer of no known shape reads as the error "malformed".
ChannelAnswer DecodeAnswer(std::string_view message);

// The verbs a channel serves, each dispatched by name to its handler. A
// handler runs on a connection's own thread, several at once when several
// clients ask: it must be safe to call concurrently and must not wait long
// (the guardian's handlers read what the guardian already holds).
class ChannelVerbs {
 public:
  using Handler = std::function<ChannelAnswer(std::string_view payload)>;
  // Registered before the channel starts; a second registration of a name
  // replaces the first.
  void Register(std::string verb, Handler handler);
  // One request message in, one answer message out: an unknown verb is
  // answered "error unknown-verb <verb>".
  std::string Dispatch(std::string_view message) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace zn
