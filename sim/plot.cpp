#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "event_log.h"
#include "output.h"
#include "view_fields.h"

namespace corvane::sim {

namespace {

// Page layout in pixels. The top of the plot moves down by the rows of labels above it, the page
// grows by the rows of the cab strip under it, and the plot widens with a long drive.
constexpr double plotLeft = 80, plotHeight = 420;
constexpr double plotWidthLeast = 760;  // the width of a drive up to metresPerPixel * 760
constexpr double metresPerPixel = 2.5;  // at most, so that 20 m between beacons stay apart
constexpr double rightMargin = 260;     // the cab strip's names and the legend, right of the plot
constexpr double headTop = 56;          // below the subtitle: the first row of beacon labels
constexpr double labelRow = 14;         // one row of beacon labels
constexpr double stripRow = 15;         // one row of the cab strip

constexpr const char* speedColour = "#1f5fbf";
constexpr const char* limitColour = "#e07b00";
constexpr const char* emergencyColour = "#e8433a";
constexpr const char* serviceColour = "#f2b134";
constexpr const char* beaconColour = "#555555";
constexpr const char* standColour = "#2a8f3c";
constexpr const char* inkColour = "#222";
constexpr const char* permittedColour = "#b0002a";
constexpr const char* causeColour = "#b0002a";
constexpr const char* failedColour = "#d62728";

// The colour of each system's beacons, lamps and sounds.
constexpr const char* systemColours[] = {"#7d3c98", "#117a8b", "#8b5a2b"};  // Ps, P, Sn
constexpr const char* ebColour = "#555555";
const char* colourOf(BeaconSystem s) { return systemColours[static_cast<int>(s)]; }

// One colour per run of a sweep, in turn.
constexpr const char* runColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                      "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// A step of 1, 2 or 5 times a power of ten, at least RAW.
double niceStep(double raw) {
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw * 0.999) return m * power;
    }
    return 10.0 * power;
}

struct Axis {
    double low, high, step;
    double pixelLow, pixelHigh;
    double map(double v) const { return pixelLow + (v - low) / (high - low) * (pixelHigh - pixelLow); }
};

Axis makeAxis(double low, double high, int ticks, double pixelLow, double pixelHigh) {
    if (!(high > low)) high = low + 1.0;
    double step = niceStep((high - low) / ticks);
    double a = std::floor(low / step + 1e-9) * step;
    double b = std::ceil(high / step - 1e-9) * step;
    if (b <= a) b = a + step;
    return Axis{a, b, step, pixelLow, pixelHigh};
}

// The page being drawn: the SVG text so far, and the two axes that put positions (m) and
// speeds (km/h) on it. Each layer below draws one kind of thing in its own group.
struct Canvas {
    Axis x, y;
    std::string svg;
    // The plot's top, bottom and right, the cab strip's (equal without one), the page's size.
    double top = 0, bottom = 0, right = 0, stripTop = 0, stripBottom = 0, height = 0, pageWidth = 0;

    double px(double positionM) const { return x.map(positionM); }
    double py(double speedKmh) const { return y.map(speedKmh); }

    void open(const char* id, const std::string& attributes = {}) {
        svg += "<g id=\"" + std::string(id) + "\"" + (attributes.empty() ? "" : " " + attributes) + ">\n";
    }
    void close() { svg += "</g>\n"; }
    void line(double x1, double y1, double x2, double y2, const std::string& attributes = {}) {
        svg += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\"" +
               (attributes.empty() ? "" : " " + attributes) + "/>";
    }
    void rect(double left, double upper, double width, double tall, const std::string& attributes) {
        svg += "<rect x=\"" + num(left) + "\" y=\"" + num(upper) + "\" width=\"" + num(width) + "\" height=\"" +
               num(tall) + "\" " + attributes + "/>";
    }
    // TEXT is markup: escape what comes from outside.
    void text(double left, double baseline, const std::string& text, const std::string& attributes = {}) {
        svg += "<text x=\"" + num(left) + "\" y=\"" + num(baseline) + "\"" +
               (attributes.empty() ? "" : " " + attributes) + ">" + text + "</text>";
    }
    // A polyline of the points, leaving out points closer than half a pixel to the last kept.
    void polyline(const std::vector<std::pair<double, double>>& points, const std::string& stroke) {
        svg += "<polyline fill=\"none\" " + stroke + " stroke-linejoin=\"round\" points=\"";
        double lastX = -1e9, lastY = -1e9;
        for (size_t k = 0; k < points.size(); ++k) {
            auto [px, py] = points[k];
            bool last = k + 1 == points.size();
            if (!last && std::fabs(px - lastX) < 0.5 && std::fabs(py - lastY) < 0.5) continue;
            svg += num(px) + "," + num(py) + " ";
            lastX = px;
            lastY = py;
        }
        if (svg.back() == ' ') svg.pop_back();
        svg += "\"/>\n";
    }
};

std::string stroke(const char* colour, double width, const char* dash = nullptr) {
    return "stroke=\"" + std::string(colour) + "\" stroke-width=\"" + num(width) + "\"" +
           (dash != nullptr ? std::string(" stroke-dasharray=\"") + dash + "\"" : std::string());
}

// The axes that hold every sample and beacon of the runs; the speed axis is placed on the page
// by layOut.
Canvas makeCanvas(const std::vector<const Plot*>& plots) {
    double xMin = 0, xMax = 0, vMin = 0, vMax = 10;
    bool first = true;
    auto include = [&](double x) {
        xMin = first ? x : std::min(xMin, x);
        xMax = first ? x : std::max(xMax, x);
        first = false;
    };
    for (const Plot* plot : plots) {
        for (const Plot::Sample& s : plot->samples()) {
            include(s.x);
            vMin = std::min(vMin, static_cast<double>(s.speed));
            vMax = std::max({vMax, static_cast<double>(s.speed), plot->limitSpeed(s.limitBar)});
            if (!std::isnan(s.permitted)) vMax = std::max(vMax, s.permitted);
        }
        for (const Plot::Passed& b : plot->beacons()) include(b.x);
        for (const Plot::Mark& m : plot->marks()) include(m.x);
    }
    Canvas c;
    c.right = plotLeft + std::max(plotWidthLeast, (xMax - xMin) / metresPerPixel);
    c.pageWidth = c.right + rightMargin;
    const int xTicks = static_cast<int>(std::lround((c.right - plotLeft) / 76));
    c.x = makeAxis(xMin, xMax, xTicks, plotLeft, c.right);
    c.y = makeAxis(vMin, vMax * 1.05, 8, 0, 0);
    return c;
}

