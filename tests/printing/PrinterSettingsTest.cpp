/*
 * Exercises the printer settings record against a scripted driver, from the values it reads to the
 * device mode a print job receives. A typical test scripts the printer, binds a new printer
 * object, which makes the record read the device, and checks the fields or the mode left by
 * WriteToDevice. Writing changes the printer object's device mode and not the script, so a reset
 * brings the scripted values back. Lengths in the record are tenths of a millimetre, converted
 * from pixels with the resolution of their axis.
 */
#include "printing/PrinterSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/classlib/Exception.h"
#include "printing/PvPrinterSettings.h"
#include "tests/support/ScriptedPrintDriver.h"

namespace {

constexpr DWORD AllFields =
    DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX;

// Member order matters here: the driver is installed before a TPrinter can be made, and settings,
// declared last, is destroyed before the printer object it was bound to.
class PrinterSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { driver.Add("Office").DeviceMode = MakeDeviceMode(AllFields); }

    // Needs at least one scripted printer, so it can't be used after Printers.clear().
    ScriptedPrinter& Office() { return driver.Printers[0]; }
    DEVMODEA& OfficeMode() { return *Office().DeviceMode; }

    // Makes a new printer object each time, so a script changed since the last call is seen.
    // SetPrinterObject reads the device itself, and it must follow the assignment, which destroys
    // the object bound before.
    void Bind() {
        printer = std::make_unique<TPrinter>();
        settings.SetPrinterObject(printer.get());
    }

    // The device mode the printer object holds now.
    DEVMODEA ModeInForce() {
        char name[128];
        HGLOBAL handle = 0;
        // The three names share one buffer because only the handle is wanted. The mode is copied
        // out before the unlock, so callers hold a snapshot that later writes don't change. The
        // printer object must have a device mode, or there is no block to copy from.
        printer->GetPrinter(name, name, name, handle);
        DEVMODEA mode;
        std::memcpy(&mode, GlobalLock(handle), sizeof mode);
        GlobalUnlock(handle);
        return mode;
    }

    ScriptedPrintDriver& driver = InstallScriptedPrintDriver();
    std::unique_ptr<TPrinter> printer;
    TPrinterSettings settings;
};

TEST_F(PrinterSettingsTest, ANewRecordIsUnboundA4AndRefusesWhatNeedsADriver) {
    EXPECT_EQ(settings.PaperFormat, A4);
    // A mask of 0 asks for no member, so the answer tells only whether there is a device mode.
    EXPECT_FALSE(settings.DriverSupports(0));
    settings.SetCopyCount(3);
    settings.SetPaperOrientation(poLandscape);
    settings.SetPaperBin(Manual);
    // Unbound, no format counts as offered, not even Custom, so both calls are dropped. The A4
    // size below comes from the paper table, not from a device.
    settings.SetPaperFormat(Letter);
    settings.SetPaperFormat(Custom);
    EXPECT_EQ(settings.CopyCount, 0);
    EXPECT_EQ(settings.PaperOrientation, poPortrait);
    EXPECT_EQ(settings.PaperBin, First);
    EXPECT_EQ(settings.PaperFormat, A4);
    EXPECT_EQ(settings.SheetWidth(), 2100);
    EXPECT_EQ(settings.SheetLength(), 2970);
    settings.ReadFromDevice();
    settings.WriteToDevice();
    EXPECT_EQ(settings.ResolutionX, 0);
    // Default is taken without a driver. It has no row in the table, so the width falls back to
    // the stored sheet, still 0 here.
    settings.SetPaperFormat(Default);
    EXPECT_EQ(settings.PaperFormat, Default);
    EXPECT_EQ(settings.SheetWidth(), 0);
}

TEST_F(PrinterSettingsTest, BindingToAPrinterObjectWithoutPrintersReadsNothing) {
    driver.Printers.clear();
    Bind();
    EXPECT_TRUE(printer->Printers().empty());
    EXPECT_EQ(settings.ResolutionX, 0);
    EXPECT_EQ(settings.DevModeHandle, 0u);
    EXPECT_EQ(driver.Asked["DeviceMode"], 0);
}

