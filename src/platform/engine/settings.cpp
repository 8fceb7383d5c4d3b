#include "platform/engine/settings.h"

#include "platform/engine/log.h"
#include "platform/engine/utf8_check.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace engine {
namespace {

// The stored text: this header line, then one "<type>\t<key>\t<value>" line per key in
// key order, every line ending in '\n'. Keys and values escape backslash, tab, newline,
// carriage return and NUL, and write each byte that is not part of a UTF-8 sequence as
// "\xHH", so that the text is valid UTF-8 without NUL bytes whatever it holds (a browser's
// storage keeps only such text). Ints are decimal, floats "%.9g" (enough digits to give
// the same float back). A reader takes "\r\n" line ends as the writer meant them. The writer
// ends every line, so a last line without its line end was cut off and may hold a cut value
// ("ann" cut to "an" still reads as a name): it is skipped as a damaged line. Only the header
// is whole without it, since nothing of it can be missing.
constexpr std::string_view kHeader = "arena-settings 1";

// Walks the text one UTF-8 sequence at a time: a byte that starts no well-formed sequence becomes
// a hex escape, a longer sequence is copied whole, and a single byte goes through the switch. No
// raw tab or newline is left in the result, which is what lets the reader split on them.
void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = wellFormedUtf8Length(text.substr(i));
        if (n == 0) {
            const auto b = static_cast<unsigned char>(text[i]);
            out += "\\x";
            // The high half goes first: byte 0xFF is written as \xff.
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        const char c = text[i++];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
            break;
        }
    }
}

// Takes lower case only, as appendEscaped writes it; -1 marks any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Undoes appendEscaped; on failure sets reason and returns false.
bool unescape(std::string_view text, std::string& out, const char*& reason) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The writer escapes carriage returns and parse() has already taken off one at the line
        // end, so a raw one here means the line was altered.
        if (c == '\r') {
            reason = "unescaped carriage return";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps on to the character after the backslash; the check keeps the switch from reading
        // past the field.
        if (++i == text.size()) {
            reason = "backslash at end of field";
            return false;
        }
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '0':
            out += '\0';
            break;
        case 'x': {
            // Each position is checked before it is read, so an escape cut short at the end of the
            // field gives -1 and is refused.
            const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                reason = "bad \\x escape";
                return false;
            }
            // For \x4a this is 4 << 4 | 10 = 74. Adding 2 to i then leaves it on the last digit,
            // and the loop's own step moves past it.
            out += static_cast<char>(high << 4 | low);
            i += 2;
            break;
        }
        default:
            reason = "unknown escape sequence";
            return false;
        }
    }
    return true;
}

// from_chars takes no leading blank or plus sign, and the whole field must be used up: "12a" stops
// at the a and is refused, as is an empty field.
bool parseInt(std::string_view text, int& out, const char*& reason) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ec == std::errc::result_out_of_range) {
        reason = "integer out of range";
        return false;
    }
    if (ec != std::errc() || ptr != end) {
        reason = "not an integer";
        return false;
    }
    return true;
}

bool parseFloat(std::string_view text, float& out, const char*& reason) {
    // strtof skips leading blanks and needs a terminated string; neither is allowed here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        reason = "not a number";
        return false;
    }
    const std::string copy(text);
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    // Comparing with the full size also refuses a value with a NUL inside, because strtof stops
    // there.
    if (end != copy.c_str() + copy.size()) {
        reason = "not a number";
        return false;
    }
    // strtof gives infinity for "1e99" and also accepts the words "inf" and "nan"; none of these
    // may enter the store.
    if (!std::isfinite(value)) {
        reason = "number out of range or not finite";
        return false;
    }
    out = value;
    return true;
}

// The reason points at a string literal, so a copy of the error can be kept without owning any
// text.
struct ParseError {
    int line = 0;
    const char* reason = "";
};

