// Material text is 8-bit Windows-1252: one character per byte both ways. Characters that no
// byte can hold become '?' (what is shown is what is saved).
#pragma once

#include <QString>

#include <string>
#include <string_view>

std::string AnsiFromText(const QString& text);
QString TextFromAnsi(std::string_view bytes);
// True when the character has a byte of its own.
bool IsAnsiChar(QChar c);
// The text with every character that has no byte replaced by '?', and line separators made
// line breaks.
QString AnsiSafeText(const QString& text);