// Puts the plot below LABELROWS rows of beacon labels and the cab strip of STRIPROWS rows
// under it; LEGENDHEIGHT is what the legend beside the plot needs from the plot's top.
void layOut(Canvas& c, int labelRows, int stripRows, double legendHeight) {
    c.top = headTop + labelRows * labelRow + 8;
    c.bottom = c.top + plotHeight;
    c.y.pixelLow = c.bottom;
    c.y.pixelHigh = c.top;
    c.stripTop = c.bottom + (stripRows > 0 ? 30 : 0);
    c.stripBottom = c.stripTop + stripRows * stripRow;
    c.height = std::max(c.stripBottom + (stripRows > 0 ? 50 : 60), c.top + legendHeight);
}

// --- Labels above the plot: beacons, targets and limit points, causes of interventions and the
// driver's keys. Each goes in the lowest row where it fits beside the labels already there, and
// is joined to its place by a leader line that crosses no other label. ---

struct Label {
    enum class Kind : uint8_t { beacon, mark, point } kind;
    double px;
    std::string text;
    std::string title;  // the beacon as the event log names it, or the mark's whole text
    const char* colour;
    double speed = 0;  // of a point: where on the plot (a cause on the speed curve, a key)
    int row = 0;
    bool leftOfLine = false;  // ends at the line: no room to its right
};

// About the width of TEXT at 11 px.
double textWidth(const std::string& text) {
    size_t chars = 0;
    for (char ch : text) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;  // UTF-8 characters
    return 6.3 * static_cast<double>(chars);
}

std::vector<Label> beaconLabels(const Canvas& c, const std::vector<const Plot*>& plots) {
    std::vector<Label> labels;
    std::vector<std::pair<double, BeaconRecord>> drawn;
    for (const Plot* plot : plots) {
        for (const Plot::Passed& b : plot->beacons()) {
            // The same beacon passed again (backing up, or by another run of a sweep) is drawn once.
            auto same = [&](const std::pair<double, BeaconRecord>& d) {
                return d.first == b.x && d.second.type == b.beacon.type && d.second.signal == b.beacon.signal &&
                       d.second.optional == b.beacon.optional;
            };
            if (std::any_of(drawn.begin(), drawn.end(), same)) continue;
            drawn.emplace_back(b.x, b.beacon);
            const std::vector<BeaconMeaning> meanings = beaconMeanings(b.beacon, plot->systems());
            Label label{Label::Kind::beacon, c.px(b.x), beaconName(meanings, b.beacon),
                        describeBeacon(b.beacon) + " at " + num(b.x) + " m", beaconColour};
            if (!meanings.empty()) label.colour = colourOf(meanings.front().system);
            labels.push_back(std::move(label));
        }
    }
    return labels;
}

// From right to left, each label in the lowest row where it fits left of the labels already
// there and where no label in a row below reaches over its beacon: leader lines then cross
// no label.
void placeLabels(const Canvas& c, std::vector<Label>& labels) {
    // From right to left, each label in the lowest row where it overlaps no label, covers no
    // leader of a label placed higher, and below every row whose labels reach over its own
    // line: leader lines then cross no label. A label that finds no such row to the right of its
    // line tries the left of it.
    std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.px < b.px; });
    struct Span {
        double left, right;
    };
    struct Leader {
        double px;
        size_t row;
    };
    std::vector<std::vector<Span>> rows;
    std::vector<Leader> leaders;
    auto rowFor = [&](const Span& span, double px) -> std::optional<size_t> {
        auto clear = [&](size_t row) {
            const bool overlaps = std::any_of(rows[row].begin(), rows[row].end(), [&](const Span& o) {
                return span.left < o.right + 8 && o.left < span.right + 8;
            });
            const bool covers = std::any_of(leaders.begin(), leaders.end(), [&](const Leader& l) {
                return l.row > row && span.left - 4 <= l.px && l.px <= span.right + 4;
            });
            return !overlaps && !covers;
        };
        for (size_t row = 0; row < rows.size(); ++row) {
            if (clear(row)) return row;
            const bool reaches = std::any_of(rows[row].begin(), rows[row].end(),
                                             [&](const Span& o) { return o.left <= px && px <= o.right; });
            if (reaches) return std::nullopt;  // a row above would put the leader through this one
        }
        return rows.size();
    };
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        Label& label = *it;
        const double width = textWidth(label.text);
        const Span right{label.px + 3, label.px + 3 + width}, left{label.px - 3 - width, label.px - 3};
        label.leftOfLine = right.right > c.pageWidth - 8;
        std::optional<size_t> row = rowFor(label.leftOfLine ? left : right, label.px);
        if (!row && !label.leftOfLine) {
            label.leftOfLine = true;
            row = rowFor(left, label.px);
        }
        if (!row) row = rows.size();
        if (*row == rows.size()) rows.emplace_back();
        rows[*row].push_back(label.leftOfLine ? left : right);
        leaders.push_back({label.px, *row});
        label.row = static_cast<int>(*row);
    }
}

int labelRows(const std::vector<Label>& labels) {
    int rows = 0;
    for (const Label& l : labels) rows = std::max(rows, l.row + 1);
    return rows;
}

