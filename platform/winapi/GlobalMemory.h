#pragma once

#include <cstddef>

#include "platform/winapi/WinTypes.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Global memory blocks reached by handle. A block's memory never moves while
// the block lives, and a handle number is never given out twice, so a freed
// handle stays recognisably dead (GlobalLock gives nullptr, GlobalSize 0).
// Blocks are always zero-filled.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block's memory, counting one more lock; nullptr for a dead handle.
void* GlobalLock(HGLOBAL memory);
// Counts one lock less; gives whether the block is still locked.
BOOL GlobalUnlock(HGLOBAL memory);
// Releases the block; gives 0 when done, the handle itself when it is not a
// live block.
HGLOBAL GlobalFree(HGLOBAL memory);
// Size in bytes of a live block, 0 for a dead handle.
size_t GlobalSize(HGLOBAL memory);
