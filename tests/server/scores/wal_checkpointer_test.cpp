// The score database's log copied back on the checkpointer's thread: the pages of a long
// commit reach the database file without the writer stopping for them, and the log then starts
// again from its beginning (a log that only ever grew would reach the writer's own bound).
#include "server/scores/wal_checkpointer.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "server/scores/sqlite_connection.h"
#include "support/child_process.h"

namespace {

using namespace server;

constexpr std::uintmax_t kPageBytes = 4096; // SQLite's default page

// The log's checkpoint sequence number (its header's third word): it moves each time the log
// starts again from its beginning.
std::uint32_t logGeneration(const std::string& logPath) {
    std::ifstream in(logPath, std::ios::binary);
    unsigned char header[16] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return std::uint32_t{header[12]} << 24 | std::uint32_t{header[13]} << 16 |
           std::uint32_t{header[14]} << 8 | header[15];
}

// Rows of about a page each, in one commit.
std::string insertPages(int pages) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(pages) + ") INSERT INTO t SELECT randomblob(3500) FROM n;";
}

TEST(WalCheckpointer, CopiesALongLogOnItsThreadAndTheLogStartsAgain) {
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/scores.db";
    const std::string logPath = path + "-wal";
    std::string error;
    auto writer = SqliteConnection::open(path, error);
    ASSERT_TRUE(writer) << error;
    ASSERT_TRUE(writer->execute("CREATE TABLE t(x BLOB);")) << writer->lastError();
    const int pages = WalCheckpointer::kPages + 200;
    static_assert(WalCheckpointer::kPages + 200 < WalCheckpointer::kWriterPages);
    ASSERT_TRUE(writer->execute(insertPages(pages))) << writer->lastError();
    const std::uint32_t before = logGeneration(logPath);
    ASSERT_GT(std::filesystem::file_size(logPath), pages * kPageBytes);

    // Small commits until one finds the log copied and the next starts it again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (logGeneration(logPath) == before && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(writer->execute("INSERT INTO t VALUES(x'00');")) << writer->lastError();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(logGeneration(logPath), before) << "the log never started again";
    EXPECT_GE(std::filesystem::file_size(path), pages * kPageBytes)
        << "the long commit's pages are not in the database file";

    // Written from its beginning again, the log does not grow for a shorter commit.
    const std::uintmax_t logBytes = std::filesystem::file_size(logPath);
    ASSERT_TRUE(writer->execute(insertPages(pages / 2))) << writer->lastError();
    EXPECT_EQ(std::filesystem::file_size(logPath), logBytes);
}

} // namespace
