#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "event_log.h"

namespace corvane::sim {

namespace {

// Page layout in pixels.
constexpr double pageWidth = 1100, pageHeight = 600;
constexpr double plotLeft = 80, plotRight = 880, plotTop = 60, plotBottom = 530;

constexpr const char* speedColour = "#1f5fbf";
constexpr const char* limitColour = "#e07b00";
constexpr const char* emergencyColour = "#e8433a";
constexpr const char* serviceColour = "#f2b134";
constexpr const char* beaconColour = "#555555";
constexpr const char* standColour = "#2a8f3c";
constexpr const char* inkColour = "#222";

// One colour per run of a sweep, in turn.
constexpr const char* runColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                      "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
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
    void rect(double left, double top, double width, double height, const std::string& attributes) {
        svg += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) + "\" height=\"" +
               num(height) + "\" " + attributes + "/>";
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

// The axes that hold every sample and beacon of the runs.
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
        }
        for (const Plot::Passed& b : plot->beacons()) include(b.x);
    }
    return Canvas{
        makeAxis(xMin, xMax, 10, plotLeft, plotRight), makeAxis(vMin, vMax * 1.05, 8, plotBottom, plotTop), {}};
}

// --- The layers, from the bottom up. ---

void drawPage(Canvas& c, const std::string& title, const std::string& subtitle) {
    c.svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    c.svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(pageWidth) + "\" height=\"" + num(pageHeight) +
             "\" viewBox=\"0 0 " + num(pageWidth) + " " + num(pageHeight) +
             "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    c.svg += "<title>" + escapeXml(title) + "</title>\n";
    c.svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    c.text(plotLeft, 28, escapeXml(title), "font-size=\"18\" font-weight=\"bold\"");
    c.svg += "\n";
    c.text(plotLeft, 47, escapeXml(subtitle), "font-size=\"12\" fill=\"#444\"");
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
        c.rect(a, plotTop, b - a, plotBottom - plotTop,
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
        c.line(c.px(v), plotTop, c.px(v), plotBottom);
        c.svg += "\n";
    });
    eachTick(c.y, [&](double v, const std::string&) {
        c.line(plotLeft, c.py(v), plotRight, c.py(v));
        c.svg += "\n";
    });
    c.close();
    c.open("ticks", "font-size=\"12\" fill=\"#222\"");
    eachTick(c.x, [&](double v, const std::string& label) {
        c.text(c.px(v), plotBottom + 18, label, "text-anchor=\"middle\"");
        c.svg += "\n";
    });
    eachTick(c.y, [&](double v, const std::string& label) {
        c.text(plotLeft - 8, c.py(v) + 4, label, "text-anchor=\"end\"");
        c.svg += "\n";
    });
    c.close();
    c.text((plotLeft + plotRight) / 2, plotBottom + 45, "train position (m)",
           "font-size=\"14\" text-anchor=\"middle\"");
    c.svg += "\n<text transform=\"translate(" + num(plotLeft - 50) + "," + num((plotTop + plotBottom) / 2) +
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

std::vector<std::pair<double, double>> speedPoints(const Canvas& c, const Plot& plot) {
    std::vector<std::pair<double, double>> points;
    for (const Plot::Sample& s : plot.samples()) points.emplace_back(c.px(s.x), c.py(s.speed));
    return points;
}

// Beacons passed, labelled with type and optional value; the same beacon passed in several
// runs of a sweep is drawn once.
void drawBeacons(Canvas& c, const std::vector<const Plot*>& plots) {
    c.open("beacons", "font-size=\"11\" fill=\"" + std::string(beaconColour) + "\"");
    std::vector<Plot::Passed> drawn;
    for (const Plot* plot : plots) {
        for (const Plot::Passed& b : plot->beacons()) {
            auto same = [&](const Plot::Passed& d) {
                return d.x == b.x && d.beacon.type == b.beacon.type && d.beacon.optional == b.beacon.optional;
            };
            if (plots.size() > 1 && std::any_of(drawn.begin(), drawn.end(), same)) continue;
            drawn.push_back(b);
            double px = c.px(b.x);
            c.svg += "<g><title>" + escapeXml(describeBeacon(b.beacon) + " at " + num(b.x) + " m") + "</title>";
            c.line(px, plotTop, px, plotBottom, stroke(beaconColour, 1.2, "5,4"));
            c.svg += "<text transform=\"translate(" + num(px + 4) + "," + num(plotTop + 6) + ") rotate(90)\">beacon " +
                     std::to_string(b.beacon.type) + " / " + std::to_string(b.beacon.optional) + "</text></g>\n";
        }
    }
    c.close();
}

// The driver's key presses, on the speed curve; presses at one spot share one label.
void drawKeys(Canvas& c, const std::vector<Plot::Key>& keys) {
    c.open("keys", "font-size=\"11\" fill=\"#222\"");
    for (size_t k = 0; k < keys.size();) {
        double px = c.px(keys[k].x), py = c.py(keys[k].speed);
        std::string keysText = "key " + std::to_string(keys[k].key);
        size_t next = k + 1;
        for (;
             next < keys.size() && std::fabs(c.px(keys[next].x) - px) < 2 && std::fabs(c.py(keys[next].speed) - py) < 2;
             ++next) {
            if (keys[next].key != keys[next - 1].key) keysText += ", " + std::to_string(keys[next].key);
        }
        k = next;
        c.svg += "<path d=\"M" + num(px) + "," + num(py - 6) + " l5,6 l-5,6 l-5,-6 z\" fill=\"#222\"/>";
        c.text(px, py - 10, keysText, "text-anchor=\"middle\"");
        c.svg += "\n";
    }
    c.close();
}

