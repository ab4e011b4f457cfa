#pragma once
// Not <chrono> itself: its "µs" literal has no form in the GBK the sources
// are compiled to; the condition variable brings the clocks along.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "framework/PipeChannel.h"
#include "console/ConsoleProtocol.h"

namespace zn {

// The channel's console verbs and the reasons their answers give; the
// viewer turns each reason into its own message.
inline constexpr char kVerbScreen[] = "screen";  // payload: none; answer: the rows
inline constexpr char kVerbType[] = "type";      // payload: one line
inline constexpr char kReasonConsoleOff[] = "console-off";    // the server was launched without it
// The key is on now, but the running server was launched while it was off.
inline constexpr char kReasonConsoleNextStart[] = "console-next-start";
inline constexpr char kReasonNoServer[] = "no-server";        // none running, or it has just ended
inline constexpr char kReasonTakenOver[] = "taken-over";      // running, but not launched by this guardian
inline constexpr char kReasonStarting[] = "starting";         // launched; its screen has not come yet
inline constexpr char kReasonNotAnswering[] = "not-answering";  // its console does not answer in time
inline constexpr char kReasonNotAscii[] = "not-ascii";
inline constexpr char kReasonTooLong[] = "too-long";
inline constexpr char kReasonBusy[] = "busy";  // too many lines waiting to be typed
// What became of a typed line that did not go through. Not sent: it never
// reached the server and never will. Sent, no answer: the server has it and
// may type it later; sending it again could run it twice.
inline constexpr char kReasonNotSent[] = "not-sent";
inline constexpr char kReasonSentNoAnswer[] = "sent-no-answer";
inline constexpr char kReasonNotTaken[] = "not-taken";  // the server answered that it did not take it

// Between the console of the server the guardian launched and the viewers
// on the channel. One thread of its own is the protocol's only client, so a
// server that hangs or dies mid-request holds up nobody else: the launching
// thread only hands a link over, and the channel's threads only read the
// last screen or wait, bounded, for their line to be typed. The screen is
// read only while a viewer is looking (it asked within the last two
// seconds); otherwise the thread sleeps without a timer.
class ConsoleRelay {
 public:
  static constexpr auto kPollEvery = std::chrono::milliseconds(500);
  static constexpr auto kViewerGoneAfter = std::chrono::milliseconds(2000);
  static constexpr size_t kMaxWaitingLines = 16;
  // A line waits this long for the thread to take it (behind a screen read
  // and a line before it, each bounded by the protocol); one not taken by
  // then is withdrawn, never sent. Once taken, its typing waits for an
  // owed answer and then its own, each bounded the same way.
  static constexpr auto kLineTakenWithin = std::chrono::milliseconds(3 * kConsoleTimeoutMs + 500);
  static constexpr auto kLineDoneWithin = std::chrono::milliseconds(2 * kConsoleTimeoutMs + 500);
  // The longest a typed line's answer can take.
  static constexpr auto kLineAnswerWithin = kLineTakenWithin + kLineDoneWithin;

  ConsoleRelay() = default;
  ~ConsoleRelay() { Stop(); }
  ConsoleRelay(const ConsoleRelay&) = delete;
  ConsoleRelay& operator=(const ConsoleRelay&) = delete;

  void Start();
  void Stop();

  // From the launching thread; none of them waits on the server.
  void Attach(std::unique_ptr<IConsoleLink> link);  // launched with the console
  void Detach(const char* reason);                  // any other server, or none
  // Whether the settings' key is on now; from the tick. A server launched
  // without the console is then told to have it at its next start.
  void KeyOn(bool on);

  // From the channel's threads, several at once.
  ChannelAnswer Screen();
  ChannelAnswer Type(std::string_view line);

  // From the tick: whether a line would be typed into the server held now,
  // and the line queued for the thread without waiting for it. A line the
  // editor cannot take, or with no console to take it, is dropped: false.
  bool Attached() const;
  bool Post(std::string_view line);

  // Requests the relay's thread has made: for tests and the benchmark.
  uint64_t Requests() const;

 private:
  struct Line {
    std::string text;
    bool taken = false;  // the thread has it: it can no longer be withdrawn
    bool done = false;
    ConsoleResult result = ConsoleResult::Done;
  };
  void Run();
  // One pass of the thread's work, with the lock released around every
  // request to the server.
  void Serve(std::unique_lock<std::mutex>& lock);
  bool Looking(std::chrono::steady_clock::time_point now) const { return now - lastLook_ < kViewerGoneAfter; }
  // What a request's result says about the server, for the current one
  // only: a result from a server replaced meanwhile says nothing.
  void Learn(ConsoleResult r, uint64_t generation);
  // The reason as a viewer is told it.
  std::string Reason() const;

  mutable std::mutex lock_;
  std::condition_variable wake_;   // the thread: work has come
  std::condition_variable typed_;  // the channel's threads: a line is done
  std::thread thread_;
  bool stop_ = false;
  bool running_ = false;

  std::unique_ptr<IConsoleLink> incoming_;  // handed over, not taken yet
  bool replaced_ = false;                    // a new server (or none) since the thread's last look
  bool attached_ = false;                    // the current server has a console link
  uint64_t generation_ = 0;                  // counts the servers handed over
  std::string reason_ = kReasonNoServer;     // why there is no screen, or ""
  bool keyOn_ = false;
  std::string screen_;
  bool haveScreen_ = false;
  std::chrono::steady_clock::time_point lastLook_{};  // a viewer's last screen request
  std::deque<std::shared_ptr<Line>> lines_;
  uint64_t requests_ = 0;

  // The thread's own.
  std::unique_ptr<IConsoleLink> link_;
  std::unique_ptr<ConsoleClient> client_;
  bool heightSet_ = false;
  std::chrono::steady_clock::time_point lastPoll_{};
};

}  // namespace zn