template <typename Map> std::optional<ParseError> parseEntry(std::string_view line, Map& out) {
    // Fields are split before unescaping: a tab within a key or value is stored as a backslash and
    // a t, so exactly two raw tabs belong on a line.
    const std::size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) {
        return ParseError{0, "missing key"};
    }
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) {
        return ParseError{0, "missing value"};
    }
    if (line.find('\t', tab2 + 1) != std::string_view::npos) {
        return ParseError{0, "too many fields"};
    }
    const std::string_view type = line.substr(0, tab1);
    if (type != "i" && type != "f" && type != "s") {
        return ParseError{0, "unknown type"};
    }
    const char* reason = "";
    std::string key;
    std::string value;
    if (!unescape(line.substr(tab1 + 1, tab2 - tab1 - 1), key, reason) ||
        !unescape(line.substr(tab2 + 1), value, reason)) {
        return ParseError{0, reason};
    }
    // Keys are compared after unescaping, so two spellings of one key count as the same; the first
    // line wins and the later one is reported.
    if (out.find(key) != out.end()) {
        return ParseError{0, "key appears twice"};
    }
    if (type == "i") {
        int v = 0;
        if (!parseInt(value, v, reason)) {
            return ParseError{0, reason};
        }
        out.emplace(std::move(key), v);
    } else if (type == "f") {
        float v = 0.f;
        if (!parseFloat(value, v, reason)) {
            return ParseError{0, reason};
        }
        out.emplace(std::move(key), v);
    } else {
        out.emplace(std::move(key), std::move(value));
    }
    return std::nullopt;
}

// What reading a stored text found: whether it is the store's text at all (its header),
// and each line that could not be read, by number (1 is the header).
struct Parsed {
    // When this is false, skipped holds exactly one entry, which loadLocked() reads with front().
    bool ours = true;
    std::vector<ParseError> skipped;
};

// Fills out from text with every line that can be read.
template <typename Map> Parsed parse(std::string_view text, Map& out) {
    Parsed result;
    if (text.empty()) {
        result.ours = false;
        result.skipped.push_back({1, "empty"});
        return result;
    }
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1); // a "\r\n" line end
        }
        if (lineNumber == 1) {
            if (line != kHeader) {
                result.ours = false;
                result.skipped.push_back({1, "not an arena-settings 1 header"});
                return result;
            }
            continue;
        }
        if (newline == std::string_view::npos) {
            result.skipped.push_back({lineNumber, "cut off before its line end"});
            continue;
        }
        if (auto error = parseEntry(line, out)) {
            error->line = lineNumber;
            result.skipped.push_back(*error);
        }
    }
    return result;
}

// Tells 0 from -0, which == treats as equal.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

SettingsBackend::~SettingsBackend() = default;

SettingsStore::SettingsStore(std::unique_ptr<SettingsBackend> backend)
    : backend_(std::move(backend)) {
    load();
}

void SettingsStore::load() {
    if (!backend_) {
        return;
    }
    // When the lock is not had, loading goes on anyway, and unlock() is then left out.
    const bool locked = backend_->lock();
    try {
        loadLocked();
    } catch (const std::exception& e) {
        // Backends do not throw; this guards the game against one that does. What is stored
        // is unknown, so it is not replaced.
        values_.clear();
        refuseSaves_ = true;
        logError(std::string("settings: loading failed (") + e.what() +
                 "); starting empty, and nothing is saved in this session");
    }
    if (locked) {
        backend_->unlock();
    }
}

void SettingsStore::loadLocked() {
    const std::string where = backend_->describe();
    const SettingsRead read = backend_->read();
    switch (read.status) {
    // The map is empty and all revisions are still 0, so the store is clean and flush() writes
    // nothing until a value is set.
    case SettingsRead::Status::Missing:
        return;
    case SettingsRead::Status::Unreadable:
        refuseSaves_ = true;
        logError("settings: cannot read " + where + " (" + read.problem +
                 "); playing on the defaults, and nothing is saved in this session");
        return;
    case SettingsRead::Status::Damaged:
        logError("settings: " + where + " is damaged (cannot be read: " + read.problem +
                 "); moved aside, starting empty");
        // The revision is not raised here: the store starts clean and the next write waits for a
        // change.
        backend_->setAside();
        return;
    case SettingsRead::Status::Text:
        break;
    }
    const Parsed parsed = parse(read.text, values_);
    if (!parsed.ours) {
        values_.clear();
        const ParseError& e = parsed.skipped.front();
        logError("settings: " + where + " is damaged (line " + std::to_string(e.line) + ": " +
                 e.reason + "); moved aside, starting empty");
        backend_->setAside();
        return;
    }
    if (parsed.skipped.empty()) {
        return;
    }
    const int count = static_cast<int>(parsed.skipped.size());
    // With 25 bad lines, 20 are logged one by one and the line below reports 5 more.
    for (int i = 0; i < count && i < kMaxLoggedLines; ++i) {
        const ParseError& e = parsed.skipped[static_cast<std::size_t>(i)];
        logError("settings: " + where + " line " + std::to_string(e.line) + " skipped (" +
                 e.reason + ")");
    }
    if (count > kMaxLoggedLines) {
        logError("settings: " + where + ": " + std::to_string(count - kMaxLoggedLines) +
                 " more lines skipped");
    }
    logError("settings: " + where +
             " had lines that cannot be read; the rest is loaded and "
             "the original moved aside");
    // Runs while load() is still inside its lock section, and before a later flush() can write in
    // the original's place.
    backend_->setAside();
    // The lines that were read are saved at the next flush, in place of the original.
    ++revision_;
}

