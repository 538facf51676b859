#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classlib/FileStream.h"
#include "platform/classlib/MemoryStream.h"
#include "platform/classlib/Stream.h"
#include "platform/winapi/CriticalSection.h"

// The full path of a new, empty file in the system's temporary folder whose
// name begins with "PVX"; empty when none could be made.
std::string UniqueScratchFileName();

// The byte store behind the page store. A run keeps its bytes in memory
// until they pass a threshold and then moves them, once, into a temporary
// file of its own; a stream on an existing report file reads it in place and
// never changes or deletes it. Every operation runs under the stream's own
// re-entrant lock, so the page list can hold its lock around several calls.
class TPvStream : public TStream {
public:
    // A run's stream: in memory, moving to a temporary file when a write
    // takes its size above threshold bytes.
    static std::unique_ptr<TPvStream> CreateInMemory(int32_t threshold);
    // A read-only view of an existing file, shared with other readers and
    // writers; EFOpenError when it cannot be opened.
    static std::unique_ptr<TPvStream> CreateReadOnly(const std::string& fileName);

    ~TPvStream() override;
    TPvStream(const TPvStream&) = delete;
    TPvStream& operator=(const TPvStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    // In memory, a write that takes the size above the threshold moves every
    // byte to the temporary file. A failed move (EFCreateError, EWriteError)
    // keeps every byte in memory, those of this write included, and the next
    // write tries again with a new file.
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Size() override;

    // Copies every byte, from offset 0 to the end, to the destination at its
    // position; EWriteError when the destination takes fewer.
    void CopyAllTo(TStream& destination);
    // One buffer, allocated once per copy. At 64 KiB a save runs about as
    // fast as the system's own file copy; small pieces cost a system call
    // and a page-cache round for every few kilobytes.
    static constexpr int32_t CopyBufferSize = 65536;

    bool HeldInMemory() const { return heldInMemory_; }
    const std::string& SpillFileName() const { return spillFileName_; }

protected:
    explicit TPvStream(int32_t threshold);
    explicit TPvStream(const std::string& fileName);

private:
    TStream& Data();
    void MoveToScratchFile();
    std::unique_ptr<TFileStream> OpenScratchFile(const std::string& fileName);
    void DiscardScratchFile();

    // Taken by every operation through a CriticalSectionGuard, so that it is
    // left on every path.
    CRITICAL_SECTION streamLock_;
    std::unique_ptr<TMemoryStream> memoryData_;
    std::string spillFileName_;
    std::unique_ptr<TFileStream> fileData_;
    bool heldInMemory_ = false;
    int32_t spillThreshold_ = 0;
};
