#include "vmt_codec.h"

#include "cp1252.h"

std::string AnsiFromText(const QString& text) { return cp1252::fromUnicode(text).toStdString(); }

QString TextFromAnsi(std::string_view bytes) {
  return cp1252::toUnicode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool IsAnsiChar(QChar c) {
  unsigned char byte;
  return cp1252::fromUnicode(c, byte);
}

QString AnsiSafeText(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c == QChar::LineSeparator) c = QLatin1Char('\n');
    else if (!IsAnsiChar(c) && c != QChar::ParagraphSeparator) c = QLatin1Char('?');
  }
  return out;
}