// Each beacon: a dashed line over the plot (and, faint, over the cab strip), a leader up to its
// label, and the label. A mark (target, limit point, P end) has a solid thin line; a point (a
// cause, a key) a dotted leader from the point on the plot. GROUP: the labels of that kind.
void drawLabels(Canvas& c, const std::vector<Label>& labels, const char* group, bool beacons) {
    c.open(group, "font-size=\"11\"");
    for (const Label& l : labels) {
        if ((l.kind == Label::Kind::beacon) != beacons) continue;
        const double baseline = c.top - 8 - l.row * labelRow;
        c.svg += "<g><title>" + escapeXml(l.title) + "</title>";
        if (l.kind == Label::Kind::point) {
            c.line(l.px, c.py(l.speed), l.px, c.top, stroke(l.colour, 0.8, "1,2"));
        } else {
            c.line(l.px, c.top, l.px, c.bottom,
                   stroke(l.colour, l.kind == Label::Kind::beacon ? 1.2 : 0.9,
                          l.kind == Label::Kind::beacon ? "5,4" : nullptr));
        }
        if (c.stripBottom > c.stripTop && l.kind != Label::Kind::point) {
            c.line(l.px, c.stripTop, l.px, c.stripBottom, stroke(l.colour, 0.8, "2,3"));
        }
        c.line(l.px, c.top, l.px, baseline + 2, stroke(l.colour, 0.8));
        c.text(l.leftOfLine ? l.px - 3 : l.px + 3, baseline, escapeXml(l.text),
               "fill=\"" + std::string(l.colour) + "\"" + (l.leftOfLine ? " text-anchor=\"end\"" : ""));
        c.svg += "</g>\n";
    }
    c.close();
}

// --- The cab strip ---

// The lamps and sounds the strip can show, in its order: Ps, P, Sn, then EB.
struct CabElement {
    int index;
    bool sound;
    const char* colour;
};
constexpr CabElement cabElements[] = {
    {11, false, systemColours[0]}, {12, false, systemColours[0]}, {13, false, systemColours[0]},
    {14, false, systemColours[0]}, {15, false, systemColours[0]}, {10, true, systemColours[0]},
    {11, true, systemColours[0]},  {12, true, systemColours[0]},  {13, true, systemColours[0]},
    {2, false, systemColours[1]},  {3, false, systemColours[1]},  {4, false, systemColours[1]},
    {5, false, systemColours[1]},  {6, false, systemColours[1]},  {2, true, systemColours[1]},
    {23, true, systemColours[1]},  {4, true, systemColours[1]},   {6, true, systemColours[1]},
    {7, true, systemColours[1]},   {0, false, systemColours[2]},  {1, false, systemColours[2]},
    {0, true, systemColours[2]},   {1, true, systemColours[2]},   {20, true, systemColours[2]},
    {21, true, systemColours[2]},  {22, true, systemColours[2]},  {10, false, ebColour},
    {3, true, ebColour},
};

// A stretch of the strip: a lamp lit or blinking, a sound playing in a loop.
struct Stretch {
    double from, to;
    bool blinking;
};

// The stretches where a lamp was lit: lit spells less than 500 ms apart make one blinking
// stretch. A lamp still lit at the end runs to the end.
std::vector<Stretch> litStretches(const std::vector<Plot::Change>& changes, double endX) {
    struct Spell {
        double from, to;
        int32_t fromMs, toMs;
    };
    std::vector<Spell> spells;
    for (size_t k = 0; k < changes.size(); ++k) {
        if (changes[k].value == 0) continue;
        size_t off = k + 1;
        while (off < changes.size() && changes[off].value != 0) ++off;
        const bool ends = off < changes.size();
        spells.push_back(
            {changes[k].x, ends ? changes[off].x : endX, changes[k].timeMs, ends ? changes[off].timeMs : INT32_MAX});
        k = off;
    }
    // Short spells close together are blinking; a long one is lit, even right after blinking.
    auto isShort = [](const Spell& s) { return static_cast<int64_t>(s.toMs) - s.fromMs <= 600; };
    std::vector<Stretch> stretches;
    for (size_t k = 0; k < spells.size();) {
        Stretch s{spells[k].from, spells[k].to, false};
        size_t next = k + 1;
        while (isShort(spells[k]) && next < spells.size() && isShort(spells[next]) &&
               static_cast<int64_t>(spells[next].fromMs) - spells[next - 1].toMs <= 500) {
            s.to = spells[next].to;
            s.blinking = true;
            ++next;
        }
        stretches.push_back(s);
        k = next;
    }
    return stretches;
}

// The rows the strip needs: the elements the run used.
std::vector<CabElement> usedElements(const Plot& plot) {
    std::vector<CabElement> used;
    for (const CabElement& e : cabElements) {
        const auto& changes = e.sound ? plot.sounds() : plot.lamps();
        auto found = changes.find(e.index);
        if (found == changes.end()) continue;
        // A sound counts once it is started; a lamp once it is lit.
        const bool counts = std::any_of(found->second.begin(), found->second.end(), [&](const Plot::Change& ch) {
            return e.sound ? ch.value == 1 || ch.value == 0 : ch.value != 0;
        });
        if (counts) used.push_back(e);
    }
    return used;
}

void drawCabStrip(Canvas& c, const Plot& plot, const std::vector<CabElement>& rows) {
    if (rows.empty()) return;
    c.open("cab", "font-size=\"11\" fill=\"#222\"");
    c.svg += "<text transform=\"translate(" + num(plotLeft - 14) + "," + num((c.stripTop + c.stripBottom) / 2) +
             ") rotate(-90)\" font-size=\"12\" text-anchor=\"middle\">cab</text>\n";
    c.rect(plotLeft, c.stripTop, c.right - plotLeft, c.stripBottom - c.stripTop,
           "fill=\"none\" stroke=\"#bbb\" stroke-width=\"1\"");
    c.svg += "\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        const CabElement& e = rows[r];
        const double top = c.stripTop + static_cast<double>(r) * stripRow, mid = top + stripRow / 2;
        if (r > 0) c.line(plotLeft, top, c.right, top, "stroke=\"#e4e4e4\" stroke-width=\"1\"");
        const std::string name = e.sound ? soundName(e.index) : panelName(e.index);
        const std::string element = (e.sound ? "sound " : "panel ") + std::to_string(e.index);
        c.svg += "<g class=\"" + std::string(e.sound ? "sound" : "lamp") + "\"><title>" + escapeXml(name) + " (" +
                 element + ")</title>";
        c.text(c.right + 8, mid + 4, escapeXml(name) + " \u00b7 " + element, "fill=\"" + std::string(e.colour) + "\"");
        if (!e.sound) {
            for (const Stretch& s : litStretches(plot.lamps().at(e.index), plot.endX())) {
                double a = c.px(std::min(s.from, s.to)), b = c.px(std::max(s.from, s.to));
                if (b - a < 3) b = a + 3;
                const std::string fill = s.blinking ? "url(#blink-" + std::string(e.colour + 1) + ")" : e.colour;
                c.rect(a, top + 3, b - a, stripRow - 6,
                       "class=\"" + std::string(s.blinking ? "blinking" : "lit") + "\" fill=\"" + fill +
                           "\" stroke=\"" + e.colour + "\" stroke-width=\"0.8\"");
            }
        } else {
            const std::vector<Plot::Change>& commands = plot.sounds().at(e.index);
            for (size_t k = 0; k < commands.size(); ++k) {
                const double px = c.px(commands[k].x);
                if (commands[k].value == 1) {
                    // A one-shot start: a tick with a head.
                    c.svg += "<path class=\"once\" d=\"M" + num(px) + "," + num(top + 2) + " l4,0 l-4,5 l-4,-5 z M" +
                             num(px) + "," + num(top + 7) + " L" + num(px) + "," + num(top + stripRow - 2) +
                             "\" fill=\"" + e.colour + "\" stroke=\"" + e.colour + "\" stroke-width=\"1.2\"/>";
                } else if (commands[k].value == 0) {
                    // Playing in a loop until the next command.
                    const double to = k + 1 < commands.size() ? c.px(commands[k + 1].x) : c.px(plot.endX());
                    c.rect(px, mid - 2, std::max(to - px, 3.0), 4,
                           "class=\"loop\" fill=\"" + std::string(e.colour) + "\" fill-opacity=\"0.6\"");
                }
            }
        }
        c.svg += "</g>\n";
    }
    c.close();
}

