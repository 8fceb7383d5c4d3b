// Which copy of a file goes to a client: the file as it is, or the copy compressed with gzip
// or brotli made beside it at build time, chosen by the request's Accept-Encoding.
#pragma once

#include <string_view>

namespace server {

enum class ContentEncoding { Identity, Gzip, Brotli };

// The coding the client weighs highest among those at hand (q above 0; brotli before gzip at
// equal weight), else the file as it is. A coding the header does not name counts with the
// weight of "*", or not at all without it. A header that cannot be read, or none, gets the
// file as it is, which every client takes.
ContentEncoding chooseEncoding(std::string_view acceptEncoding, bool haveGzip, bool haveBrotli);

// The Content-Encoding value ("gzip", "br"), and the end of the file name of its copy (".gz",
// ".br"); empty for Identity.
std::string_view encodingName(ContentEncoding e);
std::string_view encodingSuffix(ContentEncoding e);

} // namespace server
