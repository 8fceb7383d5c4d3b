/*
 * Turns a message into bytes and back. encode() writes the kind byte and hands a Writer to the
 * struct's own fields function; decode() reads the kind byte, lets decodeAs() find the struct with
 * that kind, and runs the same fields function with a Reader. Writer and Reader must therefore
 * offer the same calls with matching parameters, in the same wire format. No state outlives a
 * call. Above them, encodeBatch(), packBatches() and destructionsOf() split and group traffic to
 * stay within the limits, and checkData() and fits() let a sender test values before they are
 * encoded.
 */
#include "platform/net/net_messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/engine/log.h"

namespace net::wire {
namespace {

// The tags are part of the wire format: both peers must agree on them, so a new value type needs a
// new number.
constexpr std::uint8_t kTagInt = 0;
constexpr std::uint8_t kTagText = 1;
// The largest count the 2-byte prefix of a text or list can hold.
constexpr std::size_t kMaxCount = 0xffff;

// Writes the fields in order. Limits are the reader's business; the sender checks what it
// builds from game input (names, creation data) before it gets here.
class Writer {
public:
    std::vector<std::uint8_t> out;

    void byte(std::uint8_t b) { out.push_back(b); }
    // Low byte first: 300 (0x012c) goes out as 2c 01. Bits above the sixteenth are lost, so
    // text(), list() and blobs() cap their counts first.
    void u16(std::size_t n) {
        byte(static_cast<std::uint8_t>(n & 0xff));
        byte(static_cast<std::uint8_t>((n >> 8) & 0xff));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            byte(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
        }
    }

    // The name and limits go unused here; they are taken so that one fields function compiles
    // against both Writer and Reader. A negative value travels as its two's complement bits: -2
    // becomes fe ff ff ff.
    void integer(const int& v, const char*, int, int) { u32(static_cast<std::uint32_t>(v)); }
    void flag(const bool& v, const char*) { byte(v ? 1 : 0); }
    // Copies the bits rather than converting the value, so the far side gets exactly the same
    // float: 1.0 is 0x3f800000 and goes out as 00 00 80 3f.
    void number(const float& v, const char*) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void rotation(const engine::Quat& q, const char* name) {
        for (float f : {q.x, q.y, q.z, q.w}) {
            number(f, name);
        }
    }
    void text(const std::string& s, const char*, std::size_t, std::size_t) {
        // The count and the bytes both come from n, so they agree even when a text over 65535
        // bytes is cut; otherwise the reader would take the rest of the text for the next field.
        const std::size_t n = std::min(s.size(), kMaxCount);
        u16(n);
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void cause(const DisconnectCause& c, const char* name) {
        integer(static_cast<int>(c), name, 0, 0);
    }
    template <class T, class Item>
    void list(const std::vector<T>& items, const char*, std::size_t, std::size_t, Item item) {
        const std::size_t n = std::min(items.size(), kMaxCount);
        u16(n);
        for (std::size_t i = 0; i < n; ++i) {
            item(items[i], *this);
        }
    }
    void blobs(const std::vector<std::vector<std::uint8_t>>& items, const char*, std::size_t,
               std::size_t) {
        const std::size_t n = std::min(items.size(), kMaxCount);
        u16(n);
        for (std::size_t i = 0; i < n; ++i) {
            u32(static_cast<std::uint32_t>(items[i].size()));
            out.insert(out.end(), items[i].begin(), items[i].end());
        }
    }
    // The map yields its keys sorted and once each, so equal properties encode to equal bytes and
    // cannot trip the reader's check for repeated keys.
    void properties(const Properties& props, const char*) {
        u16(props.size());
        for (const auto& [key, value] : props) {
            text(key, "key", 0, 0);
            integer(value, "value", 0, 0);
        }
    }
    void data(const InstantiationData& values, const char*) {
        u16(values.size());
        for (const InstantiationValue& v : values) {
            if (const int* i = std::get_if<int>(&v)) {
                byte(kTagInt);
                integer(*i, "int", 0, 0);
            } else {
                byte(kTagText);
                // Whatever is not an int must be a text: std::get throws for any other
                // alternative.
                text(std::get<std::string>(v), "text", 0, 0);
            }
        }
    }
};

// Reads the fields in order and checks each against its limits. The first failure is kept
// as the reason; later reads do nothing.
class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : p_(bytes), end_(bytes + size) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool atEnd() const { return p_ == end_; }
    void fail(std::string why) {
        if (error_.empty()) {
            error_ = std::move(why);
        }
    }

