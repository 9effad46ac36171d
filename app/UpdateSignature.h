// The publisher's signature of a downloaded setup: Ed25519 over the SHA-256 digest of the file.
#pragma once

#include <QByteArray>
#include <QString>

// The publisher's public key the program trusts (32 bytes).
QByteArray BuiltInUpdateKey();

// True when signature (64 bytes) is the key's signature of the file's SHA-256 digest. A file
// that cannot be read, a key or signature of the wrong length does not verify.
bool VerifySetupSignature(const QString& path, const QByteArray& signature,
                          const QByteArray& publicKey);
