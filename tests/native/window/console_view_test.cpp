// What the console viewer says: its caption per instance, a note of its own
// for every reason the guardian gives, the lines it refuses before sending.
#include <gtest/gtest.h>

#include "console/ConsoleRelay.h"
#include "window/ConsoleView.h"

using namespace zn;

namespace {

TEST(ConsoleView, CaptionCarriesTheInstance) {
  EXPECT_EQ(ConsoleCaption(0), "Halverond 守护者 - 服务器控制台");
  EXPECT_EQ(ConsoleCaption(1), "Halverond 守护者 - 服务器控制台");
  EXPECT_EQ(ConsoleCaption(2), "Halverond 守护者 2 - 服务器控制台");
  EXPECT_EQ(ConsoleCaption(99), "Halverond 守护者 99 - 服务器控制台");
}

TEST(ConsoleView, EveryReasonHasItsNote) {
  const char* reasons[] = {kReasonConsoleOff, kReasonNoServer,  kReasonTakenOver, kReasonStarting,
                           kReasonNotAnswering, kReasonNotAscii, kReasonTooLong,   kReasonBusy};
  std::vector<std::string> notes;
  for (const char* r : reasons) {
    std::string note = ReasonNote(r);
    EXPECT_EQ(note.find("守护者拒绝了请求"), std::string::npos) << r;  // not the fallback
    for (const std::string& other : notes) EXPECT_NE(note, other) << r;
    notes.push_back(note);
  }
  // How to turn it on is in the note itself.
  EXPECT_NE(ReasonNote(kReasonConsoleOff).find("控制台=1"), std::string::npos);
  EXPECT_NE(ReasonNote(kReasonTakenOver).find("接管"), std::string::npos);
  EXPECT_EQ(ReasonNote(""), "");
  EXPECT_EQ(ReasonNote("strange"), "守护者拒绝了请求：strange");

  for (ViewerFault f : {ViewerFault::NotInstalled, ViewerFault::NotRunning, ViewerFault::AccessDenied,
                        ViewerFault::NoAnswer})
    EXPECT_FALSE(ViewerNote(f).empty());
  EXPECT_NE(ViewerNote(ViewerFault::AccessDenied).find("管理员"), std::string::npos);
}

TEST(ConsoleView, RefusesLinesTheServerCannotTake) {
  EXPECT_EQ(LineNote("changelevel de_inferno"), "");
  EXPECT_EQ(LineNote(""), "");
  EXPECT_EQ(LineNote("say 你好"), ReasonNote(kReasonNotAscii));
  EXPECT_EQ(LineNote(std::string(256, 'a')), ReasonNote(kReasonTooLong));
}

TEST(ConsoleView, ScreenRowsBecomeEditLines) {
  EXPECT_EQ(ScreenForEdit("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(ScreenForEdit(""), "");
}

}  // namespace