// Diagonal stripes for blinking lamps, one pattern per colour.
void drawPatterns(Canvas& c) {
    c.svg += "<defs>";
    for (const char* colour : {systemColours[0], systemColours[1], systemColours[2], ebColour}) {
        c.svg += "<pattern id=\"blink-" + std::string(colour + 1) +
                 "\" patternUnits=\"userSpaceOnUse\" width=\"6\" height=\"6\" patternTransform=\"rotate(45)\">"
                 "<rect width=\"3\" height=\"6\" fill=\"" +
                 colour + "\"/></pattern>";
    }
    c.svg += "</defs>\n";
}

// --- The layers, from the bottom up. ---

void drawPage(Canvas& c, const std::string& title, const std::string& subtitle) {
    c.svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    c.svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(c.pageWidth) + "\" height=\"" + num(c.height) +
             "\" viewBox=\"0 0 " + num(c.pageWidth) + " " + num(c.height) +
             "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    c.svg += "<title>" + escapeXml(title) + "</title>\n";
    c.svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    drawPatterns(c);
    c.text(plotLeft, 26, escapeXml(title), "font-size=\"18\" font-weight=\"bold\"");
    c.svg += "\n";
    c.text(plotLeft, 44, escapeXml(subtitle), "font-size=\"12\" fill=\"#444\"");
    c.svg += "\n";
}

// Stretches of imposed braking, as bands over the whole height.
void drawBraking(Canvas& c, const std::vector<Plot::Sample>& samples) {
    c.open("braking");
    for (size_t k = 0; k < samples.size();) {
        Braking kind = samples[k].braking;
        if (kind == Braking::None) {
            ++k;
            continue;
        }
        double from = samples[k > 0 ? k - 1 : 0].x, to = samples[k].x;
        while (k < samples.size() && samples[k].braking == kind) to = samples[k++].x;
        double a = c.px(std::min(from, to)), b = c.px(std::max(from, to));
        if (b - a < 2) b = a + 2;
        c.rect(a, c.top, b - a, c.bottom - c.top,
               "fill=\"" + std::string(kind == Braking::Emergency ? emergencyColour : serviceColour) +
                   "\" fill-opacity=\"0.22\"");
        c.svg += "\n";
    }
    c.close();
}

// Ticks of an axis: each value with its label text.
template <typename Draw>
void eachTick(const Axis& axis, Draw draw) {
    char label[32];
    for (double v = axis.low; v <= axis.high + axis.step * 1e-6; v += axis.step) {
        std::snprintf(label, sizeof label, "%g", std::fabs(v) < axis.step * 1e-6 ? 0.0 : v);
        draw(v, std::string(label));
    }
}

void drawGrid(Canvas& c) {
    c.open("grid", "stroke=\"#dddddd\" stroke-width=\"1\"");
    eachTick(c.x, [&](double v, const std::string&) {
        c.line(c.px(v), c.top, c.px(v), c.bottom);
        if (c.stripBottom > c.stripTop) c.line(c.px(v), c.stripTop, c.px(v), c.stripBottom);
        c.svg += "\n";
    });
    eachTick(c.y, [&](double v, const std::string&) {
        c.line(plotLeft, c.py(v), c.right, c.py(v));
        c.svg += "\n";
    });
    c.close();
    c.open("ticks", "font-size=\"12\" fill=\"#222\"");
    eachTick(c.x, [&](double v, const std::string& label) {
        c.text(c.px(v), c.bottom + 18, label, "text-anchor=\"middle\"");
        if (c.stripBottom > c.stripTop) c.text(c.px(v), c.stripBottom + 16, label, "text-anchor=\"middle\"");
        c.svg += "\n";
    });
    eachTick(c.y, [&](double v, const std::string& label) {
        c.text(plotLeft - 8, c.py(v) + 4, label, "text-anchor=\"end\"");
        c.svg += "\n";
    });
    c.close();
    const double axisLabel = c.stripBottom > c.stripTop ? c.stripBottom + 38 : c.bottom + 42;
    c.text((plotLeft + c.right) / 2, axisLabel, "train position (m)", "font-size=\"14\" text-anchor=\"middle\"");
    c.svg += "\n<text transform=\"translate(" + num(plotLeft - 50) + "," + num((c.top + c.bottom) / 2) +
             ") rotate(-90)\" font-size=\"14\" text-anchor=\"middle\">speed (km/h)</text>\n";
}

// The limit bar as a speed; the bar holds its value until the next frame, so it is drawn as
// steps.
std::vector<std::pair<double, double>> limitPoints(const Canvas& c, const Plot& plot) {
    std::vector<std::pair<double, double>> points;
    const std::vector<Plot::Sample>& samples = plot.samples();
    for (size_t k = 0; k < samples.size(); ++k) {
        double px = c.px(samples[k].x);
        if (k > 0 && samples[k].limitBar != samples[k - 1].limitBar) {
            points.emplace_back(px, c.py(plot.limitSpeed(samples[k - 1].limitBar)));
        }
        points.emplace_back(px, c.py(plot.limitSpeed(samples[k].limitBar)));
    }
    return points;
}

