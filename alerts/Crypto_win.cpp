#include "alerts/Platform_win.h"

#include <wincrypt.h>

#include <vector>

#include "framework/HandleWeb_win.h"

namespace zn {

std::string WinSigner::HmacSha256Base64(const std::string& key, const std::string& message) {
  BCRYPT_ALG_HANDLE raw = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&raw, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                  BCRYPT_ALG_HANDLE_HMAC_FLAG)))
    return {};
  HashAlgorithm algorithm(raw);
  // Windows 7 wants the hash object's memory from the caller.
  DWORD objectLength = 0, got = 0;
  if (!BCRYPT_SUCCESS(BCryptGetProperty(algorithm.get(), BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                                        sizeof objectLength, &got, 0)))
    return {};
  std::vector<UCHAR> object(objectLength);
  // An empty key still needs a pointer to nothing.
  UCHAR none = 0;
  BCRYPT_HASH_HANDLE rawHash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(
          algorithm.get(), &rawHash, object.data(), objectLength,
          key.empty() ? &none : reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
          static_cast<ULONG>(key.size()), 0)))
    return {};
  HashObject hash(rawHash);
  if (!message.empty() &&
      !BCRYPT_SUCCESS(BCryptHashData(hash.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
                                     static_cast<ULONG>(message.size()), 0)))
    return {};
  UCHAR digest[32];
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest, sizeof digest, 0))) return {};

  constexpr DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD chars = 0;
  if (!CryptBinaryToStringA(digest, sizeof digest, flags, nullptr, &chars)) return {};
  std::string out(chars, '\0');
  if (!CryptBinaryToStringA(digest, sizeof digest, flags, out.data(), &chars)) return {};
  // The length asked for counts the terminating null; the one returned may
  // not, and some versions still end in a line break.
  out.resize(chars);
  while (!out.empty() && (out.back() == '\0' || out.back() == '\r' || out.back() == '\n')) out.pop_back();
  return out;
}

}  // namespace zn
