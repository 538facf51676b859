/*
 * Looks up paper formats and bins in fixed tables, giving sizes in tenths of a millimetre and
 * translating to and from numeric codes. A code that no table entry has gives an empty result, and
 * the first match wins.
 */
#include "printing/PaperFormats.h"

#include <cmath>
#include <stdexcept>

// Rows starts at Letter, hence the subtraction; a format outside Letter to ESheet has no row and
// throws.
const TPvPaperDimension& TPvPaperDimensions::operator[](TPvPaperSize format) const {
    if (format < Letter || format > ESheet) throw std::out_of_range("paper format without dimensions");
    return Rows[format - Letter];
}

// Letter's width of 215.9 becomes 2159.
int32_t MillimetresToTenths(long double millimetres) {
    return static_cast<int32_t>(std::nearbyintl(millimetres * 10.0L));
}

int32_t PaperWidthTenths(TPvPaperSize format) { return MillimetresToTenths(PaperDimensions[format].Width); }

int32_t PaperLengthTenths(TPvPaperSize format) { return MillimetresToTenths(PaperDimensions[format].Length); }

int32_t PaperSizeCode(TPvPaperSize format) { return PaperSizeCodes.at(format); }

std::optional<TPvPaperSize> PaperSizeFromCode(int32_t code) {
    for (int format = Default; format < PaperSizeCount; ++format) {
        if (PaperSizeCodes[format] == code) return static_cast<TPvPaperSize>(format);
    }
    return std::nullopt;
}

int32_t BinCode(TPvBin bin) { return BinCodes.at(bin); }

std::optional<TPvBin> BinFromCode(int32_t code) {
    for (int bin = First; bin < BinCount; ++bin) {
        if (BinCodes[bin] == code) return static_cast<TPvBin>(bin);
    }
    return std::nullopt;
}