    // The other reads of single values and counts come down to this one, so its ok() test is what
    // turns them into no-ops after a failure.
    bool byte(std::uint8_t& b, const char* name) {
        if (!ok()) {
            return false;
        }
        if (p_ == end_) {
            fail(std::string("field \"") + name + "\" is cut short");
            return false;
        }
        b = *p_++;
        return true;
    }
    bool u16(std::size_t& n, const char* name) {
        std::uint8_t lo = 0, hi = 0;
        if (!byte(lo, name) || !byte(hi, name)) {
            return false;
        }
        n = static_cast<std::size_t>(lo) | (static_cast<std::size_t>(hi) << 8);
        return true;
    }
    bool u32(std::uint32_t& v, const char* name) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b, name)) {
                return false;
            }
            v |= static_cast<std::uint32_t>(b) << (8 * i);
        }
        return true;
    }

    void integer(int& v, const char* name, int lo, int hi) {
        std::uint32_t bits = 0;
        if (!u32(bits, name)) {
            return;
        }
        // Reinterprets the four bytes as signed before the range test: ff ff ff ff is checked as
        // -1, not as 4294967295. On failure v keeps its old value.
        std::int32_t value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (value < lo || value > hi) {
            fail(std::string("field \"") + name + "\" out of range: " + std::to_string(value));
            return;
        }
        v = value;
    }
    void flag(bool& v, const char* name) {
        std::uint8_t b = 0;
        if (!byte(b, name)) {
            return;
        }
        // Only 0 and 1 are accepted, so each flag has exactly one encoding.
        if (b > 1) {
            fail(std::string("field \"") + name + "\" is not a flag: " + std::to_string(b));
            return;
        }
        v = b == 1;
    }
    void number(float& v, const char* name) {
        std::uint32_t bits = 0;
        if (!u32(bits, name)) {
            return;
        }
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        if (!usableNumber(f)) {
            fail(std::string("field \"") + name + "\" is not a usable number");
            return;
        }
        v = f;
    }
    void rotation(engine::Quat& q, const char* name) {
        // Read into a temporary, so q changes only once all four parts are present and the length
        // is right.
        engine::Quat r;
        for (float* f : {&r.x, &r.y, &r.z, &r.w}) {
            number(*f, name);
        }
        if (!ok()) {
            return;
        }
        const float lengthSquared = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
        // Compares the squared length, which saves a root: (0, 0, 0.6, 0.8) gives 0.36 + 0.64 = 1
        // and passes, while (0, 0, 0, 1.001) gives about 1.002 and is refused. Written as a
        // negated <= so that a NaN would fail too.
        if (!(std::fabs(lengthSquared - 1.0f) <= kUnitTolerance)) {
            fail(std::string("field \"") + name + "\" is not a unit rotation");
            return;
        }
        q = r;
    }
    void text(std::string& s, const char* name, std::size_t minLen, std::size_t maxLen) {
        std::size_t n = 0;
        if (!u16(n, name)) {
            return;
        }
        if (n < minLen || n > maxLen) {
            fail(std::string("field \"") + name + "\" has a bad length: " + std::to_string(n));
            return;
        }
        // The claimed length is held against the bytes that remain before anything is copied, so a
        // false count cannot make the read run past the end.
        if (static_cast<std::size_t>(end_ - p_) < n) {
            fail(std::string("field \"") + name + "\" is cut short");
            return;
        }
        s.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
    }
    void cause(DisconnectCause& c, const char* name) {
        int v = 0;
        integer(v, name, 0, static_cast<int>(DisconnectCause::MaxCcuReached));
        // integer() leaves v at 0 when it fails, so without this test a bad value would be stored
        // as the cause numbered 0.
        if (ok()) {
            c = static_cast<DisconnectCause>(v);
        }
    }
    template <class T, class Item>
    void list(std::vector<T>& items, const char* name, std::size_t minCount, std::size_t maxCount,
              Item item) {
        std::size_t n = 0;
        if (!u16(n, name)) {
            return;
        }
        if (n < minCount || n > maxCount) {
            fail(std::string("list \"") + name + "\" has a bad count: " + std::to_string(n));
            return;
        }
        items.clear();
        // The items are allocated before any is read; the count check above is what bounds that
        // allocation.
        items.resize(n);
        for (std::size_t i = 0; i < n && ok(); ++i) {
            item(items[i], *this);
        }
    }
    void blobs(std::vector<std::vector<std::uint8_t>>& items, const char* name,
               std::size_t minCount, std::size_t maxCount) {
        std::size_t n = 0;
        if (!u16(n, name)) {
            return;
        }
        if (n < minCount || n > maxCount) {
            fail(std::string("list \"") + name + "\" has a bad count: " + std::to_string(n));
            return;
        }
        items.clear();
        for (std::size_t i = 0; i < n && ok(); ++i) {
            std::uint32_t length = 0;
            if (!u32(length, name)) {
                return;
            }
            // An empty item is refused, since even the shortest message has its kind byte. The
            // items stay encoded here: whether each is a well-formed message shows only when it is
            // decoded itself.
            if (length == 0 || length > kMaxMessageBytes ||
                static_cast<std::size_t>(end_ - p_) < length) {
                fail(std::string("an item of \"") + name +
                     "\" has a bad length: " + std::to_string(length));
                return;
            }
            items.emplace_back(p_, p_ + length);
            p_ += length;
        }
    }
    void properties(Properties& props, const char* name) {
        std::size_t n = 0;
        if (!u16(n, name)) {
            return;
        }
        if (n > kMaxProperties) {
            fail(std::string("list \"") + name + "\" has a bad count: " + std::to_string(n));
            return;
        }
        props.clear();
        for (std::size_t i = 0; i < n && ok(); ++i) {
            std::string key;
            int value = 0;
            text(key, "property key", 1, kMaxName);
            integer(value, "property value", INT_MIN, INT_MAX);
            // emplace() reports false for a key already present, so a repeated key fails the
            // message instead of one value silently winning. ok() comes first so that a half-read
            // pair is not stored.
            if (ok() && !props.emplace(std::move(key), value).second) {
                fail("property key given twice");
            }
        }
    }
    void data(InstantiationData& values, const char* name) {
        std::size_t n = 0;
        if (!u16(n, name)) {
            return;
        }
        if (n > kMaxDataValues) {
            fail(std::string("list \"") + name + "\" has a bad count: " + std::to_string(n));
            return;
        }
        values.clear();
        for (std::size_t i = 0; i < n && ok(); ++i) {
            std::uint8_t tag = 0;
            if (!byte(tag, "data tag")) {
                return;
            }
            if (tag == kTagInt) {
                int v = 0;
                integer(v, "data int", INT_MIN, INT_MAX);
                values.emplace_back(v);
            } else if (tag == kTagText) {
                std::string s;
                text(s, "data text", 0, kMaxText);
                values.emplace_back(std::move(s));
            } else {
                // An unknown tag gives no way to tell how long its value is, so nothing after it
                // could be read.
                fail("data value of unknown type " + std::to_string(tag));
            }
        }
    }

