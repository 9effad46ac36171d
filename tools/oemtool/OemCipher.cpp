// OpenSSL side of the OEM tool: the private key never leaves the build tree.
#include "tools/oemtool/OemCipher.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <algorithm>
#include <memory>

namespace {

// Makes an RSA key file and uses it to produce the public key record and the enciphered blocks.
// Apart from GenerateOemKey, the public functions load the key afresh through LoadKey on each call
// and share no state, so a key file must exist before they are used. Errors travel as text, with
// an empty string for success. The deleters here let unique_ptr release OpenSSL objects and files
// on the early returns.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct BnFree {
    void operator()(BIGNUM* p) const { BN_free(p); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using File = std::unique_ptr<std::FILE, FileClose>;

// Accepts only 1024-bit RSA, because the callers work with fixed 128-byte blocks and 1024 / 8 =
// 128. The key is handed over through the second parameter, which is fit for use only when the
// returned text is empty.
std::string LoadKey(const std::string& path, Pkey& key)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return "cannot open the private key " + path;
    key.reset(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key.get()) != 1024)
        return "not a 1024-bit RSA private key: " + path;
    return {};
}

} // namespace

// Success may also mean that a file was already there; its contents are not checked here, but by
// LoadKey when the key is next used.
std::string GenerateOemKey(const std::string& privateKeyPath)
{
    // A private key is never replaced: every OEM file made with it would be lost.
    if (File existing{std::fopen(privateKeyPath.c_str(), "rb")})
        return {};
    Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 1024) <= 0 ||
        EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
        return "key generation failed";
    Pkey key(raw);
    // Written under a temporary name first, so a write that fails halfway never leaves a partial
    // key under the real name, which later runs would keep.
    const std::string temp = privateKeyPath + ".tmp";
    {
        // The inner scope closes the file before the rename; Windows does not rename a file that
        // is still open this way.
        File file(std::fopen(temp.c_str(), "wb"));
        if (!file || !PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
            return "cannot write " + temp;
    }
    if (std::rename(temp.c_str(), privateKeyPath.c_str()) != 0)
        return "cannot write " + privateKeyPath;
    return {};
}

// Fills 260 bytes: the bit count in 4, the modulus in 128 and the exponent in 128. If the key
// cannot be loaded, the record is left untouched.
std::string LoadPublicKeyRecord(const std::string& privateKeyPath, std::vector<uint8_t>& record)
{
    Pkey key;
    if (auto error = LoadKey(privateKeyPath, key); !error.empty())
        return error;
    // Both start as null, which tells EVP_PKEY_get_bn_param to allocate the number and pass it to
    // the caller.
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    if (!EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &n) ||
        !EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &e))
        return "cannot read the public key";
    Bn modulus(n), exponent(e);
    record.assign(260, 0);
    // Stored low byte first: 1024 is 0x400 and gives 00 04 00 00.
    const uint32_t bits = uint32_t(BN_num_bits(modulus.get()));
    for (int i = 0; i < 4; ++i)
        record[i] = uint8_t(bits >> (8 * i));
    // The two numbers are high byte first, unlike the bit count, and zero-filled on the left: an
    // exponent of 65537 becomes 125 zero bytes, then 01 00 01.
    if (BN_bn2binpad(modulus.get(), record.data() + 4, 128) != 128 ||
        BN_bn2binpad(exponent.get(), record.data() + 132, 128) != 128)
        return "public key does not fit the record";
    return {};
}

// Each piece of up to 117 bytes becomes one 128-byte block, so 118 bytes split into 117 and 1 and
// give 256. Empty input succeeds with empty output. After an error, the output may hold the blocks
// finished so far and must not be used.
std::string EncipherOem(const std::string& privateKeyPath, const std::vector<uint8_t>& plain,
                        std::vector<uint8_t>& cipher)
{
    Pkey key;
    if (auto error = LoadKey(privateKeyPath, key); !error.empty())
        return error;
    cipher.clear();
    for (size_t offset = 0; offset < plain.size(); offset += OemPlainBlockBytes) {
        const size_t length = std::min(OemPlainBlockBytes, plain.size() - offset);
        // Signing without a digest is the raw private-key operation with
        // PKCS #1 v1.5 type-1 padding, which the program's public key undoes.
        Ctx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
        // Goes in as the room in the buffer and comes back as the bytes written, so it is set
        // again for each block.
        size_t outLength = 128;
        uint8_t block[128];
        if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
            EVP_PKEY_sign(ctx.get(), block, &outLength, plain.data() + offset, length) <= 0 ||
            outLength != 128)
            return "enciphering failed";
        cipher.insert(cipher.end(), block, block + 128);
    }
    return {};
}

// The caller supplies the padding. Read as a big-endian number, the input must be smaller than the
// modulus, or OpenSSL refuses it.
std::string RawPrivateBlock(const std::string& privateKeyPath, const uint8_t encoded[128],
                            uint8_t block[128])
{
    Pkey key;
    if (auto error = LoadKey(privateKeyPath, key); !error.empty())
        return error;
    Ctx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    size_t outLength = 128;
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0 ||
        EVP_PKEY_sign(ctx.get(), block, &outLength, encoded, 128) <= 0 || outLength != 128)
        return "raw private operation failed";
    return {};
}
