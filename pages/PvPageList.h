#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pages/PvCompress.h"
#include "pages/PvStream.h"
#include "platform/classlib/MemoryStream.h"
#include "platform/classlib/Metafile.h"
#include "platform/winapi/CriticalSection.h"

// The page store: one page stream laid out exactly as a report file, so that
// saving is a byte copy and loading is opening the file as the stream.
//
// Report file, all numbers little-endian, offsets absolute:
//   header, 128 bytes: u16 FormatTag 3 at 0, u16 FormatSubTag 305 at 2,
//     i32 HeaderPageCount at 8, f64 CreationTime (days since 1899-12-30,
//     local time) at 16, u8 CompressionFlag at 25, every other byte 0.
//   one record per page from offset 128 on, record k holding page k:
//     i32 RecordPageNumber, i32 NextRecordOffset (the first byte after the
//     record), the payload, i32 RecordStartOffset (the record's own start).
//   The payload is the page's EMF image as it stands (plain), or i32
//   UncodedLength followed by the image coded by a new TPvCompress (coded).
// A page is found by walking that chain from wherever the cursor stands.
//
// PageStream ownership: the stream of a run is made by the report printer,
// which stores the same pointer in this field and keeps it too; the printer
// deletes it when it discards its pages and then sets PageStream to none.
// Otherwise the list deletes a stream it still holds when it is destroyed
// and when OpenReportFile replaces it. Whoever deletes it clears both
// pointers; nobody else deletes it.
class TPvPageList {
public:
    TPvPageList();
    ~TPvPageList();
    TPvPageList(const TPvPageList&) = delete;
    TPvPageList& operator=(const TPvPageList&) = delete;

    // Pages added are coded and pages read decoded; one flag for the whole
    // stream, set before a run or taken from an opened file's header.
    bool CompressPages = false;
    int32_t StoredPages = 0;
    TPvStream* PageStream = nullptr;

    void ClearPages();
    // Appends one record for the page, which stays the caller's.
    void AddPage(const TMetafile& page);
    // Rewrites the header with the final page count and the time now.
    void Finish();
    void WriteHeader();
    // Checks nothing: missing bytes of a short stream read as 0.
    void ReadHeader();
    // EFOpenError when the file cannot be opened (also when the name is no
    // regular file); EReadError or EInvalidGraphic when its header announces
    // pages but no first page record follows it. The list then holds no
    // stream and keeps its page count and coding.
    void OpenReportFile(const std::string& fileName);
    // EFCreateError when the file cannot be created, also when it is the
    // file this list has open or one this user may not write; EWriteError
    // when the report does not fit. Either way an existing file stays as it
    // was: the copy takes the file's name only once it is complete and
    // flushed, and a file written in place (hard-linked, another user's, or
    // in a folder that takes no new file) is overwritten only once the
    // report is known to fit. The error's Cause gives the system's reason.
    void CopyToFile(const std::string& fileName);

    void SeekFirstPage();
    bool SeekLastPage();
    bool SeekPage(int32_t n);
    // Page n as a new metafile, or none when there is no sound record of it.
    // Errors of the image load pass through. Either way the cursor is left
    // at a record boundary: the next record after a page, the record's own
    // start otherwise.
    std::unique_ptr<TMetafile> ReadPage(int32_t n);
    // Whether a record of page n can be found, loading nothing; the cursor
    // is left at it, where ReadPage(n) starts without a walk.
    bool HoldsPage(int32_t n);
    // The highest page number a record of the file carries, 0 when none is
    // found; beyond it no page can be read, whatever the header counts.
    // The cursor is left at a record start.
    int32_t LastPageHeld();

    // Moves between records that walks have made; for tests and measuring.
    int64_t WalkMoves = 0;

private:
    // The two halves of a record's frame; they share the record's start and
    // the place of its NextRecordOffset.
    struct RecordFrame {
        int32_t Start;
        int32_t LinkPosition;
    };
    RecordFrame BeginRecord();
    void EndRecord(const RecordFrame& frame);
    void AddPlainPage(const TMetafile& page);
    void AddCodedPage(const TMetafile& page);
    std::unique_ptr<TMetafile> ReadRecord(int32_t& next);
    std::unique_ptr<TMetafile> ReadCodedPage(int32_t next);
    void DecodeInto(TMemoryStream& image, int32_t count);
    static int32_t ImageBytesToDecode(const TMemoryStream& image, int32_t uncodedLength);
    void LeaveRecord(int32_t start, int32_t next, int64_t at);
    void WriteInt(int32_t value);
    bool ReadInt(int32_t& value);
    bool WalkForward(int32_t n);
    bool WalkBackward(int32_t n);
    // The page number of the record at the cursor; the cursor stays.
    bool PeekPageNumber(int32_t& p);
    bool StopAt(int32_t recordStart);
    void CheckFirstRecord();

    TPvStream& Stream();

    // Held by AddPage and ReadPage through a CriticalSectionGuard, always
    // taken before the stream's own lock.
    CRITICAL_SECTION ListLock;
    std::unique_ptr<TPvCompress> PageCoder;
};
