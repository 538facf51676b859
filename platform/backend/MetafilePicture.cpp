#include "platform/backend/MetafilePicture.h"

#include <emf2svg.h>

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <string>

#include "platform/backend/EmfPlayback.h"
#include "platform/backend/EmfScan.h"
#include "platform/backend/QtConvert.h"
#include "platform/backend/SvgReach.h"

namespace {

// An SVG beyond this is refused rather than parsed into a document tree of
// many times its size.
constexpr size_t kMaxSvgBytes = 64u << 20;

// The image's records turned into SVG by libemf2svg; empty when it refuses.
// Only the records up to the end-of-file record are handed over, and only
// after the scan has checked each of them.
QByteArray ConvertToSvg(const std::vector<uint8_t>& bytes, size_t length) {
    std::string contents(reinterpret_cast<const char*>(bytes.data()), length);
    generatorOptions options{};
    char emptyNamespace[] = "";
    options.nameSpace = emptyNamespace;
    options.verbose = false;
    // Images that carry both forms are drawn from their plain records, the
    // better-trodden path through the converter.
    options.emfplus = false;
    options.svgDelimiter = true;
    char* out = nullptr;
    size_t outLength = 0;
    const int done = emf2svg(contents.data(), contents.size(), &out, &outLength, &options);
    QByteArray svg;
    if (done == 1 && out && outLength > 0 && outLength <= kMaxSvgBytes)
        svg = QByteArray(out, static_cast<qsizetype>(outLength));
    std::free(out);
    return svg;
}

class SvgMetafilePicture final : public MetafilePicture {
public:
    explicit SvgMetafilePicture(std::unique_ptr<QSvgRenderer> renderer) : renderer_(std::move(renderer)) {}

    // Playing an image maps its frame onto the rectangle, whatever its
    // proportions; nothing of it reaches outside the rectangle. The SVG
    // renderer smooths its edges itself, which a scaled-down page needs.
    void Draw(QPainter& painter, const TRect& rect) const override {
        if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
        const QRectF target = ToQRectF(rect);
        painter.save();
        painter.setClipRect(target, Qt::IntersectClip);
        renderer_->render(&painter, target);
        painter.restore();
    }

private:
    std::unique_ptr<QSvgRenderer> renderer_;
};

}  // namespace

// The font configuration belongs to the whole process, and the toolkit
// keeps patterns from its caches for as long as it runs. The converter
// finalises the configuration after every image with text, which frees
// those caches under the toolkit and trips the font library's own check
// that none is still in use, aborting the program. Defined here, the
// converter's call lands on this instead; the system frees it all at exit.
extern "C" void FcFini() {}

std::unique_ptr<MetafilePicture> MetafilePicture::FromEmf(const std::vector<uint8_t>& bytes) {
    const std::optional<EmfLayout> layout = ScanEmf(bytes);
    if (!layout) return nullptr;
    // The program's own pages are played directly, which keeps their text
    // as text on a printer; other images go through the converter.
    if (auto played = EmfPlayback::FromRecords(bytes, *layout)) return played;
    const QByteArray svg = ConvertToSvg(bytes, layout->length);
    if (svg.isEmpty()) return nullptr;
    // The converter's coordinates start at the bounds' top left.
    const DrawingReach reach = ReachOf(*layout);
    const QRectF area(reach.left - layout->boundsLeft, reach.top - layout->boundsTop, reach.right - reach.left,
                      reach.bottom - reach.top);
    if (!SvgStaysWithin(svg, area)) return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>(svg);
    if (!renderer->isValid()) return nullptr;
    // The converter's origin is the top left of the image's bounds, in
    // pixels of the reference device; the frame is what a player stretches.
    // Its strokes are centred on the pixel edges where the image's pixels
    // start; half a pixel across puts them on the pixels themselves.
    renderer->setViewBox(QRectF(layout->frameLeft - layout->boundsLeft - 0.5, layout->frameTop - layout->boundsTop - 0.5,
                                layout->frameWidth, layout->frameHeight));
    renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
    return std::make_unique<SvgMetafilePicture>(std::move(renderer));
}
