#include "vmt_html.h"

#include "vmt_codec.h"
#include "vmt_highlighter.h"
#include "vmt_tokenizer.h"

namespace {

// What HTML forbids in text, written or as a reference: controls other than whitespace (form
// feed too, which no material shows), surrogates and noncharacters.
bool IsHidden(char32_t c) {
  const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F);
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  const bool nonCharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
  return control || surrogate || nonCharacter;
}

}  // namespace

QString HtmlEscape(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    if (IsHidden(c)) c = 0xFFFD;
    switch (c) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      case '\'': out += QLatin1String("&#39;"); break;
      default:
        if (c >= 0x80) out += QStringLiteral("&#%1;").arg(static_cast<uint>(c));
        else out += QChar(static_cast<char16_t>(c));
    }
  }
  return out;
}

namespace {

QString CssColour(const QColor& c) { return c.name(QColor::HexRgb); }

// The inline style of an attribute; empty when it sets nothing.
QString CssOf(const TSynHighlighterAttributes& attr) {
  QStringList parts;
  const QColor fg = vmt_color::Resolve(attr.Foreground);
  if (fg.isValid()) parts << QStringLiteral("color:") + CssColour(fg);
  if (attr.Style & fsBold) parts << QStringLiteral("font-weight:bold");
  if (attr.Style & fsItalic) parts << QStringLiteral("font-style:italic");
  QStringList decoration;
  if (attr.Style & fsUnderline) decoration << QStringLiteral("underline");
  if (attr.Style & fsStrikeOut) decoration << QStringLiteral("line-through");
  if (!decoration.isEmpty()) parts << QStringLiteral("text-decoration:") + decoration.join(QLatin1Char(' '));
  return parts.join(QLatin1Char(';'));
}

QString LineHtml(const QString& line, const TSynVMTSyn& highlighter) {
  const std::string bytes = AnsiFromText(line);
  QString out, runText, runCss;
  auto flush = [&] {
    if (runText.isEmpty()) return;
    if (runCss.isEmpty()) out += HtmlEscape(runText);
    else out += QStringLiteral("<span style=\"%1\">%2</span>").arg(runCss, HtmlEscape(runText));
    runText.clear();
  };
  for (const VmtToken& t : TokenizeLine(bytes)) {
    if (t.kind == tkNull) break;
    const TSynHighlighterAttributes* attr = highlighter.GetTokenAttribute(t.kind);
    const QString css = attr ? CssOf(*attr) : QString();
    if (css != runCss) {
      flush();
      runCss = css;
    }
    runText += line.mid(t.pos, t.len);
  }
  flush();
  // Bytes after a NUL are not tokens but are still text.
  if (const qsizetype nul = line.indexOf(QChar(0)); nul >= 0) out += HtmlEscape(line.mid(nul));
  return out;
}

}  // namespace

QStringList ExportVmtHtml(const QStringList& lines, const TSynVMTSyn& highlighter, const QString& title,
                          TColor pageColor) {
  const QColor page = vmt_color::Resolve(pageColor);
  const QColor text = vmt_color::Resolve(clWindowText);
  QStringList html;
  html << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html>") << QStringLiteral("<head>")
       << QStringLiteral("<meta charset=\"utf-8\">") << QStringLiteral("<title>") + HtmlEscape(title) + QStringLiteral("</title>")
       << QStringLiteral("<style>")
       << QStringLiteral("body { background-color: %1; color: %2; }").arg(CssColour(page), CssColour(text))
       << QStringLiteral("pre { font-family: 'Courier New', monospace; font-size: 10pt; }")
       << QStringLiteral("</style>") << QStringLiteral("</head>") << QStringLiteral("<body>");
  QString body = QStringLiteral("<pre><code>");
  for (qsizetype i = 0; i < lines.size(); ++i) {
    body += LineHtml(lines[i], highlighter);
    if (i + 1 < lines.size()) {
      html << body;
      body.clear();
    }
  }
  body += QStringLiteral("</code></pre>");
  html << body << QStringLiteral("</body>") << QStringLiteral("</html>");
  return html;
}
