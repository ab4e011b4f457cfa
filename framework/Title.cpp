/*
 * Derives a title from an executable path: the name is cut at its first dot before lowering
 * letters.
 */
#include "framework/Application.h"

namespace zn {

std::string ApplicationTitleFrom(const std::string& exePath, LeadByteRule isLead) {
  std::string name = NamePart(exePath, isLead, "\\/:");
  size_t dot = FindFirstChar(name, ".", isLead);
  if (dot != std::string::npos) name.resize(dot);
  return LowerLettersFrom(std::move(name), 1, isLead);
}

}  // namespace zn
