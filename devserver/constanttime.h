#pragma once

#include <QByteArray>

// Compares two byte strings in time that depends only on their lengths, not on
// where they first differ, so that a caller cannot find a secret byte by byte.
bool ConstantTimeEquals(const QByteArray &a, const QByteArray &b);

// Compares two secrets of possibly different lengths without revealing where
// they differ or how long the expected one is: both are hashed with SHA-256
// first and the digests compared in constant time.
bool SecretEquals(const QByteArray &given, const QByteArray &expected);
