#include "pages/PvPageList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "pages/PvStreamBuffer.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/FileReplacement.h"
#include "platform/classlib/FileStream.h"
#include "platform/classlib/MemoryStream.h"
#include "platform/winapi/DateTime.h"

namespace {

constexpr int32_t HeaderSize = 128;
constexpr int32_t FirstRecord = HeaderSize;
constexpr uint16_t FormatTag = 3;
constexpr uint16_t FormatSubTag = 305;
constexpr size_t PageCountOffset = 8;
constexpr size_t CreationTimeOffset = 16;
constexpr size_t CompressionFlagOffset = 25;
// A record's frame alone: page number, next record and its own start.
constexpr int32_t MinimumRecordBytes = 12;
// Every decoded byte takes at least one code bit.
constexpr int64_t MostBytesPerCodedByte = 8;
constexpr int32_t DecodeChunk = 4096;

template <typename T>
void Put(uint8_t* header, size_t offset, T value) {
    std::memcpy(header + offset, &value, sizeof value);
}

// Releases the page coder on every way out of the operation that made it.
class CoderScope {
public:
    CoderScope(std::unique_ptr<TPvCompress>& coder, TStream& stream, bool encoding) : coder_(coder) {
        coder_ = std::make_unique<TPvCompress>(stream, encoding);
    }
    ~CoderScope() { coder_.reset(); }
    CoderScope(const CoderScope&) = delete;
    CoderScope& operator=(const CoderScope&) = delete;

private:
    std::unique_ptr<TPvCompress>& coder_;
};

}  // namespace

TPvPageList::TPvPageList() { InitializeCriticalSection(&ListLock); }

TPvPageList::~TPvPageList() {
    delete PageStream;
    PageStream = nullptr;
    DeleteCriticalSection(&ListLock);
}

TPvStream& TPvPageList::Stream() {
    if (PageStream == nullptr) throw std::logic_error("the page list holds no page stream");
    return *PageStream;
}

void TPvPageList::ClearPages() { StoredPages = 0; }

void TPvPageList::WriteInt(int32_t value) { Stream().WriteBuffer(&value, sizeof value); }

bool TPvPageList::ReadInt(int32_t& value) { return Stream().Read(&value, sizeof value) == sizeof value; }

void TPvPageList::AddPage(const TMetafile& page) {
    CriticalSectionGuard guard(ListLock);
    ++StoredPages;
    // The header takes bytes 0..127 before the first record is appended.
    if (StoredPages == 1) WriteHeader();
    if (CompressPages) AddCodedPage(page);
    else AddPlainPage(page);
}

TPvPageList::RecordFrame TPvPageList::BeginRecord() {
    TPvStream& stream = Stream();
    RecordFrame frame;
    frame.Start = stream.Size();
    stream.SetPosition(frame.Start);
    WriteInt(StoredPages);
    frame.LinkPosition = frame.Start + 4;
    WriteInt(frame.LinkPosition);
    return frame;
}

void TPvPageList::EndRecord(const RecordFrame& frame) {
    TPvStream& stream = Stream();
    WriteInt(frame.Start);
    const int32_t end = stream.Position();
    stream.SetPosition(frame.LinkPosition);
    WriteInt(end);
    stream.SetPosition(end);
}

void TPvPageList::AddPlainPage(const TMetafile& page) {
    const RecordFrame frame = BeginRecord();
    page.SaveToStream(Stream());
    EndRecord(frame);
}

void TPvPageList::AddCodedPage(const TMetafile& page) {
    TMemoryStream image;
    page.SaveToStream(image);
    const RecordFrame frame = BeginRecord();
    const int32_t size = image.DataSize();
    WriteInt(size);
    {
        TPvStreamBuffer coded(Stream(), true);
        CoderScope scope(PageCoder, coded, true);
        const uint8_t* bytes = image.Memory();
        for (int32_t i = 0; i < size; ++i) PageCoder->EncodeByte(bytes[i]);
        PageCoder->Flush();
        coded.Finish();
    }
    EndRecord(frame);
}

