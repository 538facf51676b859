#pragma once

#include <string>

#include "platform/winapi/WinTypes.h"

// Removes the file (a link is removed, never what it points at); FALSE when
// it could not be removed.
BOOL DeleteFileA(const char* fileName);

// Whether anything of that name exists (a link is followed).
bool FileExists(const std::string& fileName);

// True when the open file is a regular file of this user with no other name
// and no content: the file just made for us in a shared folder, and not
// something planted in its place.
bool IsFreshPrivateFile(int handle);
