#include "platform/backend/EmfDib.h"

#include <uemf.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

struct DibHeader {
    int32_t width = 0, height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t size = 0;

    // Its rows, whichever way they run.
    int64_t Rows() const { return height < 0 ? -int64_t{height} : height; }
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

uint64_t Stride(int64_t width, int bits) { return static_cast<uint64_t>(((width * bits + 31) / 32) * 4); }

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

// The bitmap's own column or row that each decoded one shows: the one under
// its centre, as an unsmoothed stretch picks it.
std::vector<int64_t> Samples(int64_t first, int64_t count, int decoded) {
    std::vector<int64_t> samples(static_cast<size_t>(decoded));
    for (int i = 0; i < decoded; ++i)
        samples[static_cast<size_t>(i)] =
            first + static_cast<int64_t>((i + 0.5) * static_cast<double>(count) / decoded);
    return samples;
}

std::optional<QImage> DecodeRows(const EmfRecordView& record, const EmfDibPlace& place, const DibHeader& dib,
                                 const EmfPalette& palette, bool keepAlpha, const QRect& part, QSize size) {
    const int64_t rows = dib.Rows();
    const uint64_t stride = Stride(dib.width, dib.bitCount);
    if (stride > place.bitsBytes / static_cast<uint64_t>(rows) || !record.Holds(place.offBits, stride * rows))
        return std::nullopt;
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    const std::vector<QRgb> table = ColorTable(record, place, dib, palette);
    const Masks masks = BitMasks(record, place, dib);
    const uint8_t* bits = record.Data() + place.offBits;
    const bool bottomUp = dib.height > 0;
    const std::vector<int64_t> columns = Samples(part.left(), part.width(), size.width());
    const std::vector<int64_t> lines = Samples(part.top(), part.height(), size.height());
    for (int row = 0; row < size.height(); ++row) {
        const int64_t line = lines[static_cast<size_t>(row)];
        const uint8_t* in = bits + static_cast<size_t>(bottomUp ? rows - 1 - line : line) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < size.width(); ++column) {
            const size_t x = static_cast<size_t>(columns[static_cast<size_t>(column)]);
            QRgb& to = out[column];
            switch (dib.bitCount) {
                case 1:
                    to = table[(in[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    to = table[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    to = table[in[x]];
                    break;
                case 16: {
                    const uint32_t pixel = in[x * 2] | in[x * 2 + 1] << 8;
                    to = qRgb(Channel(pixel, masks.red), Channel(pixel, masks.green), Channel(pixel, masks.blue));
                    break;
                }
                case 24:
                    to = qRgb(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
                    break;
                case 32: {
                    const uint32_t pixel =
                        in[x * 4] | in[x * 4 + 1] << 8 | in[x * 4 + 2] << 16 | uint32_t{in[x * 4 + 3]} << 24;
                    if (dib.compression == U_BI_BITFIELDS)
                        to = qRgb(Channel(pixel, masks.red), Channel(pixel, masks.green), Channel(pixel, masks.blue));
                    else
                        to = keepAlpha ? qRgba(in[x * 4 + 2], in[x * 4 + 1], in[x * 4], in[x * 4 + 3])
                                       : qRgb(in[x * 4 + 2], in[x * 4 + 1], in[x * 4]);
                    break;
                }
            }
        }
    }
    return image;
}

// Walks a run-length bitmap's runs, handing each stretch of pixels they
// set within the bitmap to paint: its first column, its row counted from
// the bottom, its length and the colour index of its k-th pixel. Runs go
// left to right and rows upward only, so no pixel is set twice; the walk
// costs what the bytes hold, whatever the stretches' lengths.
template <typename Paint>
void WalkRuns(const uint8_t* in, size_t length, bool four, int64_t width, int64_t height, Paint paint) {
    int64_t x = 0, y = 0;
    for (size_t i = 0; i + 1 < length && y < height;) {
        const uint8_t count = in[i], value = in[i + 1];
        i += 2;
        if (count > 0) {
            const int64_t n = std::min<int64_t>(count, width - x);
            if (n > 0)
                paint(x, y, n, [four, value](int64_t k) { return four ? (k % 2 ? value & 0xF : value >> 4) : value; });
            x += count;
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
            const int64_t n = std::min<int64_t>(value, width - x);
            const uint8_t* data = in + i;
            if (n > 0)
                paint(x, y, n, [four, data](int64_t k) {
                    return four ? (k % 2 ? data[k / 2] & 0xF : data[k / 2] >> 4) : data[k];
                });
            x += value;
            i += (bytes + 1) & ~size_t{1};
        }
    }
}

// The decoded size of an area of the bitmap under the request.
std::optional<QSize> DecodedSize(const QRect& area, const EmfDibRequest& request) {
    if (area.isEmpty() || request.maxPixels <= 0) return std::nullopt;
    double width = std::max(1.0, std::ceil(area.width() * std::clamp(request.scaleX, 0.0, 1.0)));
    double height = std::max(1.0, std::ceil(area.height() * std::clamp(request.scaleY, 0.0, 1.0)));
    const double pixels = width * height, most = static_cast<double>(request.maxPixels);
    if (pixels > most) {
        const double shrink = std::sqrt(most / pixels);
        width = std::max(1.0, std::floor(width * shrink));
        height = std::max(1.0, std::floor(height * shrink));
        if (width * height > most) return std::nullopt;
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

// Run-length bitmaps are bottom-up; pixels that the runs skip stay clear.
// The runs are walked once to find how far they reach, so that a bitmap
// announcing millions of pixels and holding a few bytes takes no more
// than those bytes draw.
std::optional<EmfBitmap> DecodeRuns(const EmfRecordView& record, const EmfDibPlace& place, const DibHeader& dib,
                                    const EmfPalette& palette, const EmfDibRequest& request) {
    if (!record.Holds(place.offBits, place.bitsBytes)) return std::nullopt;
    const uint8_t* in = record.Data() + place.offBits;
    const bool four = dib.compression == U_BI_RLE4;
    const int64_t width = dib.width, height = dib.Rows();
    int64_t left = width, right = -1, low = height, high = -1;
    WalkRuns(in, place.bitsBytes, four, width, height, [&](int64_t x, int64_t y, int64_t n, auto) {
        left = std::min(left, x), right = std::max(right, x + n - 1);
        low = std::min(low, y), high = std::max(high, y);
    });
    if (right < 0) return std::nullopt;
    const QRect reached(static_cast<int>(left), static_cast<int>(height - 1 - high), static_cast<int>(right - left + 1),
                        static_cast<int>(high - low + 1));
    const QRect part = reached.intersected(request.clip);
    const std::optional<QSize> size = DecodedSize(part, request);
    if (!size) return std::nullopt;
    QImage image(*size, QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    const std::vector<QRgb> table = ColorTable(record, place, dib, palette);
    const std::vector<int64_t> columns = Samples(part.left(), part.width(), size->width());
    const std::vector<int64_t> lines = Samples(part.top(), part.height(), size->height());
    const double across = size->width() / static_cast<double>(part.width());
    // Each decoded pixel shows the bitmap's pixel under its centre, as rows
    // of uncompressed bitmaps are sampled; only those are looked at.
    WalkRuns(in, place.bitsBytes, four, width, height, [&](int64_t x, int64_t y, int64_t n, auto pixel) {
        const int64_t top = height - 1 - y;
        const auto line = std::lower_bound(lines.begin(), lines.end(), top);
        if (line == lines.end() || *line != top) return;
        const int64_t first = std::max<int64_t>(x, part.left()), last = std::min<int64_t>(x + n - 1, part.right());
        if (first > last) return;
        const int row = static_cast<int>(line - lines.begin());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        const int from = std::max(0, static_cast<int>(std::floor((first - part.left()) * across - 0.5)));
        const int to = std::min(size->width() - 1, static_cast<int>(std::ceil((last - part.left() + 1) * across)));
        for (int column = from; column <= to; ++column) {
            const int64_t sample = columns[static_cast<size_t>(column)];
            if (sample >= first && sample <= last) out[column] = table[static_cast<size_t>(pixel(sample - x))];
        }
    });
    return EmfBitmap{std::move(image), QRectF(part), QSize(dib.width, static_cast<int>(height))};
}

// An embedded picture's reader, its format named so that nothing else is
// tried on its bytes.
struct PictureReader {
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;

    PictureReader(const EmfRecordView& record, const EmfDibPlace& place, uint32_t compression)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(record.Data() + place.offBits),
                                        static_cast<qsizetype>(place.bitsBytes))),
          buffer(&bytes) {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(compression == U_BI_JPEG ? "jpeg" : "png");
        reader.setDecideFormatFromContent(false);
    }
};

bool Embedded(const DibHeader& dib) { return dib.compression == U_BI_JPEG || dib.compression == U_BI_PNG; }

bool HoldsPicture(const EmfRecordView& record, const EmfDibPlace& place) {
    return place.bitsBytes != 0 && record.Holds(place.offBits, place.bitsBytes);
}

// What of a picture its bytes can hold. A JPEG picture codes every block
// of 8 x 8 pixels in one bit at least (in the Huffman codes that pictures
// use), from the top down: the rows beyond what its bytes reach are not
// there, and its decoder would only make them up. Deflate packs at most
// 1032 bytes into one, and a PNG picture holds at least one bit a pixel:
// one announcing more than that is damaged and is not decoded at all, as
// its reader makes the whole picture first.
QRect HeldPart(QSize full, uint32_t compression, uint32_t bytes) {
    if (compression == U_BI_PNG)
        return static_cast<double>(full.width()) * full.height() > 8.0 * 1032 * bytes ? QRect()
                                                                                      : QRect(QPoint(0, 0), full);
    const double blocksAcross = std::ceil(full.width() / 8.0);
    const double rows = std::ceil(8.0 * bytes / blocksAcross) * 8;
    return QRect(0, 0, full.width(), static_cast<int>(std::min<double>(rows, full.height())));
}

// The picture is decoded straight to the part and size asked for: its
// reader scales a JPEG picture down while decoding it and stops below the
// part, so that one announcing millions of pixels in a few hundred bytes
// costs no more than the pixels kept.
std::optional<EmfBitmap> DecodePicture(const EmfRecordView& record, const EmfDibPlace& place, const DibHeader& dib,
                                       const EmfDibRequest& request) {
    if (!HoldsPicture(record, place)) return std::nullopt;
    PictureReader picture(record, place, dib.compression);
    const QSize full = picture.reader.size();
    if (!full.isValid() || full.isEmpty()) return std::nullopt;
    const QRect part = request.clip.intersected(HeldPart(full, dib.compression, place.bitsBytes));
    const std::optional<QSize> size = DecodedSize(part, request);
    if (!size) return std::nullopt;
    if (part.size() != full) picture.reader.setClipRect(part);
    if (*size != part.size()) picture.reader.setScaledSize(*size);
    QImage image = picture.reader.read();
    if (image.isNull()) return std::nullopt;
    return EmfBitmap{image.convertToFormat(QImage::Format_ARGB32), QRectF(part), full};
}

}  // namespace

std::optional<QSize> DibSize(const EmfRecordView& record, const EmfDibPlace& place) {
    const std::optional<DibHeader> dib = ReadHeader(record, place.offHeader, place.headerBytes);
    if (!dib) return std::nullopt;
    if (Embedded(*dib)) {
        if (!HoldsPicture(record, place)) return std::nullopt;
        const QSize size = PictureReader(record, place, dib->compression).reader.size();
        if (!size.isValid() || size.isEmpty()) return std::nullopt;
        return size;
    }
    return QSize(dib->width, static_cast<int>(dib->Rows()));
}

std::optional<EmfBitmap> DecodeDib(const EmfRecordView& record, const EmfDibPlace& place, const EmfPalette& palette,
                                   const EmfDibRequest& request, bool keepAlpha) {
    const std::optional<DibHeader> dib = ReadHeader(record, place.offHeader, place.headerBytes);
    if (!dib) return std::nullopt;
    if (Embedded(*dib)) return DecodePicture(record, place, *dib, request);
    const QRect whole(0, 0, dib->width, static_cast<int>(dib->Rows()));
    switch (dib->compression) {
        case U_BI_RGB:
        case U_BI_BITFIELDS: {
            if (dib->bitCount != 1 && dib->bitCount != 4 && dib->bitCount != 8 && dib->bitCount != 16 &&
                dib->bitCount != 24 && dib->bitCount != 32)
                return std::nullopt;
            const QRect part = whole.intersected(request.clip);
            const std::optional<QSize> size = DecodedSize(part, request);
            if (!size) return std::nullopt;
            std::optional<QImage> image = DecodeRows(record, place, *dib, palette, keepAlpha, part, *size);
            if (!image) return std::nullopt;
            return EmfBitmap{std::move(*image), QRectF(part), whole.size()};
        }
        case U_BI_RLE8:
            if (dib->bitCount != 8) return std::nullopt;
            return DecodeRuns(record, place, *dib, palette, request);
        case U_BI_RLE4:
            if (dib->bitCount != 4) return std::nullopt;
            return DecodeRuns(record, place, *dib, palette, request);
        default:
            return std::nullopt;
    }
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
