// The port the server takes from its parameters: one rule for the hang
// check's default, the scheduled restart's queries and the clash between
// two copies, read the way the server reads its command line.
#include <gtest/gtest.h>

#include "settings/ServerPort.h"

using namespace zn;

namespace {

TEST(ServerPort, AsTheServerReadsIt) {
  struct Row {
    const char* params;
    int32_t port;
  };
  const Row rows[] = {
      {"-game cstrike -port 27015 -nomaster -insecure +map de_dust2 +maxplayers 12 +sv_lan 1", 27015},
      {"-game cstrike -port 27016 +map de_dust2", 27016},
      // Leading digits, as the server counts them.
      {"-game cstrike -port 29950, +map de_dust2", 29950},
      {"-port 28016x", 28016},
      {"-port 000028016", 28016},
      {"-port 1", 1},
      {"-port 65535", 65535},
      // One word: there is no word after "-port".
      {"-port=28016", 27015},
      {"-PORT 28016", 28016},
      {"-Port 28016", 28016},
      {"-port \"28016\"", 28016},
      {"-port \"28016 27017\"", 28016},
      {"+port 28016", 28016},
      {"+PORT 28016", 28016},
      // Both given: the "+" command runs after the switches have been taken.
      {"-port 28016 +port 28017", 28017},
      {"+port 28017 -port 28016", 28017},
      {"+port 28017 +port 28018", 28018},
      {"-port 28016 -port 28019", 28016},
      {"-port 28016 +port abc", 27015},
      // Out of range or no digits at all.
      {"-port 0", 27015},
      {"-port 65536", 27015},
      {"-port 70000", 27015},
      {"-port 99999999999999999999", 27015},
      {"-port -28016", 27015},
      {"-port +28016", 27015},
      {"-port abc", 27015},
      {"-port \xa3\xb2\xa3\xb8\xa3\xb0\xa3\xb1\xa3\xb6", 27015},  // full-width digits: not the server's
      {"-port", 27015},
      {"-port ", 27015},
      {"+map de_dust2", 27015},
      {"", 27015},
      {"-portx 28016", 27015},
      {"--port 28016", 27015},
  };
  for (const Row& row : rows) EXPECT_EQ(ServerPortOf(row.params), row.port) << "[" << row.params << "]";
}

// The address the server answers on: its +ip as the port is read, a
// dotted address or the loopback interface.
TEST(ServerPort, TheAddressItServes) {
  struct Row {
    const char* params;
    Ipv4 address;
  };
  const Row rows[] = {
      {"-game cstrike -port 27015 +map de_dust2", kLoopbackAddress},
      {"-game cstrike +ip 192.0.2.10 -port 27015 +map de_dust2", 0xC000020A},
      {"+IP 127.0.0.2", 0x7F000002},
      {"-ip 127.0.0.3", 0x7F000003},
      {"-ip 127.0.0.3 +ip 127.0.0.4", 0x7F000004},
      {"+ip 127.0.0.4 -ip 127.0.0.3", 0x7F000004},
      {"+ip 127.0.0.4 +ip 127.0.0.5", 0x7F000005},
      {"+ip \"127.0.0.6\"", 0x7F000006},
      // Every interface: the loopback one answers too.
      {"+ip 0.0.0.0", kLoopbackAddress},
      // No address: the server's own default.
      {"+ip", kLoopbackAddress},
      {"+ip localhost", kLoopbackAddress},
      {"+ip 192.0.2.010", kLoopbackAddress},
      {"+ip 192.0.2.300", kLoopbackAddress},
      {"+ip 192.0.2", kLoopbackAddress},
      {"+ip=192.0.2.10", kLoopbackAddress},
      {"+ipx 192.0.2.10", kLoopbackAddress},
  };
  for (const Row& r : rows) EXPECT_EQ(ServerAddressOf(r.params), r.address) << r.params;
  EXPECT_EQ(AddressText(0x7F000002), "127.0.0.2");
}

}  // namespace
