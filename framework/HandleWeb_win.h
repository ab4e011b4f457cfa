#pragma once
#include <windows.h>
#include <bcrypt.h>
#include <winhttp.h>

#include "framework/Handle.h"

namespace zn {

// The owner types of the alerts' handles: WinHTTP's sessions, connections
// and requests (one close function for all three), and the crypto
// provider's algorithms and hashes.
using InternetHandle = UniqueAny<HINTERNET, WinHttpCloseHandle>;

inline NTSTATUS CloseAlgorithm(BCRYPT_ALG_HANDLE algorithm) { return BCryptCloseAlgorithmProvider(algorithm, 0); }
using HashAlgorithm = UniqueAny<BCRYPT_ALG_HANDLE, CloseAlgorithm>;
using HashObject = UniqueAny<BCRYPT_HASH_HANDLE, BCryptDestroyHash>;

}  // namespace zn
