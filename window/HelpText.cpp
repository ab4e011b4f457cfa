/*
 * Builds the usage help as a list of lines padded to fixed byte widths, then joins such a list
 * into one text. The first 30 lines come from a constant table, and the last is made at run time
 * from the forum address.
 */
#include "window/HelpText.h"

#include "window/Forum.h"

namespace zn {

constinit std::vector<std::string> HelpLines;

// clang-format off
const HelpLineForm kHelpLineForms[30] = {
  {"运行方法：",                                                         64, ' '},
  {"　　把此程序复制到CS服务器的文件夹中再运行，单击“开始”即可",         64, ' '},
  {"",                                                                   64, '-'},
  {"控制台参数：",                                                       64, ' '},
  {"　　Zenthrop [/Install | /UnInstall]",                               64, ' '},
  {"　　/Install       安装Halverond守护者并以默认参数运行",             64, ' '},
  {"　　/UnInstall     关闭并卸载Halverond守护者（不会关闭CS服务器）",   64, ' '},
  {"",                                                                   64, ' '},
  {"BTW:用\"/Install\"命令安装守护者后会自动启动守护者服务，因此您应",   62, ' '},
  {"该先设置好\"ZNTP.INI\"文件，否则将按默认服务器设置运行，不过大多",   62, ' '},
  {"数情况下，您不需要自己设置\"ZNTP.INI\"文件。",                       62, ' '},
  {"",                                                                   64, '-'},
  {"使用答疑：",                                                         64, ' '},
  {"Ｑ：Halverond守护者能在计算机启动时自动执行吗？",                    64, ' '},
  {"Ａ：能，做好CS服务器设置后点“开始”即可使Halverond 守护者进入守",     64, ' '},
  {"　　护状态，并且在计算机每次启动后都会自动进入守护状态。",           64, ' '},
  {"",                                                                   64, ' '},
  {"Ｑ：如何打开关闭CS服务器？",                                         63, ' '},
  {"Ａ：在守护者进入守护状态后，勾选“开启CS服务器”选项，然后点“应",     64, ' '},
  {"　　用”即可打开CS服务器。若要关闭CS服务器，取消“开启CS服务器”",     64, ' '},
  {"　　选项，然后点“应用”即可。",                                       64, ' '},
  {"",                                                                   64, ' '},
  {"Ｑ：如何在控制台（DOS窗口）下控制CS服务器的开启关闭呢？",            63, ' '},
  {"Ａ：在守护状态下，打开Halverond 的设置文件“ZNTP.INI”，把“启动",     64, ' '},
  {"　　服务器”这一行设置为“启动服务器=1”，然后保存文件，即可立即",     64, ' '},
  {"　　启动CS服务器；同理，将这一行设置为“启动服务器=0”，保存文件",     64, ' '},
  {"　　后即可立即关闭CS服务器。",                                       64, ' '},
  {"",                                                                   64, '-'},
  {"程序与图标：Halverond 开发组　　　意见与问题请到论坛留言",           64, ' '},
  {"",                                                                   64, ' '},
};
// clang-format on

namespace {
// Fills up on the right and never cuts: an empty text with width 64 and '-' becomes a rule of 64
// dashes, while a text already at or over the width comes back unchanged.
std::string Padded(std::string text, size_t width, char fill) {
  if (text.size() < width) text.append(width - text.size(), fill);
  return text;
}
}  // namespace

// Adds to what lines already holds, so a second call on the same list would leave 62 lines, not
// 31.
void AppendHelpLines(std::vector<std::string>& lines, std::string_view forumUrl) {
  for (const HelpLineForm& form : kHelpLineForms) lines.push_back(Padded(form.text, form.width, form.fill));
  // "Welcome to " takes 11 bytes and " !" takes 2, so a host of 20 bytes makes 33 and gets 31
  // blanks.
  lines.push_back(Padded("Welcome to " + ForumHostCaps(forumUrl) + " !", 64, ' '));
}

// Keeps each line's padding. An empty list gives an empty text.
std::string JoinHelpText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace zn
