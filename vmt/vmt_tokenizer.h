// Splits one line of material text into tokens of ten kinds. Qt-free and stateless between
// lines: a line's tokens depend only on its bytes and on the keyword lists.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum TokenKind : uint8_t {
  tkNull = 0,  // end of the line
  tkSpace = 2,
  tkComment = 3,
  tkKey = 4,        // a listed $ word
  tkParametre = 5,  // a listed % word
  tkHeader = 6,     // a listed shader name
  tkSymbol = 7,     // { or }
  tkQuote = 8,
  tkNumber = 9,
  tkUnknown = 10,
};

// The highlighter's attribute indexes, sorted by name.
enum VmtAttributeIndex : int {
  attrComment = 0, attrHeader, attrKey, attrNumber, attrParametre, attrQuote, attrSpace, attrSymbol, attrText,
  VmtAttributeCount
};

// The attribute of a token kind; -1 for tkNull and values outside the table.
int AttributeIndexOfKind(uint8_t kind);

struct VmtToken {
  int32_t pos;
  int32_t len;
  TokenKind kind;
  bool operator==(const VmtToken&) const = default;
};

// The highlighter protocol: SetLine reads the first token; read it, call Next, until GetEol.
// The line's bytes must stay alive while its tokens are read; a NUL byte ends the line.
class VmtTokenizer {
 public:
  void SetLine(std::string_view line, int32_t lineNumber = 0);
  void Next();
  bool GetEol() const { return FTokenID == tkNull; }
  std::string_view GetToken() const { return fLine.substr(fTokenPos, Run - fTokenPos); }
  int32_t GetTokenPos() const { return fTokenPos; }
  TokenKind GetTokenKind() const { return FTokenID; }
  int32_t LineNumber() const { return fLineNumber; }

 private:
  using Proc = void (VmtTokenizer::*)();
  struct ProcTable;
  static const ProcTable& Procs();

  uint8_t At(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < fLine.size() ? static_cast<uint8_t>(fLine[i]) : 0;
  }
  uint8_t Prev() const { return At(Run - 1); }
  int32_t WordEnd(int32_t from) const;

  void NullProc();
  void SpaceProc();
  void LFProc();
  void CRProc();
  void QuoteProc();
  void BraceProc();
  void SlashProc();
  void DollarProc();
  void PercentProc();
  void NumberProc();
  void IdentProc();

  std::string_view fLine;
  int32_t fLineNumber = 0;
  int32_t Run = 0;
  int32_t fTokenPos = 0;
  TokenKind FTokenID = tkNull;
};

// Every token of a line, the closing tkNull included.
std::vector<VmtToken> TokenizeLine(std::string_view line);
