/*
 * Parses the client's nested text into a tree of KvNode and picks build numbers out of it. Tokens
 * cuts the text into words and braces, ReadEntries builds nodes from them by recursion, and
 * ReadKeyValues accepts the tree only when it is a single root block. FindAppInfo cuts one block
 * out of surrounding output before handing it to ReadKeyValues. OfferedBuild and InstalledBuild
 * look up an entry and pass it to BuildIdOf, which takes a null node, so a missing entry needs no
 * check in between.
 */
#include "upkeep/KeyValues.h"

#include "framework/AnsiText.h"

namespace zn {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A walk over the text's tokens: quoted strings (with \" \\ \n \t), bare
// words, braces; blanks, // comments and [$WIN32]-style conditions between.
class Tokens {
 public:
  // Holds a view and not a copy, so the text must outlive the walk.
  explicit Tokens(std::string_view text) : text_(text) {}
  enum class Kind { End, Text, Open, Close, Bad };
  struct Token {
    Kind kind = Kind::End;
    std::string text;
  };

  Token Next() {
    Skip();
    if (at_ >= text_.size()) return {};
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      return {c == '{' ? Kind::Open : Kind::Close, {}};
    }
    return c == '"' ? Quoted() : Bare();
  }
  // Just past the last token handed out, with the blanks after it not yet skipped; FindAppInfo
  // relies on this to cut right behind a closing brace.
  size_t Offset() const { return at_; }

 private:
  void Skip() {
    for (;;) {
      while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
      if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else if (at_ < text_.size() && text_[at_] == '[') {
        // A condition that never closes swallows the rest of the text, which then reads as End and
        // fails any block still open.
        const size_t close = text_.find(']', at_);
        at_ = close == std::string_view::npos ? text_.size() : close + 1;
      } else {
        return;
      }
    }
  }
  Token Quoted() {
    Token t{Kind::Text, {}};
    for (++at_; at_ < text_.size(); ++at_) {
      char c = text_[at_];
      if (c == '"') {
        ++at_;
        return t;
      }
      // An unknown escape loses only its backslash, so \q gives q. A backslash that is the text's
      // last character is kept, but the quote is then open and the token Bad.
      if (c == '\\' && at_ + 1 < text_.size()) {
        const char e = text_[++at_];
        c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
      }
      t.text += c;
    }
    return {Kind::Bad, {}};  // the quote never closes
  }
  // Next has ruled out blanks, quotes, braces and the end, so at least one character is taken and
  // the walk moves on. Within a word, // and [ are ordinary: a//b is one word.
  Token Bare() {
    Token t{Kind::Text, {}};
    while (at_ < text_.size() && !IsSpace(text_[at_]) && text_[at_] != '"' && text_[at_] != '{' &&
           text_[at_] != '}')
      t.text += text_[at_++];
    return t;
  }

  std::string_view text_;
  size_t at_ = 0;
};

// The entries of a block up to its closing brace (or the end, for the text
// itself); false when malformed.
bool ReadEntries(Tokens& tokens, KvNode& into, size_t depth, bool closed) {
  // Bounds the recursion: the root's entries are read at depth 1, and a block whose entries would
  // be at depth 33 is refused.
  if (depth > kKvMaxDepth) return false;
  for (;;) {
    Tokens::Token key = tokens.Next();
    if (key.kind == Tokens::Kind::End) return !closed;
    if (key.kind == Tokens::Kind::Close) return closed;
    if (key.kind != Tokens::Kind::Text) return false;
    Tokens::Token value = tokens.Next();
    KvNode node;
    node.key = std::move(key.text);
    if (value.kind == Tokens::Kind::Text) {
      node.value = std::move(value.text);
    } else if (value.kind == Tokens::Kind::Open) {
      node.block = true;
      if (!ReadEntries(tokens, node, depth + 1, true)) return false;
    } else {
      return false;
    }
    into.children.push_back(std::move(node));
  }
}

}  // namespace

const KvNode* KvNode::Find(std::string_view name) const {
  for (const KvNode& c : children)
    if (SameAsciiLetters(c.key, name)) return &c;
  return nullptr;
}

const KvNode* KvNode::At(std::initializer_list<std::string_view> path) const {
  const KvNode* node = this;
  for (std::string_view name : path)
    if (!node || !(node = node->Find(name))) return nullptr;
  return node;
}

std::optional<KvNode> ReadKeyValues(std::string_view text) {
  if (text.size() > kKvMaxText) return std::nullopt;
  Tokens tokens(text);
  KvNode top;
  if (!ReadEntries(tokens, top, 0, false)) return std::nullopt;
  if (top.children.size() != 1 || !top.children[0].block) return std::nullopt;
  return std::move(top.children[0]);
}

std::optional<KvNode> FindAppInfo(std::string_view output, std::string_view appId) {
  if (output.size() > kKvMaxText) return std::nullopt;
  std::string opener(1, '"');
  opener.append(appId);
  opener += '"';
  // The block starts on a line of its own holding only the quoted id; it
  // ends at the brace that closes it, after which the client prints more.
  for (size_t at = 0; (at = output.find(opener, at)) != std::string_view::npos; at += opener.size()) {
    // The same quoted id deeper in a block is indented, so the character before it is a tab or
    // blank and it is passed over.
    if (at != 0 && output[at - 1] != '\n') continue;
    size_t brace = at + opener.size();
    while (brace < output.size() && IsSpace(output[brace])) ++brace;
    if (brace >= output.size() || output[brace] != '{') continue;
    // Where the block closes: counted by a walk of its tokens.
    Tokens tokens(output.substr(brace));
    // The walk begins on the opening brace, so depth is 1 before any closing brace can lower it.
    size_t depth = 0;
    for (;;) {
      const Tokens::Token t = tokens.Next();
      if (t.kind == Tokens::Kind::End || t.kind == Tokens::Kind::Bad) return std::nullopt;
      if (t.kind == Tokens::Kind::Open && ++depth > kKvMaxDepth + 1) return std::nullopt;
      if (t.kind == Tokens::Kind::Close && --depth == 0) break;
    }
    // With at 10, brace 15 and an offset of 40, the cut is 45 characters: the quoted id, the line
    // break and the whole block.
    return ReadKeyValues(output.substr(at, brace - at + tokens.Offset()));
  }
  return std::nullopt;
}

std::optional<uint64_t> BuildIdOf(const KvNode* node) {
  // Nineteen nines still fit in 64 bits, so the length limit alone keeps the sum below from
  // overflowing.
  if (!node || node->block || node->value.empty() || node->value.size() > 19) return std::nullopt;
  uint64_t n = 0;
  for (char c : node->value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

std::optional<uint64_t> OfferedBuild(const KvNode& appInfo, std::string_view branch) {
  return BuildIdOf(appInfo.At({"depots", "branches", branch.empty() ? "public" : branch, "buildid"}));
}

std::optional<uint64_t> InstalledBuild(std::string_view manifestText) {
  const std::optional<KvNode> state = ReadKeyValues(manifestText);
  if (!state || !SameAsciiLetters(state->key, "AppState")) return std::nullopt;
  return BuildIdOf(state->Find("buildid"));
}

}  // namespace zn