// The speed the bar shows, written over each level it holds for long enough to read.
void drawLimitLabels(Canvas& c, const Plot& plot) {
    const std::vector<Plot::Sample>& samples = plot.samples();
    for (size_t k = 0; k < samples.size();) {
        size_t end = k;
        while (end + 1 < samples.size() && samples[end + 1].limitBar == samples[k].limitBar) ++end;
        const double a = c.px(samples[k].x), b = c.px(samples[end].x);
        if (std::fabs(b - a) >= 80 && samples[k].limitBar > 0) {
            char text[48];
            std::snprintf(text, sizeof text, "%g km/h",
                          std::floor(plot.limitSpeed(samples[k].limitBar) * 10 + 0.5) / 10);
            c.text(std::min(a, b) + 4, c.py(plot.limitSpeed(samples[k].limitBar)) - 5, text,
                   "font-size=\"11\" fill=\"" + std::string(limitColour) + "\"");
            c.svg += "\n";
        }
        k = end + 1;
    }
}

std::vector<std::pair<double, double>> speedPoints(const Canvas& c, const Plot& plot) {
    std::vector<std::pair<double, double>> points;
    for (const Plot::Sample& s : plot.samples()) points.emplace_back(c.px(s.x), c.py(s.speed));
    return points;
}

// The driver's key presses, on the speed curve; presses at one spot share one label, placed
// with the others above the plot.
std::vector<Label> keyLabels(const Canvas& c, const std::vector<Plot::Key>& keys) {
    std::vector<Label> labels;
    for (size_t k = 0; k < keys.size();) {
        const double px = c.px(keys[k].x), speed = keys[k].speed;
        std::string keysText = describeKey(keys[k].key);
        size_t next = k + 1;
        for (;
             next < keys.size() && std::fabs(c.px(keys[next].x) - px) < 2 && std::fabs(keys[next].speed - speed) < 0.5;
             ++next) {
            if (keys[next].key != keys[next - 1].key) keysText += ", " + describeKey(keys[next].key);
        }
        k = next;
        labels.push_back({Label::Kind::point, px, keysText, keysText, inkColour, speed});
    }
    return labels;
}

void drawKeys(Canvas& c, const std::vector<Plot::Key>& keys) {
    c.open("keys", "fill=\"#222\"");
    for (const Plot::Key& k : keys) {
        c.svg += "<path d=\"M" + num(c.px(k.x)) + "," + num(c.py(k.speed) - 6) + " l5,6 l-5,6 l-5,-6 z\"/>";
    }
    c.close();
}

// Targets, limit points and the P end as marks; where each intervention began, with its cause.
std::vector<Label> markLabels(const Canvas& c, const Plot& plot) {
    std::vector<Label> labels;
    for (const Plot::Mark& m : plot.marks()) {
        labels.push_back({Label::Kind::mark, c.px(m.x), m.text, m.text + " at " + num(m.x) + " m", colourOf(m.system)});
    }
    for (const Plot::Mark& m : plot.causes()) {
        labels.push_back({Label::Kind::point, c.px(m.x), m.text, m.text, causeColour, m.speed});
    }
    return labels;
}

void drawCauses(Canvas& c, const Plot& plot) {
    c.open("causes", "fill=\"" + std::string(causeColour) + "\"");
    for (const Plot::Mark& m : plot.causes()) {
        c.svg += "<circle cx=\"" + num(c.px(m.x)) + "\" cy=\"" + num(c.py(m.speed)) + "\" r=\"3.5\"/>";
    }
    c.close();
}

// The governing permitted speed as the module supervised it, frame by frame; broken where the
// module offered none.
void drawPermitted(Canvas& c, const Plot& plot) {
    c.open("permitted");
    std::vector<std::pair<double, double>> points;
    auto flush = [&] {
        if (points.size() > 1) c.polyline(points, stroke(permittedColour, 1.8));
        points.clear();
    };
    for (const Plot::Sample& s : plot.samples()) {
        if (std::isnan(s.permitted)) {
            flush();
            continue;
        }
        points.emplace_back(c.px(s.x), c.py(std::min(s.permitted, c.y.high)));
    }
    flush();
    c.close();
}

// Each armed target's own pattern, lighter, cut at the top of the plot.
void drawTargetCurves(Canvas& c, const Plot& plot) {
    c.open("patterns", "stroke-opacity=\"0.45\"");
    for (const Plot::Curve& curve : plot.curves()) {
        std::vector<std::pair<double, double>> points;
        for (auto [x, v] : curve.points) points.emplace_back(c.px(x), c.py(std::min(v, c.y.high)));
        if (points.size() > 1) c.polyline(points, stroke(colourOf(curve.system), 1.2));
    }
    c.close();
}

// Where the train stood, on the position axis (and as a line over the cab strip); LABELLED
// writes the position beside each.
void drawStands(Canvas& c, const std::vector<double>& stands, const char* colour, bool labelled,
                const std::vector<Plot::Key>& keys = {}) {
    double lastRight = -1e9;
    int lift = 0;
    for (double x : stands) {
        double px = c.px(x), py = c.py(0.0);
        c.svg += "<g><title>train stands at " + num(x) + " m</title>";
        c.rect(px - 5, py - 5, 10, 10, "fill=\"" + std::string(colour) + "\"");
        if (c.stripBottom > c.stripTop) c.line(px, c.stripTop, px, c.stripBottom, stroke(colour, 1.5));
        // Beside the mark, clear of a key's label above it; a label that would run into the one
        // before goes a line higher.
        const std::string text = "stands " + num(x) + " m";
        lift = px + 8 < lastRight + 6 ? lift + 1 : 0;
        // Above a key's label at the same spot.
        const bool keyHere = std::any_of(keys.begin(), keys.end(), [&](const Plot::Key& k) {
            return std::fabs(c.px(k.x) - px) < 30 && std::fabs(c.py(k.speed) - py) < 20;
        });
        if (keyHere) lift = std::max(lift, 2);
        if (labelled) c.text(px + 8, py - 4 - 13 * lift, text);
        lastRight = px + 8 + textWidth(text);
        c.svg += "</g>\n";
    }
}

