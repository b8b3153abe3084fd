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

// A polyline of the points, leaving out points closer than half a pixel to the last one kept.
std::string polyline(const std::vector<std::pair<double, double>>& points, const char* colour, double width) {
    std::string out = "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" + num(width) +
                      "\" stroke-linejoin=\"round\" points=\"";
    double lastX = -1e9, lastY = -1e9;
    for (size_t k = 0; k < points.size(); ++k) {
        auto [x, y] = points[k];
        bool last = k + 1 == points.size();
        if (!last && std::fabs(x - lastX) < 0.5 && std::fabs(y - lastY) < 0.5) continue;
        out += num(x) + "," + num(y) + " ";
        lastX = x;
        lastY = y;
    }
    if (out.back() == ' ') out.pop_back();
    return out + "\"/>\n";
}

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

std::string Plot::render(const std::string& title) const {
    const double barFullGauge = barFullGauge_;
    const int32_t barFullNumber = barFullNumber_;
    auto limitSpeed = [&](int32_t bar) { return bar * barFullGauge / barFullNumber; };

    double xMin = 0, xMax = 0, vMin = 0, vMax = 10;
    bool first = true;
    auto include = [&](double x) {
        xMin = first ? x : std::min(xMin, x);
        xMax = first ? x : std::max(xMax, x);
        first = false;
    };
    for (const Sample& s : samples_) {
        include(s.x);
        vMin = std::min(vMin, static_cast<double>(s.speed));
        vMax = std::max({vMax, static_cast<double>(s.speed), limitSpeed(s.limitBar)});
    }
    for (const Passed& b : beacons_) include(b.x);
    Axis xAxis = makeAxis(xMin, xMax, 10, plotLeft, plotRight);
    Axis yAxis = makeAxis(vMin, vMax * 1.05, 8, plotBottom, plotTop);

    char gaugeText[32];
    std::snprintf(gaugeText, sizeof gaugeText, "%g", barFullGauge);

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(pageWidth) + "\" height=\"" + num(pageHeight) +
           "\" viewBox=\"0 0 " + num(pageWidth) + " " + num(pageHeight) +
           "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    svg += "<title>" + escapeXml(title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + num(plotLeft) + "\" y=\"28\" font-size=\"18\" font-weight=\"bold\">" + escapeXml(title) +
           "</text>\n";
    svg += "<text x=\"" + num(plotLeft) + "\" y=\"47\" font-size=\"12\" fill=\"#444\">limit bar as speed: panel 19 x " +
           gaugeText + " km/h / " + std::to_string(barFullNumber) + "</text>\n";

    // Stretches of imposed braking, under everything else.
    svg += "<g id=\"braking\">\n";
    for (size_t k = 0; k < samples_.size();) {
        Braking kind = samples_[k].braking;
        if (kind == Braking::None) {
            ++k;
            continue;
        }
        double from = samples_[k > 0 ? k - 1 : 0].x, to = samples_[k].x;
        while (k < samples_.size() && samples_[k].braking == kind) to = samples_[k++].x;
        double a = xAxis.map(std::min(from, to)), b = xAxis.map(std::max(from, to));
        if (b - a < 2) b = a + 2;
        svg += "<rect x=\"" + num(a) + "\" y=\"" + num(plotTop) + "\" width=\"" + num(b - a) + "\" height=\"" +
               num(plotBottom - plotTop) + "\" fill=\"" +
               (kind == Braking::Emergency ? emergencyColour : serviceColour) + "\" fill-opacity=\"0.22\"/>\n";
    }
    svg += "</g>\n";

    // Grid and tick labels.
    svg += "<g id=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (double x = xAxis.low; x <= xAxis.high + xAxis.step * 1e-6; x += xAxis.step) {
        svg += "<line x1=\"" + num(xAxis.map(x)) + "\" y1=\"" + num(plotTop) + "\" x2=\"" + num(xAxis.map(x)) +
               "\" y2=\"" + num(plotBottom) + "\"/>\n";
    }
    for (double y = yAxis.low; y <= yAxis.high + yAxis.step * 1e-6; y += yAxis.step) {
        svg += "<line x1=\"" + num(plotLeft) + "\" y1=\"" + num(yAxis.map(y)) + "\" x2=\"" + num(plotRight) +
               "\" y2=\"" + num(yAxis.map(y)) + "\"/>\n";
    }
    svg += "</g>\n<g id=\"ticks\" font-size=\"12\" fill=\"#222\">\n";
    char label[32];
    for (double x = xAxis.low; x <= xAxis.high + xAxis.step * 1e-6; x += xAxis.step) {
        std::snprintf(label, sizeof label, "%g", std::fabs(x) < xAxis.step * 1e-6 ? 0.0 : x);
        svg += "<text x=\"" + num(xAxis.map(x)) + "\" y=\"" + num(plotBottom + 18) + "\" text-anchor=\"middle\">" +
               label + "</text>\n";
    }
    for (double y = yAxis.low; y <= yAxis.high + yAxis.step * 1e-6; y += yAxis.step) {
        std::snprintf(label, sizeof label, "%g", std::fabs(y) < yAxis.step * 1e-6 ? 0.0 : y);
        svg += "<text x=\"" + num(plotLeft - 8) + "\" y=\"" + num(yAxis.map(y) + 4) + "\" text-anchor=\"end\">" +
               label + "</text>\n";
    }
    svg += "</g>\n";
    svg += "<text x=\"" + num((plotLeft + plotRight) / 2) + "\" y=\"" + num(plotBottom + 45) +
           "\" font-size=\"14\" text-anchor=\"middle\">train position (m)</text>\n";
    svg += "<text transform=\"translate(" + num(plotLeft - 50) + "," + num((plotTop + plotBottom) / 2) +
           ") rotate(-90)\" font-size=\"14\" text-anchor=\"middle\">speed (km/h)</text>\n";

    // The two speed curves.
    std::vector<std::pair<double, double>> limitPoints, speedPoints;
    for (size_t k = 0; k < samples_.size(); ++k) {
        const Sample& s = samples_[k];
        double px = xAxis.map(s.x);
        // The bar holds its value until the next frame: draw it as steps.
        if (k > 0 && s.limitBar != samples_[k - 1].limitBar) {
            limitPoints.emplace_back(px, yAxis.map(limitSpeed(samples_[k - 1].limitBar)));
        }
        limitPoints.emplace_back(px, yAxis.map(limitSpeed(s.limitBar)));
        speedPoints.emplace_back(px, yAxis.map(s.speed));
    }
    svg += "<g id=\"limit\">\n" + polyline(limitPoints, limitColour, 2.0) + "</g>\n";
    svg += "<g id=\"speed\">\n" + polyline(speedPoints, speedColour, 2.5) + "</g>\n";

    // Beacons passed, labelled with type and optional value.
    svg += "<g id=\"beacons\" font-size=\"11\" fill=\"" + std::string(beaconColour) + "\">\n";
    for (const Passed& b : beacons_) {
        double px = xAxis.map(b.x);
        svg += "<g><title>" + escapeXml(describeBeacon(b.beacon) + " at " + num(b.x) + " m") + "</title>";
        svg += "<line x1=\"" + num(px) + "\" y1=\"" + num(plotTop) + "\" x2=\"" + num(px) + "\" y2=\"" +
               num(plotBottom) + "\" stroke=\"" + beaconColour + "\" stroke-width=\"1.2\" stroke-dasharray=\"5,4\"/>";
        svg += "<text transform=\"translate(" + num(px + 4) + "," + num(plotTop + 6) + ") rotate(90)\">beacon " +
               std::to_string(b.beacon.type) + " / " + std::to_string(b.beacon.optional) + "</text></g>\n";
    }
    svg += "</g>\n";

    // The driver's key presses, on the speed curve; presses at one spot share one label.
    svg += "<g id=\"keys\" font-size=\"11\" fill=\"#222\">\n";
    for (size_t k = 0; k < keys_.size();) {
        double px = xAxis.map(keys_[k].x), py = yAxis.map(keys_[k].speed);
        std::string keysText = "key " + std::to_string(keys_[k].key);
        size_t next = k + 1;
        for (; next < keys_.size() && std::fabs(xAxis.map(keys_[next].x) - px) < 2 &&
               std::fabs(yAxis.map(keys_[next].speed) - py) < 2;
             ++next) {
            if (keys_[next].key != keys_[next - 1].key) keysText += ", " + std::to_string(keys_[next].key);
        }
        k = next;
        svg += "<path d=\"M" + num(px) + "," + num(py - 6) + " l5,6 l-5,6 l-5,-6 z\" fill=\"#222\"/>";
        svg +=
            "<text x=\"" + num(px) + "\" y=\"" + num(py - 10) + "\" text-anchor=\"middle\">" + keysText + "</text>\n";
    }
    svg += "</g>\n";

    // Where the train came to a stand, on the position axis.
    svg += "<g id=\"stands\" font-size=\"11\" fill=\"" + std::string(standColour) + "\">\n";
    for (double x : stands_) {
        double px = xAxis.map(x), py = yAxis.map(0.0);
        svg += "<g><title>train stands at " + num(x) + " m</title>";
        svg += "<rect x=\"" + num(px - 5) + "\" y=\"" + num(py - 5) + "\" width=\"10\" height=\"10\"/>";
        svg += "<text x=\"" + num(px) + "\" y=\"" + num(py - 10) + "\" text-anchor=\"middle\">" + num(x) +
               " m</text></g>\n";
    }
    svg += "</g>\n";

    // Frame and legend.
    svg += "<rect x=\"" + num(plotLeft) + "\" y=\"" + num(plotTop) + "\" width=\"" + num(plotRight - plotLeft) +
           "\" height=\"" + num(plotBottom - plotTop) + "\" fill=\"none\" stroke=\"#222\" stroke-width=\"1\"/>\n";
    double lx = plotRight + 20, ly = plotTop + 10;
    svg += "<g id=\"legend\" font-size=\"13\" fill=\"#222\">\n";
    auto entryLine = [&](const char* colour, const char* dash, double width, const char* text) {
        svg += "<line x1=\"" + num(lx) + "\" y1=\"" + num(ly) + "\" x2=\"" + num(lx + 30) + "\" y2=\"" + num(ly) +
               "\" stroke=\"" + colour + "\" stroke-width=\"" + num(width) + "\"" +
               (dash != nullptr ? std::string(" stroke-dasharray=\"") + dash + "\"" : std::string()) + "/>";
        svg += "<text x=\"" + num(lx + 38) + "\" y=\"" + num(ly + 4) + "\">" + text + "</text>\n";
        ly += 24;
    };
    auto entryBand = [&](const char* colour, const char* text) {
        svg += "<rect x=\"" + num(lx) + "\" y=\"" + num(ly - 8) + "\" width=\"30\" height=\"16\" fill=\"" + colour +
               "\" fill-opacity=\"0.35\"/>";
        svg += "<text x=\"" + num(lx + 38) + "\" y=\"" + num(ly + 4) + "\">" + text + "</text>\n";
        ly += 24;
    };
    entryLine(speedColour, nullptr, 2.5, "train speed");
    entryLine(limitColour, nullptr, 2.0, "limit bar (pattern)");
    entryLine(beaconColour, "5,4", 1.2, "beacon passed");
    svg += "<path d=\"M" + num(lx + 15) + "," + num(ly - 6) + " l5,6 l-5,6 l-5,-6 z\" fill=\"#222\"/>";
    svg += "<text x=\"" + num(lx + 38) + "\" y=\"" + num(ly + 4) + "\">driver's key</text>\n";
    ly += 24;
    svg += "<rect x=\"" + num(lx + 10) + "\" y=\"" + num(ly - 5) + "\" width=\"10\" height=\"10\" fill=\"" +
           standColour + "\"/>";
    svg += "<text x=\"" + num(lx + 38) + "\" y=\"" + num(ly + 4) + "\">train stands</text>\n";
    ly += 24;
    entryBand(emergencyColour, "emergency brake");
    entryBand(serviceColour, "service brake");
    svg +=
        "<text x=\"" + num(lx) + "\" y=\"" + num(ly + 4) + "\" font-size=\"11\" fill=\"#555\">(imposed by the</text>\n";
    svg += "<text x=\"" + num(lx) + "\" y=\"" + num(ly + 18) + "\" font-size=\"11\" fill=\"#555\">protection)</text>\n";
    svg += "</g>\n</svg>\n";
    return svg;
}

bool Plot::write(const std::string& path, const std::string& title, std::string& error) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file << render(title);
    if (!file) {
        error = "cannot write the chart " + path;
        return false;
    }
    return true;
}

}  // namespace corvane::sim
