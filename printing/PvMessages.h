#pragma once

#include "platform/winapi/WinTypes.h"

// The window messages between the report printer and its windows.
inline constexpr UINT ProgressUpdateMessage = WM_USER + 0;
inline constexpr UINT PageAvailableMessage = WM_USER + 1;
inline constexpr UINT PrintRequestMessage = WM_USER + 2;
inline constexpr UINT PreviewClosedMessage = WM_USER + 4;
