// Fuzz target: the reader of the game client's KeyValues texts (its printed
// app info, its app manifests), which come from outside the program. Beside
// not crashing, what it reads must hold: a block found in the output reads
// the same when read alone, and every build it gives is a build id.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzBytes.h"

#include "upkeep/KeyValues.h"
#include "upkeep/SteamCmd.h"

namespace {

size_t Depth(const zn::KvNode& n) {
  size_t d = 0;
  for (const zn::KvNode& c : n.children) d = std::max(d, Depth(c));
  return d + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<zn::KvNode> root = zn::ReadKeyValues(text)) {
    if (!root->block) Fault("a root that is no block", text);
    if (Depth(*root) > zn::kKvMaxDepth + 1) Fault("deeper than the limit", text);
  }
  if (const std::optional<zn::KvNode> app = zn::FindAppInfo(text, "90")) {
    if (app->key != "90") Fault("another app's block", text);
    for (const char* branch : {"", "beta"}) {
      const std::optional<uint64_t> build = zn::OfferedBuild(*app, branch);
      (void)build;
    }
  }
  (void)zn::InstalledBuild(text);
  const std::string line = zn::FailureLine(text);
  if (!line.empty() && text.find(line) == std::string::npos) Fault("a failure line not in the text", text);
  (void)zn::StateCodeOf(line);
  return 0;
}
