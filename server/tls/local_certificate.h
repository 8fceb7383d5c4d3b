// A certificate for running the server on one machine without a real one: self-signed, for
// "localhost" and 127.0.0.1, kept in the server's data folder and made again when it is
// missing, unreadable or about to expire. A client trusts it by naming the certificate file
// as its CA file. The private key file is readable by its owner only.
#pragma once

#include <string>

namespace server {

struct LocalCertificate {
    std::string certFile;
    std::string keyFile;
};

// Uses the pair in `folder` when it is still good, else writes a new one there. False with
// the reason in `error`.
bool ensureLocalCertificate(const std::string& folder, LocalCertificate& out, std::string& error);

} // namespace server
