/*
 * Checks that typed settings survive being saved as text and loaded by a fresh store, that damaged
 * text costs as little as possible, and that failed reads and writes do not destroy what was
 * stored. A SettingsStore loads while it is constructed, collects changes in memory and hands its
 * text to a backend in flush(). The backend is either a fake that records calls in a FakeStorage
 * or the real file backend working in a temporary folder. Most round trips flush one store and
 * open a second over the same storage. A LogCapture has to be made before the store whose loading
 * messages it should catch.
 */
#include "platform/engine/settings.h"

#include "platform/engine/log.h"
#include "platform/engine/settings_file.h"
#include "platform/engine/utf8_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives the raw bits, since == calls 0 and -0 equal. The copy through memcpy is defined behaviour,
// which reading the float through an integer pointer would not be.
std::uint32_t bitsOf(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The inverse of bitsOf. Some patterns are infinities or NaNs, so the caller has to filter what it
// gets.
float floatFromBits(std::uint32_t u) {
    float f = 0.f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// What a fake backend did, kept outside it because the store owns the backend.
struct FakeStorage {
    // Without a value nothing has been stored yet, which is a different state from a stored empty
    // text.
    std::optional<std::string> text;
    std::string readProblem; // when set, reading fails with it (a transient failure)
    // Counts attempts, so a write that was told to fail is included.
    int writes = 0;
    int setAsides = 0;
    // Equal to unlocks while nobody holds the lock, and one higher while it is held once.
    int locks = 0;
    int unlocks = 0;
    bool failWrites = false;
};

// Keeps a reference to the FakeStorage, which must therefore outlive the store. Several stores
// made over one storage see each other's saved text, as if one file were opened again.
class FakeBackend : public SettingsBackend {
public:
    explicit FakeBackend(FakeStorage& storage) : storage_(storage) {}
    // A read problem takes precedence over the text, so a test can set both and check that the
    // stored text is not touched. Without a text the default result is returned, from which the
    // store starts empty and clean.
    SettingsRead read() override {
        EXPECT_EQ(storage_.locks, storage_.unlocks + 1) << "read under the lock";
        if (!storage_.readProblem.empty()) {
            return {SettingsRead::Status::Unreadable, {}, storage_.readProblem};
        }
        if (!storage_.text) {
            return {};
        }
        return {SettingsRead::Status::Text, *storage_.text, {}};
    }
    bool write(const std::string& text) override {
        EXPECT_EQ(storage_.locks, storage_.unlocks + 1) << "written under the lock";
        // Counted before the failure check, while the text is replaced only after it: a failed
        // write raises the count and leaves the earlier text in place.
        ++storage_.writes;
        if (storage_.failWrites) {
            return false;
        }
        storage_.text = text;
        return true;
    }
    // Only counted; the text stays in the storage, unlike with the file backend, which moves the
    // file away.
    void setAside() override { ++storage_.setAsides; }
    bool lock() override {
        ++storage_.locks;
        return true;
    }
    void unlock() override { ++storage_.unlocks; }
    std::string describe() const override { return "fake"; }

private:
    FakeStorage& storage_;
};

// The store takes ownership of the backend, so afterwards a test can observe it only through the
// storage it passed in.
SettingsStore fakeStore(FakeStorage& storage) {
    return SettingsStore(std::make_unique<FakeBackend>(storage));
}

// A fresh folder per test, removed afterwards, holding the settings file.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "arena-settings-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer and the folder name is taken from it afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The conf folder is not created here, so tests can check that loading leaves it absent
        // and that the first save makes it.
        file_ = dir_ / "conf" / "settings.txt";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw on a failed removal, so cleaning up cannot turn into
        // an exception in the teardown.
        fs::remove_all(dir_, ec);
    }

    // Loading has already happened when this returns. The wait says how long the backend tries for
    // the lock; tests that compete for it pass their own value.
    SettingsStore openStore(double lockWait = FileSettingsBackend::kLockWait) const {
        return SettingsStore(std::make_unique<FileSettingsBackend>(file_, lockWait));
    }

    // Binary mode gives back line ends and zero bytes as they are on disk. A file that cannot be
    // opened reads as an empty string.
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Creates the missing folders above the file and replaces what an earlier case left in it.
    static void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Finds copies by the start of their name, so it does not depend on what follows the prefix. A
    // missing folder gives an empty list. Directory order is unspecified, so callers with several
    // copies sort what they read.
    std::vector<fs::path> damagedCopies() const {
        std::vector<fs::path> found;
        const std::string prefix = file_.filename().string() + ".damaged-";
        std::error_code ec;
        if (!fs::is_directory(file_.parent_path(), ec)) {
            return found;
        }
        for (const auto& entry : fs::directory_iterator(file_.parent_path(), ec)) {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    std::string damagedLine(const std::string& detail) const {
        return "settings: " + file_.string() + " is damaged (" + detail +
               "); moved aside, starting empty";
    }

    fs::path dir_;
    // openStore reads this at the time of the call, so a test may point it elsewhere first.
    fs::path file_;
};

// --- Values survive a save and a fresh load ---------------------------------------------

TEST_F(SettingsFileTest, IntsRoundTrip) {
    // Holds both ends of the int range and both signs. The fallback 7 used below is not among
    // them, so a lost key cannot pass for a stored value.
    const int values[] = {0, 1, -1, 42, -12345, INT_MAX, INT_MIN};
    {
        SettingsStore store = openStore();
        for (int v : values) {
            store.setInt("int " + std::to_string(v), v);
        }
        store.flush();
    }
    const SettingsStore again = openStore();
    for (int v : values) {
        EXPECT_EQ(again.getInt("int " + std::to_string(v), 7), v);
    }
}

TEST_F(SettingsFileTest, FloatsRoundTripBitForBit) {
    // Extremes and awkward values: the smallest denormal, negative zero, and the neighbour of 1.
    // 16777217 is 2^24 + 1, which a float cannot hold, so that literal is already rounded to
    // 16777216.
    std::vector<float> values = {0.1f,
                                 1.f / 3.f,
                                 -0.f,
                                 FLT_MAX,
                                 -FLT_MAX,
                                 FLT_MIN,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::nextafter(1.f, 2.f),
                                 16777217.f,
                                 -2.5e-30f};
    // Plus a spread of finite bit patterns, so that too few printed digits would show.
    std::uint32_t state = 12345u;
    while (values.size() < 2000) {
        // Unsigned arithmetic wraps at 32 bits by definition, and the fixed start gives the same
        // sequence in each run, so a failure can be repeated.
        state = state * 1664525u + 1013904223u;
        const float f = floatFromBits(state);
        // Infinities and NaNs are left out because setFloat refuses them; the loop goes on until
        // 2000 finite values are there.
        if (std::isfinite(f)) {
            values.push_back(f);
        }
    }
    {
        SettingsStore store = openStore();
        for (std::size_t i = 0; i < values.size(); ++i) {
            store.setFloat("f" + std::to_string(i), values[i]);
        }
        store.flush();
    }
    const SettingsStore again = openStore();
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared as bits, so that a lost sign of zero or a last digit rounded away is noticed.
        EXPECT_EQ(bitsOf(again.getFloat("f" + std::to_string(i), 99.f)), bitsOf(values[i]));
    }
}

TEST_F(SettingsFileTest, TextAndKeysWithAnyCharactersRoundTrip) {
    struct Case {
        std::string key;
        std::string value;
    };
    // Tabs separate fields and line feeds end lines in the saved text, so both must be escaped in
    // keys as well as in values. Text that merely looks like an escape must come back as typed,
    // and the s suffix keeps the zero bytes that a plain literal would end at.
    const Case cases[] = {
        {"name", "Zoë — 日本語 🎮"},
        {"ключ", "значение"},
        {"tab\tkey", "a\tb"},
        {"new\nline", "one\ntwo\n"},
        {"back\\slash", "C:\\path\\"},
        {"cr\r", "\r\n"},
        {"escape-like \\t", "\\n is not a newline"},
        {"empty value", ""},
        {"", "empty key"},
        {"nul", "a\0b"s},
        {"nul\0key"s, "\0"s},
        {"latin-1", "caf\xe9"},
        {"not utf-8 \xff", "\xff\xfe\x80 \xc0\x80 \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82"},
        {"escape-like \\x41", "\\0 and \\x41 are text"},
    };
    {
        SettingsStore store = openStore();
        for (const Case& c : cases) {
            store.setString(c.key, c.value);
        }
        store.flush();
    }
    const SettingsStore again = openStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Asked separately because an empty value and an empty key are both legal and must count
        // as present.
        EXPECT_TRUE(again.hasKey(c.key));
        EXPECT_EQ(again.getString(c.key, "fallback"), c.value);
    }
}

