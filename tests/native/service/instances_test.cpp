// Several copies on one host: the instance-name rule, the lookup of a copy's
// own instance from the registered command lines, the name an install
// takes, the clashes it refuses, and the install and remove actions acting
// on the copy's own instance only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FakeProfile.h"
#include "FakeServices.h"
#include "service/Instances.h"
#include "service/ServiceActions.h"
#include "settings/ServerCFG.h"

using namespace zn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The copies of the tests: one folder each, the server beside the program.
std::string Folder(int n) { return "C:\\srv" + std::to_string(n) + "\\"; }
std::string Program(int n) { return Folder(n) + "Zenthrop.exe"; }
std::string Ini(int n) { return Folder(n) + "ZNTP.INI"; }
const std::string kOurs = "C:\\游戏 服务器\\Zenthrop.exe";

// The platform's comparison, as far as the rules can tell: letter case and
// doubled separators do not make another file.
std::string Canonical(const std::string& path) {
  // Two spellings name one file here when their canonical texts are equal: "c:/srv9//x" and
  // "C:\SRV9\X" both become the latter. Disk and Same both go through this function, so existence
  // checks and path comparisons cannot disagree.
  std::string out;
  for (char c : AsciiUpper(path)) {
    // The slash is turned before the test for doubling, so a mixed pair such as "/\" also
    // collapses into one separator.
    if (c == '/') c = '\\';
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  return out;
}
// Passed to the code under test as its path comparison, in the lookups directly and in the actions
// through Copy::SamePath.
bool Same(const std::string& a, const std::string& b) { return Canonical(a) == Canonical(b); }
// The lead bytes of double-byte GBK characters. The parameter is unsigned because a plain char may
// be negative from 0x80 up and would then fail the lower bound.
bool Gbk(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The files that exist, every copy's program and server among them unless a test removes them.
struct Disk {
  // Holds canonical paths only. A test that adds or removes a file must pass it through Canonical,
  // or Exists will not see the change.
  std::set<std::string> files;
  Disk() {
    // Runs one past the last instance so that the hundredth copy in the full-family test has its
    // files too and is refused for want of a number, not for a missing file.
    for (int n = 1; n <= kLastInstance + 1; ++n) {
      files.insert(Canonical(Program(n)));
      // Folder ends in a separator already, so this spells "C:\srv1\\HLDS.EXE". Canonical folds
      // the pair, and the entry answers for either spelling.
      files.insert(Canonical(Folder(n) + "\\HLDS.EXE"));
    }
    files.insert(Canonical(kOurs));
  }
  bool Exists(const std::string& path) const { return files.count(Canonical(path)) != 0; }
  // The returned function holds a pointer to this Disk, so the Disk must outlive it. It looks at
  // the set when called, so files erased after the call to Fn are still noticed.
  FileExistsFn Fn() const {
    return [this](const std::string& p) { return Exists(p); };
  }
};

// A member is the bare name or the name with a number from 2 to 99 and nothing else after it. The
// first has no digit, so "ZNTP1" is a look-alike, and leading zeros, signs, spaces and a third
// digit all give 0, the value for "not of the family".
TEST(InstanceNames, FamilyMembersAndLookAlikes) {
  struct Case {
    const char* name;
    int number;
  };
  const Case cases[] = {
      {"ZNTP", 1},     {"zntp", 1},    {"ZNTP2", 2},    {"Zntp2", 2},    {"ZNTP10", 10},  {"ZNTP99", 99},
      {"ZNTP100", 0},  {"ZNTP0", 0},   {"ZNTP1", 0},    {"ZNTP01", 0},   {"ZNTP02", 0},   {"ZNTPX", 0},
      {"ZNTP2X", 0},   {"ZNTP-2", 0},  {"ZNTP 2", 0},   {"ZNTP+2", 0},   {"XZNTP", 0},    {"ZNT", 0},
      {"", 0},         {"ZNTP999", 0}, {"ZNTP9a", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(InstanceNumber(c.name), c.number) << c.name;
  // The two functions must be inverses over the whole range, because plans carry both the name and
  // the number.
  for (int n = kFirstInstance; n <= kLastInstance; ++n) EXPECT_EQ(InstanceNumber(InstanceName(n)), n);
}

TEST(InstanceNames, TheFirstKeepsTheGuardiansOwnNames) {
  EXPECT_EQ(InstanceName(1), "ZNTP");
  EXPECT_EQ(InstanceDisplayName(1), "Halverond守护者");
  EXPECT_EQ(InstanceDescription(1, "C:\\srv1\\"), "");
  EXPECT_EQ(InstanceName(2), "ZNTP2");
  EXPECT_EQ(InstanceDisplayName(2), "Halverond守护者 2");
  EXPECT_EQ(InstanceDisplayName(99), "Halverond守护者 99");
  EXPECT_EQ(InstanceDescription(7, "C:\\服务器 七\\"), "守护 C:\\服务器 七\\ 中的CS服务器");

  ServiceRecord first = GuardianServiceRecord(kOurs);
  EXPECT_EQ(first.name, "ZNTP");
  EXPECT_EQ(first.displayName, "Halverond守护者");
  EXPECT_EQ(first.description, "");
  // The folder goes into the description only. Two copies with the same program path therefore get
  // equal command lines whatever their number, and a copy has to be recognised by its path.
  ServiceRecord third = GuardianServiceRecord(kOurs, 3, "D:\\cs3\\");
  EXPECT_EQ(third.name, "ZNTP3");
  EXPECT_EQ(third.displayName, "Halverond守护者 3");
  EXPECT_EQ(third.description, "守护 D:\\cs3\\ 中的CS服务器");
  // The command line stays what it always was: nothing names the instance.
  EXPECT_EQ(third.commandLine, first.commandLine);
}

// A registered service of the test: its name and the command line it holds.
struct Registered {
  std::string name;
  std::string commandLine;  // "?" when it cannot be read
};

// The exact form an install writes, quotes included; the install tests compare the registered
// command line with this text.
std::string As(const std::string& program) { return "\"" + program + "\" /Start_Service"; }

FakeServiceManager Manager(const std::vector<Registered>& registered) {
  FakeServiceManager scm;
  for (const Registered& r : registered) {
    // Registered with an empty program and then overwritten, so that a case can hold a raw command
    // line: unquoted, empty or in other letters.
    scm.Register(r.name, "");
    FakeService* s = scm.Find(r.name);
    s->record.commandLine = r.commandLine;
    s->unreadable = r.commandLine == "?";
  }
  return scm;
}

// Every number from..to held by live copies 1..n of their own.
std::vector<Registered> Held(int from, int to) {
  std::vector<Registered> out;
  for (int n = from; n <= to; ++n) out.push_back({InstanceName(n), As(Program(n))});
  return out;
}
// Joins registrations in the case table. A braced list cannot be an operand of +, which is why the
// cases spell out the vector type around theirs.
std::vector<Registered> operator+(std::vector<Registered> a, const std::vector<Registered>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The copy's own registration decides first, even over a stale one with a lower number: with ZNTP
// stale and ZNTP4 ours the plan is ZNTP4. Without one, a stale name can be taken over and a gap is
// filled from the lowest number. Full is left for when neither a stale nor a free name exists.
TEST(InstanceLookup, OwnInstanceAndTheNameAnInstallTakes) {
  // Disk does not list this path, and that alone makes a registration naming it stale.
  const std::string gone = "C:\\moved away\\Zenthrop.exe";
  struct Case {
    const char* what;
    std::vector<Registered> registered;
    int own;  // number, 0 for none
    InstallPlan::Kind plan;
    const char* planName;
  };
  const Case cases[] = {
      {"nothing registered: the first copy", {}, 0, InstallPlan::Free, "ZNTP"},
      {"the first copy, installed", {{"ZNTP", As(kOurs)}}, 1, InstallPlan::Own, "ZNTP"},
      {"a second copy", Held(1, 1), 0, InstallPlan::Free, "ZNTP2"},
      {"a second copy, installed", Held(1, 1) + std::vector<Registered>{{"ZNTP2", As(kOurs)}}, 2, InstallPlan::Own,
       "ZNTP2"},
      {"the lowest gap", Held(1, 1) + Held(3, 4), 0, InstallPlan::Free, "ZNTP2"},
      {"the first's name freed", Held(2, 3), 0, InstallPlan::Free, "ZNTP"},
      {"installed in a gap's place", Held(1, 2) + std::vector<Registered>{{"ZNTP7", As(kOurs)}}, 7,
       InstallPlan::Own, "ZNTP7"},
      // The manager's names are case-blind and so is the family; the paths
      // are compared as the platform does.
      {"a name in other letters", {{"zntp5", As(kOurs)}}, 5, InstallPlan::Own, "zntp5"},
      {"the path in other letters and separators", {{"ZNTP", As("c:\\游戏 服务器\\\\ZENTHROP.EXE")}}, 1,
       InstallPlan::Own, "ZNTP"},
      {"unquoted, with arguments", {{"ZNTP3", "C:\\srv3\\Zenthrop.exe /Start_Service"}}, 0, InstallPlan::Free,
       "ZNTP"},
      {"a stale member is replaced", Held(1, 1) + std::vector<Registered>{{"ZNTP2", As(gone)}}, 0,
       InstallPlan::Stale, "ZNTP2"},
      {"a stale first before a free number", std::vector<Registered>{{"ZNTP", As(gone)}} + Held(3, 3), 0,
       InstallPlan::Stale, "ZNTP"},
      {"the own registration before any stale one",
       std::vector<Registered>{{"ZNTP", As(gone)}, {"ZNTP4", As(kOurs)}}, 4, InstallPlan::Own, "ZNTP4"},
      {"an empty command line is stale", {{"ZNTP", ""}}, 0, InstallPlan::Stale, "ZNTP"},
      // Unreadable: neither ours nor stale, just taken.
      {"a member that cannot be read", {{"ZNTP", "?"}}, 0, InstallPlan::Free, "ZNTP2"},
      {"the family full", Held(1, 99), 0, InstallPlan::Full, ""},
      {"the family full but one stale",
       Held(1, 41) + std::vector<Registered>{{"ZNTP42", As(gone)}} + Held(43, 99), 0, InstallPlan::Stale, "ZNTP42"},
      {"the family full and ours among them", Held(1, 98) + std::vector<Registered>{{"ZNTP99", As(kOurs)}}, 99,
       InstallPlan::Own, "ZNTP99"},
      // Look-alikes are somebody else's services, even naming our program.
      {"look-alikes",
       {{"ZNTPX", As(kOurs)},
        {"ZNTP0", As(kOurs)},
        {"ZNTP1", As(kOurs)},
        {"ZNTP02", As(kOurs)},
        {"ZNTP100", As(kOurs)},
        {"MyZNTP", As(kOurs)},
        {"ZNTP0", As(gone)}},
       0, InstallPlan::Free, "ZNTP"},
  };
  Disk disk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServiceManager scm = Manager(c.registered);
    std::vector<FamilyMember> family = Family(scm);
    // Number 0 means that no readable member runs our program. It cannot be mistaken for an
    // instance, since numbering starts at 1.
    FamilyMember own = OwnInstance(family, kOurs, Same);
    EXPECT_EQ(own.number, c.own);
    InstallPlan plan = PlanInstall(family, kOurs, Same, disk.Fn());
    EXPECT_EQ(plan.kind, c.plan);
    EXPECT_EQ(plan.name, c.planName);
    // A full family yields an empty name, which has no number to agree with. In the other plans
    // the name may be the registered spelling, such as "zntp5", and must still read back as the
    // plan's number.
    if (plan.kind != InstallPlan::Full) {
      EXPECT_EQ(InstanceNumber(plan.name), plan.number);
    }
    // Looking changes nothing.
    EXPECT_THAT(scm.log, IsEmpty());
  }
}

// Order is by number, not by text, which would put ZNTP10 before ZNTP2. Of the five services
// Spooler is dropped, while the unreadable ZNTP3 stays in the list marked as such, because its
// name is taken all the same.
TEST(InstanceLookup, FamilyIsOrderedByNumberAndReadsTheProgram) {
  FakeServiceManager scm = Manager({{"ZNTP10", As(Program(10))},
                              {"Spooler", "C:\\windows\\system32\\spoolsv.exe"},
                              {"ZNTP2", "C:\\srv2\\Zenthrop.exe /Start_Service"},
                              {"zntp", As(Program(1))},
                              {"ZNTP3", "?"}});
  std::vector<FamilyMember> family = Family(scm);
  ASSERT_EQ(family.size(), 4u);
  EXPECT_EQ(family[0].name, "zntp");
  EXPECT_EQ(family[0].program, Program(1));
  EXPECT_EQ(family[1].program, Program(2));
  EXPECT_FALSE(family[2].readable);
  EXPECT_EQ(family[3].number, 10);
}

// The other copies' settings files, as the clash check reads them.
struct Settings {
  FakeProfile profile;
  // Writes to the INI in folder n, beside Program(n), which is where the clash check looks for the
  // settings of a registered copy.
  void Set(int n, const char* key, const std::string& value) { profile.Set(Ini(n), key, value); }
};

TEST(InstanceClash, SameServerOrSamePortIsRefused) {
  const std::string gone = "C:\\moved away\\Zenthrop.exe";
  struct Case {
    const char* what;
    std::string theirFolder;  // empty: key absent (their own folder)
    std::string theirParams;  // "-": key absent (the default parameters)
    std::string ourFolder;
    std::string ourParams;
    InstallRefusal::Kind kind;
  };
  const std::string defaults = kDefaultServerParams;
  // Their side is always ZNTP in C:\srv1\. Rows that expect a port clash use different server
  // folders, and rows that expect a server clash use different ports, so each refusal has one
  // possible cause.
  const Case cases[] = {
      {"other folder, other port", "", "-port 27016", Folder(9), "-port 27017", InstallRefusal::None},
      {"both at the default port", "", "-", Folder(9), defaults, InstallRefusal::SamePort},
      {"the default against an explicit 27015", "", "-game cstrike", Folder(9), "-port 27015",
       InstallRefusal::SamePort},
      {"the same explicit port", "", "-game cstrike -port 27020 +map de_dust2", Folder(9), "+map x -PORT 27020",
       InstallRefusal::SamePort},
      {"their server named by hand is ours", Folder(9), "-port 1", Folder(9), "-port 2", InstallRefusal::SameServer},
      {"the same server, other spelling", "c:\\SRV9\\\\", "-port 1", Folder(9), "-port 2", InstallRefusal::SameServer},
      {"our server folder is theirs", "", "-port 1", Folder(1), "-port 2", InstallRefusal::SameServer},
      // An invalid port number is what the server would not take: 27015.
      {"an invalid port is the default", "", "-port x", Folder(9), "-port 27015", InstallRefusal::SamePort},
      // The server's own reading: leading digits, and "+port" for the same setting.
      {"a port with a letter after it", "", "-port 28016x", Folder(9), "-port 28016", InstallRefusal::SamePort},
      {"a port with a comma after it", "", "-port 29950,", Folder(9), "+port 29950", InstallRefusal::SamePort},
  };
  Disk disk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServiceManager scm = Manager(Held(1, 1));
    Settings s;
    // An empty folder leaves the key unwritten, so their server is taken to be beside their
    // program in C:\srv1\.
    if (!c.theirFolder.empty()) s.Set(1, kKeyServerPath, c.theirFolder);
    // With "-" no parameters are stored and the defaults apply, which put their server on port
    // 27015.
    if (c.theirParams != "-") s.Set(1, kKeyServerParams, c.theirParams);
    InstallRefusal r =
        FindClash(Family(scm), kOurs, GuardedServerOf(c.ourFolder, c.ourParams), s.profile, Same, disk.Fn(), Gbk);
    EXPECT_EQ(r.kind, c.kind);
    if (r) {
      EXPECT_EQ(r.instance, "ZNTP");
    }
  }
}

TEST(InstanceClash, OnlyLiveOtherMembersCount) {
  Disk disk;
  // Only the program is erased; the HLDS.EXE of folder 2 is still on the disk. The missing program
  // alone must make the registration stale.
  disk.files.erase(Canonical(Program(2)));  // ZNTP2's folder moved away
  FakeServiceManager scm = Manager(Held(1, 3) + std::vector<Registered>{{"ZNTP4", As(kOurs)}, {"ZNTP5", "?"}});
  Settings s;
  s.Set(1, kKeyServerParams, "-port 1");
  s.Set(2, kKeyServerParams, "-port 2");  // stale: guards nothing
  s.Set(3, kKeyServerParams, "-port 3");
  const std::vector<FamilyMember> family = Family(scm);
  // Our own registration and an unreadable one are never a clash.
  for (int port : {2, 4, 5, 27015}) {
    // Port 2 belongs to the stale copy. 27015 is the telling value for ZNTP4 and ZNTP5: neither
    // has settings stored here, so if either were compared it would count as being on the default
    // port.
    InstallRefusal r =
        FindClash(family, kOurs, GuardedServerOf(Folder(9), "-port " + std::to_string(port)), s.profile, Same,
                  disk.Fn(), Gbk);
    EXPECT_FALSE(r) << port << " clashes with " << r.instance;
  }
  // The same call with the port of a live member does clash, which shows that the passes above
  // come from skipping members and not from comparing nothing.
  InstallRefusal r =
      FindClash(family, kOurs, GuardedServerOf(Folder(9), "-port 3"), s.profile, Same, disk.Fn(), Gbk);
  EXPECT_EQ(r.kind, InstallRefusal::SamePort);
  EXPECT_EQ(r.instance, "ZNTP3");
  EXPECT_EQ(r.port, 3);
}

// The other copy's settings file is found beside its program by character:
// "誠" (D5 5C) in its file name holds a '\' byte that is no separator.
TEST(InstanceClash, TheOtherCopysSettingsBesideAProgramWithADoubleByteName) {
  const std::string program = "C:\\srv7\\守护\xd5\x5c.exe";
  Disk disk;
  // Without this entry the registration would be stale, and its settings would not be compared at
  // all.
  disk.files.insert(Canonical(program));
  FakeServiceManager scm = Manager({{"ZNTP", As(program)}});
  Settings s;
  s.profile.Set("C:\\srv7\\ZNTP.INI", kKeyServerParams, "-port 27777");
  InstallRefusal r =
      FindClash(Family(scm), kOurs, GuardedServerOf(Folder(9), "-port 27777"), s.profile, Same, disk.Fn(), Gbk);
  EXPECT_EQ(r.kind, InstallRefusal::SamePort);
  // The doubled separator is expected: the folder keeps its own and the server's name is added
  // with another. Comparisons have to go through the path comparison, not through plain text.
  EXPECT_EQ(GuardedServerOf(Family(scm)[0], s.profile, Gbk).program, "C:\\srv7\\\\HLDS.EXE");
}

TEST(InstanceClash, MessagesAndRecordEntries) {
  // The fields are the kind, the other instance, its server program and the port. The server
  // refusal has no port to report, and the full one has neither instance nor program.
  InstallRefusal server{InstallRefusal::SameServer, "ZNTP2", "C:\\srv2\\\\HLDS.EXE", 0};
  InstallRefusal port{InstallRefusal::SamePort, "ZNTP", "C:\\srv1\\\\HLDS.EXE", 27015};
  InstallRefusal full{InstallRefusal::Full, "", "", 0};
  EXPECT_EQ(RefusalMessage(server), "此CS服务器已由守护者 ZNTP2 守护，无法重复安装！");
  EXPECT_EQ(RefusalMessage(port), "端口 27015 已由守护者 ZNTP 的CS服务器使用，无法安装！");
  EXPECT_EQ(RefusalMessage(full), "已经安装了99个守护者，无法再安装！");

  EXPECT_EQ(RefusalEntry(server, kOurs),
            (EventEntry{EventId::InstallRefusedSameServer, EventType::Warning,
                        {kOurs, "ZNTP2", "C:\\srv2\\\\HLDS.EXE"}}));
  EXPECT_EQ(RefusalEntry(port, kOurs),
            (EventEntry{EventId::InstallRefusedSamePort, EventType::Warning, {kOurs, "ZNTP", "27015"}}));
  EXPECT_EQ(RefusalEntry(full, kOurs), (EventEntry{EventId::InstallRefusedFull, EventType::Warning, {kOurs, "99"}}));
  // Written where an operator of the other instance looks; the first's when there is no other.
  EXPECT_EQ(RefusalSource(server), "ZNTP2");
  EXPECT_EQ(RefusalSource(full), "ZNTP");
}

// A copy of the program in its folder, as the actions see it.
class Copy final : public IRegistrationHost {
 public:
  // Disk and profile are held by reference and must outlive the copy. Copies built on the same
  // pair see each other's files and settings, as several installs on one host do.
  Copy(std::string program, std::string serverFolder, std::string params, Disk& disk, FakeProfile& profile)
      : program_(std::move(program)),
        folder_(std::move(serverFolder)),
        params_(std::move(params)),
        disk_(disk),
        profile_(profile) {}
  // Messages and records share one list in the order they come, so an ElementsAre on it also
  // proves that nothing else was said.
  std::vector<std::string> said;  // messages and record entries
  bool installedButtons = false;

  void Apply() override {}
  std::string ServerFolderText() override { return folder_; }
  std::string ServerParamsText() override { return params_; }
  std::string ProgramPath() override { return program_; }
  bool FileExists(const std::string& path) override { return disk_.Exists(path); }
  bool SamePath(const std::string& a, const std::string& b) override { return Same(a, b); }
  LeadByteRule LeadBytes() override { return Gbk; }
  IProfile& Profile() override { return profile_; }
  void Record(const std::string& source, const EventEntry& e) override {
    said.push_back("record " + source + " " + std::to_string(ShownEventId(e.id)));
  }
  void ShowMessage(const std::string& text) override { said.push_back(text); }
  // No words for error codes, so a failure message expected by these tests is built with an empty
  // text.
  std::string ErrorWords(uint32_t) override { return {}; }
  // Returns at once, so the waits of the actions cost the tests no time.
  void WaitAndPump(uint32_t) override {}
  void SetServiceButtons(bool installed) override { installedButtons = installed; }

 private:
  std::string program_, folder_, params_;
  Disk& disk_;
  FakeProfile& profile_;
};

struct Host : ::testing::Test {
  Disk disk;
  Settings settings;
  FakeServiceManager scm;
  // Copy n in its own folder, its server on port 27000 + n.
  Copy Nth(int n) { return Copy(Program(n), Folder(n), "-port " + std::to_string(27000 + n), disk, settings.profile); }
  void Installed(int n, const std::string& name) {
    // Registration and settings go together: the clash check reads the port from the settings, and
    // without them copy n would count as being on the default port.
    scm.Register(name, Program(n));
    settings.Set(n, kKeyServerParams, "-port " + std::to_string(27000 + n));
  }
};

TEST_F(Host, ASecondCopyIsInstalledAsTheNextInstance) {
  Installed(1, "ZNTP");
  Copy second = Nth(2);
  InstallAction(scm, second, true);
  EXPECT_THAT(second.said, ElementsAre(kMsgInstalledAndStarted));
  EXPECT_TRUE(second.installedButtons);
  FakeService* s = scm.Find("ZNTP2");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->record.displayName, "Halverond守护者 2");
  EXPECT_EQ(s->record.description, "守护 C:\\srv2\\ 中的CS服务器");
  EXPECT_EQ(s->record.commandLine, As(Program(2)));
  EXPECT_TRUE(s->running);
  // No entry names ZNTP: the first copy is neither opened nor stopped while the second is
  // installed.
  EXPECT_THAT(scm.log, ElementsAre("create ZNTP2", "start ZNTP2", "open ZNTP2"));
  EXPECT_EQ(scm.OpenHandles(), 0);

  // The first copy is installed as it was, and the second's buttons are its own.
  Copy first = Nth(1);
  // The lookup goes by program path, so each copy finds its own number in the same manager, and
  // the third, never installed, gets 0.
  EXPECT_EQ(InstalledInstance(scm, Program(1), Same).number, 1);
  EXPECT_EQ(InstalledInstance(scm, Program(2), Same).number, 2);
  EXPECT_EQ(InstalledInstance(scm, Program(3), Same).number, 0);
}

TEST_F(Host, InstallingAgainFailsAsItAlwaysDid) {
  Installed(1, "ZNTP");
  Installed(2, "ZNTP2");
  // Stopped beforehand, so that a start after the failed create would show.
  scm.Find("ZNTP2")->running = false;
  Copy second = Nth(2);
  InstallAction(scm, second, true);
  EXPECT_THAT(second.said,
              ElementsAre("record ZNTP2 20", FailureMessage(kMsgInstallFailed, FakeServiceManager::kServiceExists, "")));
  EXPECT_FALSE(scm.Find("ZNTP2")->running);
  // Our own live registration is not replaced the way a stale one is. The create is tried on the
  // taken name and fails, with no stop, delete or start around it.
  EXPECT_THAT(scm.log, ElementsAre("create ZNTP2", "open ZNTP2"));
}

TEST_F(Host, AClashIsRefusedBeforeAnythingIsRegistered) {
  Installed(1, "ZNTP");
  Installed(2, "ZNTP2");
  for (bool byOperator : {true, false}) {
    SCOPED_TRACE(byOperator);
    // The first's port, then the second's server folder.
    Copy samePort(Program(3), Folder(3), "-game cstrike -port 27001", disk, settings.profile);
    // Port 27004 is used by no one, so only the server folder, that of copy 2, can cause the
    // refusal.
    Copy sameServer(Program(4), Folder(2), "-port 27004", disk, settings.profile);
    InstallAction(scm, samePort, byOperator);
    InstallAction(scm, sameServer, byOperator);
    // A refusal is told once: to the operator as a message without a record, or in a silent
    // install as a record under the other instance's name.
    if (byOperator) {
      EXPECT_THAT(samePort.said, ElementsAre("端口 27001 已由守护者 ZNTP 的CS服务器使用，无法安装！"));
      EXPECT_THAT(sameServer.said, ElementsAre("此CS服务器已由守护者 ZNTP2 守护，无法重复安装！"));
    } else {
      EXPECT_THAT(samePort.said, ElementsAre("record ZNTP 12"));
      EXPECT_THAT(sameServer.said, ElementsAre("record ZNTP2 11"));
    }
    // Both rounds use the same manager, which works only because a refusal leaves it untouched.
    EXPECT_THAT(scm.log, IsEmpty());
    EXPECT_THAT(scm.Names(), ElementsAre("ZNTP", "ZNTP2"));
  }
}

TEST_F(Host, AStaleRegistrationIsReplacedUnderItsName) {
  Installed(1, "ZNTP");
  scm.Register("ZNTP2", "C:\\old place\\Zenthrop.exe", false);
  Installed(3, "ZNTP3");
  // Copy 5 ends up as ZNTP2: the number comes from the name that can be taken, not from the
  // folder.
  Copy moved = Nth(5);
  InstallAction(scm, moved, false);
  EXPECT_THAT(moved.said, IsEmpty());
  // The old service has to be gone before the create, since its name would otherwise still be
  // taken; it is stopped before it is deleted.
  EXPECT_THAT(scm.log, ElementsAre("open ZNTP2", "stop ZNTP2", "delete ZNTP2", "create ZNTP2", "start ZNTP2",
                                   "open ZNTP2"));
  ASSERT_TRUE(scm.Find("ZNTP2"));
  EXPECT_EQ(scm.Find("ZNTP2")->record.commandLine, As(Program(5)));
  EXPECT_TRUE(scm.Find("ZNTP2")->running);
  EXPECT_TRUE(moved.installedButtons);
  EXPECT_EQ(scm.OpenHandles(), 0);
}

TEST_F(Host, AFullFamilyRefusesTheHundredth) {
  for (int n = 1; n <= kLastInstance; ++n) scm.Register(InstanceName(n), Program(n));
  for (bool byOperator : {true, false}) {
    Copy hundredth(Program(100), Folder(100), "-port 1", disk, settings.profile);
    // These ports run from 3 to 101 and the new copy uses port 1, so no port clash can stand in
    // for the refusal of a full family.
    for (int n = 1; n <= kLastInstance; ++n) settings.Set(n, kKeyServerParams, "-port " + std::to_string(2 + n));
    InstallAction(scm, hundredth, byOperator);
    // There is no other instance to blame, so the silent record goes under the first one's name.
    EXPECT_THAT(hundredth.said, ElementsAre(byOperator ? std::string(kMsgInstancesFull) : "record ZNTP 13"));
    EXPECT_THAT(scm.log, IsEmpty());
  }
}

TEST_F(Host, RemovingOneCopyLeavesTheOthersAlone) {
  Installed(1, "ZNTP");
  Installed(2, "ZNTP2");
  Installed(3, "ZNTP3");
  Copy second = Nth(2);
  // The service to remove is found by the copy's program path. Nothing passes a name, so a wrong
  // lookup would show here as another copy's service stopped.
  RemoveAction(scm, second, true);
  EXPECT_THAT(second.said, ElementsAre(kMsgRemoved));
  EXPECT_THAT(scm.log, ElementsAre("open ZNTP2", "stop ZNTP2", "delete ZNTP2"));
  EXPECT_THAT(scm.Names(), ElementsAre("ZNTP", "ZNTP3"));
  EXPECT_TRUE(scm.Find("ZNTP")->running);
  EXPECT_TRUE(scm.Find("ZNTP3")->running);
  EXPECT_FALSE(second.installedButtons);

  // A copy that was never installed removes nothing, and says so as before.
  scm.log.clear();
  Copy fourth = Nth(4);
  RemoveAction(scm, fourth, true);
  // With no instance of its own there is nothing to open, and the later steps still run and each
  // report their failure. The log shows them acting on no service, so the remaining two stay
  // registered.
  EXPECT_THAT(fourth.said, ElementsAre(kMsgOpenFailed, kMsgStopFailed, kMsgRemoveFailed));
  EXPECT_THAT(scm.log, ElementsAre("stop (none)", "delete (none)"));
  EXPECT_THAT(scm.Names(), ElementsAre("ZNTP", "ZNTP3"));
}

}  // namespace

TEST(InstanceClash, SameStatusPortIsRefused) {
  struct Case {
    const char* what;
    const char* theirs;  // their 状态端口; null: absent
    int32_t ours;
    InstallRefusal::Kind kind;
  };
  // In the last row ours is 70000 - 65536 = 4464, the value their 70000 would have if cut to 16
  // bits. Expecting no clash shows that an out-of-range port is treated as off and not wrapped.
  const Case cases[] = {
      {"neither serves", nullptr, 0, InstallRefusal::None},
      {"only they serve", "9150", 0, InstallRefusal::None},
      {"only we serve", nullptr, 9150, InstallRefusal::None},
      {"both off by 0", "0", 0, InstallRefusal::None},
      {"different ports", "9151", 9150, InstallRefusal::None},
      {"the same port", "9150", 9150, InstallRefusal::SameStatusPort},
      {"theirs out of range is off", "70000", 70000 - 65536, InstallRefusal::None},
  };
  Disk disk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServiceManager scm = Manager(Held(1, 1));
    Settings s;
    // Server ports 27016 and 27017 and folders 1 and 9 all differ, so only the status port can
    // lead to a refusal.
    s.Set(1, kKeyServerParams, "-port 27016");
    if (c.theirs) s.Set(1, kKeyStatusPort, c.theirs);
    GuardedServer ours = GuardedServerOf(Folder(9), "-port 27017");
    // The server is built from folder and parameters, which hold no status port, so ours is set
    // separately. Zero means that none is served, and two zeros do not clash.
    ours.statusPort = c.ours;
    InstallRefusal r = FindClash(Family(scm), kOurs, ours, s.profile, Same, disk.Fn(), Gbk);
    EXPECT_EQ(r.kind, c.kind);
    if (r) {
      EXPECT_EQ(r.instance, "ZNTP");
      // For this kind the port field carries the status port, not the server's, and the message
      // and the record take their number from it.
      EXPECT_EQ(r.port, c.ours);
    }
  }
  InstallRefusal status{InstallRefusal::SameStatusPort, "ZNTP2", "C:\\srv2\\\\HLDS.EXE", 9150};
  EXPECT_EQ(RefusalMessage(status), "状态端口 9150 已由守护者 ZNTP2 使用，无法安装！");
  EXPECT_EQ(RefusalEntry(status, kOurs),
            (EventEntry{EventId::InstallRefusedSameStatusPort, EventType::Warning, {kOurs, "ZNTP2", "9150"}}));
  EXPECT_EQ(RefusalSource(status), "ZNTP2");
}

TEST(InstanceClash, OurStatusPortIsReadBesideOurProgram) {
  FakeProfile p;
  p.Set(Ini(9), kKeyStatusPort, "9150");
  EXPECT_EQ(StatusPortOf(Program(9), p, Gbk), 9150);
  // Folder 8 has no settings stored, so an absent key reads as 0, meaning no status port.
  EXPECT_EQ(StatusPortOf(Program(8), p, Gbk), 0);
}
