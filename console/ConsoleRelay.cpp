#include "console/ConsoleRelay.h"

namespace zn {

using Clock = std::chrono::steady_clock;

void ConsoleRelay::Start() {
  std::lock_guard<std::mutex> g(lock_);
  if (running_) return;
  stop_ = false;
  running_ = true;
  thread_ = std::thread(&ConsoleRelay::Run, this);
}

void ConsoleRelay::Stop() {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!running_) return;
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> g(lock_);
  running_ = false;
  // Lines still waiting are told no server will take them.
  for (auto& l : lines_) l->done = true, l->result = ConsoleResult::ServerEnded;
  lines_.clear();
  typed_.notify_all();
}

void ConsoleRelay::Attach(std::unique_ptr<IConsoleLink> link) {
  {
    std::lock_guard<std::mutex> g(lock_);
    incoming_ = std::move(link);
    replaced_ = true;
    attached_ = true;
    ++generation_;
    reason_.clear();
    screen_.clear();
    haveScreen_ = false;
  }
  wake_.notify_all();
}

void ConsoleRelay::Detach(const char* reason) {
  {
    std::lock_guard<std::mutex> g(lock_);
    incoming_.reset();
    replaced_ = true;
    attached_ = false;
    ++generation_;
    reason_ = reason;
    // A server the guardian no longer holds: a viewer opened now shows none
    // of its screen. One that was open keeps what it has shown.
    screen_.clear();
    haveScreen_ = false;
  }
  wake_.notify_all();
}

void ConsoleRelay::KeyOn(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  keyOn_ = on;
}

std::string ConsoleRelay::Reason() const {
  return reason_ == kReasonConsoleOff && keyOn_ ? kReasonConsoleNextStart : reason_;
}

uint64_t ConsoleRelay::Requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return requests_;
}

void ConsoleRelay::Learn(ConsoleResult r, uint64_t generation) {
  if (generation != generation_ || !attached_) return;
  switch (r) {
    case ConsoleResult::Done:
      reason_.clear();
      break;
    case ConsoleResult::ServerEnded:
      reason_ = kReasonNoServer;
      break;
    case ConsoleResult::Refused:
      break;
    case ConsoleResult::Failed:
    case ConsoleResult::TimedOut:
    case ConsoleResult::Busy:
      reason_ = kReasonNotAnswering;
      break;
  }
}

void ConsoleRelay::Run() {
  std::unique_lock<std::mutex> lock(lock_);
  while (!stop_) {
    Serve(lock);
    if (stop_) break;
    auto work = [this] { return stop_ || replaced_ || !lines_.empty(); };
    const auto now = Clock::now();
    if (client_ && !client_->Ended() && Looking(now)) {
      wake_.wait_until(lock, lastPoll_ + kPollEvery, work);
    } else {
      // Nobody looking: no timer at all, until a viewer or a line comes.
      wake_.wait(lock, [&] { return work() || (client_ && !client_->Ended() && Looking(Clock::now())); });
    }
  }
}

void ConsoleRelay::Serve(std::unique_lock<std::mutex>& lock) {
  if (replaced_) {
    replaced_ = false;
    client_.reset();
    link_ = std::move(incoming_);
    if (link_) client_ = std::make_unique<ConsoleClient>(*link_);
    heightSet_ = false;
    lastPoll_ = {};
  }
  const uint64_t generation = generation_;
  while (!lines_.empty() && !stop_) {
    std::shared_ptr<Line> line = lines_.front();
    lines_.pop_front();
    line->taken = true;
    typed_.notify_all();
    ++requests_;
    lock.unlock();
    ConsoleResult r = client_ ? client_->Type(line->text) : ConsoleResult::ServerEnded;
    lock.lock();
    line->done = true;
    line->result = r;
    Learn(r, generation);
    typed_.notify_all();
    if (replaced_) return;  // the next pass takes the new server first
  }
  const auto now = Clock::now();
  if (!client_ || client_->Ended() || !Looking(now) || now < lastPoll_ + kPollEvery || stop_) return;
  lastPoll_ = now;
  ++requests_;
  lock.unlock();
  ConsoleResult r = ConsoleResult::Done;
  if (!heightSet_) {
    // The server's own height may be a screenful; the viewer shows the
    // scroll-back the guardian asks for. A server that refuses keeps its own.
    r = client_->SetHeight(kConsoleRows);
    heightSet_ = r == ConsoleResult::Done || r == ConsoleResult::Failed;
  }
  std::vector<std::string> rows;
  if (heightSet_) r = client_->Rows(0, kConsoleRows - 1, rows);
  lock.lock();
  if (r == ConsoleResult::Done && generation == generation_) {
    screen_ = ScreenText(rows);
    haveScreen_ = true;
  }
  Learn(r, generation);
}

