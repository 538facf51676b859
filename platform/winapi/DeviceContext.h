#pragma once

#include <cstdint>

#include "platform/winapi/WinTypes.h"

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

// GetDeviceCaps indices.
inline constexpr int32_t HORZRES = 8;
inline constexpr int32_t VERTRES = 10;
inline constexpr int32_t LOGPIXELSX = 88;
inline constexpr int32_t LOGPIXELSY = 90;
inline constexpr int32_t PHYSICALWIDTH = 110;
inline constexpr int32_t PHYSICALHEIGHT = 111;
inline constexpr int32_t PHYSICALOFFSETX = 112;
inline constexpr int32_t PHYSICALOFFSETY = 113;

// Escapes.
inline constexpr int32_t QUERYESCSUPPORT = 8;
inline constexpr int32_t GETPHYSPAGESIZE = 12;
inline constexpr int32_t GETPRINTINGOFFSET = 13;

// What stands behind a device context. Results follow the Windows calls:
// an escape gives > 0 when done, 0 when not supported and < 0 when it
// failed; StartPage gives > 0 when done.
class DeviceContextTarget {
public:
    virtual ~DeviceContextTarget() = default;
    virtual int32_t DeviceCaps(int32_t index) = 0;
    virtual int32_t Escape(int32_t escape, int32_t inputSize, const void* input, void* output) = 0;
    virtual int32_t StartPage() = 0;
};

// Gives a device context for the target, which must outlive it; DeleteDC
// ends it. Calls on a handle that was never given or is deleted fail.
HDC CreateDeviceContext(DeviceContextTarget* target);
BOOL DeleteDC(HDC dc);

int32_t GetDeviceCaps(HDC dc, int32_t index);
int32_t Escape(HDC dc, int32_t escape, int32_t inputSize, const void* input, void* output);
int32_t StartPage(HDC dc);
