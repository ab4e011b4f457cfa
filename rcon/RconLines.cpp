/*
 * Carries lines to the server's remote console from a worker thread, so that queuing one does not
 * wait on the network. Reaches settles address, port and password into target_; Send, which has to
 * follow it, queues the line with a copy of that target and starts the thread at the first line.
 * Run takes the lines in order through Exchange and notes each result. lock_ guards what both
 * threads share: the queue, the refused password and the fault that Notice hands out.
 */
#include "rcon/RconLines.h"

#include "rcon/RconExchange.h"
#include "settings/ServerPort.h"

namespace zn {

const char* RconFaultText(RconFault fault) {
  switch (fault) {
    case RconFault::None:
      return "";
    case RconFault::NoPassword:
      return "server.cfg sets no rcon_password";
    case RconFault::NotSendable:
      return "the password holds a quote or a control character";
    case RconFault::Refused:
      return "Bad rcon_password";
    case RconFault::NoAnswer:
      return "no answer";
    case RconFault::Malformed:
      return "a reply that is no remote-console answer";
  }
  return "";
}

bool RconLines::Reaches(const sServerCFG& s) {
  if (s.RconPassword.empty()) return false;
  std::string password = s.RconPassword;
  if (password == kRconPasswordFromCfg) {
    std::string folder = s.ServerPath;
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    const std::string game = GameFolderOf(s.ServerParams);
    const std::optional<std::string> cfg = game.empty() ? std::nullopt : read_(folder + game + "\\server.cfg");
    const std::optional<std::string> set = cfg ? RconPasswordOfCfg(*cfg) : std::nullopt;
    // An unreadable file, no game folder name, no rcon_password line and an empty value all end as
    // the same fault.
    if (!set || set->empty()) {
      Note(RconFault::NoPassword);
      return false;
    }
    password = *set;
  }
  if (!RconPasswordSendable(password)) {
    Note(RconFault::NotSendable);
    return false;
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    // Too many refusals get the address banned: a refused password is not
    // tried again until the operator gives another.
    if (!refused_.empty() && refused_ == password) return false;
  }
  // Written without lock_: the worker reads only the copies in lines_, never target_ itself.
  target_ = {ServedAddressOf(s.ServerParams), static_cast<uint16_t>(ServerPortOf(s.ServerParams)), password};
  return true;
}

void RconLines::Send(const std::string& line) {
  std::lock_guard<std::mutex> g(lock_);
  if (stop_) return;
  if (!thread_.joinable()) thread_ = std::thread(&RconLines::Run, this);
  lines_.push_back({target_, line});
  wake_.notify_all();
}

void RconLines::Say(const WarningText& w) {
  if (PrintableAscii(w.text) || !chat_) {
    IServerLines::Say(w);
    return;
  }
  const std::string chat = chat_(w.text);
  // A conversion that failed, or that left a byte the command line would
  // end at, is not sent as it came out.
  bool sound = !chat.empty();
  // Unsigned, so UTF-8 bytes from 0x80 up pass; a line feed, 0x0A, makes the whole text fall back
  // to w.ascii.
  for (unsigned char c : chat) sound = sound && c >= 0x20 && c != 0x7F;
  Send("say " + (sound ? chat : w.ascii));
}

void RconLines::Stop() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  // Joined with lock_ free, since Run needs it to see stop_. An exchange under way is finished
  // first, which can take two waits of kRconAnswerMs, 4 seconds together; lines still queued are
  // dropped.
  if (thread_.joinable()) thread_.join();
}

uint64_t RconLines::Exchanges() const {
  std::lock_guard<std::mutex> g(lock_);
  return exchanges_;
}

void RconLines::Note(RconFault fault) {
  std::lock_guard<std::mutex> g(lock_);
  NoteLocked(fault);
}

// lock_ must be held already. NoAnswer, NoAnswer, None, NoAnswer sets toTell_ at the first and the
// fourth: a success resets told_ but keeps a fault not yet fetched.
void RconLines::NoteLocked(RconFault fault) {
  if (fault == told_) return;
  told_ = fault;
  if (fault != RconFault::None) toTell_ = fault;
}

std::optional<Outcome> RconLines::Notice() {
  std::lock_guard<std::mutex> g(lock_);
  if (!toTell_) return std::nullopt;
  Outcome o{.kind = Outcome::RemoteConsoleFailed, .text = RconFaultText(*toTell_)};
  toTell_.reset();
  return o;
}

void RconLines::Run() {
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !lines_.empty(); });
    if (stop_) return;
    const Line line = lines_.front();
    lines_.pop_front();
    // Lines queued before the refusal carry the same password, and each would draw another
    // refusal.
    if (!refused_.empty() && refused_ == line.to.password) continue;  // refused meanwhile
    // The exchange can wait for seconds; with the lock free, Send and Notice go on meanwhile.
    lock.unlock();
    const RconFault fault = Exchange(line);
    lock.lock();
    ++exchanges_;
    if (fault == RconFault::Refused) refused_ = line.to.password;
    NoteLocked(fault);
  }
}

RconFault RconLines::Exchange(const Line& line) {
  std::unique_ptr<IRconSocket> socket = make_ ? make_() : nullptr;
  if (!socket || !socket->Open(line.to.address, line.to.port)) return RconFault::NoAnswer;
  if (!socket->Send(RconChallengeRequest())) return RconFault::NoAnswer;
  const std::optional<std::string> challengeReply = socket->Receive(kRconAnswerMs);
  // Even for "quit" a missing challenge is a fault, as the command has not been sent yet.
  if (!challengeReply) return RconFault::NoAnswer;
  const std::optional<std::string> challenge = ReadRconChallenge(*challengeReply);
  if (!challenge) {
    // A server that answers every rcon with its refusal, challenge or not.
    return ReadRconReply(*challengeReply) == RconReply::BadPassword ? RconFault::Refused : RconFault::Malformed;
  }
  if (!socket->Send(RconCommandRequest(*challenge, line.to.password, line.text))) return RconFault::NoAnswer;
  const std::optional<std::string> reply = socket->Receive(kRconAnswerMs);
  // A server that quits may be gone before it answers: its end tells.
  if (!reply) return line.text == "quit" ? RconFault::None : RconFault::NoAnswer;
  switch (ReadRconReply(*reply)) {
    case RconReply::Output:
      return RconFault::None;
    case RconReply::BadPassword:
      return RconFault::Refused;
    // No new number is asked for: the line is given up and told as malformed.
    case RconReply::BadChallenge:
    case RconReply::Malformed:
      return RconFault::Malformed;
  }
  return RconFault::Malformed;
}

}  // namespace zn
