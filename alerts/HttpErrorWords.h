#pragma once
#include <cstdint>

namespace zn {

// The HTTP client's (WinHTTP's) error codes an alert's delivery meets, with
// words of the program's own. The platform keeps their texts in winhttp.dll,
// where not every system has them (Wine has none): these stand in then, so a
// failure in the restart record never reads as a bare number.
struct HttpErrorRow {
  uint32_t code;
  const char* words;  // the program's code page
};

// Copied from the platform's names (alerts/Http_win.cpp checks them).
inline constexpr uint32_t kHttpTimeout = 12002;         // ERROR_WINHTTP_TIMEOUT
inline constexpr uint32_t kHttpNameNotResolved = 12007; // ERROR_WINHTTP_NAME_NOT_RESOLVED
inline constexpr uint32_t kHttpCannotConnect = 12029;   // ERROR_WINHTTP_CANNOT_CONNECT
inline constexpr uint32_t kHttpConnectionError = 12030; // ERROR_WINHTTP_CONNECTION_ERROR

inline constexpr HttpErrorRow kHttpErrors[] = {
    {kHttpTimeout, "操作超时"},
    {12004, "内部错误"},                          // ERROR_WINHTTP_INTERNAL_ERROR
    {12005, "网址无效"},                          // ERROR_WINHTTP_INVALID_URL
    {12006, "网址的协议无法识别"},                // ERROR_WINHTTP_UNRECOGNIZED_SCHEME
    {kHttpNameNotResolved, "无法解析服务器名称"},
    {kHttpCannotConnect, "无法连接到服务器"},
    {kHttpConnectionError, "与服务器的连接已中断"},
    {12037, "服务器证书已过期或尚未生效"},        // ERROR_WINHTTP_SECURE_CERT_DATE_INVALID
    {12038, "服务器证书的名称与网址不符"},        // ERROR_WINHTTP_SECURE_CERT_CN_INVALID
    {12045, "服务器证书的颁发机构不受信任"},      // ERROR_WINHTTP_SECURE_INVALID_CA
    {12152, "服务器的回复无效"},                  // ERROR_WINHTTP_INVALID_SERVER_RESPONSE
    {12175, "安全连接失败"},                      // ERROR_WINHTTP_SECURE_FAILURE
    // The socket's own, which some clients (Wine's) hand on as they are.
    {10054, "连接被服务器重置"},                  // WSAECONNRESET
    {10060, "操作超时"},                          // WSAETIMEDOUT
    {10061, "服务器拒绝连接"},                    // WSAECONNREFUSED
    {10065, "无法到达服务器"},                    // WSAEHOSTUNREACH
};

// The words for code, or empty for a code not in the table.
const char* HttpErrorWords(uint32_t code);

}  // namespace zn