void TPvPageList::Finish() { WriteHeader(); }

void TPvPageList::WriteHeader() {
    uint8_t header[HeaderSize] = {};
    Put(header, 0, FormatTag);
    Put(header, 2, FormatSubTag);
    Put(header, PageCountOffset, StoredPages);
    Put(header, CreationTimeOffset, Now());
    header[CompressionFlagOffset] = CompressPages ? 1 : 0;
    Stream().SetPosition(0);
    Stream().WriteBuffer(header, HeaderSize);
}

void TPvPageList::ReadHeader() {
    uint8_t header[HeaderSize] = {};
    Stream().SetPosition(0);
    Stream().Read(header, HeaderSize);
    std::memcpy(&StoredPages, header + PageCountOffset, sizeof StoredPages);
    CompressPages = header[CompressionFlagOffset] != 0;
}

void TPvPageList::OpenReportFile(const std::string& fileName) {
    delete PageStream;
    PageStream = nullptr;
    std::unique_ptr<TPvStream> opened = TPvStream::CreateReadOnly(fileName);
    const int32_t storedBefore = StoredPages;
    const bool compressBefore = CompressPages;
    PageStream = opened.get();
    try {
        ReadHeader();
        if (StoredPages != 0) CheckFirstRecord();
    } catch (...) {
        PageStream = nullptr;
        StoredPages = storedBefore;
        CompressPages = compressBefore;
        throw;
    }
    opened.release();
}

// Any bytes have a page count at offset 8 (300 bytes of text announce two
// thousand million pages); a report file that announces pages also holds
// the frame of the first one at offset 128, numbered 1. A file too short
// for it fails as a short read does; other content is no report file.
void TPvPageList::CheckFirstRecord() {
    SeekFirstPage();
    int32_t pageNumber = 0;
    int32_t next = 0;
    if (!ReadInt(pageNumber) || !ReadInt(next)) throw EReadError();
    if (pageNumber != 1) throw EInvalidGraphic();
    SeekFirstPage();
}

void TPvPageList::CopyToFile(const std::string& fileName) {
    TPvStream& stream = Stream();
    TFileReplacement replacement(fileName);
    try {
        stream.CopyAllTo(replacement.Content());
    } catch (EWriteError& error) {
        error.Cause = replacement.WriteFailure();
        throw;
    }
    replacement.Commit();
}

void TPvPageList::SeekFirstPage() { Stream().SetPosition(FirstRecord); }

bool TPvPageList::SeekLastPage() {
    TPvStream& stream = Stream();
    const int32_t size = stream.Size();
    if (size < 4) {
        stream.SetPosition(size);
        return false;
    }
    stream.SetPosition(size - 4);
    int32_t offset = 0;
    if (!ReadInt(offset) || offset < FirstRecord || offset >= size) return false;
    // The last 4 bytes of a file cut short are whatever the cut left there;
    // they lead to the last record only where that record ends the file.
    stream.SetPosition(offset + 4);
    int32_t next = 0;
    if (!ReadInt(next) || next != size) {
        stream.SetPosition(size);
        return false;
    }
    stream.SetPosition(offset);
    return true;
}

bool TPvPageList::SeekPage(int32_t n) {
    TPvStream& stream = Stream();
    if (n == 1) {
        SeekFirstPage();
        return true;
    }
    // The end of the file leads straight to the last record, but only a
    // record that carries the number is that page: a header can count more
    // pages than its file holds.
    const bool last = n == StoredPages;
    int32_t p = 0;
    if (last && SeekLastPage() && PeekPageNumber(p) && p == n) return true;
    // From the end the walk begins at the last record. Where a file cut
    // short has none to find, the last page is not there, and any other
    // page is sought from the first record.
    if (stream.Position() >= stream.Size() && !SeekLastPage()) {
        if (last) return false;
        SeekFirstPage();
    }
    if (!ReadInt(p)) return false;
    stream.Seek(-4, soFromCurrent);
    if (p == n) return true;
    return n > p ? WalkForward(n) : WalkBackward(n);
}