TEST(SettingsText, IsSortedEscapedAndTyped) {
    FakeStorage storage;
    SettingsStore store = fakeStore(storage);
    store.setString("c\tkey", "x\\y\nz\r");
    store.setInt("a", -3);
    store.setFloat("b", 0.5f);
    store.setString("d", "\0é\xff"s);
    store.flush();
    // Each line is a type letter, the key and the value, separated by tabs. Lines are ordered by
    // key, although "c" was set first. In the last value the zero byte becomes \0 and the lone
    // byte ff becomes \xff, while the é, being valid UTF-8, is written as it is.
    EXPECT_EQ(storage.text, "arena-settings 1\n"
                            "i\ta\t-3\n"
                            "f\tb\t0.5\n"
                            "s\tc\\tkey\tx\\\\y\\nz\\r\n"
                            "s\td\t\\0é\\xff\n");
}

// A browser's storage keeps only valid UTF-8 without NUL bytes, so the text always is that,
// whatever the keys and values hold, and still gives every byte back.
TEST(SettingsText, IsValidUtf8WithoutNulWhateverItHolds) {
    // In ascending order none of the bytes from 0x80 up forms a valid sequence with its
    // neighbours, so this one string makes the writer escape all 128 of them as well as the
    // control characters.
    std::string everyByte;
    for (int b = 0; b < 256; ++b) {
        everyByte += static_cast<char>(b);
    }
    FakeStorage storage;
    {
        SettingsStore store = fakeStore(storage);
        store.setString(everyByte, everyByte + everyByte);
        // The first two bytes of a three-byte character: a valid beginning that the end of the
        // value cuts short.
        store.setString("cut utf-8", "\xe6\x97");
        store.flush();
    }
    ASSERT_TRUE(storage.text);
    // The zero byte needs its own check, because it is well-formed UTF-8 and the next check would
    // let it through.
    EXPECT_EQ(storage.text->find('\0'), std::string::npos);
    EXPECT_TRUE(isWellFormedUtf8(*storage.text));
    const SettingsStore again = fakeStore(storage);
    EXPECT_EQ(again.getString(everyByte), everyByte + everyByte);
    EXPECT_EQ(again.getString("cut utf-8"), "\xe6\x97");
}