TEST_F(PrinterSettingsTest, ReadsEverythingTheDriverReports) {
    OfficeMode().dmCopies = 3;
    OfficeMode().dmDefaultSource = DMBIN_MANUAL;
    OfficeMode().dmDuplex = DMDUP_SIMPLEX;
    Office().Page.OffsetX = 150;
    Office().Page.OffsetY = 100;
    // 1, 5 and 9 are Letter, Legal and A4; 0 and 70 set no flag, and the repeated 9 changes
    // nothing. Custom is offered although 256 is not listed.
    Office().Papers = std::vector<WORD>{1, 5, 9, 0, 70, 9};
    settings.SetPaperOrientation(poLandscape);  // refused while unbound
    Bind();
    EXPECT_STREQ(settings.DeviceName.data(), "Office");
    EXPECT_STREQ(settings.DriverName.data(), "Scripted");
    EXPECT_STREQ(settings.PortName.data(), "FILE:");
    EXPECT_NE(settings.DevModeHandle, 0u);
    EXPECT_EQ(settings.ResolutionX, 600);
    EXPECT_EQ(settings.ResolutionY, 600);
    EXPECT_EQ(settings.CopyCount, 3);
    EXPECT_EQ(settings.PaperBin, Manual);
    EXPECT_FALSE(settings.DoubleSided);
    EXPECT_EQ(settings.UnprintableLeft, 64);  // 63.5 to even
    EXPECT_EQ(settings.UnprintableTop, 42);
    EXPECT_EQ(settings.PaperFormat, A4);
    EXPECT_EQ(settings.StoredSheetWidth, 2100);  // 4960 x 7016 at 600
    EXPECT_EQ(settings.StoredSheetLength, 2970);
    EXPECT_EQ(settings.PaperOrientation, poPortrait);
    for (TPvPaperSize format : {Letter, Legal, A4, Custom}) EXPECT_TRUE(settings.SupportsPaperFormat[format]) << int(format);
    for (TPvPaperSize format : {Default, A3, LetterSmall, A5}) EXPECT_FALSE(settings.SupportsPaperFormat[format]) << int(format);
    // The device mode is left unlocked.
    EXPECT_EQ(GlobalUnlock(settings.DevModeHandle), 0);
}

TEST_F(PrinterSettingsTest, OffsetsAndSheetsAreRoundedHalfToEven) {
    // At 600 dots per inch, 150 pixels are 63.5 tenths and go to the even 64, while 450 pixels are
    // 190.5 and go to 190, where rounding half up would give 191. A negative offset keeps its
    // sign: -63.5 becomes -64.
    struct Case {
        POINT Offset;
        int32_t Left, Top;
    } cases[] = {{{150, 100}, 64, 42}, {{450, 450}, 190, 190}, {{0, 1}, 0, 0}, {{-150, 3}, -64, 1}};
    for (const Case& c : cases) {
        Office().Page.OffsetX = c.Offset.x;
        Office().Page.OffsetY = c.Offset.y;
        Bind();
        EXPECT_EQ(settings.UnprintableLeft, c.Left) << c.Offset.x;
        EXPECT_EQ(settings.UnprintableTop, c.Top) << c.Offset.y;
    }
    // 5100 pixels at 600 are 8.5 inches, or 2159 tenths. The length takes the vertical resolution:
    // 6600 at 300 are 22 inches, or 5588 tenths; the horizontal one would give 2794.
    Office().Page.PhysicalWidth = 5100;
    Office().Page.PhysicalHeight = 6600;
    Office().Page.ResolutionY = 300;
    Bind();
    EXPECT_EQ(settings.StoredSheetWidth, 2159);
    EXPECT_EQ(settings.StoredSheetLength, 5588);
}