// The map is sorted by key, so equal contents give the same text whatever the order in which they
// were set.
std::string SettingsStore::toText() const {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) {
            out += "i\t";
            appendEscaped(out, key);
            out += '\t';
            out += std::to_string(*i);
        } else if (const float* f = std::get_if<float>(&value)) {
            // The longest finite result, such as -1.17549435e-38, has 15 characters, so 32 bytes
            // leave room.
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(*f));
            out += "f\t";
            appendEscaped(out, key);
            out += '\t';
            out += buffer;
        } else {
            out += "s\t";
            appendEscaped(out, key);
            out += '\t';
            appendEscaped(out, std::get<std::string>(value));
        }
        out += '\n';
    }
    return out;
}

int SettingsStore::getInt(std::string_view key, int fallback) const {
    const auto it = values_.find(key);
    // get_if gives null when the key holds another type, so a wrong type and a missing key both
    // end in the fallback; nothing is converted.
    const int* v = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    const auto it = values_.find(key);
    const float* v = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
    const auto it = values_.find(key);
    const std::string* v = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

void SettingsStore::setInt(std::string_view key, int v) {
    put(key, v);
}

void SettingsStore::setFloat(std::string_view key, float v) {
    // Written out, such a value would read "inf" or "nan", which parseFloat refuses, so the key
    // would be lost at the next load.
    if (!std::isfinite(v)) {
        logWarning("settings: refused a value that is not a finite number for key '" +
                   std::string(key) + "'");
        return;
    }
    put(key, v);
}

void SettingsStore::setString(std::string_view key, std::string_view v) {
    put(key, std::string(v));
}

// The setters all end here, and the revision goes up only when the stored value really changes, so
// setting the same value every frame causes no saves.
void SettingsStore::put(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        // Floats compare by bits so that -0 replacing 0 still reaches the backend.
        const float* oldF = std::get_if<float>(&it->second);
        const float* newF = std::get_if<float>(&value);
        // Two floats compare by bits and two non-floats by variant equality, which checks the type
        // first: int 1 and text "1" differ. A float against another type is a change.
        const bool same =
            oldF && newF ? sameBits(*oldF, *newF) : !oldF && !newF && it->second == value;
        if (same) {
            return;
        }
        it->second = std::move(value);
    }
    ++revision_;
}

bool SettingsStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void SettingsStore::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
        ++revision_;
    }
}

void SettingsStore::deleteAll() {
    // Clearing an empty store is no change and must not cause a save.
    if (!values_.empty()) {
        values_.clear();
        ++revision_;
    }
}

void SettingsStore::flush() {
    // The second test stops repeated attempts: if saving revision 5 fails, later calls return here
    // until a change makes it 6. The last line of this method records the outcome in one of the
    // two numbers.
    if (revision_ == savedRevision_ || revision_ == failedRevision_) {
        return;
    }
    if (!backend_) {
        // With nowhere to write, the change counts as saved, so dirty() turns false.
        savedRevision_ = revision_;
        return;
    }
    // The saved revision stays as it was, so dirty() remains true after a change in such a
    // session.
    if (refuseSaves_) {
        return; // said once, when loading
    }
    bool saved = false;
    const bool locked = backend_->lock();
    try {
        // If this throws, saved keeps its false and the revision is recorded as failed, just as
        // when write() returns false.
        saved = backend_->write(toText());
    } catch (const std::exception& e) {
        logError("settings: saving to " + backend_->describe() + " failed (" + e.what() + ")");
    }
    // Placed after the catch so that the lock is given back when write() throws a standard
    // exception too.
    if (locked) {
        backend_->unlock();
    }
    (saved ? savedRevision_ : failedRevision_) = revision_;
}

} // namespace engine
