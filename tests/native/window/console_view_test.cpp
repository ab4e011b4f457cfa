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
  const char* reasons[] = {kReasonConsoleOff,   kReasonConsoleNextStart, kReasonNoServer, kReasonTakenOver,
                           kReasonStarting,     kReasonNotAnswering,     kReasonNotAscii, kReasonTooLong,
                           kReasonBusy,         kReasonNotSent,          kReasonSentNoAnswer, kReasonNotTaken};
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
  // The key already on: not told to add it, but when it takes effect.
  EXPECT_EQ(ReasonNote(kReasonConsoleNextStart).find("加入"), std::string::npos);
  EXPECT_NE(ReasonNote(kReasonConsoleNextStart).find("已开启"), std::string::npos);
  EXPECT_NE(ReasonNote(kReasonConsoleNextStart).find("下次启动"), std::string::npos);
  EXPECT_EQ(ReasonNote(""), "");
  EXPECT_EQ(ReasonNote("strange"), "守护者拒绝了请求：strange");

  for (ViewerFault f : {ViewerFault::NotInstalled, ViewerFault::NotRunning, ViewerFault::AccessDenied,
                        ViewerFault::NoAnswer, ViewerFault::NotTheGuardian})
    EXPECT_FALSE(ViewerNote(f).empty());
  EXPECT_NE(ViewerNote(ViewerFault::NotTheGuardian).find("其他进程"), std::string::npos);
  EXPECT_NE(ViewerNote(ViewerFault::AccessDenied).find("管理员"), std::string::npos);
}

TEST(ConsoleView, RefusesLinesTheServerCannotTake) {
  EXPECT_EQ(LineNote("changelevel de_inferno"), "");
  EXPECT_EQ(LineNote(""), "");
  EXPECT_EQ(LineNote("say 你好"), ReasonNote(kReasonNotAscii));
  EXPECT_EQ(LineNote(std::string(256, 'a')), ReasonNote(kReasonTooLong));
}

// A line's fate as the note tells it and whether it leaves the input: only
// a line that surely went is cleared, and "not sent" never reads like
// "sent, no answer yet".
TEST(ConsoleView, WhatBecameOfATypedLine) {
  const std::string notSent = "未发送", mayRun = "可能";
  struct Case {
    bool delivered, answered;
    ChannelAnswer answer;
    bool clear;
    std::string says;  // in the note
    bool sent;         // the note says it went (or may have)
  };
  const Case cases[] = {
      {true, true, ChannelAnswer::Ok(), true, kLineSentNote, true},
      {true, true, ChannelAnswer::Error(kReasonSentNoAnswer), true, "已发送", true},
      {true, true, ChannelAnswer::Error(kReasonNotSent), false, "没有响应", false},
      {true, true, ChannelAnswer::Error(kReasonNoServer), false, ReasonNote(kReasonNoServer), false},
      {true, true, ChannelAnswer::Error(kReasonBusy), false, ReasonNote(kReasonBusy), false},
      {true, true, ChannelAnswer::Error(kReasonConsoleOff), false, "控制台=1", false},
      {true, true, ChannelAnswer::Error(kReasonNotAscii), false, ReasonNote(kReasonNotAscii), false},
      {true, true, ChannelAnswer::Error(kReasonNotTaken), false, ReasonNote(kReasonNotTaken), false},
      {false, false, {}, false, "守护者", false},                 // never reached the guardian
      {true, false, {}, false, "守护者没有应答", true},           // reached it, no answer came back
  };
  for (const Case& c : cases) {
    LineReply r = LineReplyOf(c.delivered, c.answered, c.answer);
    SCOPED_TRACE(r.note);
    EXPECT_EQ(r.clearInput, c.clear);
    EXPECT_NE(r.note.find(c.says), std::string::npos);
    if (c.answer.reason == kReasonNotTaken) continue;  // went, and the server said no
    EXPECT_EQ(r.note.find(notSent) != std::string::npos, !c.sent);
    EXPECT_EQ(r.note.find(c.answer.ok ? kLineSentNote : mayRun) != std::string::npos, c.sent);
  }
  EXPECT_NE(ReasonNote(kReasonNotSent), ReasonNote(kReasonNotAnswering));
}

// The screen opens at its last row with text, wherever that is in the 200.
TEST(ConsoleView, OpensAtTheLastRowWithText) {
  const std::string blank200(199, '\n');
  struct Case {
    std::string rows;
    int last;
  };
  const Case cases[] = {
      {"", -1},
      {"\n\n", -1},
      {"status", 0},
      {"status\nrow 1\n\n", 1},
      {"status\n\n  \nrow 3", 3},
      {"status\nrow 1\nrow 2" + blank200.substr(3), 2},   // text on top, blank below
      {"status" + blank200 + "] say hi", 199},
  };
  for (const Case& c : cases) EXPECT_EQ(LastTextRow(c.rows), c.last) << c.rows.substr(0, 40);
  EXPECT_EQ(LastTextRow(ScreenForEdit("a\nb\n\n")), 1);  // as the edit holds it
  EXPECT_EQ(TopRowFor(2, 30), 0);
  EXPECT_EQ(TopRowFor(-1, 30), 0);
  EXPECT_EQ(TopRowFor(29, 30), 0);
  EXPECT_EQ(TopRowFor(30, 30), 1);
  EXPECT_EQ(TopRowFor(199, 30), 170);
  EXPECT_EQ(TopRowFor(5, 0), 5);
}

// The designed frame at 144 DPI on a 1024x768 screen, and others.
TEST(ConsoleView, TheFrameFitsTheWorkArea) {
  const Box screen{0, 0, 1024, 768}, wide{0, 0, 1920, 1040}, offset{-1280, 40, 1280, 984};
  EXPECT_EQ(FitInWorkArea({26, 26, 946, 782}, screen), (Box{26, 0, 946, 768}));
  EXPECT_EQ(FitInWorkArea({200, 300, 946, 782}, wide), (Box{200, 258, 946, 782}));
  EXPECT_EQ(FitInWorkArea({100, 100, 640, 480}, wide), (Box{100, 100, 640, 480}));  // fits: as it was
  EXPECT_EQ(FitInWorkArea({0, 0, 1400, 1200}, offset), (Box{-1280, 40, 1280, 984}));
  EXPECT_EQ(FitInWorkArea({-2000, 0, 640, 480}, offset), (Box{-1280, 40, 640, 480}));
}

TEST(ConsoleView, ScreenRowsBecomeEditLines) {
  EXPECT_EQ(ScreenForEdit("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(ScreenForEdit(""), "");
}

}  // namespace
