// Fuzz target: the game's query replies as any host may send them to the
// endpoint's and the hang check's socket, and what the endpoint shows of a
// reply it believed: every line of the exposition stays one line.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzBytes.h"
#include "query/Query.h"
#include "status/Exposition.h"

namespace {

std::string Identity(std::string_view s) { return std::string(s); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string datagram(reinterpret_cast<const char*>(data), size);

  const zn::QueryReply reply = zn::ParseQueryReply(datagram);
  zn::InfoQuery query;
  const bool alive = query.Take(datagram);
  FUZZ_CHECK(alive == (reply.kind == zn::ReplyKind::Alive), "Take and the reply disagree");
  if (reply.kind == zn::ReplyKind::Challenge) {
    const std::string request = query.Request();
    FUZZ_CHECK(request.size() == 25 + 4 && request.compare(25, 4, reinterpret_cast<const char*>(reply.challenge.data()), 4) == 0,
               "the challenge is not what the next request carries");
  }

  const std::optional<zn::ServerInfo> info = zn::ParseServerInfo(datagram);
  if (!info) return 0;
  FUZZ_CHECK(reply.kind == zn::ReplyKind::Alive, "an info reply that is not alive");
  FUZZ_CHECK(info->players >= 0 && info->players <= 255 && info->maxPlayers <= 255 && info->bots <= 255, "counts");
  FUZZ_CHECK(info->name.size() < size && info->map.size() < size, "texts longer than the datagram");
  zn::FiguresSnapshot figures;
  figures.running = true;
  figures.info = info;
  const std::string text = zn::MetricsText("ZNTP", figures, Identity);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    FUZZ_CHECK(line.empty() || line.substr(0, 2) == "# " || line.substr(0, 9) == "zenthrop_", "a line that is no line: %.*s",
               static_cast<int>(line.size() < 80 ? line.size() : 80), line.data());
    at = end + 1;
  }
  return 0;
}
