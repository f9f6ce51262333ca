// Windows-1252 text: every byte is one character and back, so 8-bit files round-trip byte for
// byte. The five unassigned bytes stand for the C1 controls of the same value.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace cp1252 {

// The character of one byte.
QChar toUnicode(unsigned char byte);
QString toUnicode(const QByteArray& bytes);

// The byte of one character; false (and '?') when the table has no byte for it.
bool fromUnicode(QChar c, unsigned char& byte);
// Characters the table cannot hold become '?'.
QByteArray fromUnicode(const QString& text);
// True when every character of text has a byte.
bool canEncode(const QString& text);

// The system's ANSI case mapping of one byte (letters with diacritics included).
unsigned char toUpper(unsigned char byte);
unsigned char toLower(unsigned char byte);
QByteArray toUpper(const QByteArray& bytes);
QByteArray toLower(const QByteArray& bytes);
// Case-insensitive equality under that mapping.
bool equalsIgnoreCase(const QByteArray& a, const QByteArray& b);

}  // namespace cp1252