// --- Typed access -------------------------------------------------------------------------

TEST(SettingsStoreTest, ReadingAnotherTypeGivesTheFallback) {
    // Getters do not convert between types: the int 5 read as a float gives the fallback -1, not
    // 5. A value of another type is thus treated like a missing key.
    SettingsStore store;
    store.setInt("i", 5);
    store.setFloat("f", 2.5f);
    store.setString("s", "text");

    EXPECT_EQ(store.getInt("i", -1), 5);
    EXPECT_EQ(store.getInt("f", -1), -1);
    EXPECT_EQ(store.getInt("s", -1), -1);
    EXPECT_EQ(store.getInt("missing", -1), -1);

    EXPECT_EQ(store.getFloat("f", -1.f), 2.5f);
    EXPECT_EQ(store.getFloat("i", -1.f), -1.f);
    EXPECT_EQ(store.getFloat("s", -1.f), -1.f);
    EXPECT_EQ(store.getFloat("missing", -1.f), -1.f);

    EXPECT_EQ(store.getString("s", "fb"), "text");
    EXPECT_EQ(store.getString("i", "fb"), "fb");
    EXPECT_EQ(store.getString("f", "fb"), "fb");
    EXPECT_EQ(store.getString("missing", "fb"), "fb");
}

TEST(SettingsStoreTest, SettingAnotherTypeReplacesTheValue) {
    SettingsStore store;
    store.setString("k", "text");
    // A key holds one value whatever its type, so the int removes the text instead of standing
    // beside it.
    store.setInt("k", 3);
    EXPECT_EQ(store.getInt("k"), 3);
    EXPECT_EQ(store.getString("k", "gone"), "gone");
    store.setFloat("k", 1.5f);
    EXPECT_EQ(store.getFloat("k"), 1.5f);
    EXPECT_EQ(store.getInt("k", -1), -1);
}

TEST(SettingsStoreTest, HasKeyDeleteKeyDeleteAll) {
    SettingsStore store;
    EXPECT_FALSE(store.hasKey("a"));
    store.setInt("a", 1);
    store.setFloat("b", 2.f);
    store.setString("c", "3");
    EXPECT_TRUE(store.hasKey("a"));
    EXPECT_TRUE(store.hasKey("b"));
    EXPECT_TRUE(store.hasKey("c"));

    store.deleteKey("b");
    EXPECT_FALSE(store.hasKey("b"));
    EXPECT_EQ(store.getFloat("b", 9.f), 9.f);
    EXPECT_TRUE(store.hasKey("a"));
    // Deleting a key that does not exist must be harmless.
    store.deleteKey("never there");

    store.deleteAll();
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_FALSE(store.hasKey("c"));
}

TEST(SettingsStoreTest, RefusesFloatsThatAreNotFinite) {
    LogCapture log;
    SettingsStore store;
    store.setFloat("volume", 0.75f);
    // Each refused value leaves the earlier 0.75 in place and logs one line, which gives the three
    // lines counted below.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        store.setFloat("volume", bad);
        EXPECT_EQ(store.getFloat("volume"), 0.75f);
    }
    EXPECT_EQ(log.count("settings: refused a value that is not a finite number for key 'volume'"),
              3);
}

TEST(SettingsStoreTest, DeletesReachAFreshStore) {
    FakeStorage storage;
    {
        SettingsStore store = fakeStore(storage);
        store.setInt("keep", 1);
        store.setInt("drop", 2);
        // Saved once with both keys, so that the second flush has to remove a key that is already
        // in the stored text.
        store.flush();
        store.deleteKey("drop");
        store.flush();
    }
    SettingsStore again = fakeStore(storage);
    EXPECT_TRUE(again.hasKey("keep"));
    EXPECT_FALSE(again.hasKey("drop"));
    // This store loaded the key instead of setting it, so deleteAll has to count loaded values as
    // a change to save.
    again.deleteAll();
    again.flush();
    EXPECT_FALSE(fakeStore(storage).hasKey("keep"));
}

// --- Saving only what changed -------------------------------------------------------------

TEST(SettingsFlushTest, WritesOnlyWhenDirty) {
    FakeStorage storage;
    SettingsStore store = fakeStore(storage);
    EXPECT_FALSE(store.dirty());
    store.flush();
    EXPECT_EQ(storage.writes, 0);

    // A hundred changes are gathered in memory and cost a single write, which is what makes it
    // affordable to set values each frame.
    for (int i = 0; i < 100; ++i) {
        store.setInt("frame", i);
    }
    EXPECT_TRUE(store.dirty());
    store.flush();
    EXPECT_EQ(storage.writes, 1);
    EXPECT_FALSE(store.dirty());
    store.flush();
    EXPECT_EQ(storage.writes, 1);
}

TEST(SettingsFlushTest, ChangesThatChangeNothingLeaveItClean) {
    FakeStorage storage;
    SettingsStore store = fakeStore(storage);
    store.setInt("i", 1);
    store.setFloat("f", 0.f);
    store.setString("s", "x");
    store.flush();
    ASSERT_FALSE(store.dirty());

    store.setInt("i", 1);
    store.setFloat("f", 0.f);
    store.setString("s", "x");
    store.deleteKey("missing");
    EXPECT_FALSE(store.dirty());

    // Same number, other bits: -0 must still reach the file.
    store.setFloat("f", -0.f);
    // Change detection has to compare the bits: 0.f == -0.f is true, so a plain comparison would
    // leave the store clean and lose the sign.
    EXPECT_TRUE(store.dirty());
    store.flush();

    store.deleteAll();
    store.flush();
    // The count so far is remembered, as the flushes above have already written; from here it must
    // not grow, since emptying an empty store changes nothing.
    const int writes = storage.writes;
    store.deleteAll();
    EXPECT_FALSE(store.dirty());
    store.flush();
    EXPECT_EQ(storage.writes, writes);
}

