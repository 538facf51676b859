#include "pages/PvStream.h"

#include <vector>

#include "platform/classlib/Exception.h"
#include "platform/winapi/FileApi.h"
#include "platform/winapi/TempFile.h"

namespace {

constexpr DWORD TempPathLength = 255;

}  // namespace

std::string UniqueScratchFileName() {
    char folder[TempPathLength + 1];
    const DWORD length = GetTempPathA(TempPathLength, folder);
    if (length == 0 || length >= TempPathLength) return "";
    char name[MAX_PATH];
    if (GetTempFileNameA(folder, "PVX", 0, name) == 0) return "";
    return name;
}

std::unique_ptr<TPvStream> TPvStream::CreateInMemory(int32_t threshold) {
    return std::unique_ptr<TPvStream>(new TPvStream(threshold));
}

std::unique_ptr<TPvStream> TPvStream::CreateReadOnly(const std::string& fileName) {
    return std::unique_ptr<TPvStream>(new TPvStream(fileName));
}

TPvStream::TPvStream(int32_t threshold)
    : memoryData_(std::make_unique<TMemoryStream>()), heldInMemory_(true), spillThreshold_(threshold) {
    InitializeCriticalSection(&streamLock_);
}

TPvStream::TPvStream(const std::string& fileName)
    : fileData_(std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone)) {
    InitializeCriticalSection(&streamLock_);
}

TPvStream::~TPvStream() {
    {
        CriticalSectionGuard guard(streamLock_);
        if (heldInMemory_) {
            memoryData_.reset();
        } else {
            fileData_.reset();
            // Only a file this stream made is ever deleted; a failure stays unreported.
            if (!spillFileName_.empty()) DeleteFileA(spillFileName_.c_str());
        }
    }
    DeleteCriticalSection(&streamLock_);
}

TStream& TPvStream::Data() {
    if (heldInMemory_) return *memoryData_;
    return *fileData_;
}

int32_t TPvStream::Read(void* buffer, int32_t count) {
    CriticalSectionGuard guard(streamLock_);
    return Data().Read(buffer, count);
}

int32_t TPvStream::Seek(int32_t offset, int32_t origin) {
    CriticalSectionGuard guard(streamLock_);
    return Data().Seek(offset, origin);
}

int32_t TPvStream::Size() {
    CriticalSectionGuard guard(streamLock_);
    return Data().Size();
}

int32_t TPvStream::Write(const void* buffer, int32_t count) {
    CriticalSectionGuard guard(streamLock_);
    if (!heldInMemory_) return fileData_->Write(buffer, count);
    const int32_t written = memoryData_->Write(buffer, count);
    if (memoryData_->DataSize() > spillThreshold_) MoveToScratchFile();
    return written;
}

// The temporary folder is shared with other users: the file is the one
// that was just made for this stream, opened without following a link and
// refused unless it is still that private, empty file. Being empty, it
// needs no emptying.
std::unique_ptr<TFileStream> TPvStream::OpenScratchFile(const std::string& fileName) {
    if (fileName.empty()) throw EFCreateError(fileName);
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, fmOpenReadWrite | fmShareExclusive, false);
    } catch (const EFOpenError&) {
        throw EFCreateError(fileName);
    }
    if (!IsFreshPrivateFile(file->Handle())) throw EFCreateError(fileName);
    return file;
}

void TPvStream::MoveToScratchFile() {
    spillFileName_ = UniqueScratchFileName();
    try {
        fileData_ = OpenScratchFile(spillFileName_);
        fileData_->WriteBuffer(memoryData_->Memory(), memoryData_->DataSize());
        // A retried move can come from a write inside the data, so the file
        // takes the cursor where memory had it.
        fileData_->SetPosition(memoryData_->Position());
    } catch (...) {
        DiscardScratchFile();
        throw;
    }
    memoryData_.reset();
    heldInMemory_ = false;
}

// A failed move keeps nothing on disk: its file is closed and deleted now,
// and the next move makes a new one.
void TPvStream::DiscardScratchFile() {
    fileData_.reset();
    if (!spillFileName_.empty()) DeleteFileA(spillFileName_.c_str());
    spillFileName_.clear();
}

void TPvStream::CopyAllTo(TStream& destination) {
    CriticalSectionGuard guard(streamLock_);
    Seek(0, soFromBeginning);
    std::vector<char> buffer(CopyBufferSize);
    int32_t n;
    do {
        n = Read(buffer.data(), CopyBufferSize);
        destination.WriteBuffer(buffer.data(), n);
    } while (n > 0);
}
