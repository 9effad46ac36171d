// Verifies a setup against the publisher's key with OpenSSL.
#include "app/UpdateSignature.h"
#include "platform/win/FileByName.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace {

// Checks a setup file against an Ed25519 signature. VerifySetupSignature has FileDigest hash the
// file with SHA-256 and then verifies the signature over those 32 bytes, not over the file's
// contents. The two deleters free the OpenSSL objects on each return path, and any failure, from
// opening the file to the final check, gives false.
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// The setup's SHA-256, read in pieces so a large setup is never held whole.
bool FileDigest(const QString& path, unsigned char digest[32])
{
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return false;
    QByteArray piece(32768, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), piece.constData(), size_t(n)) != 1)
            return false;
    }
    unsigned int length = 0;
    return EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1 && length == 32;
}

} // namespace

QByteArray BuiltInUpdateKey()
{
    return QByteArray::fromHex("637cecee9b88e5f37e9bb6b762561cfd5052ac7627cae4e4374052a28ca61c53");
}

bool VerifySetupSignature(const QString& path, const QByteArray& signature,
                          const QByteArray& publicKey)
{
    // Ed25519 signatures are 64 bytes and public keys 32; other sizes are refused before the file
    // is read.
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    unsigned char digest[32];
    if (!FileDigest(path, digest))
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
        size_t(publicKey.size())));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest type is null because Ed25519 does its own hashing and OpenSSL accepts no other
    // here.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; OpenSSL returns 0 or a negative value otherwise, so a plain truth test
    // would accept errors.
    return EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), digest, sizeof digest) == 1;
}