ChannelAnswer ConsoleRelay::Screen() {
  std::unique_lock<std::mutex> lock(lock_);
  const auto now = Clock::now();
  const bool wasLooking = Looking(now);
  lastLook_ = now;
  // Told with the lock held, so the thread reads the screen only after this
  // answer: a viewer's first look always says the screen is on its way.
  if (!wasLooking) wake_.notify_all();
  if (!reason_.empty()) return ChannelAnswer::Error(Reason(), screen_);
  if (!haveScreen_) return ChannelAnswer::Error(kReasonStarting);
  return ChannelAnswer::Ok(screen_);
}

bool ConsoleRelay::Attached() const {
  std::lock_guard<std::mutex> g(lock_);
  return attached_ && running_;
}

bool ConsoleRelay::Post(std::string_view text) {
  if (CheckConsoleLine(text) != LineFault::None) return false;
  std::lock_guard<std::mutex> g(lock_);
  if (!attached_ || !running_ || lines_.size() >= kMaxWaitingLines) return false;
  auto line = std::make_shared<Line>();
  line->text = std::string(text);
  lines_.push_back(line);
  wake_.notify_all();
  return true;
}

ChannelAnswer ConsoleRelay::Type(std::string_view text) {
  switch (CheckConsoleLine(text)) {
    case LineFault::NotAscii:
      return ChannelAnswer::Error(kReasonNotAscii);
    case LineFault::TooLong:
      return ChannelAnswer::Error(kReasonTooLong);
    case LineFault::None:
      break;
  }
  std::unique_lock<std::mutex> lock(lock_);
  if (!attached_ || !running_) return ChannelAnswer::Error(reason_.empty() ? kReasonNoServer : Reason());
  if (lines_.size() >= kMaxWaitingLines) return ChannelAnswer::Error(kReasonBusy);
  auto line = std::make_shared<Line>();
  line->text = std::string(text);
  lines_.push_back(line);
  wake_.notify_all();
  if (!typed_.wait_for(lock, kLineTakenWithin, [&] { return line->taken || line->done; })) {
    for (auto it = lines_.begin(); it != lines_.end(); ++it)
      if (*it == line) {
        lines_.erase(it);
        break;
      }
    return ChannelAnswer::Error(kReasonNotSent);
  }
  // Taken: it may reach the server from now on, so it is never told "not
  // sent" unless the thread knows it was not.
  if (!typed_.wait_for(lock, kLineDoneWithin, [&] { return line->done; }))
    return ChannelAnswer::Error(kReasonSentNoAnswer);
  switch (line->result) {
    case ConsoleResult::Done:
      return ChannelAnswer::Ok();
    case ConsoleResult::ServerEnded:
      return ChannelAnswer::Error(kReasonNoServer);
    case ConsoleResult::TimedOut:
      return ChannelAnswer::Error(kReasonSentNoAnswer);
    case ConsoleResult::Failed:
      return ChannelAnswer::Error(kReasonNotTaken);
    case ConsoleResult::Busy:
    case ConsoleResult::Refused:
      break;
  }
  return ChannelAnswer::Error(kReasonNotSent);
}

}  // namespace zn