TEST_F(PrinterSettingsTest, MarginsAndSheetAreZeroWhenTheEscapesAreMissingOrFailOrTheResolutionIsUnknown) {
    Office().Page.OffsetX = 150;
    // With GETPHYSPAGESIZE not among the supported escapes, the sheet stays 0 while the offset is
    // still read.
    Office().Escapes = {GETPRINTINGOFFSET};
    Bind();
    EXPECT_EQ(settings.UnprintableLeft, 64);
    EXPECT_EQ(settings.StoredSheetWidth, 0);

    Office().Escapes = {GETPRINTINGOFFSET, GETPHYSPAGESIZE};
    // Supported but failing when called: the margin becomes 0 and does not keep the 64 of the
    // earlier bind.
    Office().FailingEscapes = {GETPRINTINGOFFSET};
    Bind();
    EXPECT_EQ(settings.UnprintableLeft, 0);
    EXPECT_EQ(settings.StoredSheetWidth, 2100);

    Office().FailingEscapes.clear();
    // Each axis stands alone: with no horizontal resolution the values across are 0, while the
    // length, still at 600, comes out as 2970.
    Office().Page.ResolutionX = 0;
    Bind();
    EXPECT_EQ(settings.ResolutionX, 0);
    EXPECT_EQ(settings.UnprintableLeft, 0);
    EXPECT_EQ(settings.StoredSheetWidth, 0);
    EXPECT_EQ(settings.StoredSheetLength, 2970);
}

TEST_F(PrinterSettingsTest, ThePaperNumberTheDriverReportsDecidesTheFormat) {
    struct Case {
        int16_t Paper;
        std::vector<WORD> Papers;
        TPvPaperSize Format;
        int32_t Width, Length;
    } cases[] = {
        // Taken even though the list lacks it; the size is the table's.
        {9, {1, 256}, A4, 2100, 2970},
        // No format carries 70: the measured sheet.
        {70, {1, 9, 256}, Default, 2159, 2794},
        {256, {1, 9, 256}, Custom, 2159, 2794},
        // A list holding 0 sets no flag.
        {1, {0}, Letter, 2159, 2794},
    };
    Office().Page.PhysicalWidth = 5100;
    Office().Page.PhysicalHeight = 6600;
    for (const Case& c : cases) {
        OfficeMode().dmPaperSize = c.Paper;
        Office().Papers = c.Papers;
        Bind();
        EXPECT_EQ(settings.PaperFormat, c.Format) << c.Paper;
        EXPECT_EQ(settings.SheetWidth(), c.Width) << c.Paper;
        EXPECT_EQ(settings.SheetLength(), c.Length) << c.Paper;
    }
    // These look at the last case, whose list is {0}: the 0 does not mark Default as offered, and
    // Letter is in force without being offered.
    EXPECT_FALSE(settings.SupportsPaperFormat[Default]);
    EXPECT_FALSE(settings.SupportsPaperFormat[Letter]);

    OfficeMode().dmPaperSize = 9;
    // The 9 is still in the member, but without its DM_PAPERSIZE bit it does not count.
    OfficeMode().dmFields = AllFields & ~DM_PAPERSIZE;
    Bind();
    EXPECT_EQ(settings.PaperFormat, Default);
}

TEST_F(PrinterSettingsTest, OnlyCustomIsOfferedWhenThePaperListIsEmptyOrUnknown) {
    // First a list without entries, then no list at all. A4 is read in both cases because the
    // format comes from the device mode, not from the list.
    for (std::optional<std::vector<WORD>> papers : {std::optional<std::vector<WORD>>(std::vector<WORD>{}),
                                                    std::optional<std::vector<WORD>>()}) {
        Office().Papers = papers;
        Bind();
        for (int format = Letter; format < Custom; ++format) EXPECT_FALSE(settings.SupportsPaperFormat[TPvPaperSize(format)]);
        EXPECT_TRUE(settings.SupportsPaperFormat[Custom]);
        EXPECT_EQ(settings.PaperFormat, A4);
    }
}

TEST_F(PrinterSettingsTest, PaperFormatSetterTakesOnlyOfferedFormatsAndDefault) {
    Office().Papers = std::vector<WORD>{9, 256};
    Bind();
    settings.SetPaperFormat(Letter);
    EXPECT_EQ(settings.PaperFormat, A4);
    for (TPvPaperSize format : {Custom, A4, Default, Custom}) {
        settings.SetPaperFormat(format);
        EXPECT_EQ(settings.PaperFormat, format);
    }
    // 28 lies just past Custom, outside the enum, and leaves the format as it was.
    settings.SetPaperFormat(TPvPaperSize(28));
    EXPECT_EQ(settings.PaperFormat, Custom);
}

