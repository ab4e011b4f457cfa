/*
 * Works out from names and gathered facts alone, without touching the disk, what an update sets
 * aside and whether a folder may be acted in. SetAsideNames builds its list in a fixed order,
 * engine files first, and uses GameConfigName to pick the configuration files.
 */
#include "upkeep/SetAside.h"

#include <cctype>

namespace zn {
namespace {

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  if (s.size() < t.size()) return false;
  // Only s is lowered, so tail must be given in lower case.
  for (size_t i = 0; i < t.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
  return true;
}

}  // namespace

bool GameConfigName(const std::string& f) {
  if (f.find('\\') != std::string::npos || f.find('/') != std::string::npos) return false;
  // The length makes the list file match as a whole name: LibList.gam passes, myliblist.gam does
  // not.
  return (f.size() == 11 && EndsWith(f, "liblist.gam")) || EndsWith(f, ".cfg") || EndsWith(f, ".txt");
}

std::vector<std::string> SetAsideNames(const std::vector<std::string>& engineFound, const std::string& game,
                                       const std::vector<std::string>& gameDlls,
                                       const std::vector<std::string>& gameTopFiles, bool validate) {
  std::vector<std::string> names = engineFound;
  // No game folder (a -game that leads out of the folder): the engine alone.
  if (game.empty()) return names;
  for (const std::string& dll : gameDlls) names.push_back(game + "\\dlls\\" + dll);
  if (validate)
    for (const std::string& f : gameTopFiles)
      if (GameConfigName(f)) names.push_back(game + "\\" + f);
  return names;
}

std::optional<std::string> FolderRefusal(const FolderFacts& f) {
  // The first reason that holds is the one told, so a link is named before its owner or rights.
  if (f.link) return "a link / 是链接";
  if (!f.inside) return "outside the server folder / 不在服务器目录内";
  if (!f.ownerTrusted) return "owned by another account / 所有者不是系统或管理员";
  if (f.othersMayChange) return "others may change it / 其他用户可修改";
  return std::nullopt;
}

}  // namespace zn
