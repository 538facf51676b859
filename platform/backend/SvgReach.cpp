#include "platform/backend/SvgReach.h"

#include <QTransform>
#include <QXmlStreamReader>
#include <algorithm>
#include <iterator>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A number of an attribute value, with the letter last seen before it
// (path data's command; 0 before any).
struct Number {
    char command;
    double value;
};

// The numbers of an attribute value, in order; separators between them
// are skipped. None when a number does not read as a finite one.
std::optional<std::vector<Number>> ReadNumbers(std::string_view value) {
    std::vector<Number> numbers;
    char command = 0;
    const char* at = value.data();
    const char* end = at + value.size();
    while (at < end) {
        const char c = *at;
        const bool starts = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
        if (!starts) {
            if (IsLetter(c)) command = c;
            ++at;
            continue;
        }
        if (c == '+') ++at;
        double number = 0;
        const auto [next, error] = std::from_chars(at, end, number);
        if (error == std::errc::result_out_of_range || (error == std::errc() && !std::isfinite(number))) return std::nullopt;
        if (error != std::errc()) {
            ++at;
            continue;
        }
        numbers.push_back({command, number});
        at = next;
    }
    return numbers;
}

std::optional<std::vector<double>> NumbersOf(std::string_view value) {
    const auto numbers = ReadNumbers(value);
    if (!numbers) return std::nullopt;
    std::vector<double> values;
    values.reserve(numbers->size());
    for (const Number& number : *numbers) values.push_back(number.value);
    return values;
}

// The transform of a transform attribute, its parts applied right to left
// as SVG has them; none for a part the converter never writes.
std::optional<QTransform> TransformOf(std::string_view value) {
    QTransform result;
    size_t at = 0;
    while (at < value.size()) {
        const size_t open = value.find('(', at);
        if (open == std::string_view::npos) break;
        const size_t close = value.find(')', open);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view name = value.substr(at, open - at);
        while (!name.empty() && (IsSpace(name.front()) || name.front() == ',')) name.remove_prefix(1);
        while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
        const auto args = NumbersOf(value.substr(open + 1, close - open - 1));
        if (!args) return std::nullopt;
        const std::vector<double>& a = *args;
        QTransform part;
        if (name == "matrix" && a.size() == 6) {
            part = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (name == "translate" && (a.size() == 1 || a.size() == 2)) {
            part.translate(a[0], a.size() == 2 ? a[1] : 0);
        } else if (name == "scale" && (a.size() == 1 || a.size() == 2)) {
            part.scale(a[0], a.size() == 2 ? a[1] : a[0]);
        } else if (name == "rotate" && (a.size() == 1 || a.size() == 3)) {
            const double cx = a.size() == 3 ? a[1] : 0;
            const double cy = a.size() == 3 ? a[2] : 0;
            part.translate(cx, cy).rotate(a[0]).translate(-cx, -cy);
        } else {
            return std::nullopt;
        }
        // QTransform maps row vectors: the later part applies first.
        result = part * result;
        at = close + 1;
    }
    return result;
}

struct Attribute {
    std::string name;
    std::string value;
};

// The attributes of one element that hold geometry or transform it.
struct Tag {
    std::vector<Attribute> attributes;
};

Tag TagOf(const QXmlStreamAttributes& attributes) {
    static constexpr std::string_view kRead[] = {"transform", "d",  "points", "x",     "y",      "cx", "cy", "r",
                                                 "rx",        "ry", "x1",     "y1",    "x2",     "y2", "width", "height"};
    Tag tag;
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (!attribute.namespaceUri().isEmpty()) continue;
        const std::string name = attribute.name().toString().toStdString();
        if (std::find(std::begin(kRead), std::end(kRead), name) == std::end(kRead)) continue;
        tag.attributes.push_back({name, attribute.value().toString().toStdString()});
    }
    return tag;
}

// Path data as the converter writes it: absolute moves, lines, curves and
// arcs. Every pair is a point, except an arc's radii (an extent), its
// angle and its flags.
bool PathWithin(std::string_view data, const QTransform& toArea, const QRectF& area) {
    const auto numbers = ReadNumbers(data);
    if (!numbers) return false;
    const std::vector<Number>& n = *numbers;
    auto within = [&](size_t i) { return area.contains(toArea.map(QPointF(n[i].value, n[i + 1].value))); };
    size_t i = 0;
    while (i < n.size()) {
        const char command = n[i].command;
        if (command == 'A') {
            if (i + 7 > n.size()) return false;
            const QPointF radii = toArea.map(QPointF(n[i].value, n[i + 1].value)) - toArea.map(QPointF(0, 0));
            if (std::abs(radii.x()) > area.width() || std::abs(radii.y()) > area.height()) return false;
            if (!within(i + 5)) return false;
            i += 7;
        } else if (command == 'M' || command == 'L' || command == 'C' || command == 'Q' || command == 'S' ||
                   command == 'T') {
            if (i + 2 > n.size() || !within(i)) return false;
            i += 2;
        } else {
            return false;  // relative or one-axis commands, which the converter does not write
        }
    }
    return true;
}

double FirstNumber(const Tag& tag, std::string_view name, bool& sound) {
    for (const Attribute& attribute : tag.attributes) {
        if (attribute.name != name) continue;
        const auto numbers = NumbersOf(attribute.value);
        if (!numbers) sound = false;
        return numbers && !numbers->empty() ? numbers->front() : 0;
    }
    return 0;
}

bool ElementWithin(const Tag& tag, const QTransform& toArea, const QRectF& area) {
    bool sound = true;
    auto number = [&](std::string_view name) { return FirstNumber(tag, name, sound); };
    for (const Attribute& attribute : tag.attributes) {
        if (attribute.name == "d" && !PathWithin(attribute.value, toArea, area)) return false;
        if (attribute.name == "points") {
            const auto n = NumbersOf(attribute.value);
            if (!n) return false;
            for (size_t i = 0; i + 1 < n->size(); i += 2)
                if (!area.contains(toArea.map(QPointF((*n)[i], (*n)[i + 1])))) return false;
        }
    }
    const double x = number("x"), y = number("y"), cx = number("cx"), cy = number("cy");
    const double rx = number("rx") + number("r"), ry = number("ry") + number("r");
    // A box's far corner and an ellipse's bounding corners stand for the
    // figure's extent.
    const QPointF points[] = {{x, y},
                              {x + number("width"), y + number("height")},
                              {cx - rx, cy - ry},
                              {cx + rx, cy + ry},
                              {number("x1"), number("y1")},
                              {number("x2"), number("y2")}};
    for (const QPointF& point : points)
        if (!area.contains(toArea.map(point))) return false;
    return sound;
}

}  // namespace

bool SvgStaysWithin(const QByteArray& svg, const QRectF& area) {
    // Read as the SVG renderer reads it, so that nothing it draws escapes
    // the check; what it cannot read it draws nothing of either.
    QXmlStreamReader reader(svg);
    std::vector<QTransform> groups{QTransform()};
    bool root = true;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (reader.name() == QLatin1String("g") && groups.size() > 1) groups.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const Tag tag = TagOf(reader.attributes());
        QTransform toArea = groups.back();
        for (const Attribute& attribute : tag.attributes) {
            if (attribute.name != "transform") continue;
            const std::optional<QTransform> own = TransformOf(attribute.value);
            if (!own) return false;
            toArea = *own * toArea;
        }
        if (reader.name() == QLatin1String("g")) groups.push_back(toArea);
        // The document's own size is the bounds', replaced by the frame.
        if (!root && !ElementWithin(tag, toArea, area)) return false;
        root = false;
    }
    return !reader.hasError();
}
