#pragma once
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>

#include "framework/Handle.h"

namespace zn {

// One owner type per kind of handle the program holds.
using KernelHandle = UniqueAny<HANDLE, CloseHandle>;
using ServiceHandle = UniqueAny<SC_HANDLE, CloseServiceHandle>;
using RegistryKey = UniqueAny<HKEY, RegCloseKey>;
using Socket = UniqueAny<SOCKET, closesocket, INVALID_SOCKET>;
using Bitmap = UniqueAny<HBITMAP, DeleteObject>;
using Font = UniqueAny<HFONT, DeleteObject>;
using Icon = UniqueAny<HICON, DestroyIcon>;
using EventSourceHandle = UniqueAny<HANDLE, DeregisterEventSource>;
using OwnedWindow = UniqueAny<HWND, DestroyWindow>;
using Library = UniqueAny<HMODULE, FreeLibrary>;
// A folder's change notice; held as null where the platform said
// INVALID_HANDLE_VALUE.
using ChangeNotification = UniqueAny<HANDLE, FindCloseChangeNotification>;
// What FormatMessageA allocated for FORMAT_MESSAGE_ALLOCATE_BUFFER.
using LocalText = UniqueAny<char*, LocalFree>;
// A security descriptor the platform built from its text form, or handed
// over from an object (GetSecurityInfo); both are freed with LocalFree.
using SecurityDescriptor = UniqueAny<PSECURITY_DESCRIPTOR, LocalFree>;
// Memory the shell hands over (SHBrowseForFolderA's item list).
template <typename T>
using TaskMemory = UniqueAny<T*, CoTaskMemFree>;

// One use of the socket library, ended by WSACleanup; the value only says
// whether WSAStartup succeeded.
inline int EndSocketLibrary(bool) { return WSACleanup(); }
using SocketLibrary = UniqueAny<bool, EndSocketLibrary, false>;

// The screen's device context, which goes back with ReleaseDC(nullptr, ...).
inline int ReleaseScreenDC(HDC dc) { return ReleaseDC(nullptr, dc); }
using ScreenDC = UniqueAny<HDC, ReleaseScreenDC>;

}  // namespace zn