TEST(SettingsFlushTest, FailedWriteStaysDirtyAndRetriesOnTheNextChange) {
    FakeStorage storage;
    storage.failWrites = true;
    SettingsStore store = fakeStore(storage);
    store.setInt("a", 1);
    store.flush();
    EXPECT_EQ(storage.writes, 1);
    EXPECT_TRUE(store.dirty());
    // Still dirty, but without a new change the failed save is not tried again, so calling flush()
    // repeatedly on a full or broken disk does not write each time.
    store.flush();
    EXPECT_EQ(storage.writes, 1);

    storage.failWrites = false;
    // A new change allows another attempt. A save carries the whole store, so "a", whose own write
    // failed, arrives together with "b".
    store.setInt("b", 2);
    store.flush();
    EXPECT_EQ(storage.writes, 2);
    EXPECT_FALSE(store.dirty());
    const SettingsStore again = fakeStore(storage);
    EXPECT_EQ(again.getInt("a"), 1);
    EXPECT_EQ(again.getInt("b"), 2);
}

// A store built without a backend has nowhere to write, yet flush() clears the dirty flag and
// keeps the values.
TEST(SettingsFlushTest, MemoryStoreFlushCleansIt) {
    SettingsStore store;
    store.setInt("a", 1);
    EXPECT_TRUE(store.dirty());
    store.flush();
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(store.getInt("a"), 1);
}

TEST_F(SettingsFileTest, NoFileIsWrittenUntilSomethingChanges) {
    SettingsStore store = openStore();
    // Flushing a clean store creates nothing; the first real change is what brings the file into
    // being.
    store.flush();
    EXPECT_FALSE(fs::exists(file_));
    store.setInt("a", 1);
    store.flush();
    EXPECT_TRUE(fs::exists(file_));
}

// --- Missing, damaged and half-written files ----------------------------------------------

TEST_F(SettingsFileTest, MissingFileIsAnEmptyStoreWithoutComplaint) {
    LogCapture log;
    const SettingsStore store = openStore();
    EXPECT_FALSE(store.hasKey("anything"));
    EXPECT_FALSE(store.dirty());
    EXPECT_TRUE(log.lines().empty());
    // Loading must not create the folder either, so merely starting leaves no trace on disk.
    EXPECT_FALSE(fs::exists(file_.parent_path()));
}

TEST_F(SettingsFileTest, ATextThatIsNotOursLoadsEmptyAndIsKeptAside) {
    struct Case {
        const char* name;
        std::string text;
        std::string detail;
    };
    const std::string good = "i\tgood\t1\n";
    // An empty file is damage while a missing one is not, because the file exists but has no
    // header. The header must match exactly, number included: with "arena-settings 2" even the
    // readable line below it is not loaded.
    const Case cases[] = {
        {"empty file", "", "line 1: empty"},
        {"bad header", "arena-settings 2\n" + good, "line 1: not an arena-settings 1 header"},
        {"binary garbage", "\x89PNG\r\n\x1a\n\0\0\xff\xfe"s,
         "line 1: not an arena-settings 1 header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies from the previous case are removed, because each case expects to find exactly
        // one.
        for (const fs::path& old : damagedCopies()) {
            fs::remove(old);
        }
        writeFile(file_, c.text);

        LogCapture log;
        SettingsStore store = openStore();
        EXPECT_FALSE(store.hasKey("good"));
        EXPECT_EQ(log.lines(), std::vector<std::string>{damagedLine(c.detail)});

        // The file was moved, not copied, and the copy must hold the original bytes unchanged.
        EXPECT_FALSE(fs::exists(file_));
        const std::vector<fs::path> copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(copies[0]), c.text);

        // Saving afterwards makes a fresh file and leaves the damaged copy alone.
        store.setInt("after", 5);
        store.flush();
        EXPECT_EQ(openStore().getInt("after"), 5);
        EXPECT_EQ(readFile(copies[0]), c.text);
        fs::remove(file_);
    }
}

