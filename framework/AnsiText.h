#pragma once
// Walking ANSI text by character. In a double-byte code page such as 936 the
// second byte of a character can be 0x5C ('\') or an ASCII letter, so a
// byte-wise search for a separator, a full stop or a letter can land inside a
// character. Every such scan in the program goes through these helpers.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// Whether a byte opens a double-byte character in the text's code page.
using LeadByteRule = bool (*)(unsigned char byte);

#ifdef _WIN32
// The platform's rule for the ANSI code page, the one every A function and
// therefore every path the program handles is written in.
bool AnsiLeadByte(unsigned char byte);

// Between the ANSI code page and UTF-8, by the platform's tables: the
// status endpoint, the /Status report and the alerts all speak UTF-8 to
// the world while the program's own text is ANSI.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);
// Text the platform gave in UTF-16 (a window's stored text, a process's
// command line), in the ANSI code page the rest of the program speaks.
std::string WideToAnsi(std::wstring_view wide);
#endif

// GBK's own rule (code page 936: 0x81 to 0xFE), for text whose spelling is
// GBK by definition whatever the system: the settings file, whose section
// and key names the program carries in GBK.
bool GbkLeadByte(unsigned char byte);

// Bytes of the character that starts at `at`: 2 for a lead byte with a
// byte after it, else 1 (a lead byte at the very end stands alone, as the
// platform's CharNext treats it).
size_t CharSize(std::string_view text, size_t at, LeadByteRule isLead);

// Start of the first / last character that is one of the single-byte
// characters in `chars`; npos when there is none. A trail byte never matches.
size_t FindFirstChar(std::string_view text, std::string_view chars, LeadByteRule isLead);
size_t FindLastChar(std::string_view text, std::string_view chars, LeadByteRule isLead);

// The folder part of a path, up to and including its last separator; empty
// when it has none.
std::string FolderPart(std::string_view path, LeadByteRule isLead, std::string_view separators = "\\");
// What follows the last separator; the whole path when it has none.
std::string NamePart(std::string_view path, LeadByteRule isLead, std::string_view separators = "\\");

// The full-width digits, colon, comma and hyphen a Chinese input method
// types into a GBK text, as their ASCII forms; every other character as it
// is. No GBK second byte is an ASCII digit, colon, comma, hyphen or blank,
// so the result splits safely byte by byte.
std::string WithAsciiForms(std::string_view gbkText);
// The same bytes, ASCII letters in any case (header names, host names, the
// client's keys); every other byte, a double-byte character's too, as it is.
bool SameAsciiLetters(std::string_view a, std::string_view b);
// Blanks (spaces, tabs) off both ends.
std::string_view TrimBlanks(std::string_view text);
// A list as an operator types it into the settings file ("05:00, 17:30",
// "0,1, 4-7"): its full-width forms made ASCII, split at its commas, each
// entry without its blanks; an empty entry is no entry.
std::vector<std::string> ListEntries(std::string_view gbkText);

// Every single-byte A-Z from character `firstChar` on (counted in
// characters, not bytes) in lower case; double-byte characters stay as
// they are, their trail bytes included.
std::string LowerLettersFrom(std::string text, size_t firstChar, LeadByteRule isLead);

}  // namespace zn
