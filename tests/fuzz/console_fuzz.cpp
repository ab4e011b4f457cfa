// Fuzz target: the guardian's client of the server's console, against a
// server that writes anything into the mapping: any result, any height, any
// text, nothing terminated, in a mapping of any size (held in a block of
// exactly that size, so a read or write past it is AddressSanitizer's).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "console/ConsoleProtocol.h"

namespace {

// Each answer overwrites the mapping from byte 0 with the next of the
// fuzzer's bytes, as a hostile server may; what it waits with comes first.
class HostileServer final : public zn::IConsoleLink {
 public:
  HostileServer(size_t size, FuzzBytes& in) : memory_(new uint8_t[size]()), size_(size), in_(in) {}
  uint8_t* Memory() override { return memory_.get(); }
  size_t Size() const override { return size_; }
  void Ask() override { asked_ = true; }
  zn::ConsoleWait Await(uint32_t) override {
    const uint8_t how = in_.Byte();
    if (how % 16 == 15) return zn::ConsoleWait::ServerEnded;
    if (how % 16 >= 12) return zn::ConsoleWait::TimedOut;
    if (!asked_) return zn::ConsoleWait::TimedOut;
    asked_ = false;
    const std::string answer = in_.Text(in_.Word());
    std::memcpy(memory_.get(), answer.data(), std::min(answer.size(), size_));
    return zn::ConsoleWait::Answered;
  }

 private:
  std::unique_ptr<uint8_t[]> memory_;
  size_t size_;
  FuzzBytes& in_;
  bool asked_ = false;
};

// Mappings around every bound that matters: none, the slots, a row, the
// screen the guardian asks for, the size it makes, and any size between.
size_t MappingSize(FuzzBytes& in) {
  static const size_t kSizes[] = {0, 1, 3, 4, 11, 12, 13, 83, 84, 85, 163, 164, 4 + 200 * 80, zn::kConsoleMappingSize};
  const uint8_t pick = in.Byte();
  if (pick < 2 * std::size(kSizes)) return kSizes[pick % std::size(kSizes)];
  return in.Word() % (zn::kConsoleMappingSize + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in(data, size);
  const size_t mapping = MappingSize(in);
  HostileServer server(mapping, in);
  zn::ConsoleClient client(server);
  for (int step = 0; step < 16 && !in.Empty(); ++step) {
    switch (in.Byte() % 4) {
      case 0: {
        int rows = -1;
        if (client.Height(rows) == zn::ConsoleResult::Done) FUZZ_CHECK(rows >= 0, "a height of %d", rows);
        break;
      }
      case 1:
        client.SetHeight(static_cast<int16_t>(in.Word()));
        break;
      case 2: {
        const int first = static_cast<int16_t>(in.Word()), last = static_cast<int16_t>(in.Word());
        std::vector<std::string> rows;
        if (client.Rows(first, last, rows) != zn::ConsoleResult::Done) break;
        FUZZ_CHECK(zn::kConsoleTextAt + rows.size() * zn::kConsoleColumns <= mapping, "%zu rows from a mapping of %zu",
                   rows.size(), mapping);
        for (const std::string& r : rows) FUZZ_CHECK(r.size() == size_t{zn::kConsoleColumns}, "a row of %zu", r.size());
        const std::string screen = zn::ScreenText(rows);
        for (unsigned char c : screen) FUZZ_CHECK(c == '\n' || (c >= 0x20 && c != 0x7F), "control byte %02x", c);
        break;
      }
      case 3:
        client.Type(in.Text(in.Byte() + in.Byte()));
        break;
    }
  }
  return 0;
}
