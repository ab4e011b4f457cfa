#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zn {

// The one integer-text rule of the program, shared by the settings file and
// the window's retry-count field: leading spaces (not tabs), then either an
// optionally signed decimal or a hexadecimal number after "$", "x", "X",
// "0x" or "0X". Anything else, including trailing blanks, is invalid.
std::optional<int32_t> ParseIntText(std::string_view text);

int32_t StrToIntDef(std::string_view text, int32_t def);

// Values read from the settings file get "0x"/"0X" turned into "$" first
// when the text is longer than the bare prefix.
std::string RewriteHexPrefix(std::string text);

std::string IntToStr(int32_t value);

}  // namespace zn
