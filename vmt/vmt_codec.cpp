#include "vmt_codec.h"

std::string AnsiFromText(const QString& text) {
  std::string out;
  out.resize(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    out[static_cast<size_t>(i)] = static_cast<char>(u <= 0xFF ? u : '?');
  }
  return out;
}

QString TextFromAnsi(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool IsAnsiChar(QChar c) { return c.unicode() <= 0xFF; }

QString AnsiSafeText(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (!IsAnsiChar(c) && c != QChar::ParagraphSeparator && c != QChar::LineSeparator) c = QLatin1Char('?');
  return out;
}
