#include "alerts/Alerter.h"

#include "guardian/EventRecord.h"

namespace zn {

Alerter::Alerter(AlerterPlatform platform, std::function<AlertSettings()> settings, std::function<AlertPlace()> place)
    : p_(std::move(platform)),
      settings_(std::move(settings)),
      place_(std::move(place)),
      delivery_(p_.delivery) {}

void Alerter::Mark() {
  if (marked_) return;
  p_.marker.Set();
  marked_ = true;
}

void Alerter::Started() {
  const AlertSettings s = settings_();
  if (!s.On()) return;
  std::unique_lock<std::mutex> hold(lock_);
  const bool left = p_.marker.Left();
  Mark();
  hold.unlock();
  if (left) {
    AlertEvent restarted;
    restarted.kind = AlertKind::GuardianRestarted;
    Told(restarted);
  }
}

void Alerter::Told(AlertEvent event) {
  const AlertSettings s = settings_();
  if (!s.On()) return;
  std::lock_guard<std::mutex> hold(lock_);
  Mark();
  event.time = p_.localTime();
  if (std::optional<AlertThrottle::Due> due = throttle_.Event(event, p_.delivery.tickMs()))
    Send(*due, s, RowOf(event.kind).urgent);
}

void Alerter::Tick() {
  const AlertSettings s = settings_();
  if (!s.On()) return;
  std::lock_guard<std::mutex> hold(lock_);
  Mark();
  if (std::optional<AlertThrottle::Due> due = throttle_.Tick(p_.delivery.tickMs())) Send(*due, s, false);
}

void Alerter::Ending() {
  const AlertSettings s = settings_();
  std::lock_guard<std::mutex> hold(lock_);
  if (s.On())
    if (std::optional<AlertThrottle::Due> due = throttle_.Flush(p_.delivery.tickMs())) {
      Send(*due, s, false);
      // Only for what was held: a message already on its way to a robot
      // that does not answer does not hold up the stop.
      delivery_.Settle(kEndingWaitMs);
    }
  if (marked_) p_.marker.Clear();
  marked_ = false;
}

void Alerter::Send(const AlertThrottle::Due& due, const AlertSettings& settings, bool wait) {
  AlertPlace place = place_();
  place.host = p_.host;
  Outgoing out{settings,
               {due.event.kind, AlertMessageText(settings.Keyword, place, due.event, due.others), place, due.event.time,
                due.others.Total()}};
  if (wait)
    delivery_.SendNow(std::move(out), kUrgentWaitMs);
  else
    delivery_.Post(std::move(out));
}

void RecordedAlertFailures::AddressFailing(const std::string& address, const std::string& reason) {
  record_.AlertFailing(address, reason);
}

void RecordedAlertFailures::Dropped(uint64_t count) { record_.AlertsDropped(count); }

}  // namespace zn
