/*
 * Turns canvas calls into enhanced metafile records, built by libUEMF and gathered in one growing
 * byte buffer. Construction writes the header first; each drawing call then selects the objects it
 * needs and appends its own record, and Finish closes the image and fills in the totals the header
 * could not know. What was last selected is remembered, so that a create, select or colour record
 * is written only when something changes. A record that could not be built arrives as null and
 * surfaces as std::bad_alloc when it is appended.
 */
#include "platform/backend/EmfRecorder.h"

#include <uemf.h>

#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/backend/EmfRecordBuffer.h"
#include "platform/backend/QtConvert.h"

namespace {

// Red sits in the low byte, then green, then blue; the top byte is dropped. 0x00FF8040 gives red
// 0x40, green 0x80, blue 0xFF.
U_COLORREF ToColorRef(TColor color) {
    return colorref3_set(static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
                         static_cast<uint8_t>((color >> 16) & 0xFF));
}

U_RECTL ToRectl(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    U_RECTL rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

U_POINTL ToPointl(TPoint point) { return point32_set(point.x, point.y); }

// Styles without a case of their own, psSolid among them, are recorded as a solid pen.
uint32_t PenStyleCode(TPenStyle style) {
    switch (style) {
        case psDash:
            return U_PS_DASH;
        case psDot:
            return U_PS_DOT;
        case psDashDot:
            return U_PS_DASHDOT;
        case psDashDotDot:
            return U_PS_DASHDOTDOT;
        case psClear:
            return U_PS_NULL;
        default:
            return U_PS_SOLID;
    }
}

// A text as UTF-16 code units, the way wide-character records hold it.
std::vector<uint16_t> Utf16(const QString& text) {
    std::vector<uint16_t> units(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) units[static_cast<size_t>(i)] = text.at(i).unicode();
    return units;
}

// Copies a name into a fixed UTF-16 field, cut to leave its terminating 0.
template <size_t N>
void SetName(uint16_t (&field)[N], const QString& name) {
    // Clearing the whole field first supplies the terminating 0 and leaves no stray stack bytes in
    // the image; a field of 32 units keeps at most 31 of the name.
    std::fill(std::begin(field), std::end(field), uint16_t{0});
    const size_t count = std::min(static_cast<size_t>(name.size()), N - 1);
    for (size_t i = 0; i < count; ++i) field[i] = name.at(static_cast<qsizetype>(i)).unicode();
}

// Stock objects selected back before the recording's own are deleted.
constexpr uint32_t kStockPen = U_BLACK_PEN;
constexpr uint32_t kStockBrush = U_WHITE_BRUSH;
constexpr uint32_t kStockFont = U_SYSTEM_FONT;

// Mirrors the device context a player will have at this point of the recording. The optional
// members are empty while a value is unknown, and an empty one compares unequal to any request, so
// the next use records it again.
class UemfRecorder final : public EmfRecorder {
public:
    UemfRecorder(int32_t width, int32_t height, int32_t pixelsPerInch);
    ~UemfRecorder() override;

    void Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void FillRect(const TRect& rect, const TBrush& brush) override;
    void Line(TPoint from, TPoint to, const TPen& pen) override;
    void Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) override;
    void Text(TPoint at, const std::string& text, const TFont& font, const TBrush& brush) override;
    void StretchDraw(const TRect& rect, const TMetafile& metafile) override;
    void Refresh() override;
    std::vector<uint8_t> Finish() override;

private:
    // One kind of object selected into the recording's device context: what
    // it was made from, and its handle (0 while the stock object is in).
    template <typename Description>
    struct Selection {
        std::optional<Description> made;
        uint32_t handle = 0;
    };

    void WriteHeader(int32_t width, int32_t height);
    void Add(char* record) { buffer_.Append(record); }
    template <typename Description>
    void Replace(Selection<Description>& selection, const Description& description, char* createRecord,
                 uint32_t handle);
    void SelectPen(const TPen& pen);
    void SelectBrush(const TBrush& brush);
    void SelectFont(const TFont& font);
    void SelectTextColours(TColor textColor, const TBrush& brush);
    void ReleaseObject(uint32_t& handle, uint32_t stock);
    int32_t LogicalFontHeight(const TFont& font) const;

    EmfRecordBuffer buffer_;
    // Owned by the recorder: hands out the object numbers the records refer to, and its peak gives
    // the header's handle count.
    EMFHANDLES* handles_ = nullptr;
    int32_t pixelsPerInch_;
    bool finished_ = false;
    Selection<TPen> pen_;
    Selection<TBrush> brush_;
    Selection<TFont> font_;
    // Set by SelectFont, so Text may read it only after that call.
    std::optional<QFontMetricsF> fontMetrics_;
    std::optional<TColor> textColor_;
    std::optional<TColor> backColor_;
    std::optional<uint32_t> backMode_;
    // Where the last recorded line ended, which is the player's current position; empty until the
    // first line.
    std::optional<TPoint> position_;
};

// The resolution is raised to at least 1 because later code divides by it. The header has to be
// the first record, since Finish patches it at the start of the buffer.
UemfRecorder::UemfRecorder(int32_t width, int32_t height, int32_t pixelsPerInch)
    : pixelsPerInch_(std::max<int32_t>(1, pixelsPerInch)) {
    if (emf_htable_create(128, 128, &handles_) != 0) throw std::bad_alloc();
    WriteHeader(std::max<int32_t>(0, width), std::max<int32_t>(0, height));
}

UemfRecorder::~UemfRecorder() { emf_htable_free(&handles_); }

// The reference device is ten inches square at the screen's resolution
// (ppi * 10 pixels over 254 mm), so that pixels per millimetre are exact and
// a frame in 0.01 mm turns back into the very size it was made from:
// round(round(w * 2540 / ppi) * ppi / 2540) == w for any ppi below 2540.
void UemfRecorder::WriteHeader(int32_t width, int32_t height) {
    const int64_t ppi = pixelsPerInch_;
    auto toFrame = [ppi](int64_t pixels) {
        // Integer rounding to nearest, done in 64 bits and capped at INT32_MAX. 800 pixels at 96
        // ppi give (800 * 5080 + 96) / 192 = 21167, and 21167 * 96 / 2540 is 800.01, which rounds
        // back to 800.
        return static_cast<int32_t>(std::min<int64_t>((pixels * 2540 * 2 + ppi) / (2 * ppi), INT32_MAX));
    };
    // Bounds include their last pixel, hence the minus one: a width of 800 covers 0 to 799.
    const U_RECTL bounds = ToRectl(0, 0, width - 1, height - 1);
    const U_RECTL frame = ToRectl(0, 0, toFrame(width), toFrame(height));
    const U_SIZEL device = sizel_set(static_cast<int32_t>(ppi * 10), static_cast<int32_t>(ppi * 10));
    const U_SIZEL millimetres = sizel_set(254, 254);
    char* header = U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, device, millimetres, 0);
    if (header) {
        auto* fields = reinterpret_cast<PU_EMRHEADER>(header);
        // The micrometre size is written only if the record is long enough to contain that field.
        // It states the same 254 mm as the millimetre size.
        if (fields->emr.nSize >= sizeof(U_EMRHEADER)) fields->szlMicrometers = sizel_set(254000, 254000);
    }
    Add(header);
}

