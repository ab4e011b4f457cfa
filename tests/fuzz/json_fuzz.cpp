// Fuzz target: the alerts' reader of a robot's reply, for the fields the
// robots' replies carry, over the reply's exact bytes (a copy of just that
// size, so a read one past its end is AddressSanitizer's).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "FuzzBytes.h"
#include "alerts/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> exact(new char[size]);
  if (size) std::memcpy(exact.get(), data, size);
  const std::string_view reply(exact.get(), size);
  for (std::string_view name : {"errcode", "errmsg", "code", "msg", "StatusCode", "StatusMessage"}) {
    const std::optional<std::string> text = zn::JsonStringField(reply, name);
    if (text) FUZZ_CHECK(text->size() <= reply.size(), "a message longer than the reply");
    const std::optional<int64_t> number = zn::JsonNumberField(reply, name);
    FUZZ_CHECK(!(text && number), "one field read as a string and a number");
  }
  // What the alerts send back out is escaped and cut the same way.
  const std::string escaped = zn::JsonEscape(reply);
  for (unsigned char c : escaped) FUZZ_CHECK(c >= 0x20, "control byte %02x left in", c);
  FUZZ_CHECK(zn::CutUtf8(reply, 2048).size() <= 2048, "cut too long");
  return 0;
}
