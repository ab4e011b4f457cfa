#include "query/Query.h"

namespace zn {
namespace {

constexpr char kInfoPayload[] = "Source Engine Query";  // plain ASCII: the same bytes in GBK

uint8_t At(std::string_view d, size_t i) { return static_cast<uint8_t>(d[i]); }

bool HasPrefix(std::string_view d, uint8_t first) {
  return d.size() >= 4 && At(d, 0) == first && At(d, 1) == 0xFF && At(d, 2) == 0xFF && At(d, 3) == 0xFF;
}

// Steps over `count` zero-terminated strings from `pos`; false when one runs
// off the end of the datagram.
bool SkipStrings(std::string_view d, size_t& pos, int count) {
  for (int i = 0; i < count; ++i) {
    size_t nul = d.find('\0', pos);
    if (nul == std::string_view::npos) return false;
    pos = nul + 1;
  }
  return true;
}

// The zero-terminated string at `pos`, which moves past it.
bool TakeString(std::string_view d, size_t& pos, std::string& out) {
  const size_t from = pos;
  if (!SkipStrings(d, pos, 1)) return false;
  out.assign(d.substr(from, pos - 1 - from));
  return true;
}

// 'I': protocol byte; name, map, folder, game; id (2), players, max players,
// bots, server type, environment, visibility, VAC. Anything after is optional.
std::optional<ServerInfo> SourceInfo(std::string_view d) {
  size_t pos = 6;
  ServerInfo info;
  if (d.size() < pos || !TakeString(d, pos, info.name) || !TakeString(d, pos, info.map) ||
      !SkipStrings(d, pos, 2) || d.size() - pos < 9)
    return std::nullopt;
  info.players = At(d, pos + 2);
  info.maxPlayers = At(d, pos + 3);
  info.bots = At(d, pos + 4);
  return info;
}

// 'm': address, name, map, folder, game; players, max players, protocol,
// server type, environment, visibility, mod flag. When the flag is 1 the mod's
// link, download link, a zero byte, version (4), size (4), type and DLL
// follow; then VAC and the bot count, which older servers may leave off.
std::optional<ServerInfo> GoldSrcInfo(std::string_view d) {
  size_t pos = 5;
  ServerInfo info;
  if (!SkipStrings(d, pos, 1) || !TakeString(d, pos, info.name) || !TakeString(d, pos, info.map) ||
      !SkipStrings(d, pos, 2) || d.size() - pos < 7)
    return std::nullopt;
  info.players = At(d, pos);
  info.maxPlayers = At(d, pos + 1);
  const bool mod = At(d, pos + 6) == 1;
  pos += 7;
  if (mod && !(SkipStrings(d, pos, 2) && d.size() - pos >= 11)) return info;
  if (mod) pos += 11;
  if (d.size() - pos >= 2) info.bots = At(d, pos + 1);
  return info;
}

// FE FF FF FF, the reply's id (4) and the part number byte of the older
// form, then some payload. The parts are never put together: a part is
// proof enough that the server answered.
constexpr size_t kSplitMinimum = 4 + 4 + 1 + 1;

}  // namespace

std::string BuildInfoRequest(const std::optional<QueryChallenge>& challenge) {
  std::string r("\xFF\xFF\xFF\xFF\x54", 5);
  r += kInfoPayload;
  r += '\0';
  if (challenge)
    for (uint8_t b : *challenge) r += static_cast<char>(b);
  return r;
}

std::optional<ServerInfo> ParseServerInfo(std::string_view d) {
  if (d.size() < 5 || !HasPrefix(d, 0xFF)) return std::nullopt;
  if (At(d, 4) == 0x49) return SourceInfo(d);  // 'I'
  if (At(d, 4) == 0x6D) return GoldSrcInfo(d);  // 'm'
  return std::nullopt;
}

QueryReply ParseQueryReply(std::string_view d) {
  QueryReply out;
  if (d.size() < 5) return out;
  if (HasPrefix(d, 0xFE)) {
    if (d.size() >= kSplitMinimum) out.kind = ReplyKind::Alive;
    return out;
  }
  if (!HasPrefix(d, 0xFF)) return out;
  switch (At(d, 4)) {
    case 0x41:  // 'A'
      if (d.size() == 9) {
        out.kind = ReplyKind::Challenge;
        for (size_t i = 0; i < 4; ++i) out.challenge[i] = At(d, 5 + i);
      }
      break;
    case 0x49:  // 'I'
    case 0x6D:  // 'm'
      if (std::optional<ServerInfo> info = ParseServerInfo(d)) out.counts = info->Counts();
      break;
    default:
      break;
  }
  if (out.counts) out.kind = ReplyKind::Alive;
  return out;
}

bool InfoQuery::Take(std::string_view datagram) {
  QueryReply r = ParseQueryReply(datagram);
  if (r.kind == ReplyKind::Challenge) challenge_ = r.challenge;
  lastCounts_ = r.counts;
  return r.kind == ReplyKind::Alive;
}

}  // namespace zn