private:
    // Points into the caller's buffer, which must outlive the Reader. Each advance follows a check
    // against end_, so p_ never passes it.
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    // Empty means no failure so far, so a reason given to fail() must not be empty.
    std::string error_;
};

// Walks the alternatives of Message by index until one has the wanted kind, so a kind added to the
// list is decoded without a change here. Running past the last alternative means the kind byte is
// unknown.
template <std::size_t I = 0> std::optional<Message> decodeAs(Kind kind, Reader& r) {
    if constexpr (I < std::variant_size_v<Message>) {
        using M = std::variant_alternative_t<I, Message>;
        if (M::kKind != kind) {
            return decodeAs<I + 1>(kind, r);
        }
        M m;
        // Runs through all the fields even after one fails; the later reads do nothing, so one
        // test afterwards is enough.
        M::fields(m, r);
        if (!r.ok()) {
            return std::nullopt;
        }
        return Message(std::move(m));
    } else {
        r.fail("unknown kind " + std::to_string(static_cast<int>(kind)));
        return std::nullopt;
    }
}

} // namespace

const char* kindName(Kind k) {
    switch (k) {
#define ARENA_NET_KIND_NAME(name, byte, direction)                                                 \
    case Kind::name:                                                                               \
        return #name;
        ARENA_NET_MESSAGE_KINDS(ARENA_NET_KIND_NAME)
#undef ARENA_NET_KIND_NAME
    }
    // Reached for a value outside the list, which decode() can produce by casting a raw byte to
    // Kind.
    return "unknown";
}

Kind kindOf(const Message& m) {
    return std::visit([](const auto& msg) { return std::decay_t<decltype(msg)>::kKind; }, m);
}

std::vector<std::uint8_t> encode(const Message& m) {
    Writer w;
    std::visit(
        [&w](const auto& msg) {
            using M = std::decay_t<decltype(msg)>;
            w.byte(static_cast<std::uint8_t>(M::kKind));
            M::fields(msg, w);
        },
        m);
    // out is a member of a local, which a plain return would copy; the move hands the buffer over.
    return std::move(w.out);
}

