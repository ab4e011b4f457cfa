// The remote console's exchange rules and its way in for the ends the
// guardian chooses, against a scripted server on the far side.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "rcon/RconExchange.h"
#include "rcon/RconLines.h"

using namespace zn;
using namespace std::string_literals;

namespace {

const std::string kH("\xFF\xFF\xFF\xFF", 4);

TEST(RconExchange, Challenge) {
  EXPECT_EQ(RconChallengeRequest(), kH + "challenge rcon\n");
  struct Row {
    std::string reply;
    std::optional<std::string> number;
  };
  // The number stays text and must be one to ten digits: 4294967295 has ten and passes,
  // 12345678901 has eleven and does not. It goes unquoted into the command later, so a sign, a
  // blank inside or a quote spoils the whole reply. The s suffix keeps the two zero bytes in the
  // literal.
  const Row rows[] = {
      {kH + "challenge rcon 123456\n", "123456"},
      {kH + "challenge rcon 42\n\0\0"s, "42"},
      {kH + "challenge rcon 4294967295", "4294967295"},
      {kH + "challenge rcon 12345678901\n", std::nullopt},  // longer than the game's
      {kH + "challenge rcon \n", std::nullopt},
      {kH + "challenge rcon -5\n", std::nullopt},
      {kH + "challenge rcon 12 34\n", std::nullopt},
      {kH + "challenge rcon 1\"x\n", std::nullopt},
      {kH + "lBad rcon_password.\n", std::nullopt},
      {"\xFF\xFF\xFF" "challenge rcon 1\n", std::nullopt},
      {"", std::nullopt},
      {kH, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(ReadRconChallenge(r.reply), r.number) << r.reply;
}

TEST(RconExchange, PasswordsThatCannotBeSentAreRefusedNotQuoted) {
  EXPECT_TRUE(RconPasswordSendable("s3cret pass"));
  EXPECT_TRUE(RconPasswordSendable("\xC3\xDC\xC2\xEB"));  // GBK bytes go as they are
  // A password travels between double quotes, so a quote inside would end it early; it is refused,
  // not escaped, and so is an empty one. The s suffix matters for the zero byte: without it that
  // entry would shrink to plain "a", which can be sent.
  for (const std::string& bad : {""s, "a\"b"s, "a\nb"s, "a\tb"s, "a\0b"s, "a\x7F"s})
    EXPECT_FALSE(RconPasswordSendable(bad)) << bad;
  EXPECT_EQ(RconCommandRequest("77", "pw", "quit"), kH + "rcon 77 \"pw\" quit");
}

TEST(RconExchange, Replies) {
  struct Row {
    std::string reply;
    RconReply kind;
    std::string output;
  };
  // After the four 0xFF bytes an l must follow; the rest is output with its final newline dropped,
  // and may be empty. A challenge reply is malformed here, since this reader takes only the answer
  // to a command.
  const Row rows[] = {
      {kH + "l", RconReply::Output, ""},
      {kH + "lhostname: x\n", RconReply::Output, "hostname: x"},
      {kH + "lBad rcon_password.\n", RconReply::BadPassword, ""},
      {kH + "lBad rcon_password.", RconReply::BadPassword, ""},
      {kH + "lBad challenge.\n", RconReply::BadChallenge, ""},
      {kH + "challenge rcon 5\n", RconReply::Malformed, ""},
      {kH, RconReply::Malformed, ""},
      {"lBad rcon_password.\n", RconReply::Malformed, ""},
      {"", RconReply::Malformed, ""},
      {kH + "m\x01\x02", RconReply::Malformed, ""},
  };
  for (const Row& r : rows) {
    std::string out;
    EXPECT_EQ(ReadRconReply(r.reply, &out), r.kind) << r.reply;
    if (r.kind == RconReply::Output) {
      EXPECT_EQ(out, r.output);
    }
  }
}

TEST(RconExchange, PasswordOfServerCfg) {
  struct Row {
    std::string cfg;
    std::optional<std::string> password;
  };
  // No value means that no line sets the password; an empty string means that a line sets it to
  // nothing. The name must match as a whole, so rcon_passwordx does not count. A quote left open
  // takes the rest of the text.
  const Row rows[] = {
      {"hostname \"x\"\r\nrcon_password \"abc def\"\r\n", "abc def"},
      {"rcon_password abc\n", "abc"},
      {"rcon_password \"one\"\nrcon_password \"two\"\n", "two"},  // the last one set wins
      {"  \trcon_password\t\"t\" // note\n", "t"},
      {"// rcon_password \"old\"\n", std::nullopt},
      {"rcon_passwordx \"no\"\n", std::nullopt},
      {"sv_rcon_password \"no\"\n", std::nullopt},
      {"rcon_password \"\"\n", ""},
      {"rcon_password \"open", "open"},
      {"rcon_password\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(RconPasswordOfCfg(r.cfg), r.password) << r.cfg;
}

TEST(RconExchange, ServedAddress) {
  EXPECT_EQ(ServedAddressOf("-game cstrike -port 27015"), "127.0.0.1");
  EXPECT_EQ(ServedAddressOf("-game cstrike +ip 192.168.1.5 -port 27015"), "192.168.1.5");
  EXPECT_EQ(ServedAddressOf("+IP 10.0.0.1 +ip 10.0.0.2"), "10.0.0.2");
  EXPECT_EQ(ServedAddressOf("+ip 0.0.0.0"), "127.0.0.1");
  for (const char* bad : {"+ip", "+ip host.example", "+ip 1.2.3", "+ip 1.2.3.4.5", "+ip 256.1.1.1", "+ip 1..2.3"})
    EXPECT_EQ(ServedAddressOf(bad), "127.0.0.1") << bad;
}

// The far side: what it answers to each datagram, and what it was sent.
struct Script {
  // Held by the socket while it writes opened and got and while it calls answer, so an answer must
  // not take it again: std::mutex is not recursive. The tests read the two fields without it, but
  // only after Stop.
  std::mutex lock;
  std::vector<std::string> got;
  std::string opened;
  std::function<std::optional<std::string>(const std::string&)> answer;
};

// Joins both ends without a network: Send records the datagram and queues the scripted answer at
// once, and Receive hands the queue out in order without waiting. It keeps a reference, so the
// Script must outlive each socket made on it.
struct ScriptedSocket final : IRconSocket {
  explicit ScriptedSocket(Script& s) : script(s) {}
  Script& script;
  std::deque<std::string> waiting;
  bool Open(const std::string& address, uint16_t port) override {
    std::lock_guard<std::mutex> g(script.lock);
    script.opened = address + ":" + std::to_string(port);
    return true;
  }
  bool Send(std::string_view d) override {
    std::lock_guard<std::mutex> g(script.lock);
    script.got.emplace_back(d);
    if (auto a = script.answer(std::string(d))) waiting.push_back(*a);
    return true;
  }
  std::optional<std::string> Receive(uint32_t) override {
    if (waiting.empty()) return std::nullopt;
    std::string d = waiting.front();
    waiting.pop_front();
    return d;
  }
};

// A server with the password "right": a challenge, then the command's answer.
std::optional<std::string> GameServer(const std::string& d) {
  if (d == kH + "challenge rcon\n") return kH + "challenge rcon 99\n";
  // A search from the end limited to position 0 is a prefix test. The command must carry the 99
  // given out above and the right password; a wrong number is answered as a bad password too.
  if (d.rfind(kH + "rcon 99 \"right\" ", 0) == 0) return kH + "l";
  return kH + "lBad rcon_password.\n";
}

// Checks, sleeps 5 ms and checks again, with at most ms / 5 sleeps: 5000 gives 1000. The predicate
// runs once more for the return value, so it must not use up what it looks at.
template <typename Pred>
bool Within(int ms, Pred pred) {
  for (int i = 0; i < ms / 5 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pred();
}

struct RconLinesTest : ::testing::Test {
  // Declared before lines, as is files: the two lambdas given to lines reach into them, and
  // members are destroyed in reverse order, so both are still there while lines goes away.
  Script script;
  std::map<std::string, std::string> files;
  RconLines lines{[this] { return std::make_unique<ScriptedSocket>(script); },
                  [this](const std::string& path) -> std::optional<std::string> {
                    auto it = files.find(path);
                    return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
                  }};
  sServerCFG s;
  RconLinesTest() {
    script.answer = GameServer;
    s.ServerPath = "C:\\srv";
    s.ServerParams = "-game cstrike -port 27020 +map de_dust2";
  }
  std::vector<Outcome> Notices() {
    std::vector<Outcome> all;
    while (auto n = lines.Notice()) all.push_back(*n);
    return all;
  }
};

TEST_F(RconLinesTest, NoPasswordNoWayIn) { EXPECT_FALSE(lines.Reaches(s)); }

TEST_F(RconLinesTest, TheRightPasswordSendsTheLine) {
  s.RconPassword = "right";
  ASSERT_TRUE(lines.Reaches(s));
  lines.Send("quit");
  ASSERT_TRUE(Within(5000, [&] { return lines.Exchanges() == 1; }));
  lines.Stop();
  EXPECT_EQ(script.opened, "127.0.0.1:27020");
  EXPECT_EQ(script.got, (std::vector<std::string>{kH + "challenge rcon\n", kH + "rcon 99 \"right\" quit"}));
  EXPECT_TRUE(Notices().empty());
}

TEST_F(RconLinesTest, ARefusedPasswordIsToldOnceAndNeverTriedAgain) {
  s.RconPassword = "wrong";
  ASSERT_TRUE(lines.Reaches(s));
  lines.Send("say one");
  lines.Send("say two");  // queued before the refusal came back: not sent
  // At least one, not exactly one: the test does not depend on whether the dropped second line
  // counts as an exchange.
  ASSERT_TRUE(Within(5000, [&] { return lines.Exchanges() >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<Outcome> told = Notices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, "Bad rcon_password");
  EXPECT_FALSE(lines.Reaches(s));  // the same password: no way in
  s.RconPassword = "right";
  EXPECT_TRUE(lines.Reaches(s));  // another one is tried
  lines.Stop();
  size_t commands = 0;
  // Adds 1 for each datagram that carries a command; challenge requests start with another word
  // and are not counted.
  for (const std::string& d : script.got) commands += d.rfind(kH + "rcon ", 0) == 0;
  EXPECT_EQ(commands, 1u);
}

TEST_F(RconLinesTest, FaultsAreToldOnceWithoutThePassword) {
  struct Row {
    std::function<std::optional<std::string>(const std::string&)> answer;
    const char* text;
  };
  const Row rows[] = {
      {[](const std::string&) { return std::nullopt; }, "no answer"},
      {[](const std::string&) { return std::optional<std::string>("garbage"); },
       "a reply that is no remote-console answer"},
      {[](const std::string& d) -> std::optional<std::string> {
         return d == kH + "challenge rcon\n" ? kH + "challenge rcon 99\n" : "\xFF\xFF\xFF\xFFx"s;
       },
       "a reply that is no remote-console answer"},
      {[](const std::string&) { return kH + "lBad rcon_password.\n"; }, "Bad rcon_password"},
  };
  for (const Row& row : rows) {
    // A new script and a new RconLines for each row, because a fault is told once and a refused
    // password stays refused: with shared ones an earlier row could silence a later one.
    Script sc;
    sc.answer = row.answer;
    RconLines l([&] { return std::make_unique<ScriptedSocket>(sc); },
                [](const std::string&) { return std::nullopt; });
    s.RconPassword = "p4ss-word";
    ASSERT_TRUE(l.Reaches(s));
    l.Send("say hello");
    ASSERT_TRUE(Within(5000, [&] { return l.Exchanges() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::optional<Outcome> n = l.Notice();
    ASSERT_TRUE(n) << row.text;
    EXPECT_EQ(n->kind, Outcome::RemoteConsoleFailed);
    EXPECT_EQ(n->text, row.text);
    EXPECT_EQ(n->text.find("p4ss"), std::string::npos);
    EXPECT_FALSE(l.Notice());  // once
  }
}

TEST_F(RconLinesTest, AQuitThatIsNotAnsweredIsNoFault) {
  // The challenge is answered and only the quit meets silence. Silence at the challenge is a fault
  // in the test above; a server told to end may well be gone before it can reply.
  script.answer = [](const std::string& d) -> std::optional<std::string> {
    if (d == kH + "challenge rcon\n") return kH + "challenge rcon 99\n";
    return std::nullopt;  // gone before it answered
  };
  s.RconPassword = "right";
  ASSERT_TRUE(lines.Reaches(s));
  lines.Send("quit");
  ASSERT_TRUE(Within(5000, [&] { return lines.Exchanges() == 1; }));
  EXPECT_TRUE(Notices().empty());
}

TEST_F(RconLinesTest, TheGameFoldersServerCfgGivesThePassword) {
  s.RconPassword = kRconPasswordFromCfg;
  EXPECT_FALSE(lines.Reaches(s));  // no server.cfg
  std::vector<Outcome> n = Notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].text, "server.cfg sets no rcon_password");
  // The path is ServerPath, then the folder after -game, then server.cfg. The failure before is
  // not remembered: the next Reaches finds the file and goes ahead.
  files["C:\\srv\\cstrike\\server.cfg"] = "hostname \"x\"\r\nrcon_password \"right\"\r\n";
  ASSERT_TRUE(lines.Reaches(s));
  files["C:\\srv\\cstrike\\server.cfg"] = "rcon_password \"a\"b\"\r\n";  // read up to its quote: "a"
  EXPECT_TRUE(lines.Reaches(s));
  s.RconPassword = "with \"quote\"";
  EXPECT_FALSE(lines.Reaches(s));
  n = Notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].text, "the password holds a quote or a control character");
}

TEST_F(RconLinesTest, TheServedAddressIsTheOneAsked) {
  s.RconPassword = "right";
  s.ServerParams = "-game cstrike +ip 127.0.0.2 -port 27030";
  ASSERT_TRUE(lines.Reaches(s));
  lines.Send("say x");
  ASSERT_TRUE(Within(5000, [&] { return lines.Exchanges() == 1; }));
  lines.Stop();
  EXPECT_EQ(script.opened, "127.0.0.2:27030");
}

}  // namespace

namespace {

// A warning beyond ASCII goes in the chat's UTF-8 through the remote
// console; an ASCII one as it is; without a converter, its ASCII form.
TEST_F(RconLinesTest, WarningsGoInTheChatsOwnText) {
  struct Row {
    bool converter;
    WarningText w;
    std::string said;
  };
  // The first text of a warning is the chat's own, the second its ASCII form. The converter used
  // here marks what it is given, so the plain row shows that ASCII text does not pass through it.
  const Row rows[] = {
      {true, {"\xB7\xFE", "Server restarts"}, "say <utf8 \xB7\xFE>"},
      {true, {"plain", "Server restarts"}, "say plain"},
      {false, {"\xB7\xFE", "Server restarts"}, "say Server restarts"},
  };
  for (const Row& row : rows) {
    Script sc;
    std::vector<std::string> commands;
    sc.answer = [&](const std::string& d) -> std::optional<std::string> {
      if (d == kH + "challenge rcon\n") return kH + "challenge rcon 99\n";
      // The command is what follows the quote and blank that close the password: rcon 99 "right"
      // say plain gives say plain. The opening quote is followed by r, so it cannot match first.
      commands.push_back(d.substr(d.find("\" ") + 2));
      return kH + "l";
    };
    RconLines l([&] { return std::make_unique<ScriptedSocket>(sc); }, [](const std::string&) { return std::nullopt; },
                row.converter ? ChatText([](std::string_view t) { return "<utf8 " + std::string(t) + ">"; }) : nullptr);
    s.RconPassword = "right";
    ASSERT_TRUE(l.Reaches(s));
    l.Say(row.w);
    ASSERT_TRUE(Within(5000, [&] { return l.Exchanges() == 1; }));
    l.Stop();
    EXPECT_EQ(commands, std::vector<std::string>{row.said});
  }
}

}  // namespace