void drawFrame(Canvas& c) {
    c.rect(plotLeft, c.top, c.right - plotLeft, c.bottom - c.top, "fill=\"none\" stroke=\"#222\" stroke-width=\"1\"");
    c.svg += "\n";
}

// The legend, right of the plot, one entry below the other.
class Legend {
public:
    Legend(Canvas& c, double spacing = 22) : c_(c), spacing_(spacing), x_(c.right + 24), y_(c.top + 10) {
        c_.open("legend", "font-size=\"13\" fill=\"#222\"");
    }
    ~Legend() { c_.close(); }
    void line(const char* colour, double width, const char* dash, const std::string& text) {
        c_.line(x_, y_, x_ + 30, y_, stroke(colour, width, dash));
        label(text);
    }
    void band(const char* colour, const std::string& text) {
        c_.rect(x_, y_ - 8, 30, 16, "fill=\"" + std::string(colour) + "\" fill-opacity=\"0.35\"");
        label(text);
    }
    void square(const char* colour, const std::string& text) {
        c_.rect(x_ + 10, y_ - 5, 10, 10, "fill=\"" + std::string(colour) + "\"");
        label(text);
    }
    void dot(const char* colour, const std::string& text) {
        c_.svg += "<circle cx=\"" + num(x_ + 15) + "\" cy=\"" + num(y_) + "\" r=\"3.5\" fill=\"" + colour + "\"/>";
        label(text);
    }
    void diamond(const std::string& text) {
        c_.svg += "<path d=\"M" + num(x_ + 15) + "," + num(y_ - 6) + " l5,6 l-5,6 l-5,-6 z\" fill=\"#222\"/>";
        label(text);
    }
    void note(const std::string& text) {
        c_.text(x_, y_ + 4, text, "font-size=\"11\" fill=\"#555\"");
        c_.svg += "\n";
        y_ += 14;
    }
    void gap() { y_ += 8; }
    // A strip entry: a bar filled with FILL (a colour or a pattern).
    void swatch(const std::string& fill, const std::string& text) {
        c_.rect(x_, y_ - 5, 30, 10, "fill=\"" + fill + "\" stroke=\"" + ebColour + "\" stroke-width=\"0.8\"");
        label(text);
    }
    void tick(const char* colour, const std::string& text) {
        c_.svg += "<path d=\"M" + num(x_ + 15) + "," + num(y_ - 7) + " l4,0 l-4,5 l-4,-5 z M" + num(x_ + 15) + "," +
                  num(y_ - 2) + " L" + num(x_ + 15) + "," + num(y_ + 6) + "\" fill=\"" + colour + "\" stroke=\"" +
                  colour + "\" stroke-width=\"1.2\"/>";
        label(text);
    }
    void loop(const char* colour, const std::string& text) {
        c_.rect(x_, y_ - 2, 30, 4, "fill=\"" + std::string(colour) + "\" fill-opacity=\"0.6\"");
        label(text);
    }
    // Where the next entry would go.
    double bottom() const { return y_; }

private:
    void label(const std::string& text) {
        c_.text(x_ + 38, y_ + 4, text);
        c_.svg += "\n";
        y_ += spacing_;
    }
    Canvas& c_;
    double spacing_;
    double x_, y_;
};

// The rows a legend of N lines and M notes needs, for the page's height.
double legendHeight(int lines, int notes, double spacing = 22) { return 10 + lines * spacing + notes * 14 + 24; }

}  // namespace

void Plot::sample(double positionM, float speedKmh, int32_t limitBar, Braking braking, double permittedKmh) {
    Sample s{positionM, speedKmh, limitBar, braking, permittedKmh};
    // A run of equal samples is a straight line: keep its two ends only.
    size_t n = samples_.size();
    auto same = [&](const Sample& o) {
        return o.speed == s.speed && o.limitBar == s.limitBar && o.braking == s.braking &&
               (o.permitted == s.permitted || (std::isnan(o.permitted) && std::isnan(s.permitted)));
    };
    if (n >= 2 && same(samples_[n - 1]) && same(samples_[n - 2])) {
        samples_[n - 1].x = positionM;
        return;
    }
    samples_.push_back(s);
}

void Plot::beacon(double positionM, const BeaconRecord& beacon) { beacons_.push_back({positionM, beacon}); }

void Plot::key(double positionM, double speedKmh, int32_t key) { keys_.push_back({positionM, speedKmh, key}); }

namespace {

double fieldValue(const ModuleView& view, const char* name) { return findViewField(name)->value(view); }

// "90.00 > 88.99 + 1": the train's speed and the pattern it ran more than 1 km/h over.
std::string overPattern(const char* system, double speed, double pattern) {
    char text[80];
    std::snprintf(text, sizeof text, "%s: %.2f > %.2f + 1", system, speed, pattern);
    return text;
}

}  // namespace

double Plot::permittedSpeed(const ModuleView& view) {
    double permitted = INFINITY;
    if (fieldValue(view, "ps.on") != 0 && fieldValue(view, "ps.cutOut") == 0)
        permitted = fieldValue(view, "ps.pattern");
    if (fieldValue(view, "p.mode") != 0) permitted = std::min(permitted, fieldValue(view, "p.pattern"));
    return std::isinf(permitted) ? NAN : permitted;
}

