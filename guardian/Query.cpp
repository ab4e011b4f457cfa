#include "guardian/Query.h"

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

// 'I': protocol byte; name, map, folder, game; id (2), players, max players,
// bots, server type, environment, visibility, VAC. Anything after is optional.
std::optional<PlayerCounts> SourceInfo(std::string_view d) {
  size_t pos = 6;
  if (d.size() < pos || !SkipStrings(d, pos, 4) || d.size() - pos < 9) return std::nullopt;
  return PlayerCounts{At(d, pos + 2), At(d, pos + 4)};
}

// 'm': address, name, map, folder, game; players, max players, protocol,
// server type, environment, visibility, mod flag. When the flag is 1 the mod's
// link, download link, a zero byte, version (4), size (4), type and DLL
// follow; then VAC and the bot count, which older servers may leave off.
std::optional<PlayerCounts> GoldSrcInfo(std::string_view d) {
  size_t pos = 5;
  if (!SkipStrings(d, pos, 5) || d.size() - pos < 7) return std::nullopt;
  PlayerCounts counts{At(d, pos), 0};
  const bool mod = At(d, pos + 6) == 1;
  pos += 7;
  if (mod && !(SkipStrings(d, pos, 2) && d.size() - pos >= 11)) return counts;
  if (mod) pos += 11;
  if (d.size() - pos >= 2) counts.bots = At(d, pos + 1);
  return counts;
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
      out.counts = SourceInfo(d);
      break;
    case 0x6D:  // 'm'
      out.counts = GoldSrcInfo(d);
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
