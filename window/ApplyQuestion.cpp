#include "window/ApplyQuestion.h"

#include "framework/AnsiText.h"

namespace zn {
namespace {

constexpr size_t kShownBytes = 240;

std::string Shown(const std::string& value) {
  if (value.size() <= kShownBytes) return value;
  size_t end = 0;
  while (end + CharSize(value, end, GbkLeadByte) <= kShownBytes) end += CharSize(value, end, GbkLeadByte);
  return value.substr(0, end) + "...";
}

}  // namespace

std::string ChangedBothQuestion(const std::string& key, const std::string& inFile, const std::string& inWindow) {
  return "窗口打开后，ZNTP.INI 中的“" + key + "”已被改动：\n\n文件中：" + Shown(inFile) + "\n窗口中：" +
         Shown(inWindow) + "\n\n用窗口中的值覆盖文件中的值吗？\n选“否”保留文件中的值。";
}

}  // namespace zn