void Plot::decisions(double positionM, float speedKmh, const ModuleView& view) {
    const std::vector<ViewTarget>& targets = viewTargets();
    if (openCurve_.empty()) {
        openCurve_.assign(targets.size(), -1);
        lastTarget_.assign(targets.size(), 0.0);
    }
    // Positions are the module's odometer values: on the chart they lie as far from the train.
    const double odometer = fieldValue(view, "odometer");
    auto onChart = [&](double at) { return positionM + (at - odometer); };
    auto mark = [&](double x, std::string text, BeaconSystem system) {
        const bool known = std::any_of(marks_.begin(), marks_.end(),
                                       [&](const Mark& m) { return m.text == text && std::fabs(m.x - x) < 0.5; });
        if (!known) marks_.push_back({x, std::move(text), system});
    };
    for (size_t t = 0; t < targets.size(); ++t) {
        const ViewTarget& target = targets[t];
        const double at = target.position->value(view);
        const BeaconSystem system = std::string_view(target.system) == "Ps" ? BeaconSystem::Ps : BeaconSystem::P;
        if (at == 0.0) {
            openCurve_[t] = -1;
        } else if (at != lastTarget_[t] || openCurve_[t] < 0) {
            std::string text = target.position->words;
            if (target.limit != nullptr) text += " " + target.limit->describe(target.limit->value(view));
            mark(onChart(at), std::move(text), system);
            curves_.push_back({system, {}});
            openCurve_[t] = static_cast<int>(curves_.size() - 1);
        }
        if (openCurve_[t] >= 0) curves_[openCurve_[t]].points.emplace_back(positionM, target.pattern->value(view));
        lastTarget_[t] = at;
    }
    const double pEnd = fieldValue(view, "p.end");
    if (pEnd != 0.0 && pEnd != lastPEnd_) mark(onChart(pEnd), "P end", BeaconSystem::P);
    lastPEnd_ = pEnd;

    // Where a brake demand began, with the numbers the module compared.
    const double v = std::fabs(speedKmh);
    const int32_t demand[4] = {
        static_cast<int32_t>(fieldValue(view, "ps.brake")), static_cast<int32_t>(fieldValue(view, "p.brake")),
        static_cast<int32_t>(fieldValue(view, "sn.state")), static_cast<int32_t>(fieldValue(view, "eb.state"))};
    auto cause = [&](std::string text) { causes_.push_back({positionM, std::move(text), BeaconSystem::Ps, v}); };
    if (demand[0] != 0 && lastDemand_[0] == 0) {
        const double pattern = fieldValue(view, "ps.pattern");
        cause(v > pattern + 1.0 ? overPattern("Ps", v, pattern) : "Ps: running against the reverser");
    }
    if (demand[1] > lastDemand_[1]) {
        const double stop = fieldValue(view, "p.stopPattern");
        cause(v > stop + 1.0                            ? overPattern("P", v, stop)
              : v > fieldValue(view, "p.pattern") + 1.0 ? overPattern("P", v, fieldValue(view, "p.pattern"))
                                                        : "P: signal at stop close ahead");
    }
    if (demand[2] == 1 && lastDemand_[2] != 1) {
        cause(lastDemand_[2] == 2 ? "Sn: alarm not confirmed in 5 s" : "Sn: emergency brake at a beacon");
    }
    if (demand[3] == 1 && lastDemand_[3] != 1) cause("EB: no driver activity for 65 s");
    std::copy(std::begin(demand), std::end(demand), lastDemand_);
}

namespace {

// The panel lamps and the sounds that the cab strip follows.
constexpr int lampIndices[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15};
constexpr int soundIndices[] = {0, 1, 2, 3, 4, 6, 7, 10, 11, 12, 13, 20, 21, 22, 23};
constexpr int soundKey = 1000;  // cabNow_ keys of sounds: soundKey + index

}  // namespace

void Plot::cab(double positionM, int32_t timeMs, const int32_t* panel, const int32_t* sound) {
    endX_ = positionM;
    endTimeMs_ = timeMs;
    for (int index : lampIndices) {
        int32_t& now = cabNow_[index];
        if (panel[index] == now) continue;
        now = panel[index];
        lamps_[index].push_back({positionM, timeMs, now});
    }
    // 2 leaves a sound as it is: it follows every start of a one-shot sound.
    for (int index : soundIndices) {
        int32_t& now = cabNow_[soundKey + index];
        if (sound[index] == now) continue;
        now = sound[index];
        if (now != 2) sounds_[index].push_back({positionM, timeMs, now});
    }
}

std::string Plot::scaleText() const {
    if (!systems_.ps && !systems_.p) return "No limit line: neither Ps nor P is on, so the limit bar shows no limit";
    char text[160];
    std::snprintf(text, sizeof text,
                  "Limit line: the limit bar (panel 19) as the speed it shows, bar \u00d7 %g km/h \u00f7 %d; "
                  "one bar step = %.2f km/h",
                  barFullGauge_, barFullNumber_, barFullGauge_ / barFullNumber_);
    return text;
}

