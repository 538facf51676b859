/*
 * Checks the paper tables against figures written out by hand: the size of each format and the
 * two-way mapping between the enums and the driver's paper and source numbers. The cases share
 * only constant data, so their order does not matter. Formats without a row throw, while unknown
 * driver numbers give an empty optional.
 */
#include "printing/PaperFormats.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct SizeCase {
    TPvPaperSize Format;
    int32_t Width;
    int32_t Length;
};

// Every row in tenths of a millimetre, as reports are laid out on them.
const SizeCase Sizes[] = {
    {Letter, 2159, 2794},  {LetterSmall, 2159, 2794}, {Tabloid, 2794, 4318}, {Ledger, 4318, 2794},
    {Legal, 2159, 3556},   {Statement, 1397, 2159},   {Executive, 1905, 2540}, {A3, 2970, 4200},
    {A4, 2100, 2970},      {A4Small, 2100, 2970},     {A5, 1480, 2100},      {B4, 2500, 3540},
    {B5, 1820, 2570},      {Folio, 2159, 3302},       {Quarto, 2150, 2750},  {pv10X14, 2540, 3556},
    {pv11X17, 2794, 4318}, {Note, 2159, 2790},        {Env9, 984, 2254},     {Env10, 1048, 2413},
    {Env11, 1143, 2635},   {Env12, 1016, 2794},       {Env14, 1270, 2921},   {CSheet, 1000, 1000},
    {DSheet, 1000, 1000},  {ESheet, 1000, 1000},
};

TEST(PaperFormatsTest, EveryRowGivesItsSizeInTenthsOfAMillimetre) {
    for (const SizeCase& size : Sizes) {
        EXPECT_EQ(PaperWidthTenths(size.Format), size.Width) << int(size.Format);
        EXPECT_EQ(PaperLengthTenths(size.Format), size.Length) << int(size.Format);
    }
    // Ties this list to the table, so a row added to only one of them fails here.
    EXPECT_EQ(std::size(Sizes), size_t(TPvPaperDimensions::RowCount));
    // The table holds millimetres with a fraction; 98.43 mm becomes 984 tenths.
    EXPECT_EQ(PaperDimensions[Env9].Width, 98.43L);
}

TEST(PaperFormatsTest, DefaultAndCustomHaveNoRow) {
    EXPECT_THROW(PaperDimensions[Default], std::out_of_range);
    EXPECT_THROW(PaperDimensions[Custom], std::out_of_range);
}

TEST(PaperFormatsTest, PaperNumbersGoBothWays) {
    for (int format = Default; format <= Custom; ++format) {
        int32_t code = PaperSizeCode(TPvPaperSize(format));
        EXPECT_EQ(code, format == Custom ? 256 : format);
        EXPECT_EQ(PaperSizeFromCode(code), TPvPaperSize(format));
    }
    // 27 is Custom's place in the enum, but its paper number is 256. 65536 + 9 would pass for A4
    // if cut to 16 bits.
    for (int32_t unknown : {27, 255, 257, -1, 65536 + 9}) EXPECT_EQ(PaperSizeFromCode(unknown), std::nullopt) << unknown;
}

TEST(PaperFormatsTest, SourceNumbersGoBothWaysWithTheFirstMatchWinning) {
    EXPECT_EQ(BinCode(Upper), 1);
    EXPECT_EQ(BinCode(Last), 14);
    EXPECT_EQ(BinCode(Cassette), 14);
    EXPECT_EQ(BinCode(LargeCapacity), 11);
    // First shares 1 with Upper, and Last shares 14 with Cassette, so a number can read back under
    // another name.
    EXPECT_EQ(BinFromCode(1), First);
    EXPECT_EQ(BinFromCode(14), Cassette);
    EXPECT_EQ(BinFromCode(7), Auto);
    for (int32_t unknown : {0, 12, 13, 15, 256, 261}) EXPECT_EQ(BinFromCode(unknown), std::nullopt) << unknown;
}

}  // namespace