// One line that cannot be read costs that line only: it is skipped with a log line, the
// lines around it load, the original is kept aside, and the next save writes what loaded.
TEST_F(SettingsFileTest, ALineThatCannotBeReadIsSkippedAndTheRestLoads) {
    struct Case {
        const char* name;
        std::string line; // line 3, between two good ones
        std::string reason;
    };
    const std::string header = "arena-settings 1\n";
    const std::string before = "i\tgood\t1\n";
    const std::string after = "s\tlater\tstill here\n";
    // Some values lie just past a limit: 2147483648 is INT_MAX + 1, and 1e39 is above the largest
    // float, about 3.4e38. In "lone backslash" the tab still ends the field, so fields are split
    // before escapes are decoded. For the duplicate key the first line wins and "good" stays 1.
    const Case cases[] = {
        {"bad type letter", "x\tk\tv", "unknown type"},
        {"long type", "ii\tk\t1", "unknown type"},
        {"int overflow", "i\tk\t2147483648", "integer out of range"},
        {"int underflow", "i\tk\t-2147483649", "integer out of range"},
        {"int with junk", "i\tk\t12a", "not an integer"},
        {"int with plus", "i\tk\t+1", "not an integer"},
        {"empty int", "i\tk\t", "not an integer"},
        {"bad float", "f\tk\t1.5x", "not a number"},
        {"float with blank", "f\tk\t 1.5", "not a number"},
        {"float overflow", "f\tk\t1e39", "number out of range or not finite"},
        {"float nan", "f\tk\tnan", "number out of range or not finite"},
        {"missing value", "i\tk", "missing value"},
        {"missing key", "i", "missing key"},
        {"blank line", "", "missing key"},
        {"too many fields", "s\tk\tv\textra", "too many fields"},
        {"bad escape", "s\tk\ta\\qb", "unknown escape sequence"},
        {"bad byte escape", "s\tk\ta\\xg0", "bad \\x escape"},
        {"short byte escape", "s\tk\ta\\x4", "bad \\x escape"},
        {"lone backslash", "s\tk\\\tv", "backslash at end of field"},
        {"carriage return inside", "s\tk\ta\rb", "unescaped carriage return"},
        {"duplicate key", "i\tgood\t2", "key appears twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& old : damagedCopies()) {
            fs::remove(old);
        }
        const std::string text = header + before + c.line + "\n" + after;
        writeFile(file_, text);
        {
            LogCapture log;
            SettingsStore store = openStore();
            EXPECT_EQ(store.getInt("good"), 1);
            EXPECT_EQ(store.getString("later"), "still here");
            EXPECT_FALSE(store.hasKey("k"));
            // The whole log is compared, so exactly one line for the skipped line and one closing
            // line are allowed.
            EXPECT_EQ(log.lines(),
                      (std::vector<std::string>{
                          "settings: " + file_.string() + " line 3 skipped (" + c.reason + ")",
                          "settings: " + file_.string() +
                              " had lines that cannot be read; the rest is loaded and the "
                              "original moved aside"}));
            const std::vector<fs::path> copies = damagedCopies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(readFile(copies[0]), text);
            EXPECT_TRUE(store.dirty()) << "what loaded is saved in place of the original";
            store.flush();
        }
        // After the flush the file holds just the two good lines, so opening it again must log
        // nothing; otherwise the same damage would be reported at each start.
        LogCapture quiet;
        const SettingsStore again = openStore();
        EXPECT_EQ(again.getInt("good"), 1);
        EXPECT_EQ(again.getString("later"), "still here");
        EXPECT_TRUE(quiet.lines().empty());
    }
}

TEST_F(SettingsFileTest, ManyLinesThatCannotBeReadAreCountedAfterTheFirstOnes) {
    std::string text = "arena-settings 1\ni\tgood\t1\n";
    // Five more than are logged one by one, which makes the number in the closing count known.
    for (int i = 0; i < SettingsStore::kMaxLoggedLines + 5; ++i) {
        text += "garbage\n";
    }
    writeFile(file_, text);
    LogCapture log;
    const SettingsStore store = openStore();
    EXPECT_EQ(store.getInt("good"), 1);
    // kMaxLoggedLines single messages, then one with the count of the rest, then the one about the
    // moved original: the limit plus two. Indices start at zero, so the count stands at
    // kMaxLoggedLines.
    ASSERT_EQ(log.lines().size(), static_cast<std::size_t>(SettingsStore::kMaxLoggedLines + 2));
    EXPECT_EQ(log.lines()[SettingsStore::kMaxLoggedLines],
              "settings: " + file_.string() + ": 5 more lines skipped");
}