template <typename Description>
void UemfRecorder::Replace(Selection<Description>& selection, const Description& description, char* createRecord,
                           uint32_t handle) {
    // The order matters: the new object must exist before it is selected, and the old one may be
    // deleted only once it is no longer selected. With 1 in place and 2 new, the records run
    // create 2, select 2, delete 1. Both live for a moment, so a change of object needs one slot
    // more than the selection itself.
    Add(createRecord);
    Add(selectobject_set(handle, handles_));
    if (selection.handle != 0) Add(deleteobject_set(&selection.handle, handles_));
    selection.handle = handle;
    selection.made = description;
}

void UemfRecorder::SelectPen(const TPen& pen) {
    if (pen_.made == pen) return;
    U_POINT width;
    // Widths below 1 become 1, except for the clear pen, which may stay at 0.
    width.x = std::max<int32_t>(pen.Style == psClear ? 0 : 1, pen.Width);
    width.y = 0;
    // The canvas draws a wide outline inside the figure's box, which is
    // what the inside-frame style asks of a player.
    const uint32_t style = width.x > 1 && pen.Style == psSolid ? U_PS_INSIDEFRAME : PenStyleCode(pen.Style);
    uint32_t handle = 0;
    // The call fills in handle, so it stands in a statement of its own: as an argument next to
    // handle, it could be evaluated after handle had been read.
    char* record = createpen_set(&handle, handles_, logpen_set(style, width, ToColorRef(pen.Color)));
    Replace(pen_, pen, record, handle);
}

void UemfRecorder::SelectBrush(const TBrush& brush) {
    if (brush_.made == brush) return;
    const uint32_t style = brush.Style == bsClear ? U_BS_NULL : U_BS_SOLID;
    uint32_t handle = 0;
    char* record = createbrushindirect_set(&handle, handles_, logbrush_set(style, ToColorRef(brush.Color), 0));
    Replace(brush_, brush, record, handle);
}

