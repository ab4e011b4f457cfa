/*
 * Matches the settings to a row of kRobots: by type name first, then by the address's exact host,
 * else the plain webhook. Authority cuts the address down both for that host comparison and for
 * the shortened form a record shows.
 */
#include "alerts/Robots.h"

#include <iterator>

namespace zn {
namespace {

// The part between "//" and the first "/", "?" or "#" (user info dropped).
std::string_view Authority(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The last "@" ends the user info: "u:p@host:8443" leaves "host:8443".
  const size_t at = rest.rfind('@');
  return at == std::string_view::npos ? rest : rest.substr(at + 1);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

const Robot& RobotOf(RobotKind kind) {
  for (const Robot& r : kRobots)
    if (r.kind == kind) return r;
  // The last row is the fallback, so the plain webhook has to stay last.
  return kRobots[std::size(kRobots) - 1];
}

std::string AddressHost(std::string_view address) {
  // "[::1]:8443" gives "[::1]"; without the closing bracket, npos + 1 wraps to 0 and the host is
  // empty.
  std::string_view authority = Authority(address);
  // An IPv6 literal keeps its colons inside its brackets.
  if (!authority.empty() && authority[0] == '[') return Lower(authority.substr(0, authority.find(']') + 1));
  return Lower(authority.substr(0, authority.find(':')));
}

std::string AddressForRecord(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return "?";
  return std::string(address.substr(0, scheme + 3)) + std::string(Authority(address)) + "/…";
}

const Robot& ChooseRobot(const AlertSettings& s) {
  for (const Robot& r : kRobots)
    if (s.Type == r.typeName) return r;
  // Already lower-case, so the table's hosts must be too; a subdomain of one does not match.
  const std::string host = AddressHost(s.Address);
  for (const Robot& r : kRobots)
    for (const char* h : r.hosts)
      if (h && host == h) return r;
  return RobotOf(RobotKind::Plain);
}

}  // namespace zn
