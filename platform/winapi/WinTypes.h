#pragma once

#include <cstdint>

// The handful of Windows types and constants the program speaks in.
using UINT = uint32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BOOL = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
// Handles are numbers handed out by the layer's tables; 0 is none.
using HWND = uintptr_t;
using HDC = uintptr_t;
using HGLOBAL = uintptr_t;

inline constexpr UINT WM_USER = 0x0400;
inline constexpr int MAX_PATH = 260;
