/*
 * Message and label texts, kept as inline constants so that including files share one definition.
 */
#pragma once

// The program's string table.
namespace PvText {
inline constexpr const char* IllegalNewPage = "Illegal call to NewPage";
// BeginDocument raises this unless the run status is idle, so a finished run raises it too.
inline constexpr const char* NotReady = "PvPrinter not ready";
inline constexpr const char* Page = "Page";
inline constexpr const char* Of = "of";
inline constexpr const char* LoadReport = "Load report";
inline constexpr const char* SaveReport = "Save report";
inline constexpr const char* FileDoesNotExist = "File does not exist";
inline constexpr const char* ReportFileDescription = "Pagivex file";
inline constexpr const char* NoPrinterInstalled = "No printer is installed";
}  // namespace PvText
