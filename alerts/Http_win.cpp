#include <string>
#include <vector>

#include "alerts/HttpErrorWords.h"
#include "alerts/Platform_win.h"
#include "framework/HandleWeb_win.h"
#include "framework/Handle_win.h"

namespace zn {

static_assert(kHttpTimeout == ERROR_WINHTTP_TIMEOUT && kHttpNameNotResolved == ERROR_WINHTTP_NAME_NOT_RESOLVED &&
              kHttpCannotConnect == ERROR_WINHTTP_CANNOT_CONNECT && kHttpConnectionError == ERROR_WINHTTP_CONNECTION_ERROR);
static_assert(ERROR_WINHTTP_INTERNAL_ERROR == 12004 && ERROR_WINHTTP_INVALID_URL == 12005 &&
              ERROR_WINHTTP_UNRECOGNIZED_SCHEME == 12006 && ERROR_WINHTTP_SECURE_CERT_DATE_INVALID == 12037 &&
              ERROR_WINHTTP_SECURE_CERT_CN_INVALID == 12038 && ERROR_WINHTTP_SECURE_INVALID_CA == 12045 &&
              ERROR_WINHTTP_INVALID_SERVER_RESPONSE == 12152 && ERROR_WINHTTP_SECURE_FAILURE == 12175);
static_assert(WSAECONNRESET == 10054 && WSAETIMEDOUT == 10060 && WSAECONNREFUSED == 10061 && WSAEHOSTUNREACH == 10065);

namespace {

// A reply is only read for its error code; a bigger one is not a robot's.
constexpr DWORD kMaxReplyBytes = 64 * 1024;

std::wstring Wide(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// WinHTTP's errors have their texts in winhttp.dll, not the system's table;
// where it has none, the program's own words.
std::string WinHttpErrorText(DWORD code) {
  char* raw = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                     FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleA("winhttp.dll"), code, 0, reinterpret_cast<LPSTR>(&raw), 0, nullptr);
  const LocalText owned(raw);
  std::string out = n && raw ? std::string(raw, n) : std::string();
  while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.empty() ? HttpErrorWords(code) : out;
}

// sent: the request went out whole before the failure.
HttpReply Failed(bool sent = false) {
  HttpReply r;
  r.sent = sent;
  r.error = GetLastError();
  r.errorText = WinHttpErrorText(r.error);
  return r;
}

}  // namespace

HttpReply WinHttpClient::Post(const HttpRequest& request) {
  const std::wstring url = Wide(request.url, CP_ACP);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return Failed();
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    return Failed();
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path += std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  InternetHandle session(WinHttpOpen(L"Zenthrop", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return Failed();
  WinHttpSetTimeouts(session.get(), timeouts_.resolve, timeouts_.connect, timeouts_.send, timeouts_.receive);
  InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return Failed();
  InternetHandle call(WinHttpOpenRequest(connection.get(), L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!call) return Failed();
  // Again on the request, and the wait for the reply's head on its own: not
  // every WinHTTP hands the session's timeouts down, and the wait for the
  // head is a timeout of its own kind.
  WinHttpSetTimeouts(call.get(), timeouts_.resolve, timeouts_.connect, timeouts_.send, timeouts_.receive);
  DWORD headWait = static_cast<DWORD>(timeouts_.receive);
  WinHttpSetOption(call.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headWait, sizeof headWait);
  // A redirect would carry the alert, and a signature made for this
  // address, to another one.
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(call.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);

  std::wstring headers = L"Content-Type: application/json; charset=utf-8\r\n";
  for (const auto& [name, value] : request.headers) headers += Wide(name + ": " + value + "\r\n", CP_ACP);
  if (!WinHttpSendRequest(call.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                          const_cast<char*>(request.body.data()), static_cast<DWORD>(request.body.size()),
                          static_cast<DWORD>(request.body.size()), 0))
    return Failed();
  // From here on the robot may well have the request, answered or not.
  if (!WinHttpReceiveResponse(call.get(), nullptr)) return Failed(true);

  HttpReply reply;
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return Failed(true);
  reply.answered = true;
  reply.status = status;
  // Whatever of the body came within the receive timeout; a reply cut short
  // is judged on what it holds.
  char buf[4096];
  for (DWORD read = 0; reply.body.size() < kMaxReplyBytes; reply.body.append(buf, read)) {
    if (!WinHttpReadData(call.get(), buf, sizeof buf, &read) || read == 0) break;
  }
  return reply;
}

}  // namespace zn