// "\r\n" line ends (a file edited on another system) are what the writer meant, not damage;
// so is a header without its line end, since nothing of it can be missing.
TEST_F(SettingsFileTest, LineEndsAreReadAsTheWriterMeantThem) {
    struct Case {
        const char* name;
        std::string text;
        // Empty for the files that are just a header: there the test rests on the silent log and
        // the untouched file.
        std::map<std::string, int> expected;
    };
    const Case cases[] = {
        {"crlf", "arena-settings 1\r\ni\ta\t1\r\ni\tb\t2\r\n", {{"a", 1}, {"b", 2}}},
        {"header only, no line end", "arena-settings 1", {}},
        {"header only, crlf without its line feed", "arena-settings 1\r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file_, c.text);
        LogCapture log;
        const SettingsStore store = openStore();
        for (const auto& [key, value] : c.expected) {
            EXPECT_EQ(store.getInt(key, -1), value) << key;
        }
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        EXPECT_TRUE(damagedCopies().empty());
        // Line ends of another kind must not mark the store dirty, or the next flush would rewrite
        // a file that nobody changed.
        EXPECT_FALSE(store.dirty());
        EXPECT_EQ(readFile(file_), c.text) << "left as it is";
    }
}

// The writer ends every line, so a last line without its line end was cut off, perhaps in the
// middle of its value (a name "ann" cut to "an" would still read as a name): it is skipped
// and logged as any damaged line, the original is set aside and the rest loads.
TEST_F(SettingsFileTest, ALastLineCutOffBeforeItsLineEndIsSkippedAndTheRestLoads) {
    struct Case {
        const char* name;
        std::string cut; // the last line, as the cut left it
    };
    const std::string whole = "arena-settings 1\ni\tgood\t1\n";
    // Several of these would read as valid without the missing end: "12" is an integer and "an" is
    // text. The same reason is expected for each, even for the open escape, so the missing line
    // end is reported ahead of any fault in the content.
    const Case cases[] = {
        {"a name cut short", "s\tk\tan"},
        {"a number cut short", "i\tk\t12"},
        {"cut between its carriage return and line feed", "i\tk\t7\r"},
        {"cut inside an escape", "s\tk\tann\\"},
        {"cut after the key", "s\tk\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& old : damagedCopies()) {
            fs::remove(old);
        }
        const std::string text = whole + c.cut;
        writeFile(file_, text);
        {
            LogCapture log;
            SettingsStore store = openStore();
            EXPECT_EQ(store.getInt("good"), 1);
            EXPECT_FALSE(store.hasKey("k"));
            EXPECT_EQ(
                log.lines(),
                (std::vector<std::string>{
                    "settings: " + file_.string() + " line 3 skipped (cut off before its line end)",
                    "settings: " + file_.string() +
                        " had lines that cannot be read; the rest is loaded and the "
                        "original moved aside"}));
            const std::vector<fs::path> copies = damagedCopies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(readFile(copies[0]), text);
            EXPECT_TRUE(store.dirty()) << "what loaded is saved in place of the original";
            store.flush();
        }
        // The undamaged part is already in the writer's own form, so saving what loaded reproduces
        // it byte for byte.
        EXPECT_EQ(readFile(file_), whole) << "the whole lines are saved back, with their ends";
    }
}

// Out of file descriptors (or a permission error) is not damage: the file is left where it
// is, the game runs on the defaults, and nothing replaces the stored values in that session.
TEST_F(SettingsFileTest, ATransientReadFailureLeavesTheFileAndSavesNothing) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks need file descriptors (the release build runs "
                    "this test; AFileThatCannotBeOpenedIsLeftAlone takes the same way here)";
#endif
    const std::string text = "arena-settings 1\ni\tscore\t120\n";
    writeFile(file_, text);
    // The lowest free descriptor becomes the limit, so that the next open fails.
    const int probe = ::dup(0);
    // dup returns the lowest free descriptor number; closing it again leaves that number as the
    // next one to be handed out.
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit tight = old;
    // The limit is one above the highest number allowed. With it set to the probe's number, the
    // next open would need exactly that number and fails with EMFILE.
    tight.rlim_cur = static_cast<rlim_t>(probe);
    LogCapture log;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    SettingsStore store = openStore();
    // Put back before anything else is checked, because the reads further down need descriptors
    // too. The store has done its loading by now, so the failure is already recorded in it.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);

    EXPECT_EQ(store.getInt("score", -1), -1);
    EXPECT_TRUE(store.savesRefused());
    store.setInt("score", 5);
    // Flushed twice with different values to show that the refusal lasts for the session and that
    // the single log line from loading is not repeated.
    store.flush();
    store.setInt("score", 6);
    store.flush();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"settings: cannot read " + file_.string() +
                                                    " (" + std::strerror(EMFILE) +
                                                    "); playing on the defaults, and nothing "
                                                    "is saved in this session"});
    EXPECT_EQ(readFile(file_), text);
    EXPECT_TRUE(damagedCopies().empty());
    // With descriptors available again a new store reads the old score, so the refusal belonged to
    // the store and not to the file.
    EXPECT_EQ(openStore().getInt("score"), 120);
}

// A file that exists and cannot be opened (here a link that leads to itself) is not read as
// damage either: it stays as it is and nothing replaces it in that session.
TEST_F(SettingsFileTest, AFileThatCannotBeOpenedIsLeftAlone) {
    fs::create_directories(file_.parent_path());
    // The link's target is its own name, so opening it follows the link until the system gives up
    // with ELOOP. The path exists, and that separates this case from a missing file.
    fs::create_symlink(file_.filename(), file_);
    LogCapture log;
    SettingsStore store = openStore();
    store.setInt("score", 5);
    store.flush();
    EXPECT_TRUE(store.savesRefused());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"settings: cannot read " + file_.string() +
                                                    " (" + std::strerror(ELOOP) +
                                                    "); playing on the defaults, and nothing "
                                                    "is saved in this session"});
    // symlink_status looks at the link itself; a call that follows links would run into the same
    // loop.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file_)));
    EXPECT_EQ(fs::read_symlink(file_), file_.filename());
    EXPECT_TRUE(damagedCopies().empty());
}

TEST(SettingsStoreTest, AReadFailureIsNotDamage) {
    FakeStorage storage;
    storage.text = "arena-settings 1\ni\tscore\t120\n";
    // The storage holds a good text as well, so a store that ignored the failure would show the
    // score here.
    storage.readProblem = "Permission denied";
    LogCapture log;
    SettingsStore store = fakeStore(storage);
    EXPECT_FALSE(store.hasKey("score"));
    store.setInt("score", 1);
    store.flush();
    EXPECT_EQ(storage.writes, 0);
    EXPECT_EQ(storage.setAsides, 0);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"settings: cannot read fake (Permission "
                                                    "denied); playing on the defaults, and "
                                                    "nothing is saved in this session"});
    // The lock has to be released on the failing path too, or the next copy of the game would wait
    // for it.
    EXPECT_EQ(storage.locks, storage.unlocks);
}

