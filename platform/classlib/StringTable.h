/*
 * Gathers the library's error messages as inline compile-time constants, so including the header
 * in several sources still gives one definition of each.
 */
#pragma once

// The class library's own texts, as it shows them.
namespace ClassLibText {
// Like FCreateError, this needs a file name put in for %s; the other texts are complete as they
// stand.
inline constexpr const char* FOpenError = "Cannot open file %s";
inline constexpr const char* FCreateError = "Cannot create file %s";
inline constexpr const char* ReadError = "Stream read error";
inline constexpr const char* WriteError = "Stream write error";
inline constexpr const char* MemoryStreamError = "Out of memory while expanding memory stream";
inline constexpr const char* InvalidMetafile = "Metafile is not valid";
inline constexpr const char* PrinterIndexError = "Printer index out of range";
inline constexpr const char* PrintingError = "Printing in progress";
inline constexpr const char* NotPrintingError = "Printer is not currently printing";
}  // namespace ClassLibText
