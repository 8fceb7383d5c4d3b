#include "platform/engine/settings.h"

#include "platform/engine/log.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace engine {
namespace {

// The stored text: this header line, then one "<type>\t<key>\t<value>" line per key in
// key order, every line ending in '\n'. Keys and values escape backslash, tab, newline and
// carriage return; ints are decimal, floats "%.9g" (enough digits to give the same float
// back).
constexpr std::string_view kHeader = "arena-settings 1";

void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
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
        default:
            out += c;
            break;
        }
    }
}

// Undoes appendEscaped; on failure sets reason and returns false.
bool unescape(std::string_view text, std::string& out, const char*& reason) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            reason = "unescaped carriage return";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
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
        default:
            reason = "unknown escape sequence";
            return false;
        }
    }
    return true;
}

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
    if (end != copy.c_str() + copy.size()) {
        reason = "not a number";
        return false;
    }
    if (!std::isfinite(value)) {
        reason = "number out of range or not finite";
        return false;
    }
    out = value;
    return true;
}

struct ParseError {
    int line = 0;
    const char* reason = "";
};

template <typename Map> std::optional<ParseError> parseEntry(std::string_view line, Map& out) {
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

// Fills out from text, or reports the first bad line (1 is the header).
template <typename Map> std::optional<ParseError> parse(std::string_view text, Map& out) {
    if (text.empty()) {
        return ParseError{1, "empty"};
    }
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n', pos);
        if (newline == std::string_view::npos) {
            return ParseError{lineNumber, "line cut short"};
        }
        const std::string_view line = text.substr(pos, newline - pos);
        pos = newline + 1;
        if (lineNumber == 1) {
            if (line != kHeader) {
                return ParseError{1, "not an arena-settings 1 header"};
            }
            continue;
        }
        if (auto error = parseEntry(line, out)) {
            error->line = lineNumber;
            return error;
        }
    }
    return std::nullopt;
}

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
    try {
        const std::optional<std::string> text = backend_->read();
        if (!text) {
            return;
        }
        if (const auto error = parse(*text, values_)) {
            values_.clear();
            logError("settings: " + backend_->describe() + " is damaged (line " +
                     std::to_string(error->line) + ": " + error->reason +
                     "); moved aside, starting empty");
            backend_->setAside();
        }
    } catch (const std::exception& e) {
        // Backends do not throw; this guards the game against one that does.
        values_.clear();
        logError(std::string("settings: loading failed (") + e.what() + "); starting empty");
    }
}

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

void SettingsStore::put(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        // Floats compare by bits so that -0 replacing 0 still reaches the backend.
        const float* oldF = std::get_if<float>(&it->second);
        const float* newF = std::get_if<float>(&value);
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
    if (!values_.empty()) {
        values_.clear();
        ++revision_;
    }
}

void SettingsStore::flush() {
    if (revision_ == savedRevision_ || revision_ == failedRevision_) {
        return;
    }
    if (!backend_) {
        savedRevision_ = revision_;
        return;
    }
    bool saved = false;
    try {
        saved = backend_->write(toText());
    } catch (const std::exception& e) {
        logError("settings: saving to " + backend_->describe() + " failed (" + e.what() + ")");
    }
    (saved ? savedRevision_ : failedRevision_) = revision_;
}

} // namespace engine
