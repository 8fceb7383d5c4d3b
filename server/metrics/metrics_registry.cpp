/*
 * Metrics are registered as families, each with a way to read its numbers, and render() walks them
 * in order to write the scrape text. A single value, a set of labelled samples and a
 * LabelledCounter all end up as a callback returning Samples, while a histogram is kept as a
 * pointer and written in its own form. Nothing is cached, so the callbacks run on the thread that
 * calls render(), at each call. The family list has no lock, which is why registering must be over
 * before rendering starts.
 */
#include "server/metrics/metrics_registry.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "server/metrics/histogram.h"
#include "server/metrics/labelled_counter.h"

namespace server {
namespace {

// Called just from asserts, so a build with NDEBUG has no use of it left.
[[maybe_unused]] bool validName(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The help text on one line, as the format escapes it.
std::string helpText(const std::string& help) {
    std::string out;
    for (char c : help) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            // Double quotes stay as they are here, since help text is not quoted;
            // metricLabelValue() escapes them too.
            out += c;
        }
    }
    return out;
}

} // namespace

std::string metricValue(double v) {
    if (std::isnan(v)) {
        return "NaN";
    }
    if (std::isinf(v)) {
        return v > 0 ? "+Inf" : "-Inf";
    }
    char text[64];
    // Whole numbers are written in full here because the loop below would stop at one digit for
    // 100 and write 1e+02. From 1e15 up the loop's form is used.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", v);
        return text;
    }
    // The shortest text that reads back as the same number (0.0001, not 0.000100000000000000005).
    for (int digits = 1; digits <= 17; ++digits) {
        // For 0.25 one digit gives 0.2, which reads back as another number, and two give 0.25,
        // which ends the loop. Seventeen digits are enough for any double.
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) {
            break;
        }
    }
    return text;
}

std::string metricLabelValue(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

void MetricsRegistry::add(Family family) {
    assert(validName(family.name) && "a metric name of letters, digits, _ and :");
    assert(family.label.empty() || validName(family.label));
    for (const Family& f : families_) {
        assert(f.name != family.name && "a metric registered twice");
        (void)f;
    }
    families_.push_back(std::move(family));
}

void MetricsRegistry::gauge(std::string name, std::string help, std::function<double()> read) {
    // The single value becomes one sample with an empty label value. The empty label name makes
    // render() leave out the braces.
    add({std::move(name), std::move(help), "gauge", "", [read = std::move(read)] {
             return Samples{{"", read()}};
         }});
}

void MetricsRegistry::counter(std::string name, std::string help, std::function<double()> read) {
    add({std::move(name), std::move(help), "counter", "", [read = std::move(read)] {
             return Samples{{"", read()}};
         }});
}

void MetricsRegistry::gauge(std::string name, std::string help, std::string label,
                            std::function<Samples()> read) {
    add({std::move(name), std::move(help), "gauge", std::move(label), std::move(read)});
}

void MetricsRegistry::counter(std::string name, std::string help, std::string label,
                              std::function<Samples()> read) {
    add({std::move(name), std::move(help), "counter", std::move(label), std::move(read)});
}

void MetricsRegistry::counter(std::string name, std::string help, std::string label,
                              const LabelledCounter& counts) {
    // The counter is captured by reference and read at each scrape. Its snapshot is a copy, so its
    // lock is not held while the text is built.
    counter(std::move(name), std::move(help), std::move(label), [&counts] {
        Samples out;
        for (const auto& [value, n] : counts.snapshot()) {
            out.emplace_back(value, static_cast<double>(n));
        }
        return out;
    });
}

void MetricsRegistry::histogram(std::string name, std::string help, const Histogram& h) {
    Family f{std::move(name), std::move(help), "histogram", "", {}};
    // This pointer is what sends render() down the histogram path; read stays empty and must not
    // be called for this family.
    f.histogram = &h;
    add(std::move(f));
}

std::string MetricsRegistry::render() const {
    std::string out;
    for (const Family& f : families_) {
        out += "# HELP " + f.name + " " + helpText(f.help) + "\n";
        out += "# TYPE " + f.name + " " + f.type + "\n";
        if (f.histogram) {
            // One snapshot serves all the lines of this histogram, so the +Inf bucket and _count
            // show the same number even while other threads record.
            const Histogram::Snapshot s = f.histogram->snapshot();
            for (std::size_t i = 0; i < s.bounds.size(); ++i) {
                out += f.name + "_bucket{le=\"" + metricValue(s.bounds[i]) + "\"} " +
                       metricValue(static_cast<double>(s.cumulative[i])) + "\n";
            }
            out +=
                f.name + "_bucket{le=\"+Inf\"} " + metricValue(static_cast<double>(s.count)) + "\n";
            out += f.name + "_sum " + metricValue(s.sum) + "\n";
            out += f.name + "_count " + metricValue(static_cast<double>(s.count)) + "\n";
            continue;
        }
        // A labelled family with no samples yet still has its HELP and TYPE lines, with no sample
        // lines after them.
        for (const auto& [labelValue, value] : f.read()) {
            out += f.name;
            if (!f.label.empty()) {
                out += "{" + f.label + "=\"" + metricLabelValue(labelValue) + "\"}";
            }
            out += " " + metricValue(value) + "\n";
        }
    }
    return out;
}

} // namespace server