TEST_F(PrinterSettingsTest, SheetSizeIsSetOnlyWhileTheFormatIsCustom) {
    Office().Page.PhysicalWidth = 5100;
    Office().Page.PhysicalHeight = 6600;
    Bind();
    settings.SetSheetWidth(1000);
    settings.SetSheetLength(1500);
    // A standard format answers from the table, while the field keeps the measured 2159. Had the
    // setter stored its 1000, it would show up once Custom is chosen.
    EXPECT_EQ(settings.SheetWidth(), 2100);
    EXPECT_EQ(settings.StoredSheetWidth, 2159);
    settings.SetPaperFormat(Custom);
    EXPECT_EQ(settings.SheetWidth(), 2159);
    EXPECT_EQ(settings.SheetLength(), 2794);
    settings.SetSheetWidth(1000);
    EXPECT_EQ(settings.SheetWidth(), 1000);
    EXPECT_EQ(settings.SheetLength(), 2794);
    settings.SetSheetLength(1500);
    EXPECT_EQ(settings.SheetLength(), 1500);
}

TEST_F(PrinterSettingsTest, SettersFollowTheMembersTheDriverTakes) {
    // Copies, source and duplex hold values, but their bits are missing here, so the record falls
    // back to 1, First and single-sided, and the setters do nothing.
    OfficeMode().dmFields = DM_PAPERSIZE;
    OfficeMode().dmCopies = 5;
    OfficeMode().dmDefaultSource = DMBIN_MANUAL;
    OfficeMode().dmDuplex = DMDUP_VERTICAL;
    Bind();
    EXPECT_EQ(settings.CopyCount, 1);
    EXPECT_EQ(settings.PaperBin, First);
    EXPECT_FALSE(settings.DoubleSided);
    settings.SetCopyCount(2);
    settings.SetPaperOrientation(poLandscape);
    settings.SetPaperBin(Lower);
    EXPECT_EQ(settings.CopyCount, 1);
    EXPECT_EQ(settings.PaperOrientation, poPortrait);
    EXPECT_EQ(settings.PaperBin, First);

    OfficeMode().dmFields = AllFields;
    Bind();
    settings.SetCopyCount(2);
    settings.SetPaperOrientation(poLandscape);
    settings.SetPaperBin(Lower);
    EXPECT_EQ(settings.CopyCount, 2);
    EXPECT_EQ(settings.PaperOrientation, poLandscape);
    EXPECT_EQ(settings.PaperBin, Lower);
    EXPECT_TRUE(settings.DriverSupports(DM_COPIES | DM_DUPLEX));
    EXPECT_FALSE(settings.DriverSupports(DM_COPIES | DM_SCALE));
}

TEST_F(PrinterSettingsTest, SourcesReadAsTheirFirstMatchOrFirst) {
    struct Case {
        int16_t Source;
        TPvBin Bin;
    } cases[] = {{1, First}, {14, Cassette}, {15, First}, {261, First}, {11, LargeCapacity}};
    // 15 and 261 match no source and read as First, just as a real 1 does, so First alone does not
    // prove what the driver reported.
    for (const Case& c : cases) {
        OfficeMode().dmDefaultSource = c.Source;
        Bind();
        EXPECT_EQ(settings.PaperBin, c.Bin) << c.Source;
    }
}

