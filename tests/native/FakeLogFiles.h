#pragma once
// The server log's file system in memory: files by full path with their
// bytes and time, folders, renames the server refuses, and a volume.
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Utf8.h"
#include "serverlog/LogFiles.h"

struct FakeLogFiles final : zn::ILogFiles {
  struct File {
    std::string bytes;
    int64_t modifiedAt = 0;
    std::optional<zn::LogTime> createdAt = std::nullopt;  // local time; none: the platform cannot tell
  };
  std::map<std::string, File> files;
  std::set<std::string> folders;
  std::set<std::string> busy;  // renames of these are refused, as while the server writes
  std::set<std::string> links;  // reparse points: listed as folders that are links
  std::optional<Space> space;
  zn::LogTime now{2027, 1, 2, 3, 4, 5};
  int64_t seconds = 1'798'000'000;
  int sizeLooks = 0, reads = 0, lists = 0, spaceLooks = 0;
  std::vector<std::string> deleted;
  std::vector<zn::SweepRefusal> refused;
  // Deletion passes: run at once, or, while held, kept until RunSweeps.
  bool holdSweeps = false;
  std::vector<zn::SweepPlan> plans, heldPlans;
  int sweepEnds = 0;
  std::atomic<bool> ending{false};

  static constexpr uint32_t kSharingViolation = 32;
  static constexpr uint32_t kAlreadyExists = 183;

  std::optional<uint64_t> SizeOf(const std::string& path) override {
    ++sizeLooks;
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second.bytes.size();
  }
  std::optional<zn::LogTime> CreatedAt(const std::string& path) override {
    auto it = files.find(path);
    return it == files.end() ? std::nullopt : it->second.createdAt;
  }
  std::string holder;  // who the platform says holds a busy file
  int holderLooks = 0;
  std::string HolderOf(const std::string&) override {
    ++holderLooks;
    return holder;
  }
  bool MakeFolder(const std::string& path) override {
    folders.insert(path);
    return true;
  }
  uint32_t Rename(const std::string& from, const std::string& to) override {
    if (busy.count(from)) return kSharingViolation;
    if (files.count(to)) return kAlreadyExists;
    auto it = files.find(from);
    if (it == files.end()) return 2;
    files[to] = it->second;
    files.erase(it);
    return 0;
  }
  std::vector<zn::FolderEntry> List(const std::string& folder) override {
    ++lists;
    std::vector<zn::FolderEntry> out;
    const std::string prefix = folder + "\\";
    for (const auto& [path, file] : files)
      if (path.rfind(prefix, 0) == 0 && path.find('\\', prefix.size()) == std::string::npos)
        out.push_back({path.substr(prefix.size()), false, file.modifiedAt, file.bytes.size()});
    for (const std::string& f : folders)
      if (f.rfind(prefix, 0) == 0 && f.size() > prefix.size() && f.find('\\', prefix.size()) == std::string::npos)
        out.push_back({f.substr(prefix.size()), true, 0, 0, links.count(f) > 0});
    return out;
  }
  // Refused when not below root, or when it or a folder on the way down
  // from root is a link; kept for TakeRefused as the Win32 layer keeps them.
  bool Hold(const std::string& root, const std::string& folder) override {
    if (root.empty() || folder.rfind(root, 0) != 0) {
      refused.push_back({folder, "outside"});
      return false;
    }
    for (size_t at = folder.find('\\', root.size()); ; at = folder.find('\\', at + 1)) {
      const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
      if (part.size() > root.size() && links.count(part)) {
        refused.push_back({folder, "link"});
        return false;
      }
      if (at == std::string::npos) return true;
    }
  }
  std::vector<zn::SweepRefusal> TakeRefused() override { return std::exchange(refused, {}); }
  bool Sweep(const zn::SweepPlan& plan) override {
    plans.push_back(plan);
    if (holdSweeps) {
      if (!heldPlans.empty()) return false;  // one under way
      heldPlans.push_back(plan);
      return true;
    }
    zn::RunSweep(plan, *this, ending);
    return true;
  }
  void RunSweeps() {
    for (const zn::SweepPlan& plan : heldPlans) zn::RunSweep(plan, *this, ending);
    heldPlans.clear();
  }
  void EndSweep() override { ++sweepEnds; }
  bool Delete(const std::string& path) override {
    if (!files.erase(path)) return false;
    deleted.push_back(path);
    return true;
  }
  std::optional<End> ReadEnd(const std::string& path, size_t maxBytes) override {
    ++reads;
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    const std::string& b = it->second.bytes;
    const size_t from = b.size() > maxBytes ? b.size() - maxBytes : 0;
    return End{b.substr(from), from == 0};
  }
  std::optional<Space> SpaceOf(const std::string&) override {
    ++spaceLooks;
    return space;
  }
  // By the C library's tables, as the platform's would.
  std::string FromUtf8(std::string_view utf8) override { return Iconv(utf8, "GBK", "UTF-8"); }
  zn::LogTime Now() override { return now; }
  int64_t Seconds() override { return seconds; }
};
