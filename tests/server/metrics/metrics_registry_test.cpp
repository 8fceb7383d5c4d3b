// The metrics registry writes Prometheus's text format: each metric's help and type lines,
// its samples with their labels escaped, histograms as cumulative buckets with their sum and
// count, and values as the format reads them.
#include "server/metrics/metrics_registry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "server/metrics/histogram.h"
#include "server/metrics/labelled_counter.h"

namespace {

using server::Histogram;
using server::LabelledCounter;
using server::MetricsRegistry;

// Metrics are registered as functions that render() calls, so a scrape shows the values of that
// moment. The gauge's function holds a reference to rooms, which must therefore live as long as
// the registry is rendered. A labelled counter returns pairs of label value and count, written one
// line each.
TEST(MetricsRegistry, WritesGaugesAndCountersWithTheirHelpAndType) {
    MetricsRegistry r;
    int rooms = 3;
    r.gauge("arena_rooms", "Rooms open.", [&] { return rooms; });
    r.counter("arena_sent_total", "Messages sent.", "direction", [] {
        return MetricsRegistry::Samples{{"in", 5}, {"out", 7}};
    });
    rooms = 4; // read at the scrape, not when registered
    EXPECT_EQ(r.render(), "# HELP arena_rooms Rooms open.\n"
                          "# TYPE arena_rooms gauge\n"
                          "arena_rooms 4\n"
                          "# HELP arena_sent_total Messages sent.\n"
                          "# TYPE arena_sent_total counter\n"
                          "arena_sent_total{direction=\"in\"} 5\n"
                          "arena_sent_total{direction=\"out\"} 7\n");
}

// Each bucket counts all values up to its bound. 0.0005 and 0.001 give 2, 0.005 makes 3, the two
// 0.05 make 5, and 3.0, above the last bound, appears in +Inf alone, which equals the count of 6.
// The sum is 3.1065.
TEST(MetricsRegistry, AHistogramIsWrittenAsCumulativeBucketsWithSumAndCount) {
    Histogram h({0.001, 0.01, 0.1});
    for (double v : {0.0005, 0.001, 0.005, 0.05, 0.05, 3.0}) {
        h.record(v);
    }
    MetricsRegistry r;
    r.histogram("arena_store_seconds", "Store time.", h);
    const std::string text = r.render();
    EXPECT_NE(text.find("# TYPE arena_store_seconds histogram\n"
                        "arena_store_seconds_bucket{le=\"0.001\"} 2\n"
                        "arena_store_seconds_bucket{le=\"0.01\"} 3\n"
                        "arena_store_seconds_bucket{le=\"0.1\"} 5\n"
                        "arena_store_seconds_bucket{le=\"+Inf\"} 6\n"),
              std::string::npos)
        << text << "a value on a bound counts in that bound's bucket";
    EXPECT_NE(text.find("arena_store_seconds_sum 3.1065\n"), std::string::npos) << text;
    EXPECT_NE(text.find("arena_store_seconds_count 6\n"), std::string::npos) << text;
}

TEST(MetricsRegistry, HistogramsAndCountersTakeRecordsFromManyThreadsAtOnce) {
    Histogram h(Histogram::latencyBounds());
    LabelledCounter c;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                h.record(0.002);
                c.add(i % 2 ? "odd" : "even");
            }
        });
    }
    // Joining first makes the totals final, and a thread still joinable when destroyed would end
    // the program.
    for (auto& t : threads) {
        t.join();
    }
    const Histogram::Snapshot s = h.snapshot();
    // 8 threads of 1000 records: a single lost update would make this or the label counts fall
    // short. The sum, 8000 times 0.002, is compared with a tolerance because each addition rounds.
    EXPECT_EQ(s.count, 8000u);
    EXPECT_NEAR(s.sum, 16.0, 1e-6);
    EXPECT_EQ(c.get("odd"), 4000u);
    EXPECT_EQ(c.get("even"), 4000u);
    // Asking for a label that was never added gives 0.
    EXPECT_EQ(c.get("none"), 0u);
}

TEST(MetricsRegistry, LabelledCountsAreWrittenByTheirLabelAndTheLabelsEscaped) {
    // Labels named at construction start at 0 and are written before anything is counted, so the
    // series exists from the first scrape.
    LabelledCounter c{"failed"};
    c.add("stored", 2);
    c.add("say \"hi\"\\\n");
    MetricsRegistry r;
    r.counter("arena_posts_total", "Posts.\nBy result.", "result", c);
    // Samples come out sorted by label, not in the order they were added: "stored" was counted
    // first and is last here. Newlines are escaped in the help text, and quotes, backslashes and
    // newlines in the label.
    EXPECT_EQ(r.render(), "# HELP arena_posts_total Posts.\\nBy result.\n"
                          "# TYPE arena_posts_total counter\n"
                          "arena_posts_total{result=\"failed\"} 0\n"
                          "arena_posts_total{result=\"say \\\"hi\\\"\\\\\\n\"} 1\n"
                          "arena_posts_total{result=\"stored\"} 2\n");
}

// Whole numbers carry no decimal point, and a third keeps 16 digits, where a stream's default
// precision of 6 would lose most of them. Infinities need their sign and the format's own
// spelling.
TEST(MetricsRegistry, ValuesAreWrittenAsTheFormatReadsThem) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {12, "12"},
        {-3, "-3"},
        {0.25, "0.25"},
        {0.0001, "0.0001"},
        {1.0 / 3, "0.3333333333333333"},
        {1e20, "1e+20"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(server::metricValue(value), text) << value;
    }
}

} // namespace
