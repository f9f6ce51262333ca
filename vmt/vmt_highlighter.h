// TSynVMTSyn, the material editor's highlighter: a thin QSyntaxHighlighter over the tokenizer
// that gives each token kind one of nine attributes (colour and font style).
#pragma once

#include <QSyntaxHighlighter>

#include <array>
#include <cstdint>
#include <string>

#include "vmt_color.h"
#include "vmt_tokenizer.h"

enum FontStyleBits : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TSynHighlighterAttributes {
  std::string Name;
  vmt_color::TColor Foreground = vmt_color::clNone;
  vmt_color::TColor Background = vmt_color::clNone;
  uint8_t Style = 0;  // FontStyleBits
  bool operator==(const TSynHighlighterAttributes&) const = default;
};

class TSynVMTSyn : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit TSynVMTSyn(QObject* parent = nullptr);

  static QString GetLanguageName() { return QStringLiteral("VMT"); }
  static QString GetDefaultFilter() { return QStringLiteral("Valve Material Type (*.vmt)|*.vmt"); }
  // The text editors show when they ask for a sample: a new material's text.
  static QString GetSampleSource();
  static bool IsIdentChar(uint8_t c);

  int GetAttribCount() const { return VmtAttributeCount; }
  // By the sorted index (Comment 0 ... Text 8); nullptr outside it.
  TSynHighlighterAttributes* GetAttribute(int index);
  const TSynHighlighterAttributes* GetAttribute(int index) const;
  const TSynHighlighterAttributes* GetTokenAttribute(uint8_t kind) const;

  // Copies every attribute's colours and style from another highlighter and redraws.
  void AssignAttributes(const TSynVMTSyn& other);
  // Call after changing attributes directly, so that the document is drawn again.
  void AttributesChanged();

  // The character format of an attribute, system colours resolved now.
  QTextCharFormat FormatOf(const TSynHighlighterAttributes& attr) const;

  TSynHighlighterAttributes* TextAttri;
  TSynHighlighterAttributes* SpaceAttri;
  TSynHighlighterAttributes* CommentAttri;
  TSynHighlighterAttributes* KeyAttri;
  TSynHighlighterAttributes* ParametreAttri;
  TSynHighlighterAttributes* HeaderAttri;
  TSynHighlighterAttributes* SymbolAttri;
  TSynHighlighterAttributes* QuoteAttri;
  TSynHighlighterAttributes* NumberAttri;

 protected:
  void highlightBlock(const QString& text) override;

 private:
  std::array<TSynHighlighterAttributes, VmtAttributeCount> fAttributes;
};
