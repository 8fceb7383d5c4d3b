/*
 * Keeps a self-signed certificate for localhost and its EC key in a folder, and makes a new pair
 * when the stored one no longer serves. The stored pair is loaded and tested first; only if that
 * fails is a key generated, the certificate filled in and signed, and both files replaced. Signing
 * comes after the other changes to the certificate, since the signature covers those fields.
 */
#include "server/tls/local_certificate.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

namespace server {
namespace {

constexpr long kValidDays = 365;
constexpr long kRenewBeforeSeconds = 7L * 24 * 3600;

struct FreeKey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct FreeCert {
    void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, FreeKey>;
using CertPtr = std::unique_ptr<X509, FreeCert>;

// False for a missing or unreadable file, a key that doesn't belong to the certificate, or an
// expiry too near; each of these makes the caller create a new pair.
bool stillGood(const std::string& certFile, const std::string& keyFile) {
    FILE* f = std::fopen(certFile.c_str(), "rb");
    if (!f) {
        return false;
    }
    CertPtr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    FILE* k = std::fopen(keyFile.c_str(), "rb");
    if (!cert || !k) {
        if (k) {
            std::fclose(k);
        }
        return false;
    }
    KeyPtr key(PEM_read_PrivateKey(k, nullptr, nullptr, nullptr));
    std::fclose(k);
    if (!key || X509_check_private_key(cert.get(), key.get()) != 1) {
        return false;
    }
    time_t soon = time(nullptr) + kRenewBeforeSeconds;
    // Positive means the expiry lies after soon. A 365-day certificate is thus kept for about 358
    // days and replaced in its last 7; a 0, which OpenSSL returns on error, counts as not good.
    return X509_cmp_time(X509_get0_notAfter(cert.get()), &soon) > 0;
}

bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as issuer and subject alike because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) {
        return false;
    }
    // X509_add_ext stores a copy, so ext is freed here whether or not it was added.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Writes through a temporary file and a rename, so a reader never sees half a file.
template <class Write> bool writeFile(const std::string& path, mode_t mode, Write write) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) {
        return false;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        return false;
    }
    // The data is forced to disk before the rename, so the final name isn't switched to contents
    // that are still only in memory.
    bool ok = write(f) && std::fflush(f) == 0 && fsync(fd) == 0;
    // fclose stands first so that it runs even when writing failed; the other way round, the
    // stream would stay open.
    ok = std::fclose(f) == 0 && ok;
    if (ok) {
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        std::remove(temp.c_str());
    }
    return ok;
}

} // namespace

bool ensureLocalCertificate(const std::string& folder, LocalCertificate& out, std::string& error) {
    std::error_code fsError;
    std::filesystem::create_directories(folder, fsError);
    out.certFile = folder + "/localhost-cert.pem";
    out.keyFile = folder + "/localhost-key.pem";
    if (stillGood(out.certFile, out.keyFile)) {
        return true;
    }
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    CertPtr cert(X509_new());
    if (!key || !cert) {
        error = "cannot make a key";
        return false;
    }
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f; // a positive serial number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Versions count from 0, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // Validity starts an hour in the past, so a client whose clock runs slightly behind still
    // accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    const bool extensions =
        addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") &&
        addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
        addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    if (!extensions || X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        error = "cannot sign the certificate";
        return false;
    }
    // The key goes first, and the certificate only once that succeeded. If the second write fails,
    // the new key doesn't match an old certificate, so stillGood refuses the pair and the next
    // call makes another.
    const bool keyWritten = writeFile(out.keyFile, 0600, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    const bool certWritten = keyWritten && writeFile(out.certFile, 0644, [&](FILE* f) {
                                 return PEM_write_X509(f, cert.get()) == 1;
                             });
    if (!certWritten) {
        error = "cannot write the certificate into " + folder;
        return false;
    }
    return true;
}

} // namespace server
