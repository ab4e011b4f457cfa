#include "upkeep/SteamCmd.h"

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

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view e) {
  while (!e.empty() && IsBlank(e.front())) e.remove_prefix(1);
  while (!e.empty() && IsBlank(e.back())) e.remove_suffix(1);
  return e;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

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
    const std::string_view line = Trimmed(output.substr(start, nl == std::string_view::npos ? nl : nl - start));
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
  size_t digits = 0;
  for (size_t i = at + 11; i < line.size() && HexDigit(line[i]) >= 0 && digits < 8; ++i, ++digits)
    code = code * 16 + static_cast<uint32_t>(HexDigit(line[i]));
  if (digits == 0) return std::nullopt;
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