bool TPvPageList::PeekPageNumber(int32_t& p) {
    const int32_t start = Stream().Position();
    const bool read = ReadInt(p);
    Stream().SetPosition(start);
    return read;
}

int32_t TPvPageList::LastPageHeld() {
    CriticalSectionGuard guard(ListLock);
    if (PageStream == nullptr || StoredPages < 1) return 0;
    TPvStream& stream = Stream();
    const int32_t size = stream.Size();
    // A sound last record ends the file (as SeekLastPage finds it), and its
    // own number is in range.
    int32_t last = 0;
    if (SeekLastPage() && PeekPageNumber(last) && last >= 1 && last <= StoredPages) return last;
    // A file cut or damaged at its end: the highest number on the chain of
    // records from the first one, as far as the chain holds.
    int32_t highest = 0;
    int32_t at = FirstRecord;
    for (int32_t moves = 0; moves < StoredPages; ++moves) {
        stream.SetPosition(at);
        int32_t p = 0;
        int32_t next = 0;
        if (!ReadInt(p)) break;
        if (p >= 1 && p <= StoredPages && p > highest) highest = p;
        if (!ReadInt(next) || next <= at || next >= size) break;
        at = next;
    }
    SeekFirstPage();
    return highest;
}

// A walk that ends without page n stays at the start of the last record it
// reached, so that the next walk begins at a record again and not inside one.
bool TPvPageList::StopAt(int32_t recordStart) {
    Stream().SetPosition(recordStart);
    return false;
}

bool TPvPageList::WalkForward(int32_t n) {
    TPvStream& stream = Stream();
    const int32_t size = stream.Size();
    for (int32_t moves = 0;; ++moves) {
        const int32_t start = stream.Position();
        int32_t p = 0;
        if (!ReadInt(p)) return false;
        if (p == n) {
            stream.SetPosition(start);
            return true;
        }
        int32_t next = 0;
        if (moves >= StoredPages || !ReadInt(next) || next <= start || next >= size) return StopAt(start);
        stream.SetPosition(next);
        ++WalkMoves;
    }
}

bool TPvPageList::WalkBackward(int32_t n) {
    TPvStream& stream = Stream();
    for (int32_t moves = 0;; ++moves) {
        const int32_t start = stream.Position();
        int32_t p = 0;
        if (!ReadInt(p)) return false;
        if (p == n) {
            stream.SetPosition(start);
            return true;
        }
        if (moves >= StoredPages || start <= FirstRecord) return StopAt(start);
        stream.SetPosition(start - 4);
        int32_t previous = 0;
        if (!ReadInt(previous) || previous < FirstRecord || previous >= start) return StopAt(start);
        stream.SetPosition(previous);
        ++WalkMoves;
    }
}

std::unique_ptr<TMetafile> TPvPageList::ReadPage(int32_t n) {
    if (n < 1 || n > StoredPages) return nullptr;
    CriticalSectionGuard guard(ListLock);
    if (PageStream == nullptr || !SeekPage(n)) return nullptr;
    const int32_t start = PageStream->Position();
    std::unique_ptr<TMetafile> page;
    int32_t next = 0;
    try {
        page = ReadRecord(next);
    } catch (...) {
        LeaveRecord(start, 0, -1);
        throw;
    }
    // A plain image was read straight from the record, so the cursor is
    // known to stand just behind it.
    const int64_t at = page && !CompressPages ? int64_t{start} + 8 + static_cast<int64_t>(page->Bytes().size()) : -1;
    LeaveRecord(start, page ? next : 0, at);
    return page;
}

bool TPvPageList::HoldsPage(int32_t n) {
    if (n < 1 || n > StoredPages) return false;
    CriticalSectionGuard guard(ListLock);
    return PageStream != nullptr && SeekPage(n);
}

