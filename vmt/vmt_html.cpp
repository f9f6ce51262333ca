#include "vmt_html.h"

#include "vmt_codec.h"
#include "vmt_highlighter.h"
#include "vmt_tokenizer.h"

QString HtmlEscape(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      case '\'': out += QLatin1String("&#39;"); break;
      default:
        if (c.unicode() >= 0x80 || (c.unicode() < 0x20 && c != QLatin1Char('\t')))
          out += QStringLiteral("&#%1;").arg(c.unicode());
        else
          out += c;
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