// Both sides keep the binding edge that was read; a wish for both sides
// without one binds on the edge that fits the page; single-sided leaves the
// member alone.
TEST_F(PrinterSettingsTest, DuplexKeepsTheEdgeReadAndAWishWithoutOneTakesTheEdgeOfTheOrientation) {
    struct Case {
        DWORD Fields;
        int16_t Read;
        bool Wish;
        TPrinterOrientation Orientation;
        int16_t Written;
    } cases[] = {
        {AllFields, DMDUP_VERTICAL, false, poPortrait, DMDUP_VERTICAL},
        {AllFields, DMDUP_VERTICAL, false, poLandscape, DMDUP_VERTICAL},
        {AllFields, DMDUP_HORIZONTAL, false, poPortrait, DMDUP_HORIZONTAL},
        {AllFields, DMDUP_SIMPLEX, true, poPortrait, DMDUP_VERTICAL},
        {AllFields & ~DM_DUPLEX, 0, true, poPortrait, DMDUP_VERTICAL},
        {AllFields & ~DM_DUPLEX, 0, true, poLandscape, DMDUP_HORIZONTAL},
        {AllFields & ~DM_DUPLEX, 0, false, poPortrait, 0},
    };
    for (const Case& c : cases) {
        OfficeMode().dmFields = c.Fields;
        OfficeMode().dmDuplex = c.Read;
        Bind();
        EXPECT_EQ(settings.DoubleSided, c.Read > DMDUP_SIMPLEX) << c.Read;
        if (c.Wish) settings.DoubleSided = true;
        // Has to come before the write, which picks the edge for a wish without one:
        // DMDUP_VERTICAL for portrait, DMDUP_HORIZONTAL for landscape.
        settings.SetPaperOrientation(c.Orientation);
        settings.WriteToDevice();
        DEVMODEA mode = ModeInForce();
        EXPECT_EQ(mode.dmDuplex, c.Written) << c.Read << " " << c.Wish << " " << int(c.Orientation);
        // Writing both sides also sets the DM_DUPLEX bit where the driver had left it out. The one
        // single-sided row starts without the bit and stays so.
        EXPECT_EQ((mode.dmFields & DM_DUPLEX) != 0, settings.DoubleSided) << c.Read << " " << c.Wish;
    }
}

TEST_F(PrinterSettingsTest, WritesTheChoicesIntoTheDeviceModeTheNextJobUses) {
    OfficeMode().dmFields = DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_ORIENTATION;
    // 260 is 256 + 4. Writing replaces only the low part: First gives 256 + 1 = 257, and Last
    // further down gives 256 + 14 = 270.
    OfficeMode().dmDefaultSource = 260;
    Bind();
    HGLOBAL handle = settings.DevModeHandle;
    settings.SetPaperFormat(Letter);
    settings.SetPaperOrientation(poLandscape);
    settings.SetCopyCount(70000);  // only the low 16 bits reach the device mode
    settings.SetPaperBin(First);
    settings.WriteToDevice();

    DEVMODEA mode = ModeInForce();
    EXPECT_EQ(settings.DevModeHandle, handle);  // the printer object kept its device mode
    EXPECT_EQ(mode.dmPaperSize, 1);
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.dmCopies, int16_t(70000 - 65536));
    EXPECT_EQ(mode.dmDefaultSource, 257);  // the driver's bit 256 survives
    EXPECT_EQ(mode.dmPaperLength, 2970);   // untouched for standard formats
    EXPECT_EQ(mode.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_DUPLEX), 0u);

    settings.SetPaperBin(Last);
    settings.SetPaperOrientation(poPortrait);
    settings.WriteToDevice();
    EXPECT_EQ(ModeInForce().dmDefaultSource, 256 | 14);
    EXPECT_EQ(ModeInForce().dmOrientation, DMORIENT_PORTRAIT);

    // The job takes the printer object's device mode, so the written choices reach it without
    // another call on the record.
    printer->BeginDoc();
    printer->EndDoc();
    ASSERT_EQ(driver.Jobs.size(), 1u);
    ASSERT_TRUE(driver.Jobs[0].DeviceMode);
    EXPECT_EQ(driver.Jobs[0].DeviceMode->dmPaperSize, 1);
    EXPECT_EQ(driver.Jobs[0].DeviceMode->dmDefaultSource, 270);
}

