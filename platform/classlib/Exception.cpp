/*
 * Builds the class library's error messages from its text table, filling in the file name where
 * one is involved.
 */
#include "platform/classlib/Exception.h"

#include "platform/classlib/StringTable.h"

std::string FormatMessage(const std::string& pattern, const std::string& argument) {
    std::string result = pattern;
    // Only the first %s is replaced, and a %s inside the argument stays as it is; a pattern
    // without one comes back unchanged.
    auto at = result.find("%s");
    if (at != std::string::npos) result.replace(at, 2, argument);
    return result;
}

EFOpenError::EFOpenError(const std::string& fileName)
    : EStreamError(FormatMessage(ClassLibText::FOpenError, fileName)) {}

EFCreateError::EFCreateError(const std::string& fileName)
    : EStreamError(FormatMessage(ClassLibText::FCreateError, fileName)) {}

EReadError::EReadError() : EStreamError(ClassLibText::ReadError) {}

EWriteError::EWriteError() : EStreamError(ClassLibText::WriteError) {}

EInvalidGraphic::EInvalidGraphic() : Exception(ClassLibText::InvalidMetafile) {}
