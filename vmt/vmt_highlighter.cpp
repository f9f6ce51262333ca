#include "vmt_highlighter.h"

#include <QTextCharFormat>
#include <QTextDocument>

#include "vmt_codec.h"
#include "vmt_state.h"

TSynVMTSyn::TSynVMTSyn(QObject* parent) : QSyntaxHighlighter(parent) {
  static constexpr const char* names[VmtAttributeCount] = {"Comment", "Header", "Key", "Number", "Parametre",
                                                          "Quote",   "Space",  "Symbol", "Text"};
  for (int i = 0; i < VmtAttributeCount; ++i) fAttributes[i].Name = names[i];
  CommentAttri = &fAttributes[attrComment];
  HeaderAttri = &fAttributes[attrHeader];
  KeyAttri = &fAttributes[attrKey];
  NumberAttri = &fAttributes[attrNumber];
  ParametreAttri = &fAttributes[attrParametre];
  QuoteAttri = &fAttributes[attrQuote];
  SpaceAttri = &fAttributes[attrSpace];
  SymbolAttri = &fAttributes[attrSymbol];
  TextAttri = &fAttributes[attrText];
  CommentAttri->Foreground = clGreen;
  CommentAttri->Style = fsItalic;
  KeyAttri->Foreground = vmt_color::clPurple;
  ParametreAttri->Foreground = 0x004599;
  HeaderAttri->Foreground = clNavy;
}

QString TSynVMTSyn::GetSampleSource() { return TextFromAnsi(NewMaterialTemplate); }

bool TSynVMTSyn::IsIdentChar(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 192 && c != 215 && c != 247);
}

TSynHighlighterAttributes* TSynVMTSyn::GetAttribute(int index) {
  return index >= 0 && index < VmtAttributeCount ? &fAttributes[index] : nullptr;
}

const TSynHighlighterAttributes* TSynVMTSyn::GetAttribute(int index) const {
  return index >= 0 && index < VmtAttributeCount ? &fAttributes[index] : nullptr;
}

const TSynHighlighterAttributes* TSynVMTSyn::GetTokenAttribute(uint8_t kind) const {
  return GetAttribute(AttributeIndexOfKind(kind));
}

void TSynVMTSyn::AssignAttributes(const TSynVMTSyn& other) {
  fAttributes = other.fAttributes;
  AttributesChanged();
}

void TSynVMTSyn::AttributesChanged() {
  if (document()) rehighlight();
}

QTextCharFormat TSynVMTSyn::FormatOf(const TSynHighlighterAttributes& attr) const {
  QTextCharFormat f;
  const QColor fg = vmt_color::Resolve(attr.Foreground);
  if (fg.isValid()) f.setForeground(fg);
  if (attr.Style & fsBold) f.setFontWeight(QFont::Bold);
  if (attr.Style & fsItalic) f.setFontItalic(true);
  if (attr.Style & fsUnderline) f.setFontUnderline(true);
  if (attr.Style & fsStrikeOut) f.setFontStrikeOut(true);
  return f;
}

void TSynVMTSyn::highlightBlock(const QString& text) {
  const std::string bytes = AnsiFromText(text);
  std::array<QTextCharFormat, VmtAttributeCount> formats;
  for (int i = 0; i < VmtAttributeCount; ++i) formats[i] = FormatOf(fAttributes[i]);
  VmtTokenizer t;
  t.SetLine(bytes, currentBlock().blockNumber());
  for (; !t.GetEol(); t.Next()) {
    const int attr = AttributeIndexOfKind(t.GetTokenKind());
    if (attr >= 0) setFormat(t.GetTokenPos(), static_cast<int>(t.GetToken().size()), formats[attr]);
  }
}
