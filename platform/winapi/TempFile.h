#pragma once

#include "platform/winapi/WinTypes.h"

// The system's folder for temporary files: $TMPDIR when it is set, else
// /tmp, always ending in '/'. Returns the length copied (without the
// terminating 0), or 0 when it fails or does not fit the buffer.
DWORD GetTempPathA(DWORD bufferLength, char* buffer);

// Forms "<path><first three characters of prefix><number in hex>.tmp" in
// tempFileName (MAX_PATH characters). With unique 0 a number is chosen that
// no file in the folder uses, and the file is created empty, atomically
// (exclusive create, no link followed, mode 0600); otherwise only the name
// is formed. Returns the number, or 0 when no file could be made.
UINT GetTempFileNameA(const char* path, const char* prefix, UINT unique, char* tempFileName);
