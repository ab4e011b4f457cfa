#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// The game client's KeyValues text: "key" "value" pairs and "key" { ... }
// blocks, as its app info print and its app manifests (appmanifest_90.acf)
// hold them. Keys compare without regard to ASCII letter case, as the
// client's own do.
struct KvNode {
  std::string key;
  std::string value;             // a pair's value; empty for a block
  std::vector<KvNode> children;  // a block's entries, in order
  bool block = false;
  // The first entry of a block with that key, or null.
  const KvNode* Find(std::string_view name) const;
  // The entry down a path of keys, or null.
  const KvNode* At(std::initializer_list<std::string_view> path) const;
};

// Limits for text from outside: deeper nesting or more text is malformed.
inline constexpr size_t kKvMaxDepth = 32;
inline constexpr size_t kKvMaxText = 4 << 20;

// The one root block of a text ("AppState" { ... }), or none when it is
// malformed: an open quote or block, a key without a value, more than one
// root, too deep.
std::optional<KvNode> ReadKeyValues(std::string_view text);

// The block of appId in the client's printed output, which surrounds it with
// lines of its own (the banner, "AppID : 90, change number : ..."); none when
// the output holds no such block or it is malformed.
std::optional<KvNode> FindAppInfo(std::string_view output, std::string_view appId);

// A build id as the client writes it: decimal digits, 1 to 19 of them.
std::optional<uint64_t> BuildIdOf(const KvNode* node);
// The build a branch of the app info offers ("public" when branch is empty).
std::optional<uint64_t> OfferedBuild(const KvNode& appInfo, std::string_view branch);
// The build an app manifest says is installed.
std::optional<uint64_t> InstalledBuild(std::string_view manifestText);

}  // namespace zn
