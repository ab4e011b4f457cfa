/*
 * Turns one snapshot of the guardian's figures into the text a Prometheus scrape receives.
 * MetricsText runs down the snapshot and hands each figure to a Writer, which appends to a single
 * string and remembers the current family's name for the samples that follow. A figure with no
 * value yet, such as the free disk space, is left out together with its HELP and TYPE lines.
 */
#include "status/Exposition.h"

#include <cinttypes>
#include <cstdio>

namespace zn {
namespace {

// One metric family: its name, type and help, then its samples.
class Writer {
 public:
  explicit Writer(const std::string& instance) : labels_("instance_name=\"" + EscapeLabelValue(instance) + "\"") {}

  // Must come before the family's samples: Sample takes its name from name_, so a sample written
  // first would carry none or the previous family's.
  void Family(const char* name, const char* type, const char* help) {
    name_ = name;
    out_.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out_.append("# TYPE ").append(name).append(" ").append(type).append("\n");
  }
  // A sample of the current family; `more` are further labels, already
  // escaped, each with a leading comma.
  void Sample(const std::string& value, const std::string& more = {}) {
    out_.append(name_).append("{").append(labels_).append(more).append("} ").append(value).append("\n");
  }
  void Sample(uint64_t value, const std::string& more = {}) { Sample(std::to_string(value), more); }
  void Gauge(const char* name, const char* help, uint64_t value) {
    Family(name, "gauge", help);
    Sample(value);
  }
  void Counter(const char* name, const char* help, uint64_t value) {
    Family(name, "counter", help);
    Sample(value);
  }
  std::string Text() && { return std::move(out_); }

 private:
  std::string labels_;
  std::string name_;
  std::string out_;
};

std::string Seconds(uint64_t ms) {
  char buf[32];
  // The remainder is padded to three digits: 61005 ms gives 61.005, where an unpadded one would
  // read 61.5.
  std::snprintf(buf, sizeof buf, "%" PRIu64 ".%03u", ms / 1000, static_cast<unsigned>(ms % 1000));
  return buf;
}

}  // namespace

std::string EscapeLabelValue(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // One pass over the input, so a backslash added here is not escaped again. Bytes of multi-byte
  // UTF-8 characters are all above 0x7F and cannot match these three.
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string MetricsText(const std::string& instanceName, const FiguresSnapshot& f, ToUtf8Fn toUtf8) {
  Writer w(instanceName);
  w.Gauge("zenthrop_guardian_up", "1 while the guardian runs and answers.", 1);
  w.Gauge("zenthrop_server_running", "1 while the guarded server process runs.", f.running ? 1 : 0);
  w.Family("zenthrop_server_uptime_seconds", "gauge", "Seconds since the guardian launched or took over the server.");
  w.Sample(Seconds(f.uptimeMs));
  w.Counter("zenthrop_server_starts_total", "Servers launched or taken over since the guardian started.",
            f.serverStarts);
  w.Family("zenthrop_server_restarts_total", "counter", "Server ends and terminations since the guardian started.");
  // Every reason gets a sample, zero counts too, so a series exists before its first event. Names
  // and counts are matched by index, so the names must keep the order of RestartReason.
  for (size_t i = 0; i < kRestartReasons; ++i)
    w.Sample(f.restarts[i], std::string(",reason=\"") + kRestartReasonNames[i] + "\"");
  w.Counter("zenthrop_launch_failures_total", "Launch attempts that failed since the guardian started.",
            f.launchFailures);
  w.Gauge("zenthrop_server_answering", "1 while the server answers its info query.", f.info ? 1 : 0);
  // Without a reply these families are absent rather than zero, so a silent server does not look
  // like an empty one.
  if (f.info) {
    w.Gauge("zenthrop_server_players", "Players on the server, bots included.", static_cast<uint64_t>(f.info->players));
    w.Gauge("zenthrop_server_bots", "Bots on the server.", static_cast<uint64_t>(f.info->bots));
    w.Gauge("zenthrop_server_max_players", "Players the server admits.", static_cast<uint64_t>(f.info->maxPlayers));
    w.Family("zenthrop_server_info", "gauge", "The server's map and name, as its info reply tells them.");
    // Converted first, escaped after: in code pages such as GBK the second byte of a character can
    // equal a backslash, and escaping that byte would break the character.
    w.Sample(1, ",map=\"" + EscapeLabelValue(toUtf8(f.info->map)) + "\",name=\"" +
                    EscapeLabelValue(toUtf8(f.info->name)) + "\"");
  }
  if (f.build) {
    w.Gauge("zenthrop_server_build", "The game's build in the server folder, as its manifest shows it.", f.build);
    w.Family("zenthrop_updates_total", "counter", "Updates of the game since the guardian started, by how they ended.");
    for (size_t i = 0; i < kUpdateEnds; ++i)
      w.Sample(f.updates[i], std::string(",result=\"") + kUpdateEndNames[i] + "\"");
  }
  // The update's state: once the updates have told anything.
  if (f.build || f.update.offered || f.update.state != UpdateState::None) {
    if (f.update.offered)
      w.Gauge("zenthrop_update_offered_build", "The game's build the last update check found offered.",
              f.update.offered);
    w.Family("zenthrop_update_state", "gauge",
             "1 for what the game's update does now: none, waiting (for an empty server), updating, refused "
             "(the offered build rolled back before), check_failed.");
    // Writing the other states as 0 makes the old state's series drop in the same scrape in which
    // the new one rises to 1.
    for (size_t i = 0; i < kUpdateStates; ++i)
      w.Sample(static_cast<size_t>(f.update.state) == i ? 1 : 0, std::string(",state=\"") + kUpdateStateNames[i] + "\"");
  }
  if (f.lastRestartAt)
    w.Gauge("zenthrop_server_last_restart_timestamp_seconds", "When the server last ended or was replaced.",
            static_cast<uint64_t>(*f.lastRestartAt));
  if (f.diskFreeBytes)
    w.Gauge("zenthrop_disk_free_bytes", "Free bytes on the server folder's volume, measured once a minute.",
            *f.diskFreeBytes);
  return std::move(w).Text();
}

}  // namespace zn