// The class library's rule: a size in points is a negative height (the
// character without its internal leading) in pixels of the device.
int32_t UemfRecorder::LogicalFontHeight(const TFont& font) const {
    // A Height other than 0 wins over Size. A Size of 10 at 96 ppi gives 13.33, recorded as -13.
    if (font.Height != 0) return font.Height;
    return -static_cast<int32_t>(std::lround(static_cast<double>(font.Size) * pixelsPerInch_ / 72.0));
}

void UemfRecorder::SelectFont(const TFont& font) {
    if (font_.made == font) return;
    uint16_t face[U_LF_FACESIZE];
    SetName(face, ToQString(font.Name));
    const U_LOGFONT logFont =
        logfont_set(LogicalFontHeight(font), 0, 0, 0, (font.Style & fsBold) ? U_FW_BOLD : U_FW_NORMAL,
                    (font.Style & fsItalic) ? 1 : 0, (font.Style & fsUnderline) ? 1 : 0,
                    (font.Style & fsStrikeOut) ? 1 : 0, U_DEFAULT_CHARSET, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                    U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_DONTCARE, face);
    uint16_t fullName[U_LF_FULLFACESIZE];
    uint16_t style[U_LF_FACESIZE];
    SetName(fullName, ToQString(font.Name));
    SetName(style, QString());
    const U_LOGFONT_PANOSE described =
        logfont_panose_set(logFont, fullName, style, 0, panose_set(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    uint32_t handle = 0;
    char* record = extcreatefontindirectw_set(&handle, handles_, nullptr, reinterpret_cast<const char*>(&described));
    Replace(font_, font, record, handle);

    TFont measured = font;
    // The metrics come from the same pixel height as the recorded font, so the advances Text
    // writes fit the font a player creates.
    measured.Height = LogicalFontHeight(font);
    fontMetrics_.emplace(ToQFont(measured));
}

// Records just the settings that differ from the last ones written. The background colour matters
// in opaque mode alone, so a clear brush leaves the remembered colour as it is, still valid for a
// later opaque text.
void UemfRecorder::SelectTextColours(TColor textColor, const TBrush& brush) {
    if (textColor_ != textColor) {
        Add(U_EMRSETTEXTCOLOR_set(ToColorRef(textColor)));
        textColor_ = textColor;
    }
    const uint32_t mode = brush.Style == bsClear ? U_TRANSPARENT : U_OPAQUE;
    if (backMode_ != mode) {
        Add(U_EMRSETBKMODE_set(mode));
        backMode_ = mode;
    }
    if (mode == U_OPAQUE && backColor_ != brush.Color) {
        Add(U_EMRSETBKCOLOR_set(ToColorRef(brush.Color)));
        backColor_ = brush.Color;
    }
}

void UemfRecorder::Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) {
    if (finished_) return;
    SelectPen(pen);
    SelectBrush(brush);
    Add(U_EMRRECTANGLE_set(ToRectl(rect.Left, rect.Top, rect.Right, rect.Bottom)));
}

// Recorded as a rectangle without a pen, which fills one pixel less to the
// right and below: hence the widened box.
void UemfRecorder::FillRect(const TRect& rect, const TBrush& brush) {
    if (finished_ || brush.Style == bsClear) return;
    // The corners may come in either order: Left 10 and Right 4 fill the pixels 4 to 9. A box
    // without width or height records nothing.
    const int32_t left = std::min(rect.Left, rect.Right);
    const int32_t right = std::max(rect.Left, rect.Right);
    const int32_t top = std::min(rect.Top, rect.Bottom);
    const int32_t bottom = std::max(rect.Top, rect.Bottom);
    if (left == right || top == bottom) return;
    TPen none;
    none.Style = psClear;
    // The clear pen stays selected afterwards; the next figure with another pen finds the
    // difference in SelectPen and records its own.
    SelectPen(none);
    SelectBrush(brush);
    const U_POINTL corners[4] = {point32_set(left, top), point32_set(right, top), point32_set(right, bottom),
                                 point32_set(left, bottom)};
    // The corners lie on the right and bottom edges themselves, whereas the bounds name the last
    // pixels covered, one less each way.
    Add(U_EMRPOLYGON_set(ToRectl(left, top, right - 1, bottom - 1), 4, corners));
}

void UemfRecorder::Line(TPoint from, TPoint to, const TPen& pen) {
    if (finished_) return;
    SelectPen(pen);
    // A line that starts where the previous one ended needs no move, so a chain of lines costs a
    // single move record.
    if (position_ != from) Add(U_EMRMOVETOEX_set(ToPointl(from)));
    Add(U_EMRLINETO_set(ToPointl(to)));
    position_ = to;
}

void UemfRecorder::Ellipse(const TRect& rect, const TPen& pen, const TBrush& brush) {
    if (finished_) return;
    SelectPen(pen);
    SelectBrush(brush);
    Add(U_EMRELLIPSE_set(ToRectl(rect.Left, rect.Top, rect.Right, rect.Bottom)));
}

// Real text with its character advances, so that a player lays it out as
// it was measured here and a printed page still carries the text itself.
void UemfRecorder::Text(TPoint at, const std::string& text, const TFont& font, const TBrush& brush) {
    if (finished_ || text.empty()) return;
    const QString qtext = ToQString(text);
    SelectFont(font);
    std::vector<uint16_t> units = Utf16(qtext);
    std::vector<uint32_t> advances(units.size());
    qreal pen = 0;
    int32_t placed = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        pen += fontMetrics_->horizontalAdvance(qtext.at(static_cast<qsizetype>(i)));
        // The running sum is rounded, not each advance, so errors do not pile up. Three characters
        // of 6.4 end at 6, 13 and 19 and get advances 6, 7 and 6; rounded singly they would end at
        // 18. A position is never allowed to step back, as the advances are unsigned.
        const auto next = static_cast<int32_t>(std::lround(pen));
        advances[i] = static_cast<uint32_t>(std::max(0, next - placed));
        placed = std::max(placed, next);
    }
    const auto cell = static_cast<int32_t>(std::ceil(fontMetrics_->ascent() + fontMetrics_->descent()));
    SelectTextColours(font.Color, brush);
    const U_RECTL bounds = ToRectl(at.x, at.y, at.x + std::max(0, placed - 1), at.y + std::max(0, cell - 1));
    // The opaque background is also recorded as a fill of the text's cell:
    // some players skip the background mode, and on others the cell is
    // simply filled twice in the same colour.
    if (brush.Style != bsClear) FillRect(TRect{at.x, at.y, at.x + placed, at.y + cell}, brush);
    char* body = emrtext_set(ToPointl(at), static_cast<U_NUM_STR>(units.size()), 2, units.data(), 0,
                             ToRectl(0, 0, -1, -1), advances.data());
    // This block is not a record and does not pass through Add, so its null check stands here. It
    // is freed once the text record has been built from it.
    if (!body) throw std::bad_alloc();
    // Hundredths of a millimetre per pixel, about 26.46 at 96 ppi.
    const U_FLOAT scale = static_cast<U_FLOAT>(2540.0 / pixelsPerInch_);
    char* record = U_EMREXTTEXTOUTW_set(bounds, U_GM_COMPATIBLE, scale, scale, reinterpret_cast<PU_EMRTEXT>(body));
    std::free(body);
    Add(record);
}

