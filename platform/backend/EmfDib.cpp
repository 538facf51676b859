#include "platform/backend/EmfDib.h"

#include <uemf.h>

#include <array>
#include <cstddef>
#include <vector>

namespace {

struct DibHeader {
    int32_t width = 0, height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t size = 0;
};

std::optional<DibHeader> ReadHeader(const EmfRecordView& record, uint32_t offset, uint32_t bytes) {
    const auto header = record.Get<U_BITMAPINFOHEADER>(offset);
    if (!header || bytes < sizeof(U_BITMAPINFOHEADER) || header->biSize < sizeof(U_BITMAPINFOHEADER) ||
        header->biSize > bytes)
        return std::nullopt;
    DibHeader dib{header->biWidth,       header->biHeight,  header->biBitCount,
                  header->biCompression, header->biClrUsed, header->biSize};
    if (dib.width <= 0 || dib.height == 0 || dib.height == INT32_MIN) return std::nullopt;
    return dib;
}

uint32_t Stride(int64_t width, int bits) { return static_cast<uint32_t>(((width * bits + 31) / 32) * 4); }

// Colour table entries as opaque ARGB, palette indices through the palette.
std::vector<QRgb> ColorTable(const EmfRecordView& record, const EmfDibPlace& place, const DibHeader& dib,
                             const EmfPalette& palette) {
    const uint32_t maxEntries = dib.bitCount <= 8 ? 1u << dib.bitCount : 0;
    uint32_t entries = dib.colorsUsed != 0 ? std::min<uint32_t>(dib.colorsUsed, 256) : maxEntries;
    if (dib.bitCount > 8) entries = 0;
    const uint64_t tableStart =
        uint64_t{place.offHeader} + dib.size + (dib.compression == U_BI_BITFIELDS && dib.size == 40 ? 12 : 0);
    std::vector<QRgb> table(std::max<uint32_t>(entries, maxEntries), qRgb(0, 0, 0));
    for (uint32_t i = 0; i < entries; ++i) {
        if (place.usage == U_DIB_PAL_COLORS) {
            const auto index = record.Get<uint16_t>(tableStart + i * 2);
            if (!index) break;
            table[i] = palette.Entry(*index);
            continue;
        }
        const auto quad = record.Get<U_RGBQUAD>(tableStart + i * 4);
        if (!quad) break;
        table[i] = qRgb(quad->Red, quad->Green, quad->Blue);
    }
    if (entries == 0 && dib.bitCount == 1) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    return table;
}

struct Masks {
    uint32_t red, green, blue;
};

int MaskShift(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = MaskShift(mask);
    const uint32_t max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

Masks BitMasks(const EmfRecordView& record, const EmfDibPlace& place, const DibHeader& dib) {
    if (dib.compression == U_BI_BITFIELDS) {
        const uint64_t at = uint64_t{place.offHeader} + 40;
        const auto r = record.Get<uint32_t>(at), g = record.Get<uint32_t>(at + 4), b = record.Get<uint32_t>(at + 8);
        if (r && g && b) return {*r, *g, *b};
    }
    if (dib.bitCount == 16) return {0x7C00, 0x03E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

bool DecodeRows(const EmfRecordView& record, const EmfDibPlace& place, const DibHeader& dib, const EmfPalette& palette,
                bool keepAlpha, QImage& image) {
    const int rows = image.height();
    const int width = image.width();
    const uint32_t stride = Stride(width, dib.bitCount);
    if (uint64_t{stride} * rows > place.bitsBytes || !record.Holds(place.offBits, uint64_t{stride} * rows))
        return false;
    const std::vector<QRgb> table = ColorTable(record, place, dib, palette);
    const Masks masks = BitMasks(record, place, dib);
    const uint8_t* bits = record.Data() + place.offBits;
    const bool bottomUp = dib.height > 0;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* in = bits + static_cast<size_t>(row) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(bottomUp ? rows - 1 - row : row));
        for (int x = 0; x < width; ++x) {
            switch (dib.bitCount) {
                case 1:
                    out[x] = table[(in[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    out[x] = table[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    out[x] = table[in[x]];
                    break;
                case 16: {
                    const uint32_t pixel = in[x * 2] | in[x * 2 + 1] << 8;
                    out[x] = qRgb(Channel(pixel, masks.red), Channel(pixel, masks.green), Channel(pixel, masks.blue));
                    break;
                }
                case 24:
                    out[x] = qRgb(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
                    break;
                case 32: {
                    const uint32_t pixel =
                        in[x * 4] | in[x * 4 + 1] << 8 | in[x * 4 + 2] << 16 | uint32_t{in[x * 4 + 3]} << 24;
                    if (dib.compression == U_BI_BITFIELDS)
                        out[x] =
                            qRgb(Channel(pixel, masks.red), Channel(pixel, masks.green), Channel(pixel, masks.blue));
                    else
                        out[x] = keepAlpha ? qRgba(in[x * 4 + 2], in[x * 4 + 1], in[x * 4], in[x * 4 + 3])
                                           : qRgb(in[x * 4 + 2], in[x * 4 + 1], in[x * 4]);
                    break;
                }
            }
        }
    }
    return true;
}

// Run-length bitmaps are bottom-up; pixels that the runs skip stay clear.
bool DecodeRuns(const EmfRecordView& record, const EmfDibPlace& place, const DibHeader& dib, const EmfPalette& palette,
                QImage& image) {
    if (!record.Holds(place.offBits, place.bitsBytes)) return false;
    const std::vector<QRgb> table = ColorTable(record, place, dib, palette);
    const uint8_t* in = record.Data() + place.offBits;
    const size_t length = place.bitsBytes;
    const bool four = dib.compression == U_BI_RLE4;
    image.fill(Qt::transparent);
    int x = 0, y = 0;
    const int width = image.width(), height = image.height();
    auto put = [&](int index) {
        if (x < width && y < height)
            reinterpret_cast<QRgb*>(image.scanLine(height - 1 - y))[x] = table[index & (four ? 0xF : 0xFF)];
        ++x;
    };
    for (size_t i = 0; i + 1 < length && y < height;) {
        const uint8_t count = in[i], value = in[i + 1];
        i += 2;
        if (count > 0) {
            for (int n = 0; n < count && x < width; ++n) put(four ? (n % 2 ? value : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= length) break;
            x += in[i];
            y += in[i + 1];
            i += 2;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > length) break;
            for (int n = 0; n < value; ++n) put(four ? (n % 2 ? in[i + n / 2] : in[i + n / 2] >> 4) : in[i + n]);
            i += (bytes + 1) & ~size_t{1};
        }
    }
    return true;
}

}  // namespace

std::optional<QImage> DecodeDib(const EmfRecordView& record, const EmfDibPlace& place, const EmfPalette& palette,
                                bool keepAlpha) {
    const std::optional<DibHeader> dib = ReadHeader(record, place.offHeader, place.headerBytes);
    if (!dib) return std::nullopt;
    if (dib->compression == U_BI_JPEG || dib->compression == U_BI_PNG) {
        if (!record.Holds(place.offBits, place.bitsBytes) || place.bitsBytes == 0) return std::nullopt;
        QImage image = QImage::fromData(record.Data() + place.offBits, static_cast<int>(place.bitsBytes));
        if (image.isNull() || int64_t{image.width()} * image.height() > kMaxDibPixels) return std::nullopt;
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    const int64_t height = dib->height < 0 ? -int64_t{dib->height} : dib->height;
    if (int64_t{dib->width} * height > kMaxDibPixels) return std::nullopt;
    QImage image(dib->width, static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    bool decoded = false;
    switch (dib->compression) {
        case U_BI_RGB:
        case U_BI_BITFIELDS:
            if (dib->bitCount == 1 || dib->bitCount == 4 || dib->bitCount == 8 || dib->bitCount == 16 ||
                dib->bitCount == 24 || dib->bitCount == 32)
                decoded = DecodeRows(record, place, *dib, palette, keepAlpha, image);
            break;
        case U_BI_RLE8:
            decoded = dib->bitCount == 8 && DecodeRuns(record, place, *dib, palette, image);
            break;
        case U_BI_RLE4:
            decoded = dib->bitCount == 4 && DecodeRuns(record, place, *dib, palette, image);
            break;
        default:
            break;
    }
    if (!decoded) return std::nullopt;
    return image;
}

namespace {

constexpr uint32_t kSourceCopy = 0xCC;

// The operation's result for one byte of pattern, source and destination:
// bit i of the code is the result for pattern bit (i & 4), source bit
// (i & 2) and destination bit (i & 1).
uint8_t Evaluate(uint8_t code, uint8_t p, uint8_t s, uint8_t d) {
    uint8_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        result |= static_cast<uint8_t>(((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d));
    }
    return result;
}

}  // namespace

bool RasterOpUsesSource(uint32_t rop) {
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    return ((code >> 2) & 0x33) != (code & 0x33);
}

std::optional<QColor> PatternOpColor(QColor pattern, uint32_t rop) {
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    auto channel = [code](int p, uint8_t d) { return Evaluate(code, static_cast<uint8_t>(p), 0, d); };
    const QColor onBlack(channel(pattern.red(), 0), channel(pattern.green(), 0), channel(pattern.blue(), 0));
    const QColor onWhite(channel(pattern.red(), 0xFF), channel(pattern.green(), 0xFF), channel(pattern.blue(), 0xFF));
    if (onBlack == QColor(Qt::black) && onWhite == QColor(Qt::white)) return std::nullopt;  // keeps the destination
    return onWhite;
}

QImage RasterOpImage(const QImage& source, QColor pattern, uint32_t rop) {
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    if (code == kSourceCopy) return source;
    // Per channel: the result over black and over white for each source byte.
    std::array<std::array<uint8_t, 256>, 3> overBlack{}, overWhite{};
    const int patternChannels[3] = {pattern.red(), pattern.green(), pattern.blue()};
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 256; ++s) {
            overBlack[c][s] = Evaluate(code, static_cast<uint8_t>(patternChannels[c]), static_cast<uint8_t>(s), 0);
            overWhite[c][s] = Evaluate(code, static_cast<uint8_t>(patternChannels[c]), static_cast<uint8_t>(s), 0xFF);
        }
    QImage result(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const QRgb s = in[x];
            if (qAlpha(s) == 0) {
                out[x] = 0;
                continue;
            }
            const uint8_t r0 = overBlack[0][qRed(s)], g0 = overBlack[1][qGreen(s)], b0 = overBlack[2][qBlue(s)];
            const uint8_t r1 = overWhite[0][qRed(s)], g1 = overWhite[1][qGreen(s)], b1 = overWhite[2][qBlue(s)];
            const bool keeps = r0 == 0 && g0 == 0 && b0 == 0 && r1 == 0xFF && g1 == 0xFF && b1 == 0xFF;
            out[x] = keeps ? 0 : qRgb(r1, g1, b1);
        }
    }
    return result;
}
