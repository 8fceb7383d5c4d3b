// A test's own connection to its throwaway Redis: to set up a directory by hand and to read
// what the servers left there, in Redis's own terms (its clock, its expiry).
#pragma once

#include <hiredis/hiredis.h>

#include <string>
#include <vector>

namespace roomtest {

class RedisSession {
public:
    explicit RedisSession(const std::string& socketPath)
        : ctx_(redisConnectUnix(socketPath.c_str())) {}
    ~RedisSession() {
        if (ctx_) {
            redisFree(ctx_);
        }
    }
    RedisSession(const RedisSession&) = delete;
    RedisSession& operator=(const RedisSession&) = delete;

    bool connected() const { return ctx_ && !ctx_->err; }

    // A reply as texts: a string, status, error or number as one, an array as its elements
    // (nested arrays flattened); nil as nothing.
    struct Reply {
        bool error = false;
        long long integer = 0;
        std::vector<std::string> texts;
        std::string text() const { return texts.empty() ? std::string() : texts.front(); }
    };

    Reply run(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        Reply out;
        auto* r = static_cast<redisReply*>(
            redisCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
        if (!r) {
            out.error = true;
            return out;
        }
        collect(r, out);
        freeReplyObject(r);
        return out;
    }

    // Redis's clock in milliseconds, as the directory's scores and expiries count it.
    long long nowMs() {
        const Reply t = run({"TIME"});
        return t.texts.size() == 2 ? std::stoll(t.texts[0]) * 1000 + std::stoll(t.texts[1]) / 1000
                                   : -1;
    }

private:
    static void collect(const redisReply* r, Reply& out) {
        switch (r->type) {
        case REDIS_REPLY_ERROR:
            out.error = true;
            [[fallthrough]];
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
            out.texts.emplace_back(r->str, r->len);
            break;
        case REDIS_REPLY_INTEGER:
            out.integer = r->integer;
            out.texts.push_back(std::to_string(r->integer));
            break;
        case REDIS_REPLY_ARRAY:
            for (std::size_t i = 0; i < r->elements; ++i) {
                collect(r->element[i], out);
            }
            break;
        default:
            break;
        }
    }

    redisContext* ctx_ = nullptr;
};

} // namespace roomtest