// Where the train stood, on the position axis; LABELLED writes the position beside each.
void drawStands(Canvas& c, const std::vector<double>& stands, const char* colour, bool labelled) {
    for (double x : stands) {
        double px = c.px(x), py = c.py(0.0);
        c.svg += "<g><title>train stands at " + num(x) + " m</title>";
        c.rect(px - 5, py - 5, 10, 10, "fill=\"" + std::string(colour) + "\"");
        // Beside the mark, clear of a key's label above it.
        if (labelled) c.text(px + 8, py - 4, num(x) + " m");
        c.svg += "</g>\n";
    }
}

void drawFrame(Canvas& c) {
    c.rect(plotLeft, plotTop, plotRight - plotLeft, plotBottom - plotTop,
           "fill=\"none\" stroke=\"#222\" stroke-width=\"1\"");
    c.svg += "\n";
}

// The legend, right of the plot, one entry below the other.
class Legend {
public:
    explicit Legend(Canvas& c, double spacing = 24) : c_(c), spacing_(spacing) {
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
    void diamond(const std::string& text) {
        c_.svg += "<path d=\"M" + num(x_ + 15) + "," + num(y_ - 6) + " l5,6 l-5,6 l-5,-6 z\" fill=\"#222\"/>";
        label(text);
    }
    void note(const std::string& text) {
        c_.text(x_, y_ + 4, text, "font-size=\"11\" fill=\"#555\"");
        c_.svg += "\n";
        y_ += 14;
    }

private:
    void label(const std::string& text) {
        c_.text(x_ + 38, y_ + 4, text);
        c_.svg += "\n";
        y_ += spacing_;
    }
    Canvas& c_;
    double spacing_;
    double x_ = plotRight + 20, y_ = plotTop + 10;
};

}  // namespace

void Plot::sample(double positionM, float speedKmh, int32_t limitBar, Braking braking) {
    Sample s{positionM, speedKmh, limitBar, braking};
    // A run of equal samples is a straight line: keep its two ends only.
    size_t n = samples_.size();
    auto same = [&](const Sample& o) {
        return o.speed == s.speed && o.limitBar == s.limitBar && o.braking == s.braking;
    };
    if (n >= 2 && same(samples_[n - 1]) && same(samples_[n - 2])) {
        samples_[n - 1].x = positionM;
        return;
    }
    samples_.push_back(s);
}

void Plot::beacon(double positionM, const BeaconRecord& beacon) { beacons_.push_back({positionM, beacon}); }

void Plot::key(double positionM, double speedKmh, int32_t key) { keys_.push_back({positionM, speedKmh, key}); }

std::string Plot::scaleText() const {
    char text[96];
    std::snprintf(text, sizeof text, "limit bar as speed: panel 19 x %g km/h / %d", barFullGauge_, barFullNumber_);
    return text;
}

std::string Plot::render(const std::string& title) const {
    Canvas c = makeCanvas({this});
    drawPage(c, title, scaleText());
    drawBraking(c, samples_);
    drawGrid(c);
    c.open("limit");
    c.polyline(limitPoints(c, *this), stroke(limitColour, 2.0));
    c.close();
    c.open("speed");
    c.polyline(speedPoints(c, *this), stroke(speedColour, 2.5));
    c.close();
    drawBeacons(c, {this});
    c.open("stands", "font-size=\"11\" fill=\"" + std::string(standColour) + "\"");
    drawStands(c, stands_, standColour, true);
    c.close();
    drawKeys(c, keys_);  // a key pressed at a stop shows over the stop's mark
    drawFrame(c);
    {
        Legend legend(c);
        legend.line(speedColour, 2.5, nullptr, "train speed");
        legend.line(limitColour, 2.0, nullptr, "limit bar (pattern)");
        legend.line(beaconColour, 1.2, "5,4", "beacon passed");
        legend.diamond("driver's key");
        legend.square(standColour, "train stands");
        legend.band(emergencyColour, "emergency brake");
        legend.band(serviceColour, "service brake");
        legend.note("(imposed by the");
        legend.note("protection)");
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
    Canvas c = makeCanvas(plots);
    drawPage(c, title, plots.empty() ? std::string() : plots[0]->scaleText());
    drawGrid(c);
    auto colour = [](size_t k) { return runColours[k % std::size(runColours)]; };
    c.open("limit");
    for (size_t k = 0; k < runs.size(); ++k) c.polyline(limitPoints(c, *runs[k].plot), stroke(colour(k), 1.2, "6,3"));
    c.close();
    c.open("speed");
    for (size_t k = 0; k < runs.size(); ++k) c.polyline(speedPoints(c, *runs[k].plot), stroke(colour(k), 2.0));
    c.close();
    drawBeacons(c, plots);
    c.open("stands", "font-size=\"11\"");
    for (size_t k = 0; k < runs.size(); ++k) drawStands(c, runs[k].plot->stands(), colour(k), false);
    c.close();
    drawFrame(c);
    {
        // As many runs as fit beside the plot; the table names them all.
        constexpr size_t shown = 18;
        Legend legend(c, 20);
        for (size_t k = 0; k < runs.size() && k < shown; ++k)
            legend.line(colour(k), 2.0, nullptr, escapeXml(runs[k].label));
        if (runs.size() > shown) legend.note("and " + std::to_string(runs.size() - shown) + " more");
        for (const std::string& label : notDrawn) legend.note(escapeXml(label) + ": run failed, not drawn");
        legend.line(inkColour, 1.2, "6,3", "its limit bar");
        legend.line(beaconColour, 1.2, "5,4", "beacon passed");
        legend.square(inkColour, "train stands");
    }
    c.svg += "</svg>\n";
    return c.svg;
}

bool writeChart(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file << text;
    if (!file) {
        error = "cannot write the chart " + path;
        return false;
    }
    return true;
}

}  // namespace corvane::sim
