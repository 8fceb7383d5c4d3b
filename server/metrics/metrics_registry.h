// The numbers arena-server shows its operators at /metrics, in Prometheus's text format
// (version 0.0.4). Each part of the server keeps its own numbers (atomics, a Histogram, a
// LabelledCounter); the registry holds, for each metric, its name, its help line, its type and
// how to read it, and reads them all at a scrape. Register everything before the first
// scrape; render() may then run on any thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace server {

class Histogram;
class LabelledCounter;

class MetricsRegistry {
public:
    // Values by one label's value, for a metric with a label.
    using Samples = std::vector<std::pair<std::string, double>>;

    void gauge(std::string name, std::string help, std::function<double()> read);
    void counter(std::string name, std::string help, std::function<double()> read);
    void gauge(std::string name, std::string help, std::string label,
               std::function<Samples()> read);
    void counter(std::string name, std::string help, std::string label,
                 std::function<Samples()> read);
    // The counts of `counts` (which must outlive the registry), by its labels' values.
    void counter(std::string name, std::string help, std::string label,
                 const LabelledCounter& counts);
    // `h` must outlive the registry.
    void histogram(std::string name, std::string help, const Histogram& h);

    // Every metric, in the order registered.
    std::string render() const;

    static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

private:
    struct Family {
        std::string name, help, type, label;
        std::function<Samples()> read; // gauges and counters
        const Histogram* histogram = nullptr;
    };
    void add(Family family);

    std::vector<Family> families_;
};

// A sample value as the text format writes it ("12", "0.25", "+Inf", "NaN").
std::string metricValue(double v);
// A label value with its backslashes, quotes and line ends escaped.
std::string metricLabelValue(const std::string& v);

} // namespace server
