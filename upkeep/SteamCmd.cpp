#include "upkeep/SteamCmd.h"

#include <charconv>

#include "framework/AnsiText.h"

namespace zn {
namespace {

struct StateWord {
  uint32_t code;
  const char* words;
};
// The codes the client reports after a failed update job.
constexpr StateWord kStateWords[] = {
    {0x202, "not enough disk space / 磁盘空间不足"},
    {0x402, "network / 网络错误"},
    {0x602, "network / 网络错误"},
    {0x606, "disk write failure / 磁盘写入失败"},
    {0x626, "missing files / 文件缺失"},
    {0x6A6, "corrupt files / 文件损坏"},
};


}  // namespace

bool BranchNameSound(std::string_view branch) {
  if (branch.empty() || branch.size() > kMaxBranchName) return false;
  for (const char c : branch)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

std::string CheckArguments() {
  return std::string("+login anonymous +app_info_update 1 +app_info_print ") + kServerAppId + " +quit";
}

std::string UpdateArguments(std::string_view folder, std::string_view branch, bool validate) {
  // A backslash before the closing quote would quote it: the folder's last
  // one is doubled, as the client's command-line parser wants.
  std::string quoted(folder);
  if (!quoted.empty() && quoted.back() == '\\') quoted += '\\';
  std::string out = "+force_install_dir \"" + quoted + "\" +login anonymous +app_update " + kServerAppId;
  if (!branch.empty()) out += " -beta " + std::string(branch);
  if (validate) out += " validate";
  return out + " +quit";
}

std::string FailureLine(std::string_view output) {
  for (size_t start = 0; start < output.size();) {
    const size_t nl = output.find('\n', start);
    std::string_view line = output.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.substr(0, 6) == "Error!" || line.substr(0, 6) == "ERROR!") return std::string(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return {};
}

std::optional<uint32_t> StateCodeOf(std::string_view line) {
  const size_t at = line.find("state is 0x");
  if (at == std::string_view::npos) return std::nullopt;
  uint32_t code = 0;
  const char* digits = line.data() + at + 11;
  const auto [end, fault] = std::from_chars(digits, line.data() + line.size(), code, 16);
  if (fault != std::errc() || end == digits) return std::nullopt;
  return code;
}

std::string StateWords(uint32_t code) {
  for (const StateWord& w : kStateWords)
    if (w.code == code) return w.words;
  return {};
}

RunVerdict AfterRun(int run, uint32_t exitCode, std::optional<uint64_t> installed, uint64_t wanted) {
  // Judged by the exit code and the manifest, never by the output: the
  // client has printed success with files missing.
  if (exitCode == 0 && installed == wanted) return RunVerdict::Installed;
  return run < kUpdateRuns ? RunVerdict::Again : RunVerdict::Failed;
}

UpdateStep Decide(std::optional<uint64_t> installed, std::optional<uint64_t> offered,
                  std::optional<uint64_t> refused) {
  if (!installed || !offered) return UpdateStep::Unknown;
  // Another build, not only a newer one: a branch changed back offers an
  // older build, and that one is what the operator asked for.
  if (*installed == *offered) return UpdateStep::Same;
  if (refused == offered) return UpdateStep::Refused;
  return UpdateStep::Update;
}

}  // namespace zn
