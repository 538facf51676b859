/*
 * Assembles an enhanced metafile in memory, record by record, with libuemf. The constructor makes
 * the table of object handles and writes the header; the drawing methods build records and pass
 * them to Add, which appends them in call order. Pens, brushes and fonts are created and selected
 * at once, so they apply to the figures added after them. Finish comes last and once: it appends
 * the end record and fills in the header's totals.
 */
#include "tests/support/EmfBuilder.h"

#include <uemf.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

EMFHANDLES* Table(void* handles) { return static_cast<EMFHANDLES*>(handles); }

U_COLORREF ToColorRef(uint32_t rgb) {
    return colorref3_set(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

constexpr int32_t kPixelsPerInch = 96;

}  // namespace

// The colour as a metafile stores it, red in the first byte: on a little-endian machine 0x000080
// becomes 0x00800000.
uint32_t ColorRef(uint32_t rgb) {
    const U_COLORREF c = ToColorRef(rgb);
    uint32_t value;
    std::memcpy(&value, &c, sizeof value);
    return value;
}

EmfBuilder::EmfBuilder(int32_t width, int32_t height) {
    EMFHANDLES* table = nullptr;
    if (emf_htable_create(128, 128, &table) != 0) throw std::bad_alloc();
    handles_ = table;
    // Frames count hundredths of a millimetre: 794 pixels give 794 * 2540 / 96 = 21007.9, rounded
    // to 21008.
    auto frame = [](int32_t pixels) { return static_cast<int32_t>(std::lround(pixels * 2540.0 / kPixelsPerInch)); };
    // The bounds include their right and bottom edges, hence the minus one; the frame takes the
    // full size.
    const U_RECTL bounds{0, 0, width - 1, height - 1};
    const U_RECTL frameBox{0, 0, frame(width), frame(height)};
    // A device of 960 pixels over 254 mm, or ten inches, yields 96 pixels per inch.
    Add(U_EMRHEADER_set(bounds, frameBox, nullptr, 0, nullptr, sizel_set(kPixelsPerInch * 10, kPixelsPerInch * 10),
                        sizel_set(254, 254), 0));
}

EmfBuilder::~EmfBuilder() {
    EMFHANDLES* table = Table(handles_);
    emf_htable_free(&table);
}

// Takes ownership of a record allocated with malloc and frees it after copying. The library's
// builders return null on failure, so this one check covers them. A record's size is in its second
// 32-bit word.
EmfBuilder& EmfBuilder::Add(char* record) {
    if (!record) throw std::runtime_error("a record builder failed");
    uint32_t size;
    std::memcpy(&size, record + 4, sizeof size);
    bytes_.insert(bytes_.end(), record, record + size);
    std::free(record);
    ++records_;
    return *this;
}

EmfBuilder& EmfBuilder::AddWords(uint32_t type, std::initializer_list<uint32_t> fields) {
    const uint32_t size = static_cast<uint32_t>(8 + 4 * fields.size());
    // Three fields make 8 + 12 = 20 bytes. The block comes from malloc because Add releases it
    // with free.
    auto* record = static_cast<char*>(std::malloc(size));
    std::memcpy(record, &type, 4);
    std::memcpy(record + 4, &size, 4);
    size_t at = 8;
    for (uint32_t field : fields) std::memcpy(record + at, &field, 4), at += 4;
    return Add(record);
}

EmfBuilder& EmfBuilder::Pen(uint32_t style, int32_t width, uint32_t rgb) {
    uint32_t handle = 0;
    U_POINT w;
    w.x = width;
    w.y = 0;
    // Creating the pen sets the handle that the next record selects, so the two can't be swapped.
    Add(createpen_set(&handle, Table(handles_), logpen_set(style, w, ToColorRef(rgb))));
    return Add(selectobject_set(handle, Table(handles_)));
}

EmfBuilder& EmfBuilder::ExtPen(uint32_t style, uint32_t width, uint32_t rgb) {
    uint32_t handle = 0;
    PU_EXTLOGPEN pen = extlogpen_set(style, width, U_BS_SOLID, ToColorRef(rgb), 0, 0, nullptr);
    Add(extcreatepen_set(&handle, Table(handles_), nullptr, 0, nullptr, pen));
    // The record holds a copy of the pen, and Add frees only the record.
    std::free(pen);
    return Add(selectobject_set(handle, Table(handles_)));
}

EmfBuilder& EmfBuilder::Brush(uint32_t rgb) {
    uint32_t handle = 0;
    Add(createbrushindirect_set(&handle, Table(handles_), logbrush_set(U_BS_SOLID, ToColorRef(rgb), 0)));
    return Add(selectobject_set(handle, Table(handles_)));
}

EmfBuilder& EmfBuilder::NullPen() { return Add(U_EMRSELECTOBJECT_set(U_NULL_PEN)); }

EmfBuilder& EmfBuilder::Font(int32_t height, const std::string& face, int32_t escapement) {
    uint16_t name[U_LF_FACESIZE] = {};
    // Stops one short of the array so that a long name is cut and still ends in a zero. Bytes are
    // widened one by one, which suits ASCII names.
    for (size_t i = 0; i < face.size() && i + 1 < U_LF_FACESIZE; ++i) name[i] = static_cast<uint8_t>(face[i]);
    const U_LOGFONT logFont =
        logfont_set(height, 0, escapement, escapement, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                    U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_DONTCARE, name);
    uint16_t empty[U_LF_FACESIZE] = {};
    uint16_t full[U_LF_FULLFACESIZE] = {};
    const U_LOGFONT_PANOSE described =
        logfont_panose_set(logFont, full, empty, 0, panose_set(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    uint32_t handle = 0;
    Add(extcreatefontindirectw_set(&handle, Table(handles_), nullptr, reinterpret_cast<const char*>(&described)));
    return Add(selectobject_set(handle, Table(handles_)));
}

EmfBuilder& EmfBuilder::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Add(U_EMRRECTANGLE_set(U_RECTL{left, top, right, bottom}));
}

EmfBuilder& EmfBuilder::Text(int32_t x, int32_t y, const std::u16string& text, const std::vector<uint32_t>& advances,
                             uint32_t options) {
    std::vector<uint16_t> units(text.begin(), text.end());
    std::vector<uint32_t> dx = advances;
    // The record carries one advance for each UTF-16 unit, so a caller's own list needs as many; a
    // surrogate pair counts as two.
    if (dx.empty()) dx.assign(units.size(), 0);
    char* body = emrtext_set(point32_set(x, y), static_cast<U_NUM_STR>(units.size()), 2, units.data(), options,
                             U_RECTL{0, 0, -1, -1}, dx.data());
    // This block doesn't pass through Add, so its failure is caught here.
    if (!body) throw std::bad_alloc();
    char* record =
        U_EMREXTTEXTOUTW_set(U_RECTL{0, 0, -1, -1}, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(body));
    std::free(body);
    return Add(record);
}

std::vector<uint8_t> EmfBuilder::Finish() {
    EMFTRACK track{};
    Add(U_EMREOF_set(0, nullptr, &track));
    // Taken only after the end record is in, since appending may move the bytes; the totals below
    // then count that record too.
    auto* header = reinterpret_cast<PU_EMRHEADER>(bytes_.data());
    header->nBytes = static_cast<uint32_t>(bytes_.size());
    header->nRecords = records_;
    // Handle 0 is reserved for the metafile itself, hence the plus one: a file with a single
    // brush, handle 1, states two.
    header->nHandles = static_cast<uint16_t>(Table(handles_)->peak + 1);
    return bytes_;
}
