/*
 * Checks the file filter string offered for saving a report, the making of an export filter for a
 * file name, and the lifetime of the module's filter list. An entry pairs a description and an
 * extension with a function that creates the filter. The module test changes globals and puts back
 * only the preview class.
 */
#include <gtest/gtest.h>

// Reached the way the preview reaches them, through the module's header.
#include "printing/PvPrntr.h"

namespace {

class CsvFilter : public TReportExportFilter {};

std::unique_ptr<TExportFilterEntry> Entry(const char* description, const char* extension) {
    auto entry = std::make_unique<TExportFilterEntry>();
    // A function rather than an object: a filter exists only once this is called with a file name.
    entry->FilterClass = &CreateForFile<CsvFilter>;
    entry->FilterDescription = description;
    entry->FileExtension = extension;
    return entry;
}

}  // namespace

TEST(PvExportFilterLibraryTest, EmptyListOffersTheReportFileAlone) {
    TPvExportFilterLibrary library;
    EXPECT_EQ(library.BuildSaveFilter(), "Pagivex file(*.PVX)|*.PVX");
}

TEST(PvExportFilterLibraryTest, EntriesFollowTheReportFileWithABlankBeforeTheirPattern) {
    TPvExportFilterLibrary library;
    library.FilterEntries.push_back(Entry("Comma separated", "CSV"));
    library.FilterEntries.push_back(Entry("Text", "TXT"));
    EXPECT_EQ(library.BuildSaveFilter(),
              "Pagivex file(*.PVX)|*.PVX|Comma separated (*.CSV)|*.CSV|Text (*.TXT)|*.TXT");
}

TEST(PvExportFilterLibraryTest, CreateForFileMakesAFilterOfTheEntrysClass) {
    auto entry = Entry("Comma separated", "CSV");
    std::unique_ptr<TReportExportFilter> filter = entry->FilterClass("/tmp/out.csv");
    EXPECT_NE(dynamic_cast<CsvFilter*>(filter.get()), nullptr);
    EXPECT_EQ(filter->ExportFileName, "/tmp/out.csv");
    EXPECT_FALSE(filter->FilterStarted);
    EXPECT_EQ(filter->ExportPrinter, nullptr);
    EXPECT_EQ(filter->ExportReport, nullptr);
}

TEST(PvPrntrModuleTest, ExportFiltersLiveFromModuleStartToEndAndThePreviewClassStays) {
    TPvPreviewInterfaceClass before = PreviewInterfaceClass;
    // Ending first gives the start below a null list to replace, whatever ran before.
    EndPvPrntrModule();
    EXPECT_EQ(ExportFilters, nullptr);
    StartPvPrntrModule(&CreatePreviewInterface<TPvPreviewInterface>);
    ASSERT_NE(ExportFilters, nullptr);
    EXPECT_TRUE(ExportFilters->FilterEntries.empty());
    EXPECT_EQ(PreviewInterfaceClass, &CreatePreviewInterface<TPvPreviewInterface>);
    EndPvPrntrModule();
    EXPECT_EQ(ExportFilters, nullptr);
    EXPECT_EQ(PreviewInterfaceClass, &CreatePreviewInterface<TPvPreviewInterface>);
    // Ending the module leaves this global alone, so it is restored by hand; ExportFilters stays
    // null for whatever runs next.
    PreviewInterfaceClass = before;
}