std::unique_ptr<TMetafile> TPvPageList::ReadRecord(int32_t& next) {
    int32_t pageNumber = 0;
    if (!ReadInt(pageNumber) || !ReadInt(next)) return nullptr;
    if (CompressPages) return ReadCodedPage(next);
    auto page = std::make_unique<TMetafile>();
    page->LoadFromStream(*PageStream);
    return page;
}

// The image inside a record need not fill it (a damaged or foreign file can
// hold more than the image's own size says), and a failed load stops
// anywhere inside it. The next walk must begin at a record again, or one
// bad record would hide every page behind it: so the cursor goes on to the
// next record only where the record's two links agree on its end, and
// otherwise back to the record's own start. at is where the cursor stands
// when that is known (-1 when not), which spares a seek in a sound file.
void TPvPageList::LeaveRecord(int32_t start, int32_t next, int64_t at) {
    TPvStream& stream = Stream();
    if (int64_t{next} - start >= MinimumRecordBytes) {
        if (at != next - 4) stream.SetPosition(next - 4);
        int32_t recordStart = 0;
        if (ReadInt(recordStart) && recordStart == start) return;
    }
    stream.SetPosition(start);
}

// The coded bytes lie between the length and the record's own start offset
// at its end. A record reaching past the end of the stream is cut off (a
// download that stopped): it fails with the read error at once, instead of
// after decoding all the bits it still has, which can take a second for a
// large page. A damaged record can announce any length, and each coded
// byte gives at most 8 image bytes: a length that the record's coded bytes
// cannot hold gives no page, before anything is allocated or decoded.
// Inside that bound only as much is decoded as the image's header
// announces: more would never be loaded, and a shortfall fails the load
// all the same.
std::unique_ptr<TMetafile> TPvPageList::ReadCodedPage(int32_t next) {
    TPvStream& stream = Stream();
    int32_t uncodedLength = 0;
    if (!ReadInt(uncodedLength)) return nullptr;
    if (next > stream.Size()) throw EReadError();
    const int64_t codedEnd = int64_t{next} - 4;
    const int64_t codedBytes = std::max<int64_t>(0, codedEnd - stream.Position());
    if (uncodedLength > codedBytes * MostBytesPerCodedByte) return nullptr;
    TMemoryStream image;
    {
        TPvStreamBuffer coded(stream, false, codedEnd);
        CoderScope scope(PageCoder, coded, false);
        const int32_t headerBytes = std::min(uncodedLength, TMetafile::HeaderBytes);
        DecodeInto(image, headerBytes);
        DecodeInto(image, ImageBytesToDecode(image, uncodedLength) - headerBytes);
        coded.Finish();
    }
    image.SetPosition(0);
    auto page = std::make_unique<TMetafile>();
    page->LoadFromStream(image);
    return page;
}

void TPvPageList::DecodeInto(TMemoryStream& image, int32_t count) {
    uint8_t chunk[DecodeChunk];
    for (int32_t left = count; left > 0;) {
        const int32_t n = left < DecodeChunk ? left : DecodeChunk;
        for (int32_t i = 0; i < n; ++i) PageCoder->DecodeByte(chunk[i]);
        image.WriteBuffer(chunk, n);
        left -= n;
    }
}

// How much of an image of uncodedLength bytes is worth decoding, once its
// header is: what the load will take of it. That is the size the header
// announces, but at least one byte beyond the header, which the load asks
// to see; of an image it will refuse for its header alone, just that much;
// and never more than the length. A length short of the announced size
// thus fails the load with the read error it always gave, without the
// rest being decoded.
int32_t TPvPageList::ImageBytesToDecode(const TMemoryStream& image, int32_t uncodedLength) {
    if (uncodedLength <= TMetafile::HeaderBytes) return uncodedLength;
    const int64_t taken = std::max<int64_t>(TMetafile::AnnouncedSize(image.Memory()), TMetafile::HeaderBytes + 1);
    return static_cast<int32_t>(std::min<int64_t>(taken, uncodedLength));
}
