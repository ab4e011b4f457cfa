// Fuzz target: the guardian's figures as the host page reads them from
// another copy's local channel. Whatever the bytes, the reader takes them or
// refuses them whole; what it takes is written again and read back the same;
// and the page built from it holds its own one script and nothing else that
// could run, whatever the texts (a box's, the log's) were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "status/HostPage.h"
#include "status/StatusReport.h"

namespace {

// The texts as they are: the fuzzer's bytes need no code page to be markup.
std::string Same(std::string_view s) { return std::string(s); }
std::string Time(int64_t t) { return std::to_string(t); }

[[noreturn]] void Fail(const char* what, const std::string& payload) {
  std::fprintf(stderr, "%s for a payload of %zu bytes:\n%s\n", what, payload.size(), payload.c_str());
  std::abort();
}

size_t Count(const std::string& text, char what) {
  size_t n = 0;
  for (char c : text) n += c == what;
  return n;
}

// The page of one copy whose server calls itself by the first log line and
// plays the box's text as its map.
std::string Page(const zn::FiguresSnapshot& f) {
  zn::InstanceStatus i;
  i.service = "ZNTP";
  i.state = zn::kServiceRunningState;
  i.source = zn::FiguresSource::Guardian;
  i.figures = f;
  i.serverFolder = f.dialogCaption;
  if (!f.lastLines.empty()) i.info = zn::ServerInfo{f.lastLines.front(), f.dialogText, 1, 2, 0};
  return zn::HostPageHtml({i}, {0, Time, Same, "00ff"});
}

std::string Plain(const std::string& s) { return s.empty() ? s : "x"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string payload(reinterpret_cast<const char*>(data), size);
  const std::optional<zn::FiguresSnapshot> f = zn::ParseFiguresPayload(payload);
  if (!f) return 0;
  const std::string again = zn::FiguresDetailPayload(*f);
  const std::optional<zn::FiguresSnapshot> back = zn::ParseFiguresPayload(again);
  if (!back) Fail("its own payload is refused", again);
  if (back->lastDay != f->lastDay || back->lastEnd != f->lastEnd || back->dialogCaption != f->dialogCaption ||
      back->dialogText != f->dialogText || back->lastLines != f->lastLines || back->switchedOff != f->switchedOff ||
      back->gaveUp != f->gaveUp || back->restarts != f->restarts || back->running != f->running)
    Fail("read back otherwise", payload);

  // The same page with every text a plain word: the texts may add words,
  // never a tag, an attribute or a quote.
  zn::FiguresSnapshot plain = *f;
  plain.dialogCaption = Plain(plain.dialogCaption);
  plain.dialogText = Plain(plain.dialogText);
  for (std::string& line : plain.lastLines) line = Plain(line);
  const std::string page = Page(*f), reference = Page(plain);
  for (char c : {'<', '>', '"', '\''})
    if (Count(page, c) != Count(reference, c)) Fail("the page holds markup of the payload's", payload);
  return 0;
}