std::optional<Message> decode(const std::uint8_t* bytes, std::size_t size, std::string* whyNot) {
    Reader r(bytes, size);
    std::uint8_t kindByte = 0;
    std::optional<Message> m;
    // Checked before any field is read. kindByte then stays 0, so the reason below carries no kind
    // name.
    if (size > kMaxMessageBytes) {
        r.fail("longer than " + std::to_string(kMaxMessageBytes) + " bytes");
    } else if (r.byte(kindByte, "kind")) {
        m = decodeAs(static_cast<Kind>(kindByte), r);
        // A message that decoded well is still dropped when bytes remain, as sender and receiver
        // then disagree about its layout.
        if (m && !r.atEnd()) {
            r.fail("bytes left over after the last field");
            m.reset();
        }
    }
    if (!m) {
        std::string why = r.error();
        // Puts the kind's name before a field error: a Hello with an empty region gives: Hello:
        // field "region" has a bad length: 0. An unknown kind has no name to add.
        if (kindByte != 0 && r.error().rfind("unknown kind", 0) != 0) {
            why = std::string(kindName(static_cast<Kind>(kindByte))) + ": " + why;
        }
        engine::logWarning("net: dropped a message: " + why);
        if (whyNot) {
            *whyNot = std::move(why);
        }
    }
    return m;
}

// Needs at least one message: an empty list would encode as a batch of zero items, which the
// reader refuses.
std::vector<std::uint8_t> encodeBatch(std::vector<std::vector<std::uint8_t>>&& encoded) {
    if (encoded.size() == 1) {
        return std::move(encoded.front());
    }
    return encode(Batch{std::move(encoded)});
}

std::vector<std::uint8_t> encodeBatch(const std::vector<std::vector<std::uint8_t>>& encoded) {
    // The copy is a temporary, so this picks the overload that takes an rvalue and does not call
    // itself.
    return encodeBatch(std::vector<std::vector<std::uint8_t>>(encoded));
}

// Fills a batch greedily and ships it when the next message would not fit. With three messages of
// 100000 bytes, two make a batch of 3 + 2 * 100004 = 200011 bytes; the third would pass 262144, so
// it goes out alone, unwrapped.
std::vector<std::vector<std::uint8_t>> packBatches(std::vector<std::vector<std::uint8_t>> encoded) {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::vector<std::uint8_t>> batch;
    std::size_t bytes = 0;
    const auto ship = [&] {
        if (!batch.empty()) {
            out.push_back(encodeBatch(std::move(batch)));
            batch.clear(); // valid and empty again after the move
            bytes = 0;
        }
    };
    for (auto& m : encoded) {
        // A batch spends 3 bytes on itself and 4 on each item's length.
        if (!batch.empty() &&
            (batch.size() == kMaxBatchItems || bytes + m.size() + 4 + 3 > kMaxMessageBytes)) {
            // Never reached with an empty batch, so a message of 262140 bytes, too long once the 7
            // extra bytes are added, still goes out by itself.
            ship();
        }
        bytes += m.size() + 4;
        batch.push_back(std::move(m));
    }
    ship();
    return out;
}

// Applies the same limits as Reader::data(), so creation data that passes here is not refused for
// its size on the far side. Text length counts bytes, not characters.
std::string checkData(const InstantiationData& data) {
    if (data.size() > kMaxDataValues) {
        return "more than " + std::to_string(kMaxDataValues) + " values";
    }
    for (const InstantiationValue& v : data) {
        if (const auto* s = std::get_if<std::string>(&v); s && s->size() > kMaxText) {
            return "a text longer than " + std::to_string(kMaxText) + " bytes";
        }
    }
    return {};
}

bool usableNumber(float f) {
    return std::isfinite(f) && std::fabs(f) <= kMaxCoordinate;
}

bool fits(engine::Vec3 p) {
    return usableNumber(p.x) && usableNumber(p.y) && usableNumber(p.z);
}

// Checks only the range of each part, not the unit length that Reader::rotation() also asks for.
bool fits(engine::Quat q) {
    return usableNumber(q.x) && usableNumber(q.y) && usableNumber(q.z) && usableNumber(q.w);
}

// 5000 ids give two messages, of 4096 and 904. No ids give no message, which matters because the
// reader refuses a Destroy with an empty list.
std::vector<Destroy> destructionsOf(const std::vector<int>& viewIds) {
    std::vector<Destroy> out;
    for (std::size_t i = 0; i < viewIds.size(); i += kMaxIdsPerMessage) {
        const std::size_t end = std::min(viewIds.size(), i + kMaxIdsPerMessage);
        out.push_back(
            Destroy{std::vector<int>(viewIds.begin() + static_cast<std::ptrdiff_t>(i),
                                     viewIds.begin() + static_cast<std::ptrdiff_t>(end))});
    }
    return out;
}

} // namespace net::wire
