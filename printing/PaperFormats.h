#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The paper formats the report printer knows. The names are stored by name
// in report form data, so they are spelled as the forms write them.
enum TPvPaperSize : uint8_t {
    Default,
    Letter,
    LetterSmall,
    Tabloid,
    Ledger,
    Legal,
    Statement,
    Executive,
    A3,
    A4,
    A4Small,
    A5,
    B4,
    B5,
    Folio,
    Quarto,
    pv10X14,
    pv11X17,
    Note,
    Env9,
    Env10,
    Env11,
    Env12,
    Env14,
    CSheet,
    DSheet,
    ESheet,
    Custom
};
inline constexpr int PaperSizeCount = 28;

// The paper sources.
enum TPvBin : uint8_t {
    First,
    Upper,
    Lower,
    Middle,
    Manual,
    Envelope,
    EnvManual,
    Auto,
    Tractor,
    SmallFormat,
    LargeFormat,
    LargeCapacity,
    Cassette,
    Last
};
inline constexpr int BinCount = 14;

// Width and length of a format in millimetres.
struct TPvPaperDimension {
    long double Width;
    long double Length;
};

// One row for each format from Letter to ESheet, reached by the format.
// Default and Custom have no row: their size is measured or given, and
// asking for it is a fault of the caller (std::out_of_range).
class TPvPaperDimensions {
public:
    const TPvPaperDimension& operator[](TPvPaperSize format) const;
    static constexpr int RowCount = 26;

    // Some rows differ on purpose from the nominal sizes of the Windows paper
    // numbers at the same position (Note, Executive, Env12, the C to E
    // sheets); printed reports are laid out on these rows.
    static constexpr std::array<TPvPaperDimension, RowCount> Rows = {{
        {215.9L, 279.4L},   // Letter
        {215.9L, 279.4L},   // LetterSmall
        {279.4L, 431.8L},   // Tabloid
        {431.8L, 279.4L},   // Ledger
        {215.9L, 355.6L},   // Legal
        {139.7L, 215.9L},   // Statement
        {190.5L, 254.0L},   // Executive
        {297.0L, 420.0L},   // A3
        {210.0L, 297.0L},   // A4
        {210.0L, 297.0L},   // A4Small
        {148.0L, 210.0L},   // A5
        {250.0L, 354.0L},   // B4
        {182.0L, 257.0L},   // B5
        {215.9L, 330.2L},   // Folio
        {215.0L, 275.0L},   // Quarto
        {254.0L, 355.6L},   // pv10X14
        {279.4L, 431.8L},   // pv11X17
        {215.9L, 279.0L},   // Note
        {98.43L, 225.4L},   // Env9
        {104.8L, 241.3L},   // Env10
        {114.3L, 263.5L},   // Env11
        {101.6L, 279.4L},   // Env12
        {127.0L, 292.1L},   // Env14
        {100.0L, 100.0L},   // CSheet
        {100.0L, 100.0L},   // DSheet
        {100.0L, 100.0L},   // ESheet
    }};
};

inline constexpr TPvPaperDimensions PaperDimensions{};

// The Windows paper number (dmPaperSize) of each format.
inline constexpr std::array<int32_t, PaperSizeCount> PaperSizeCodes = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 256};

// The Windows paper-source number (dmDefaultSource) of each source.
inline constexpr std::array<int32_t, BinCount> BinCodes = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 14};

// Millimetres to tenths of a millimetre, rounded half to even.
int32_t MillimetresToTenths(long double millimetres);
// The width and length of a format that has a row, in tenths of a millimetre.
int32_t PaperWidthTenths(TPvPaperSize format);
int32_t PaperLengthTenths(TPvPaperSize format);

int32_t PaperSizeCode(TPvPaperSize format);
// The first format whose number is the given one; none when no format has it.
std::optional<TPvPaperSize> PaperSizeFromCode(int32_t code);

int32_t BinCode(TPvBin bin);
// The first source whose number is the given one (1 gives First, 14
// Cassette); none when no source has it.
std::optional<TPvBin> BinFromCode(int32_t code);