void UemfRecorder::StretchDraw(const TRect&, const TMetafile&) {
    throw std::logic_error("drawing a metafile into a metafile recording is not built");
}

// The device context keeps what is selected; the next call makes its pen,
// brush and font afresh.
void UemfRecorder::Refresh() {
    pen_.made.reset();
    brush_.made.reset();
    font_.made.reset();
    textColor_.reset();
    backColor_.reset();
    backMode_.reset();
}

// Does nothing if no object of that kind was ever selected. Otherwise the stock object goes in
// first, since an object still selected must not be deleted.
void UemfRecorder::ReleaseObject(uint32_t& handle, uint32_t stock) {
    if (handle == 0) return;
    Add(U_EMRSELECTOBJECT_set(stock));
    Add(deleteobject_set(&handle, handles_));
}

std::vector<uint8_t> UemfRecorder::Finish() {
    if (finished_) return {};
    // Set before anything is written: from here on the drawing calls that check it record nothing,
    // and a second Finish returns an empty vector.
    finished_ = true;
    ReleaseObject(pen_.handle, kStockPen);
    ReleaseObject(brush_.handle, kStockBrush);
    ReleaseObject(font_.handle, kStockFont);
    EMFTRACK track{};
    Add(U_EMREOF_set(0, nullptr, &track));
    std::vector<uint8_t>& bytes = buffer_.Bytes();
    // Taken after the last append, because appending can move the buffer. The totals include the
    // end record for the same reason.
    auto* header = reinterpret_cast<PU_EMRHEADER>(bytes.data());
    header->nBytes = static_cast<uint32_t>(bytes.size());
    header->nRecords = buffer_.Records();
    // One more than the highest handle in use, as entry 0 of the object table is reserved for the
    // metafile itself.
    header->nHandles = static_cast<uint16_t>(handles_->peak + 1);
    // The name is a reference to the buffer's member, so without the move the whole image would be
    // copied.
    return std::move(bytes);
}

}  // namespace

// The recorder comes back with its header already written, ready for drawing calls; running out of
// memory on the way throws std::bad_alloc.
std::unique_ptr<EmfRecorder> EmfRecorder::Create(int32_t width, int32_t height, int32_t pixelsPerInch) {
    return std::make_unique<UemfRecorder>(width, height, pixelsPerInch);
}