TEST_F(PrinterSettingsTest, ACustomSheetIsWrittenOnlyIntoTheMembersTheDriverTakes) {
    // The width's bit is missing, so 1234 stays in the record and the device mode keeps its 2100,
    // while the length is written.
    OfficeMode().dmFields = DM_PAPERSIZE | DM_PAPERLENGTH;
    Bind();
    settings.SetPaperFormat(Custom);
    settings.SetSheetWidth(1234);
    settings.SetSheetLength(2345);
    settings.WriteToDevice();
    DEVMODEA mode = ModeInForce();
    EXPECT_EQ(mode.dmPaperSize, 256);
    EXPECT_EQ(mode.dmPaperLength, 2345);
    EXPECT_EQ(mode.dmPaperWidth, 2100);

    // Default writes no paper number.
    OfficeMode().dmFields = AllFields;
    OfficeMode().dmPaperSize = 70;
    Bind();
    EXPECT_EQ(settings.PaperFormat, Default);
    settings.WriteToDevice();
    EXPECT_EQ(ModeInForce().dmPaperSize, 70);
}

TEST_F(PrinterSettingsTest, WithoutADeviceModeTheFallBacksHoldAndNothingIsWritten) {
    Office().DeviceMode.reset();
    Office().Papers = std::vector<WORD>{9};
    Bind();
    // Resolution and paper list do not depend on the device mode and are still read. The copy
    // count becomes 1, where a record that was never bound has 0.
    EXPECT_EQ(settings.DevModeHandle, 0u);
    EXPECT_FALSE(settings.DriverSupports(0));
    EXPECT_EQ(settings.CopyCount, 1);
    EXPECT_EQ(settings.PaperBin, First);
    EXPECT_FALSE(settings.DoubleSided);
    EXPECT_EQ(settings.PaperFormat, Default);
    EXPECT_EQ(settings.ResolutionX, 600);
    EXPECT_TRUE(settings.SupportsPaperFormat[A4]);
    settings.DoubleSided = true;
    settings.WriteToDevice();
    printer->BeginDoc();
    printer->EndDoc();
    EXPECT_FALSE(driver.Jobs.at(0).DeviceMode);
}

TEST_F(PrinterSettingsTest, ADeviceModeThatComesOnlyAtTheSecondAskIsTaken) {
    // The script turns down one request, so a handle after a single bind shows that the request
    // was repeated.
    Office().DeviceModeRefusals = 1;
    OfficeMode().dmCopies = 4;
    Bind();
    EXPECT_NE(settings.DevModeHandle, 0u);
    EXPECT_EQ(settings.CopyCount, 4);
}

TEST_F(PrinterSettingsTest, ResetDeviceModeBringsBackTheDriversDefault) {
    Bind();
    settings.SetCopyCount(3);
    settings.WriteToDevice();
    HGLOBAL written = settings.DevModeHandle;
    EXPECT_EQ(ModeInForce().dmCopies, 3);
    // Only the printer object is passed, so the record is not told, yet DriverSupports answers
    // false at once. The next read finds 1 copy, because the 3 was written to the printer object's
    // device mode and not to the driver's default.
    ResetDeviceMode(printer.get());
    EXPECT_EQ(GlobalSize(written), 0u);  // the printer object let it go
    EXPECT_FALSE(settings.DriverSupports(0));
    settings.ReadFromDevice();
    EXPECT_EQ(settings.CopyCount, 1);
    EXPECT_NE(settings.DevModeHandle, written);
}

TEST_F(PrinterSettingsTest, ErrorsOfThePrinterObjectPassUnchanged) {
    Bind();
    settings.SetCopyCount(2);
    driver.Errors["DeviceMode"] = "driver gone";
    // Without a device mode in hand, the printer object has to ask the driver again and so meets
    // the scripted error.
    ResetDeviceMode(printer.get());
    try {
        settings.ReadFromDevice();
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, "driver gone");
    }
    // The failed read has not overwritten the count chosen before it.
    EXPECT_EQ(settings.CopyCount, 2);
}

TEST(PvPrinterSettingsTest, StartsWithOneCopyAutomaticSourceAndTheDefaultPrinter) {
    TPvPrinterSettings wishes;
    EXPECT_EQ(wishes.Copies, 1);
    EXPECT_FALSE(wishes.Duplex);
    EXPECT_EQ(wishes.OutputBin, Auto);
    // Not an index: -1 stands for the default printer.
    EXPECT_EQ(wishes.PrinterNumber, -1);
    EXPECT_EQ(wishes.FirstPage, 0);
    EXPECT_EQ(wishes.LastPage, 0);
}

}  // namespace
