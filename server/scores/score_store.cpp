/*
 * Keeps the score boards on one writing connection and an optional pool of reading ones. Posts go
 * to posts_ and are written by writeBatch, whose transaction holds each post, its counts, its
 * window steps and the installation's best together, under writeMutex_. Reads go through read,
 * which lends a connection to a lambda; a rank is 1 plus the rows in higher bands plus the rows
 * above within the same band. open makes the tables, prepares the statements and fills in missing
 * counts before it returns the store. An empty optional means failure, an empty list no rows.
 */
#include "server/scores/score_store.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <unordered_set>

#include "server/scores/score_bands.h"
#include "server/scores/score_statements.h"
#include "server/scores/window_bests.h"

namespace server {
namespace {

// Text that is no number reads as 0 without an error, so this suits only columns known to hold
// whole numbers.
std::int64_t toInt(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

double toDouble(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// How many rows of a window's top list are read at a time while looking for installations
// not seen yet.
constexpr std::int64_t kWalkChunk = 256;

// How many rows of a board are in the bands above each band, from the bands' counts.
class BandsAbove {
public:
    // Walks from the highest band down with a running sum. Counts of 3 in band 10, 2 in band 12
    // and 4 in band 15 give 0 above band 15, 4 above band 12 and 6 above band 10.
    explicit BandsAbove(const SqlRows& counts) {
        for (const SqlRow& r : counts) {
            bands_[toInt(r.at(0))].rows += toInt(r.at(1));
        }
        std::int64_t sum = 0;
        for (auto it = bands_.rbegin(); it != bands_.rend(); ++it) {
            it->second.above = sum;
            sum += it->second.rows;
        }
    }
    // Asks the next higher band that has a count, so the band itself may be absent: with the
    // counts above, band 11 finds band 12 and returns 4 + 2 = 6. Past the highest band the answer
    // is 0.
    std::int64_t above(std::int64_t band) const {
        const auto it = bands_.upper_bound(band);
        return it == bands_.end() ? 0 : it->second.above + it->second.rows;
    }

private:
    struct Band {
        std::int64_t rows = 0;
        std::int64_t above = 0; // in the bands above this one
    };
    std::map<std::int64_t, Band> bands_;
};

// A row as the own-rows statements give it: name, score text, uuid, score, id.
struct RankedCandidate {
    BoardRow row;
    double score = 0;
    std::int64_t id = 0;
};

// Serves best_row_of and own_posts alike, whose five columns come in the same order. The rank
// stays 0 until the caller has counted what is above.
RankedCandidate candidateOf(const SqlRow& r) {
    return {{0, r.at(0), r.at(1), r.at(2)}, toDouble(r.at(3)), toInt(r.at(4))};
}

bool prepareAll(SqlConnection& c, std::string& error) {
    for (const Statement& s : storeStatements()) {
        if (!c.prepare(s.name, s.sql)) {
            error = c.lastError();
            return false;
        }
    }
    return true;
}

std::vector<BoardRow> numbered(const SqlRows& rows) {
    std::vector<BoardRow> out;
    out.reserve(rows.size());
    for (const SqlRow& row : rows) {
        out.push_back({static_cast<std::int64_t>(out.size()) + 1, row.at(0), row.at(1), row.at(2)});
    }
    return out;
}

} // namespace

// A reader's connection for one read, and what every read does with it.
struct ScoreStore::Reading {
    SqlConnection& db;
    RepeatedLog& failures;

    std::optional<SqlRows> run(const char* name, const std::vector<SqlValue>& values) {
        auto rows = db.run(name, values);
        if (!rows) {
            failures.note("storage: " + db.lastError());
        }
        return rows;
    }
    // For statements that give one whole number; a failed statement and a missing row both come
    // back as nullopt.
    std::optional<std::int64_t> number(const char* name, const std::vector<SqlValue>& values) {
        const auto rows = run(name, values);
        if (!rows || rows->empty()) {
            return std::nullopt;
        }
        return toInt(rows->front().at(0));
    }
};

ScoreStore::ScoreStore(std::unique_ptr<SqlConnection> writer,
                       std::unique_ptr<ConnectionPool> readers, ScoreStoreDef def)
    : def_(def), writer_(std::move(writer)), readers_(std::move(readers)) {}

ScoreStore::~ScoreStore() = default;

std::unique_ptr<ScoreStore> ScoreStore::open(const Connect& connect, ScoreStoreDef def,
                                             std::string& error) {
    std::unique_ptr<SqlConnection> writer = connect(false, error);
    if (!writer) {
        return nullptr;
    }
    // The tables must exist before anything is prepared, on this connection or on a reader's.
    if (!writer->execute(schemaOf(writer->dialect()))) {
        error = "cannot make the score tables: " + writer->lastError();
        return nullptr;
    }
    if (!prepareAll(*writer, error)) {
        return nullptr;
    }
    std::vector<std::unique_ptr<SqlConnection>> readers;
    for (int i = 0; i < def.readers; ++i) {
        std::unique_ptr<SqlConnection> reader = connect(true, error);
        if (!reader || !prepareAll(*reader, error)) {
            return nullptr;
        }
        // Only readers get the time bound. The writer has none from here, so counting a large old
        // database is not cut short by it.
        if (def.readBoundMs > 0 && !reader->limitStatementTime(def.readBoundMs)) {
            error = "cannot bound the reads: " + reader->lastError();
            return nullptr;
        }
        readers.push_back(std::move(reader));
    }
    std::unique_ptr<ScoreStore> store(new ScoreStore(
        std::move(writer),
        readers.empty() ? nullptr : std::make_unique<ConnectionPool>(std::move(readers)), def));
    // Comes before the store is handed out, so no caller can ask for a rank while the counts are
    // still being made.
    if (!store->countBandsOnce(error)) {
        return nullptr;
    }
    return store;
}

// A database made before the counts per band or the window steps: they are made from its
// rows, once.
bool ScoreStore::countBandsOnce(std::string& error) {
    std::lock_guard lock(writeMutex_);
    // MAX over an empty table still gives a row, which COALESCE turns into 0. A new database
    // therefore takes the same path, finds nothing to count and gets its version written.
    const auto version = writer_->run("store_version", {});
    if (!version || version->empty()) {
        error = "cannot read the store's version: " + writer_->lastError();
        return false;
    }
    const std::int64_t have = toInt(version->front().at(0));
    if (have >= kStoreVersion) {
        return true;
    }
    // The counts and the version are committed together. The count statements add to what is
    // there, so a run kept without its version would be counted twice at the next start. A store
    // at version 2 has its band counts already and gets only the steps.
    bool ok = writer_->run("begin", {}).has_value();
    if (ok && have < 2) {
        ok = bandsOnce();
    }
    if (ok && have < 3) {
        ok = stepsOnce();
    }
    ok = ok && writer_->run("set_store_version", {std::int64_t{kStoreVersion}}) &&
         writer_->run("commit", {});
    if (!ok) {
        // The message is taken before the rollback, whose own failure would replace it.
        error = "cannot count the boards: " + writer_->lastError();
        writer_->run("rollback", {});
    }
    return ok;
}

bool ScoreStore::bandsOnce() {
    const auto posts = writer_->run("posts_by_day_and_score", {});
    const auto bests = writer_->run("bests_by_score", {});
    if (!posts || !bests) {
        return false;
    }
    std::map<std::tuple<std::string, std::int64_t, std::int64_t>, std::int64_t> postCounts;
    std::map<std::pair<std::string, std::int64_t>, std::int64_t> bestCounts;
    for (const SqlRow& r : *posts) {
        // The database groups by exact score and the band is worked out here, so scoreBand alone
        // decides where a score falls, for old rows as for new ones.
        const std::int64_t band = scoreBand(toDouble(r.at(2)));
        const std::int64_t n = toInt(r.at(3));
        postCounts[{r.at(0), toInt(r.at(1)), band}] += n;
        // Day -1 holds the whole board's count, which post_bands_all reads. A window's sum starts
        // at day 0 or later and so leaves it out.
        postCounts[{r.at(0), -1, band}] += n;
    }
    for (const SqlRow& r : *bests) {
        bestCounts[{r.at(0), scoreBand(toDouble(r.at(1)))}] += toInt(r.at(2));
    }
    bool ok = true;
    for (auto it = postCounts.begin(); ok && it != postCounts.end(); ++it) {
        const auto& [game, day, band] = it->first;
        ok = writer_->run("count_post", {game, day, band, it->second}).has_value();
    }
    for (auto it = bestCounts.begin(); ok && it != bestCounts.end(); ++it) {
        ok =
            writer_->run("count_best", {it->first.first, it->first.second, it->second}).has_value();
    }
    return ok;
}

// Every installation's steps from its posts, a few hundred installations at a time.
bool ScoreStore::stepsOnce() {
    constexpr std::int64_t kInstallations = 500;
    std::string game, uuid;
    for (;;) {
        // Each chunk starts after the last installation of the one before, and an empty chunk ends
        // the walk: 1200 installations take four reads, of 500, 500, 200 and 0 rows.
        const auto chunk = write("installations_after", {game, uuid, kInstallations});
        if (!chunk) {
            return false;
        }
        if (chunk->empty()) {
            return true;
        }
        // The chunk's installations, game by game.
        for (std::size_t i = 0; i < chunk->size();) {
            std::size_t j = i;
            // j ends one past the last row of the same game, because the posts are read for one
            // game at a time: a chunk of games A, A, B is handled as rows 0 to 1 and then row 2.
            while (j < chunk->size() && chunk->at(j).at(0) == chunk->at(i).at(0)) {
                ++j;
            }
            const std::string& g = chunk->at(i).at(0);
            // Both ends of the uuid range are included. The chunk is sorted by uuid within a game,
            // so its first and last uuid enclose the others.
            const auto posts =
                write("posts_of_installations", {g, chunk->at(i).at(1), chunk->at(j - 1).at(1)});
            if (!posts) {
                return false;
            }
            std::map<std::string, std::vector<WindowStep>> byUuid;
            for (const SqlRow& r : *posts) {
                byUuid[r.at(0)].push_back({toInt(r.at(1)), 0, toDouble(r.at(2)), toInt(r.at(3))});
            }
            for (auto& [u, own] : byUuid) {
                for (const WindowStep& step : stepsOf(std::move(own))) {
                    if (!write("add_step", {g, u, step.day, step.from, step.score, step.id}) ||
                        !countStep(g, step, 1)) {
                        return false;
                    }
                }
            }
            i = j;
        }
        game = chunk->back().at(0);
        uuid = chunk->back().at(1);
    }
}

// Takes no lock itself: callers hold writeMutex_, for a whole transaction where there is one. The
// failure is noted here, so callers only pass it on.
std::optional<SqlRows> ScoreStore::write(const char* name, const std::vector<SqlValue>& values) {
    auto rows = writer_->run(name, values);
    if (!rows) {
        writeFailures_.note("storage: " + writer_->lastError());
    }
    return rows;
}

// Runs f on one connection and returns its result. f must return an optional, as nullopt is also
// the answer when no reader comes free in time. The Reading refers to a connection lent for this
// call, so f must not keep it.
template <class F> auto ScoreStore::read(F&& f) -> decltype(f(std::declval<Reading&>())) {
    if (!readers_) {
        // Without a pool the reads share the writer, and the lock keeps them out of a batch's open
        // transaction.
        std::lock_guard lock(writeMutex_);
        Reading reading{*writer_, readFailures_};
        return f(reading);
    }
    ConnectionPool::Lease lease = readers_->take(std::chrono::milliseconds(def_.readerWaitMs));
    if (!lease) {
        readFailures_.note("storage: every reader busy for " + std::to_string(def_.readerWaitMs) +
                           " ms");
        return std::nullopt;
    }
    Reading reading{*lease, readFailures_};
    return f(reading);
}

bool ScoreStore::addPost(const ScorePost& post) {
    return posts_.submit(post);
}

void ScoreStore::writeBatch(std::vector<PostBatches::Waiting*>& batch) {
    std::lock_guard lock(writeMutex_);
    bool ok = write("begin", {}).has_value();
    // Stops at the first post that fails; the rollback below then undoes the posts written before
    // it.
    for (std::size_t i = 0; ok && i < batch.size(); ++i) {
        ok = writePost(*batch[i]->item);
    }
    ok = ok && write("commit", {});
    if (ok) {
        // Success is reported only after the commit, since until then any post of the batch can
        // still be undone.
        for (PostBatches::Waiting* w : batch) {
            w->ok = true;
        }
        return;
    }
    write("rollback", {});
    // One post the database refuses fails alone: the others go again one by one.
    for (PostBatches::Waiting* w : batch) {
        // A batch of one has already failed alone and is not tried again. In a larger one each
        // post now has its own transaction, so a refused post takes no other with it.
        w->ok =
            batch.size() > 1 && write("begin", {}) && writePost(*w->item) && write("commit", {});
        if (!w->ok && batch.size() > 1) {
            write("rollback", {});
        }
    }
}

// A post's rows and counts, inside the batch's transaction.
bool ScoreStore::writePost(const ScorePost& p) {
    const std::int64_t band = scoreBand(p.score);
    const auto inserted =
        write("insert_post", {p.game, p.uuid, p.name, p.score, p.scoreText, p.postedAt});
    // Each post is counted twice, under its own day for the windows and under day -1 for the whole
    // board.
    bool ok = inserted && !inserted->empty() &&
              write("count_post", {p.game, dayOf(p.postedAt), band, std::int64_t{1}}) &&
              write("count_post", {p.game, std::int64_t{-1}, band, std::int64_t{1}});
    // The old best is read before raise_best replaces it, because its band has to lose a count.
    const auto previous = ok ? write("best_score_of", {p.game, p.uuid}) : std::nullopt;
    // The step is written even when the post is no record: a post of 150 today can lead a short
    // window although 200 from last month stays the best of all time.
    if (!ok || !previous || !writeStep(p, toInt(inserted->front().at(0)))) {
        return false;
    }
    // An equal score leaves the older post in place, as ties go to the lower id; raise_best has
    // the same condition.
    if (!previous->empty() && p.score <= toDouble(previous->front().at(0))) {
        return true;
    }
    // The best moves from one band to another, so the board's total stays the same: from 100 to
    // 200, band 489 gains one and band 425 loses one. A first post only adds.
    return write("raise_best", {p.game, p.uuid, p.name, p.score, p.scoreText,
                                toInt(inserted->front().at(0)), p.postedAt}) &&
           write("count_best", {p.game, band, std::int64_t{1}}) &&
           (previous->empty() ||
            write("count_best",
                  {p.game, scoreBand(toDouble(previous->front().at(0))), std::int64_t{-1}}));
}

// A step's windows, counted in its band: `n` more from its first day, `n` fewer after its day.
bool ScoreStore::countStep(const std::string& game, const WindowStep& step, std::int64_t n) {
    // Only the two ends of the span are stored, however long it is: a step from day 10 to day 12
    // gives +1 on day 10 and -1 on day 13. Calling again with the opposite n cancels both exactly.
    const std::int64_t band = scoreBand(step.score);
    return write("count_step", {game, step.from, band, n}) &&
           write("count_step", {game, step.day + 1, band, -n});
}

// The post among its installation's window steps (window_bests.h).
bool ScoreStore::writeStep(const ScorePost& p, std::int64_t id) {
    const auto rows = write("steps_of", {p.game, p.uuid});
    if (!rows) {
        return false;
    }
    std::vector<WindowStep> steps;
    for (const SqlRow& r : *rows) {
        steps.push_back({toInt(r.at(0)), toInt(r.at(1)), toDouble(r.at(2)), toInt(r.at(3))});
    }
    const StepChange change = stepChangeOf(steps, p.score, id, dayOf(p.postedAt));
    bool ok = true;
    // The key allows one step per installation and day, so removals go before the insert, which
    // could use the same day.
    for (const WindowStep& r : change.removed) {
        ok = ok && write("drop_step", {p.game, p.uuid, r.day}) && countStep(p.game, r, -1);
    }
    // Only the first day changes, yet the counts are taken out and put back whole. Moving a step
    // that ends on day 10 from day 5 to day 8 leaves -1 on day 5 and +1 on day 8, while the
    // entries on day 11 cancel.
    if (ok && change.movedBefore && change.movedBefore->from != change.movedFrom) {
        WindowStep moved = *change.movedBefore;
        moved.from = change.movedFrom;
        ok = countStep(p.game, *change.movedBefore, -1) &&
             write("move_step", {p.game, p.uuid, moved.day, moved.from}) &&
             countStep(p.game, moved, 1);
    }
    if (ok && change.added) {
        const WindowStep& a = *change.added;
        ok = write("add_step", {p.game, p.uuid, a.day, a.from, a.score, a.id}) &&
             countStep(p.game, a, 1);
    }
    return ok;
}

std::optional<std::vector<BoardRow>> ScoreStore::best(const std::string& game, std::int64_t since,
                                                      std::int64_t limit) {
    return read([&](Reading& r) -> std::optional<std::vector<BoardRow>> {
        // A since of 0 or less means all time, where best already has one row per installation.
        if (since <= 0) {
            const auto rows = r.run("best_all_time", {game, limit});
            return rows ? std::optional(numbered(*rows)) : std::nullopt;
        }
        // The window's posts from the top, each installation's first (its best) kept.
        std::vector<BoardRow> out;
        std::unordered_set<std::string> seen;
        // The walk starts above every row: the highest double with an id below any the database
        // gives out excludes nothing.
        double score = std::numeric_limits<double>::max();
        std::int64_t id = -1;
        while (static_cast<std::int64_t>(out.size()) < limit) {
            const auto rows = r.run("posts_below", {game, since, score, id, kWalkChunk});
            if (!rows) {
                return std::nullopt;
            }
            for (const SqlRow& row : *rows) {
                // Rows come best first, so the first row of an installation is its best in the
                // window and later ones are skipped.
                if (static_cast<std::int64_t>(out.size()) < limit &&
                    seen.insert(row.at(2)).second) {
                    out.push_back({static_cast<std::int64_t>(out.size()) + 1, row.at(0), row.at(1),
                                   row.at(2)});
                }
            }
            // A chunk that is not full was the last one.
            if (static_cast<std::int64_t>(rows->size()) < kWalkChunk) {
                break;
            }
            // The next chunk starts after the last row read, not the last one kept, so a chunk
            // full of repeats still moves the walk on.
            score = toDouble(rows->back().at(3));
            id = toInt(rows->back().at(4));
        }
        return out;
    });
}

std::optional<std::vector<BoardRow>> ScoreStore::all(const std::string& game, std::int64_t since,
                                                     std::int64_t limit) {
    return read([&](Reading& r) -> std::optional<std::vector<BoardRow>> {
        const auto rows = r.run("all_since", {game, since, limit});
        return rows ? std::optional(numbered(*rows)) : std::nullopt;
    });
}

std::optional<std::vector<BoardRow>>
ScoreStore::bestOf(const std::string& game, const std::string& uuid, std::int64_t since) {
    return read([&](Reading& r) -> std::optional<std::vector<BoardRow>> {
        const auto rows = since <= 0 ? r.run("best_row_of", {game, uuid})
                                     : r.run("own_posts", {game, uuid, since, std::int64_t{1}});
        if (!rows) {
            return std::nullopt;
        }
        // No row of its own is a valid answer, unlike nullopt for a failed read.
        if (rows->empty()) {
            return std::vector<BoardRow>{};
        }
        RankedCandidate c = candidateOf(rows->front());
        std::optional<std::int64_t> above;
        if (since <= 0) {
            const auto bands = r.run("best_bands_all", {game});
            const std::int64_t band = scoreBand(c.score);
            // Counts from the row's own score up to the next band's floor, for a score of 100 up
            // to about 100.86. The row itself and equal scores with a later id are left out.
            const auto inBand =
                r.number("bests_above_in_band", {game, c.score, bandFloor(band + 1), c.id});
            if (bands && inBand) {
                above = BandsAbove(*bands).above(band) + *inBand;
            }
        } else {
            // The steps whose windows hold the window's first day: the sums of their counts
            // after that day are their ends still to come, each a step that holds it.
            const std::int64_t first = dayOf(since);
            // For a window starting on day 103, a step from day 100 to day 105 has its +1 on day
            // 100, which is skipped, and its -1 on day 106, which is summed. Steps that begin
            // later add +1 and -1, and steps that ended earlier add nothing. The sum is therefore
            // minus the number of steps that hold the day, hence the sign below.
            const auto ends = r.run("step_bands_after", {game, first});
            const std::int64_t band = scoreBand(c.score);
            const auto inBand =
                r.number("steps_above_in_band", {game, c.score, bandFloor(band + 1), c.id, first});
            if (ends && inBand) {
                above = -BandsAbove(*ends).above(band) + *inBand;
            }
        }
        if (!above) {
            return std::nullopt;
        }
        c.row.rank = 1 + *above;
        return std::vector<BoardRow>{c.row};
    });
}

std::optional<std::vector<BoardRow>> ScoreStore::allOf(const std::string& game,
                                                       const std::string& uuid, std::int64_t since,
                                                       std::int64_t limit) {
    return read([&](Reading& r) -> std::optional<std::vector<BoardRow>> {
        const auto rows = r.run("own_posts", {game, uuid, since, limit});
        if (!rows) {
            return std::nullopt;
        }
        std::vector<BoardRow> out;
        if (rows->empty()) {
            return out;
        }
        // Counts are kept by whole days, so since has to be the start of a day for them to cover
        // the same posts as the posted_at test.
        const auto bands = since <= 0 ? r.run("post_bands_all", {game})
                                      : r.run("post_bands_since", {game, dayOf(since)});
        if (!bands) {
            return std::nullopt;
        }
        // One table of band counts serves all the rows; each row then needs only the count within
        // its own band.
        const BandsAbove above(*bands);
        for (const SqlRow& row : *rows) {
            RankedCandidate c = candidateOf(row);
            const std::int64_t band = scoreBand(c.score);
            const auto inBand =
                r.number("posts_above_in_band", {game, since, c.score, bandFloor(band + 1), c.id});
            if (!inBand) {
                return std::nullopt;
            }
            c.row.rank = 1 + above.above(band) + *inBand;
            out.push_back(std::move(c.row));
        }
        return out;
    });
}

bool ScoreStore::addSave(const std::string& name, std::int64_t score, std::int64_t savedAt) {
    // The lock keeps the save out of a batch's open transaction, where a rollback would take it
    // along.
    std::lock_guard lock(writeMutex_);
    return write("insert_save", {name, score, savedAt}).has_value();
}

// The name must be a statement without placeholders whose first column is a whole number.
std::optional<std::int64_t> ScoreStore::count(const char* name) {
    return read([&](Reading& r) { return r.number(name, {}); });
}

// Goes through read like any other query, so it is also false when no reader comes free in time.
bool ScoreStore::answers() {
    return count("ping").has_value();
}

std::optional<std::int64_t> ScoreStore::postCount() {
    return count("count_posts");
}

std::optional<std::int64_t> ScoreStore::saveCount() {
    return count("count_saves");
}

} // namespace server