TEST_F(SettingsFileTest, EarlierDamagedCopiesAreNeverReplaced) {
    // Copies already named for this second and the next two, so the new copy's name is
    // taken whenever it is made.
    std::vector<std::string> expected;
    // The names end in seconds since the epoch. Taking three of them in a row covers a clock that
    // moves on while the test runs.
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t < now + 3; ++t) {
        const std::string text = "older copy " + std::to_string(t);
        writeFile(file_.string() + ".damaged-" + std::to_string(t), text);
        expected.push_back(text);
    }
    writeFile(file_, "newly damaged");
    expected.push_back("newly damaged");
    {
        LogCapture log;
        // Opening is enough: the damaged file is set aside during loading, and the store itself is
        // not needed.
        openStore();
    }
    std::vector<std::string> kept;
    for (const fs::path& copy : damagedCopies()) {
        kept.push_back(readFile(copy));
    }
    // Both lists are sorted because directory order is unspecified. Comparing contents shows that
    // all four texts survive without fixing the name the new copy gets.
    std::sort(kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
}

TEST_F(SettingsFileTest, AFolderInThePlaceOfTheFileCountsAsDamaged) {
    // A folder where the file should be: it exists but cannot be read as a file.
    writeFile(file_ / "inside.txt", "keep me");
    LogCapture log;
    SettingsStore store = openStore();
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{damagedLine("cannot be read: not a regular file")});
    // The folder is moved as a whole with what is in it, which frees the name so that the save
    // below can create a proper file.
    const std::vector<fs::path> copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(copies[0] / "inside.txt"), "keep me");

    store.setInt("a", 1);
    store.flush();
    EXPECT_EQ(openStore().getInt("a"), 1);
}

TEST_F(SettingsFileTest, InterruptedWriteLosesNothingSaved) {
    {
        SettingsStore store = openStore();
        store.setInt("score", 120);
        store.setString("name", "Zoë");
        store.flush();
    }
    // Crashes after writing part of the next save, before its rename: an older version's
    // temporary name and one of today's.
    std::vector<fs::path> temps;
    // Both forms of temporary name must be recognised, since either can be left behind by a save
    // that never reached its rename.
    for (const char* suffix : {".tmp", ".tmp-Ab12Cd"}) {
        fs::path temp = file_;
        temp += suffix;
        writeFile(temp, "arena-settings 1\ni\tscore\t9\0\xff"s);
        temps.push_back(temp);
    }
    // Begins with ".tmp" like the leftovers but is neither form of them, so clearing by that
    // prefix alone would delete a file that belongs to someone else.
    fs::path unrelated = file_;
    unrelated += ".tmpfile-of-someone-else";
    writeFile(unrelated, "not ours");

    LogCapture log;
    SettingsStore store = openStore();
    EXPECT_EQ(store.getInt("score"), 120);
    EXPECT_EQ(store.getString("name"), "Zoë");
    // A leftover is not damage: the settings file itself is whole, so nothing is logged or set
    // aside.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(damagedCopies().empty());

    store.setInt("score", 130);
    store.flush();
    for (const fs::path& temp : temps) {
        EXPECT_FALSE(fs::exists(temp)) << temp;
    }
    EXPECT_EQ(readFile(unrelated), "not ours");
    EXPECT_EQ(openStore().getInt("score"), 130);
}

// Two copies of the game saving into one file at once, as fast as they can, each its own
// text (of a length of its own, so that a mix would show), while one of them reads the file
// back after each of its saves: every read finds one copy's whole text, nothing is ever
// taken for damage, and the last complete save is what stays.
TEST_F(SettingsFileTest, TwoCopiesSavingAtOnceNeverMixTheirTexts) {
    constexpr int kSaves = 300;
    // Each copy waits as long as it takes for the other's save: on a busy machine one fsync
    // can outlast the game's own short wait, and giving up the lock is not what this checks.
    constexpr double kPatient = 600;
    // Changes three values and saves them together. The body is 700 or 1900 characters long
    // depending on the writer, so a text made of both, or one cut short, cannot match either
    // expected pair.
    const auto save = [this](SettingsStore& store, char who, int n) {
        store.setString("writer", std::string(1, who));
        store.setString("body", std::string(who == 'a' ? 700 : 1900, who));
        store.setInt("n", n);
        store.flush();
    };
    {
        SettingsStore first = openStore(kPatient);
        save(first, 'a', 0); // the folder exists before the race starts
    }
    // The child gets its own copy of the test's memory, so the two stores share nothing but the
    // files on disk, as two running games would.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other copy: no test macros here, only its exit code.
        int code = 0;
        {
            LogCapture quiet;
            SettingsStore store = openStore(kPatient);
            for (int i = 1; i <= kSaves; ++i) {
                save(store, 'b', i);
                // Bit 1 collects failed saves and bit 2, set after the loop, any log line, so an
                // exit code of 3 means both happened.
                code |= store.dirty() ? 1 : 0;
            }
            code |= quiet.lines().empty() ? 0 : 2;
        }
        // Ends the child here instead of letting it return into the fixture, whose TearDown would
        // delete the folder the parent is still using.
        std::_Exit(code);
    }
    int mixed = 0;
    std::vector<std::string> problems;
    {
        LogCapture log;
        SettingsStore store = openStore(kPatient);
        for (int i = 1; i <= kSaves; ++i) {
            save(store, 'a', i);
            // A fresh store per round, because a store reads the file only while it is
            // constructed. It may find the other copy's text, so either complete pair counts as
            // whole.
            const SettingsStore reader = openStore(kPatient);
            const std::string who = reader.getString("writer");
            const std::string body = reader.getString("body");
            const bool whole = (who == "a" && body == std::string(700, 'a')) ||
                               (who == "b" && body == std::string(1900, 'b'));
            mixed += whole ? 0 : 1;
        }
        problems = log.lines();
    }
    int status = 0;
    // The child must have finished before the final state is examined, and its exit code means
    // something only if it ended normally.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a save failed, 2: the other copy logged";
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_TRUE(damagedCopies().empty());
    const SettingsStore last = openStore();
    // Whichever copy wrote last, that write was its final one, and both end with n = 300.
    EXPECT_EQ(last.getInt("n"), kSaves) << "the last complete save of one of them";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // The lock file stays on purpose as part of the expected result, while no temporary file may
    // remain from some 600 saves.
    EXPECT_EQ(left, (std::vector<std::string>{"settings.txt", "settings.txt.lock"}));
}

