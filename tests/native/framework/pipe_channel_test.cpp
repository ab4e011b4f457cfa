// The local channel's platform-free half: the pipe's name, its access list
// (read back entry by entry, as the platform would read it), the framing
// both ways, and the dispatch by verb.
#include <gtest/gtest.h>

#include <regex>

#include "framework/PipeChannel.h"

using namespace zn;

namespace {

TEST(PipeChannel, NamedAfterTheInstance) {
  EXPECT_EQ(ChannelPipeName("ZNTP"), "\\\\.\\pipe\\Zenthrop.ZNTP");
  EXPECT_EQ(ChannelPipeName("ZNTP12"), "\\\\.\\pipe\\Zenthrop.ZNTP12");
}

// The descriptor's text is parsed the way the platform parses it: a DACL
// only (no owner, group or audit list to widen anything), protected from
// inheritance, and exactly one allow entry, for everything, per trustee.
TEST(PipeChannel, AccessListAdmitsTheSystemAndAdministratorsOnly) {
  std::string sddl = ChannelAccessSddl();
  ASSERT_EQ(sddl.rfind("D:", 0), 0u) << sddl;
  std::string rest = sddl.substr(2);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(rest, m, std::regex(R"(([A-Z]*)((\([^()]*\))*))"))) << sddl;
  EXPECT_EQ(m[1].str(), "P");  // protected: nothing inherited from a parent adds to it

  std::vector<std::vector<std::string>> aces;
  std::string list = m[2].str();
  const std::regex ace(R"(\(([^()]*)\))");
  for (std::sregex_iterator it(list.begin(), list.end(), ace), end; it != end; ++it) {
    std::vector<std::string> fields;
    std::string f = (*it)[1].str() + ";";
    for (size_t p = 0, q; (q = f.find(';', p)) != std::string::npos; p = q + 1) fields.push_back(f.substr(p, q - p));
    aces.push_back(fields);
  }
  // type ; flags ; rights ; object ; inherited object ; trustee
  const std::vector<std::vector<std::string>> want = {
      {"A", "", "GA", "", "", "SY"},  // the local system account: the guardian itself
      {"A", "", "GA", "", "", "BA"},  // the Administrators group
  };
  EXPECT_EQ(aces, want) << sddl;
  // Nobody else, by no other name: no everyone, users, interactive,
  // network, anonymous, owner-rights or creator entries.
  for (const char* other : {"WD", "BU", "AU", "IU", "NU", "AN", "OW", "CO", "S-1-"})
    EXPECT_EQ(sddl.find(std::string(";") + other), std::string::npos) << other;
}

TEST(PipeChannel, FramesRequestsAndAnswers) {
  EXPECT_EQ(EncodeRequest("type", "changelevel de_inferno"), "type\nchangelevel de_inferno");
  EXPECT_EQ(EncodeRequest("screen", ""), "screen\n");
  const std::tuple<const char*, const char*, const char*> requests[] = {
      {"screen\n", "screen", ""},
      {"screen", "screen", ""},  // no newline: a verb alone
      {"type\na\nb", "type", "a\nb"},  // only the first newline frames
      {"\n", "", ""},
      {"", "", ""},
  };
  for (const auto& [message, verb, payload] : requests) {
    ChannelRequest r = DecodeRequest(message);
    EXPECT_EQ(r.verb, verb) << message;
    EXPECT_EQ(r.payload, payload) << message;
  }

  const std::pair<ChannelAnswer, const char*> answers[] = {
      {ChannelAnswer::Ok("row 0\nrow 1"), "ok\nrow 0\nrow 1"},
      {ChannelAnswer::Ok(), "ok\n"},
      {ChannelAnswer::Error("console-off"), "error console-off\n"},
      {ChannelAnswer::Error("not-ascii", "\xd6\xd0"), "error not-ascii\n\xd6\xd0"},
  };
  for (const auto& [answer, message] : answers) {
    EXPECT_EQ(EncodeAnswer(answer), message);
    EXPECT_EQ(DecodeAnswer(message), answer) << message;
  }
  // A reason stays one line, so the payload starts where it should.
  EXPECT_EQ(EncodeAnswer(ChannelAnswer::Error("two\nlines", "p")), "error two lines\np");
  for (const char* bad : {"", "ok", "okay\n", "error \n", "error\nx", "OK\n"})
    EXPECT_EQ(DecodeAnswer(bad), ChannelAnswer::Error("malformed")) << bad;
}

TEST(PipeChannel, DispatchesByVerb) {
  ChannelVerbs verbs;
  std::string seen;
  verbs.Register("screen", [](std::string_view) { return ChannelAnswer::Ok("rows"); });
  verbs.Register("type", [&](std::string_view p) {
    seen = std::string(p);
    return ChannelAnswer::Error("busy");
  });
  EXPECT_EQ(verbs.Dispatch("screen\n"), "ok\nrows");
  EXPECT_EQ(verbs.Dispatch("type\nstatus"), "error busy\n");
  EXPECT_EQ(seen, "status");
  EXPECT_EQ(verbs.Dispatch("status\n"), "error unknown-verb status\n");
  EXPECT_EQ(verbs.Dispatch("Screen\n"), "error unknown-verb Screen\n");  // names are exact
  // A verb that is no plain short word is not echoed into the status line.
  EXPECT_EQ(verbs.Dispatch("a b\n"), "error unknown-verb\n");
  EXPECT_EQ(verbs.Dispatch(std::string(100, 'x')), "error unknown-verb\n");
  EXPECT_EQ(verbs.Dispatch("\xd6\xd0\n"), "error unknown-verb\n");

  verbs.Register("screen", [](std::string_view) { return ChannelAnswer::Ok("new"); });
  EXPECT_EQ(verbs.Dispatch("screen"), "ok\nnew");
}

// Clients that never speak hold no slot for ever: once the connections not
// already ending fill the slots, a newcomer's comes from the longest idle.
TEST(PipeChannel, ANewcomerGetsTheSlotOfTheLongestIdle) {
  const size_t none = std::string::npos;
  struct Row {
    const char* name;
    std::vector<ChannelSlot> connections;
    size_t slots;
    size_t freed;
  };
  const Row rows[] = {
      {"no one yet", {}, 8, none},
      {"room left", {{100}, {50}, {70}}, 8, none},
      {"full: the earliest last request", {{100}, {50}, {70}, {90}}, 4, 1},
      {"of equals the first", {{30}, {50}, {30}, {90}}, 4, 0},
      {"one ending already frees its own", {{100}, {20, true}, {70}, {90}}, 4, none},
      {"the one ending is not chosen again", {{100}, {20, true}, {70}, {90}, {95}}, 4, 2},
      {"over full after a burst", {{5}, {6}, {7}, {8}, {9}}, 4, 0},
      {"all ending", {{1, true}, {2, true}}, 2, none},
  };
  for (const Row& r : rows) EXPECT_EQ(SlotToFree(r.connections, r.slots), r.freed) << r.name;
  // Eight silent clients from their connection on, a viewer asking twice a
  // second: the ninth client takes a silent one's slot, never the viewer's.
  std::vector<ChannelSlot> eight(8, ChannelSlot{1000});
  eight[0].lastRequestMs = 60'000;
  EXPECT_EQ(SlotToFree(eight), 1u);
}

}  // namespace
