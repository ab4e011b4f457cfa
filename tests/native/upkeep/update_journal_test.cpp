// The update's journal, which lies in a folder others may write: what reads
// as a whole account, what is refused (nothing is then put back or deleted),
// and what the start does with each phase.
#include <gtest/gtest.h>

#include "upkeep/SetAside.h"
#include "upkeep/UpdateJournal.h"

using namespace zn;

namespace {

// Turns journals into text with JournalText and back with ReadJournal, which yields a whole
// journal or none, then checks what ResumeOf makes of such text at a start. Most cases copy
// kJournal and change one part, so a failure points at that part. The last two tests leave the
// journal for the step before an install: which files SetAsideNames lists, and which facts about a
// folder make FolderRefusal give a reason.
const UpdateJournal kJournal{.phase = UpdateJournal::Installing, .oldBuild = 100, .newBuild = 200,
                             .files = {"hlds.exe", "swds.dll", "cstrike\\dlls\\mp.dll", "cstrike\\liblist.gam"}};

TEST(UpdateJournal, EveryPhaseReadsBackAsWritten) {
  for (UpdateJournal::Phase p : {UpdateJournal::SettingAside, UpdateJournal::Installing, UpdateJournal::Verifying,
                                 UpdateJournal::PuttingBack, UpdateJournal::Accepted}) {
    UpdateJournal j = kJournal;
    j.phase = p;
    EXPECT_EQ(ReadJournal(JournalText(j)), j) << JournalText(j);
  }
  // Both ends of the 64-bit range and an empty file list: 0 has to come back as a build number,
  // not as a missing one.
  const UpdateJournal none{.phase = UpdateJournal::SettingAside, .oldBuild = 0, .newBuild = 18446744073709551615u};
  EXPECT_EQ(ReadJournal(JournalText(none)), none);
  // Whether the old build answered before the update, for a verdict the
  // next run takes up; said once, as 0 or 1.
  UpdateJournal answered = kJournal;
  answered.oldAnswered = true;
  EXPECT_EQ(ReadJournal(JournalText(answered)), answered);
  // Both lines say 1, so they agree, and the journal is still refused: a repeated key is an error,
  // not a case of the last one winning.
  EXPECT_FALSE(ReadJournal("ZNTP-UPDATE-JOURNAL 1\r\nphase=verifying\r\nold=1\r\nnew=2\r\nanswered=1\r\nanswered=1\r\nend\r\n"));
  EXPECT_FALSE(ReadJournal("ZNTP-UPDATE-JOURNAL 1\r\nphase=verifying\r\nold=1\r\nnew=2\r\nanswered=yes\r\nend\r\n"));
}

TEST(UpdateJournal, ATornOrGarbledJournalIsNoJournal) {
  // The longest cut tried leaves off three characters. Cuts that lose only one or two, no more
  // than a final line break, are not asserted on.
  const std::string whole = JournalText(kJournal);
  // Every cut short of the whole text: a write that died half-way.
  for (size_t n = 0; n + 2 < whole.size(); ++n) EXPECT_FALSE(ReadJournal(whole.substr(0, n))) << n;
  // Each text breaks one rule of the format. 18446744073709551616 is one more than the largest
  // build accepted above and would wrap to 0 in 64 bits. The text with the NUL is given its
  // length, 70, because a std::string made from the bare literal would end at the NUL.
  struct Row {
    const char* why;
    std::string text;
  } rows[] = {
      {"another head", "ZNTP-UPDATE-JOURNAL 2\r\nphase=installing\r\nold=1\r\nnew=2\r\nend\r\n"},
      {"unknown phase", "ZNTP-UPDATE-JOURNAL 1\r\nphase=done\r\nold=1\r\nnew=2\r\nend\r\n"},
      {"no builds", "ZNTP-UPDATE-JOURNAL 1\r\nphase=installing\r\nend\r\n"},
      {"a build not a number", "ZNTP-UPDATE-JOURNAL 1\r\nphase=installing\r\nold=1x\r\nnew=2\r\nend\r\n"},
      {"a build past 64 bits", "ZNTP-UPDATE-JOURNAL 1\r\nphase=installing\r\nold=18446744073709551616\r\nnew=2\r\nend\r\n"},
      {"twice a phase", "ZNTP-UPDATE-JOURNAL 1\r\nphase=installing\r\nphase=accepted\r\nold=1\r\nnew=2\r\nend\r\n"},
      {"an unknown key", "ZNTP-UPDATE-JOURNAL 1\r\nphase=installing\r\nold=1\r\nnew=2\r\ndelete=x\r\nend\r\n"},
      {"after the end", "ZNTP-UPDATE-JOURNAL 1\r\nphase=installing\r\nold=1\r\nnew=2\r\nend\r\nfile=a\r\n"},
      {"a NUL", std::string("ZNTP-UPDATE-JOURNAL 1\r\nphase=installing\r\nold=1\r\nnew=2\r\nfile=a\0b\r\nend\r\n", 70)},
      {"a line without =", "ZNTP-UPDATE-JOURNAL 1\r\nphase=installing\r\nold=1\r\nnew=2\r\nfile\r\nend\r\n"},
  };
  for (const Row& r : rows) EXPECT_FALSE(ReadJournal(r.text)) << r.why;
}

TEST(UpdateJournal, ANameThatLeadsOutOfTheServerFolderRefusesTheWholeJournal) {
  // Leading out takes more than "..": Windows drops a trailing dot or space, so "x." would open
  // "x", a colon can name a drive or a stream, and "/" separates folders as "\\" does.
  const char* bad[] = {"..\\x.dll", "cstrike\\..\\..\\x", "C:\\Windows\\x.dll", "\\\\server\\share\\x", "\\x",
                       "a\\\\b", "a\\", "x.dll:stream", "a/../b", "CON ", "x.", "a*", "a\tb", "",
                       // a GBK lead byte that would take the separator as its second byte
                       "..\xb3", "a\xb3\\..\\x",
                       // a second byte out of its range, read alone by the platform
                       "a\xcb:x"};
  for (const char* name : bad) {
    EXPECT_FALSE(RelativeNameSound(name)) << name;
    // The bad name comes after four sound ones, so this also shows that it is not merely skipped
    // while the rest is kept.
    UpdateJournal j = kJournal;
    j.files.push_back(name);
    EXPECT_FALSE(ReadJournal(JournalText(j))) << name;
  }
  // "..abc" only begins with dots and is an ordinary name. In the GBK name the bytes pair up
  // before the backslash, so it is a real separator, unlike the one after the lone \xb3 above.
  for (const char* name : {"hlds.exe", "cstrike\\dlls\\mp.dll", "steamapps\\appmanifest_90.acf", "\xd3\xce\xcf\xb7\\a.cfg", "..abc"})
    EXPECT_TRUE(RelativeNameSound(name)) << name;
  UpdateJournal many = kJournal;
  // One entry over the limit refuses the journal; the list is not cut down to size.
  many.files.assign(kJournalMaxFiles + 1, "a.dll");
  EXPECT_FALSE(ReadJournal(JournalText(many)));
}

TEST(UpdateJournal, TheStartPutsBackWhatWasUnderWayAndJudgesWhatWasInstalled) {
  // A put-back that was itself cut short is begun again, so PuttingBack resumes just as Installing
  // does. Only Verifying leaves the new files in place to be judged.
  struct Row {
    std::optional<UpdateJournal::Phase> phase;  // none: no journal
    JournalResume resume;
  } rows[] = {
      {std::nullopt, JournalResume::None},
      {UpdateJournal::SettingAside, JournalResume::PutBack},
      {UpdateJournal::Installing, JournalResume::PutBack},
      {UpdateJournal::PuttingBack, JournalResume::PutBack},
      {UpdateJournal::Verifying, JournalResume::Verify},
      {UpdateJournal::Accepted, JournalResume::Clear},
  };
  for (const Row& r : rows) {
    // Stays empty for the row without a phase, which is how ResumeOf is told that there is no
    // journal at all.
    std::optional<std::string> text;
    if (r.phase) {
      UpdateJournal j = kJournal;
      j.phase = *r.phase;
      text = JournalText(j);
    }
    UpdateJournal read;
    EXPECT_EQ(ResumeOf(text, read), r.resume) << (text ? *text : "none");
    if (r.phase) {
      EXPECT_EQ(read.files, kJournal.files);
    }
  }
  UpdateJournal read;
  EXPECT_EQ(ResumeOf(std::string("ZNTP-UPDATE-JOURNAL 1\r\nphase=install"), read), JournalResume::Unreadable);
  EXPECT_TRUE(read.files.empty());  // nothing of a torn one is acted on
  // An empty journal is not a missing one: nullopt gives None, while "" gives Unreadable.
  EXPECT_EQ(ResumeOf(std::string(), read), JournalResume::Unreadable);
}

TEST(SetAside, AValidatingInstallAlsoSetsAsideTheGamesConfiguration) {
  // "pak0.pak" and "xliblist.gam" must stay out, the latter because the whole name counts and not
  // its ending. "Server.CFG" shows that the extension matches in either case and that the name
  // keeps its spelling.
  const std::vector<std::string> engine{"hlds.exe", "swds.dll"}, dlls{"mp.dll"},
      top{"liblist.gam", "server.cfg", "mapcycle.txt", "motd.txt", "pak0.pak", "Server.CFG", "xliblist.gam"};
  EXPECT_EQ(SetAsideNames(engine, "cstrike", dlls, top, false),
            (std::vector<std::string>{"hlds.exe", "swds.dll", "cstrike\\dlls\\mp.dll"}));
  EXPECT_EQ(SetAsideNames(engine, "cstrike", dlls, top, true),
            (std::vector<std::string>{"hlds.exe", "swds.dll", "cstrike\\dlls\\mp.dll", "cstrike\\liblist.gam",
                                      "cstrike\\server.cfg", "cstrike\\mapcycle.txt", "cstrike\\motd.txt",
                                      "cstrike\\Server.CFG"}));
  // No game folder: the engine alone, whatever validation says.
  EXPECT_EQ(SetAsideNames(engine, "", dlls, top, true), engine);
  // A name with a folder in it is refused although it ends in .cfg; only files directly in the
  // game folder count.
  EXPECT_FALSE(GameConfigName("maps\\x.cfg"));
}

TEST(SetAside, AFolderNotTheGuardiansOwnIsRefused) {
  // The row with no fact set passes, so the defaults describe an acceptable folder and each row
  // after it names just what differs. One bad fact is enough to refuse.
  struct Row {
    FolderFacts facts;
    bool refused;
  } rows[] = {
      {{}, false},
      {{.link = true}, true},
      {{.inside = false}, true},
      {{.ownerTrusted = false}, true},
      {{.othersMayChange = true}, true},
      {{.link = true, .inside = false, .ownerTrusted = false, .othersMayChange = true}, true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(FolderRefusal(r.facts).has_value(), r.refused)
        << r.facts.link << r.facts.inside << r.facts.ownerTrusted << r.facts.othersMayChange;
  EXPECT_EQ(*FolderRefusal({.link = true}), "a link / 是链接");
}

}  // namespace