TEST_F(SettingsFileTest, ALockHeldPastTheWaitIsLoggedAndTheSaveStillLands) {
    {
        SettingsStore first = openStore();
        first.setInt("n", 1);
        first.flush(); // the folder exists
    }
    fs::path lockFile = file_;
    lockFile += ".lock";
    // flock belongs to the opened file and not to the process, so this separate descriptor blocks
    // the store although both are in one process.
    const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0); // another copy, stopped while it holds it
    LogCapture log;
    {
        // A short wait, so the test does not sit through the normal one before the store gives up
        // on the lock.
        SettingsStore store = openStore(0.05);
        EXPECT_EQ(store.getInt("n"), 1);
        store.setInt("n", 2);
        store.flush();
        EXPECT_FALSE(store.dirty());
    }
    ::close(held);
    ASSERT_FALSE(log.lines().empty());
    // The number of lines is left open, since loading and saving may each meet the held lock, but
    // each line has to be this message.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line, "settings: cannot lock " + lockFile.string() +
                            " (another copy of the game holds it); going on without it");
    }
    EXPECT_EQ(openStore().getInt("n"), 2);
}

TEST_F(SettingsFileTest, CrashBeforeTheFirstRenameIsAnEmptyStore) {
    fs::path temp = file_;
    temp += ".tmp";
    // Cut off in the middle of a key, with no settings file beside it. The leftover must not be
    // read in its place, so the start is silent and empty.
    writeFile(temp, "arena-settings 1\ni\tsc");
    LogCapture log;
    EXPECT_FALSE(openStore().hasKey("sc"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsFileTest, WriteFailureIsLoggedAndKeepsTheStoreDirty) {
    // A plain file where the folder should be.
    writeFile(dir_ / "blocker", "not a folder");
    // The path now leads through a plain file, so no folder can be made there. It has to be
    // changed before openStore, which copies it into the backend.
    file_ = dir_ / "blocker" / "settings.txt";
    LogCapture log;
    SettingsStore store = openStore();
    store.setInt("a", 1);
    store.flush();
    EXPECT_TRUE(store.dirty());
    // One line in total: loading from the impossible path was silent, so the store treated it as
    // having no file, and only the save complained.
    ASSERT_EQ(log.lines().size(), 1u);
    // Only the beginning is compared; the reason in brackets is left open and printed if the check
    // fails.
    EXPECT_EQ(log.lines()[0].rfind("settings: cannot save " + file_.string() + " (", 0), 0u)
        << log.lines()[0];
    EXPECT_EQ(readFile(dir_ / "blocker"), "not a folder");
}

// --- Where the desktop file lives ---------------------------------------------------------

class SettingsPathTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so it is recorded here and put back in
    // TearDown; otherwise later tests would see the changed folders.
    void SetUp() override {
        save("XDG_CONFIG_HOME", xdg_);
        save("HOME", home_);
    }
    void TearDown() override {
        restore("XDG_CONFIG_HOME", xdg_);
        restore("HOME", home_);
    }
    // A null pointer removes the variable and an empty string sets it to nothing. The cases need
    // both, as the two are different states.
    static void set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

private:
    static void save(const char* name, std::optional<std::string>& into) {
        const char* value = std::getenv(name);
        // Copied into a string because the pointer from getenv may stop being valid once setenv
        // changes the variable. Unset is kept as nullopt, apart from empty.
        into = value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        set(name, value ? value->c_str() : nullptr);
    }
    std::optional<std::string> xdg_;
    std::optional<std::string> home_;
};

TEST_F(SettingsPathTest, FollowsTheConfigFolderRules) {
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    // An absolute XDG_CONFIG_HOME wins, and an empty or relative one is passed over in favour of
    // .config under HOME. An empty HOME counts as unset, and with neither usable the file goes
    // into the current folder under a name of its own.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/arena/settings.txt"},
        {"", "/home/u", "/home/u/.config/arena/settings.txt"},
        {"relative/cfg", "/home/u", "/home/u/.config/arena/settings.txt"},
        {nullptr, "/home/u", "/home/u/.config/arena/settings.txt"},
        {"/cfg", nullptr, "/cfg/arena/settings.txt"},
        {nullptr, "", "./arena-settings.txt"},
        {nullptr, nullptr, "./arena-settings.txt"},
    };
    for (const Case& c : cases) {
        // The null pointers are replaced for the trace, because building a std::string from one is
        // undefined.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " +
                     (c.home ? c.home : "(unset)"));
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        // Only the path is worked out here; folders such as /cfg need not exist.
        EXPECT_EQ(FileSettingsBackend::defaultPath(), c.expected);
    }
}

} // namespace
} // namespace engine
