/*
 * Picks the copy of a file to send from an Accept-Encoding header. The header is cut at its commas
 * into weights for gzip, brotli and "*", and chooseEncoding() compares the weights of the copies
 * that exist. Whatever cannot be parsed makes the whole header count for nothing, which ends in
 * the plain file.
 */
#include "server/http/content_encoding.h"

#include <optional>

#include "server/http/http_message.h"

namespace server {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// A weight "0", "0.5", "1", "1.000" (at most three decimals, never above 1); nullopt otherwise.
std::optional<double> weight(std::string_view text) {
    if (text.empty() || (text[0] != '0' && text[0] != '1')) {
        return std::nullopt;
    }
    double value = text[0] - '0';
    if (text.size() == 1) {
        return value;
    }
    // Five characters are a digit, the point and three decimals. "0.5" gives 0 + 5 * 0.1; "0."
    // passes too, as 0.
    if (text[1] != '.' || text.size() > 5) {
        return std::nullopt;
    }
    double scale = 0.1;
    for (std::size_t i = 2; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value += (text[i] - '0') * scale;
        scale /= 10;
    }
    // The first digit may be 1 with decimals after it, so "1.000" passes and "1.001" is turned
    // down only here.
    return value <= 1 ? std::optional<double>(value) : std::nullopt;
}

struct Weights {
    std::optional<double> gzip, brotli, any;
};

// Each element "coding[;q=weight]" of the list; false when one cannot be read.
bool readWeights(std::string_view header, Weights& out) {
    // With "gzip;q=0.5, br, *;q=0" this leaves gzip 0.5, brotli 1 and any 0. A coding named twice
    // keeps its last weight, and one not known here, such as deflate, is skipped once its weight
    // has parsed.
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view element = trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        if (element.empty()) {
            continue;
        }
        double q = 1;
        const std::size_t semi = element.find(';');
        // Only one parameter is taken: in "gzip;q=1;x=2" the text after "q=" is "1;x=2", which is
        // no weight, so the header fails.
        if (semi != std::string_view::npos) {
            const std::string_view parameter = trim(element.substr(semi + 1));
            element = trim(element.substr(0, semi));
            if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') ||
                parameter[1] != '=') {
                return false;
            }
            const auto w = weight(trim(parameter.substr(2)));
            if (!w) {
                return false;
            }
            q = *w;
        }
        if (sameIgnoringCase(element, "gzip") || sameIgnoringCase(element, "x-gzip")) {
            out.gzip = q;
        } else if (sameIgnoringCase(element, "br")) {
            out.brotli = q;
        } else if (element == "*") {
            out.any = q;
        }
    }
    return true;
}

} // namespace

ContentEncoding chooseEncoding(std::string_view acceptEncoding, bool haveGzip, bool haveBrotli) {
    Weights w;
    if (!readWeights(acceptEncoding, w)) {
        return ContentEncoding::Identity;
    }
    // A coding's own weight wins over "*", even when it is 0: "br;q=0, *" rules brotli out and
    // gives gzip 1.
    const double gzip = haveGzip ? w.gzip.value_or(w.any.value_or(0)) : 0;
    const double brotli = haveBrotli ? w.brotli.value_or(w.any.value_or(0)) : 0;
    if (brotli > 0 && brotli >= gzip) {
        return ContentEncoding::Brotli;
    }
    if (gzip > 0) {
        return ContentEncoding::Gzip;
    }
    return ContentEncoding::Identity;
}

std::string_view encodingName(ContentEncoding e) {
    switch (e) {
    case ContentEncoding::Gzip:
        return "gzip";
    case ContentEncoding::Brotli:
        return "br";
    case ContentEncoding::Identity:
        break;
    }
    return {};
}

std::string_view encodingSuffix(ContentEncoding e) {
    switch (e) {
    case ContentEncoding::Gzip:
        return ".gz";
    case ContentEncoding::Brotli:
        return ".br";
    case ContentEncoding::Identity:
        break;
    }
    return {};
}

} // namespace server