namespace {

// The systems that are on, for the subtitle.
std::string systemsText(const SystemsOn& on) {
    std::string text;
    for (auto [is, name] : {std::pair{on.ps, "Ps"}, {on.p, "P"}, {on.sn, "Sn"}, {on.eb, "EB"}}) {
        if (is) text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return "Systems on: " + (text.empty() ? std::string("none") : text);
}

// One legend entry per system whose beacons are on the chart, and one for beacons no system
// acts on.
void legendBeaconKinds(Legend& legend, const std::vector<Label>& labels) {
    constexpr const char* kindNames[] = {"Ps coil", "P transponder", "Sn beacon"};
    for (int s = 0; s < 3; ++s) {
        if (std::any_of(labels.begin(), labels.end(),
                        [&](const Label& l) { return l.kind == Label::Kind::beacon && l.colour == systemColours[s]; }))
            legend.line(systemColours[s], 1.2, "5,4", kindNames[s]);
    }
    if (std::any_of(labels.begin(), labels.end(),
                    [](const Label& l) { return l.kind == Label::Kind::beacon && l.colour == beaconColour; }))
        legend.line(beaconColour, 1.2, "5,4", "beacon, no system on");
}

int beaconKindCount(const std::vector<Label>& labels) {
    int count = 0;
    for (const char* colour : {systemColours[0], systemColours[1], systemColours[2], beaconColour}) {
        count += std::any_of(labels.begin(), labels.end(),
                             [&](const Label& l) { return l.kind == Label::Kind::beacon && l.colour == colour; });
    }
    return count;
}

}  // namespace

std::string Plot::render(const std::string& title) const {
    Canvas c = makeCanvas({this});
    std::vector<Label> labels = beaconLabels(c, {this});
    for (std::vector<Label> more : {markLabels(c, *this), keyLabels(c, keys_)}) {
        labels.insert(labels.end(), more.begin(), more.end());
    }
    placeLabels(c, labels);
    const std::vector<CabElement> rows = usedElements(*this);
    const bool limit = systems_.ps || systems_.p;
    const bool permitted =
        std::any_of(samples_.begin(), samples_.end(), [](const Sample& s) { return !std::isnan(s.permitted); });
    const int decisionLines =
        (permitted ? 1 : 0) + (curves_.empty() ? 0 : 1) + (marks_.empty() ? 0 : 1) + (causes_.empty() ? 0 : 1);
    const int legendLines = 6 + (limit ? 1 : 0) + decisionLines + beaconKindCount(labels) + (rows.empty() ? 0 : 4);
    layOut(c, labelRows(labels), static_cast<int>(rows.size()), legendHeight(legendLines, 2));
    drawPage(c, title, systemsText(systems_) + ". " + scaleText());
    drawBraking(c, samples_);
    drawGrid(c);
    if (limit) {
        c.open("limit");
        c.polyline(limitPoints(c, *this), stroke(limitColour, 2.0));
        drawLimitLabels(c, *this);
        c.close();
    }
    drawTargetCurves(c, *this);
    drawPermitted(c, *this);
    c.open("speed");
    c.polyline(speedPoints(c, *this), stroke(speedColour, 2.5));
    c.close();
    drawLabels(c, labels, "beacons", true);
    drawLabels(c, labels, "marks", false);
    drawCauses(c, *this);
    drawCabStrip(c, *this, rows);
    c.open("stands", "font-size=\"11\" fill=\"" + std::string(standColour) + "\"");
    drawStands(c, stands_, standColour, true, keys_);
    c.close();
    drawKeys(c, keys_);  // a key pressed at a stop shows over the stop's mark
    drawFrame(c);
    {
        Legend legend(c);
        legend.line(speedColour, 2.5, nullptr, "train speed");
        if (limit) legend.line(limitColour, 2.0, nullptr, "limit bar as the cab shows it");
        if (permitted) legend.line(permittedColour, 1.8, nullptr, "permitted speed");
        if (!curves_.empty()) legend.line(systemColours[0], 1.2, nullptr, "a target's own pattern");
        if (!marks_.empty()) legend.line(inkColour, 0.9, nullptr, "target, limit point, P end");
        if (!causes_.empty()) legend.dot(causeColour, "intervention: its cause");
        legendBeaconKinds(legend, labels);
        legend.diamond("driver's key");
        legend.square(standColour, "train stands");
        legend.band(emergencyColour, "emergency brake");
        legend.band(serviceColour, "service brake");
        legend.note("(imposed by the protection)");
        if (!rows.empty()) {
            legend.gap();
            legend.swatch(ebColour, "cab: lamp lit");
            legend.swatch("url(#blink-" + std::string(ebColour + 1) + ")", "cab: lamp blinking");
            legend.tick(ebColour, "cab: sound starts once");
            legend.loop(ebColour, "cab: sound in a loop");
        }
    }
    c.svg += "</svg>\n";
    return c.svg;
}

std::string renderRuns(const std::string& title, const std::vector<LabelledPlot>& all) {
    std::vector<LabelledPlot> runs;
    std::vector<std::string> notDrawn;
    for (const LabelledPlot& run : all) {
        if (run.plot != nullptr) {
            runs.push_back(run);
        } else {
            notDrawn.push_back(run.label);
        }
    }
    std::vector<const Plot*> plots;
    for (const LabelledPlot& run : runs) plots.push_back(run.plot);
    // As many runs as fit beside the plot; the table names them all.
    constexpr size_t shown = 18;
    Canvas c = makeCanvas(plots);
    std::vector<Label> labels = beaconLabels(c, plots);
    placeLabels(c, labels);
    const int lines = static_cast<int>(std::min(runs.size(), shown)) + 2 + beaconKindCount(labels);
    const int notes = static_cast<int>(notDrawn.size()) + (runs.size() > shown ? 1 : 0);
    layOut(c, labelRows(labels), 0, legendHeight(lines, notes, 20));
    drawPage(c, title, plots.empty() ? std::string() : systemsText(plots[0]->systems()) + ". " + plots[0]->scaleText());
    drawGrid(c);
    auto colour = [](size_t k) { return runColours[k % std::size(runColours)]; };
    const bool limit = !plots.empty() && (plots[0]->systems().ps || plots[0]->systems().p);
    c.open("limit");
    for (size_t k = 0; k < runs.size() && limit; ++k)
        c.polyline(limitPoints(c, *runs[k].plot), stroke(colour(k), 1.2, "6,3"));
    c.close();
    c.open("speed");
    for (size_t k = 0; k < runs.size(); ++k) c.polyline(speedPoints(c, *runs[k].plot), stroke(colour(k), 2.0));
    c.close();
    drawLabels(c, labels, "beacons", true);
    // A run whose expectations failed ends in a cross.
    c.open("failed", "stroke=\"" + std::string(failedColour) + "\" stroke-width=\"2.5\"");
    for (const LabelledPlot& run : runs) {
        if (!run.expectationsFailed || run.plot->samples().empty()) continue;
        const Plot::Sample& end = run.plot->samples().back();
        const double px = c.px(end.x), py = c.py(end.speed);
        c.svg += "<path d=\"M" + num(px - 6) + "," + num(py - 6) + " l12,12 M" + num(px - 6) + "," + num(py + 6) +
                 " l12,-12\"/>\n";
    }
    c.close();
    c.open("stands", "font-size=\"11\"");
    for (size_t k = 0; k < runs.size(); ++k) drawStands(c, runs[k].plot->stands(), colour(k), false);
    c.close();
    drawFrame(c);
    {
        Legend legend(c, 20);
        for (size_t k = 0; k < runs.size() && k < shown; ++k) {
            const bool failed = runs[k].expectationsFailed;
            legend.line(colour(k), 2.0, nullptr, escapeXml(runs[k].label) + (failed ? ": expectations failed" : ""));
        }
        if (runs.size() > shown) legend.note("and " + std::to_string(runs.size() - shown) + " more");
        for (const std::string& label : notDrawn) legend.note(escapeXml(label) + ": run failed, not drawn");
        if (limit) legend.line(inkColour, 1.2, "6,3", "its limit bar");
        legendBeaconKinds(legend, labels);
        legend.square(inkColour, "train stands");
    }
    c.svg += "</svg>\n";
    return c.svg;
}

std::string escapeXml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

bool writeChart(const std::string& path, const std::string& text, std::string& error) {
    return writeWholeFile(path, text, "chart", error);
}

}  // namespace corvane::sim
