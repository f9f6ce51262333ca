#include "vmt_tokenizer.h"

#include <array>

#include "vmt_keywords.h"

int AttributeIndexOfKind(uint8_t kind) {
  switch (kind) {
    case 1: return attrText;
    case tkSpace: return attrSpace;
    case tkComment: return attrComment;
    case tkKey: return attrKey;
    case tkParametre: return attrParametre;
    case tkHeader: return attrHeader;
    case tkSymbol: return attrSymbol;
    case tkQuote: return attrQuote;
    case tkNumber: return attrNumber;
    case tkUnknown: return attrText;
    default: return -1;
  }
}

struct VmtTokenizer::ProcTable {
  std::array<Proc, 256> proc;
};

// One procedure per first byte, chosen once; indexed by the unsigned byte.
const VmtTokenizer::ProcTable& VmtTokenizer::Procs() {
  static const ProcTable table = [] {
    ProcTable t;
    for (int c = 0; c < 256; ++c) {
      Proc p = &VmtTokenizer::IdentProc;
      if (c == 0) p = &VmtTokenizer::NullProc;
      else if (c == '\n') p = &VmtTokenizer::LFProc;
      else if (c == '\r') p = &VmtTokenizer::CRProc;
      else if (c <= 32) p = &VmtTokenizer::SpaceProc;
      else if (c == '"') p = &VmtTokenizer::QuoteProc;
      else if (c == '$') p = &VmtTokenizer::DollarProc;
      else if (c == '%') p = &VmtTokenizer::PercentProc;
      else if (c == '/') p = &VmtTokenizer::SlashProc;
      else if (c >= '0' && c <= '9') p = &VmtTokenizer::NumberProc;
      else if (c == '{' || c == '}') p = &VmtTokenizer::BraceProc;
      t.proc[c] = p;
    }
    return t;
  }();
  return table;
}

namespace {

bool IsWordStop(uint8_t c) { return c == 0 || c == '\n' || c == '\r' || c == ' ' || c == '"'; }
bool MayPrecedeNumber(uint8_t c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '(' || c == '[' || c == '{';
}
bool MayFollowNumber(uint8_t c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == ')' || c == ']' || c == '}';
}

}  // namespace

void VmtTokenizer::SetLine(std::string_view line, int32_t lineNumber) {
  fLine = line.substr(0, line.find('\0'));
  fLineNumber = lineNumber;
  Run = 0;
  Next();
}

void VmtTokenizer::Next() {
  fTokenPos = Run;
  (this->*Procs().proc[At(Run)])();
}

int32_t VmtTokenizer::WordEnd(int32_t from) const {
  while (!IsWordStop(At(from))) ++from;
  return from;
}

void VmtTokenizer::NullProc() { FTokenID = tkNull; }

void VmtTokenizer::SpaceProc() {
  FTokenID = tkSpace;
  for (uint8_t c = At(Run); c >= 1 && c <= 32 && c != '\n' && c != '\r'; c = At(Run)) ++Run;
}

void VmtTokenizer::LFProc() {
  FTokenID = tkSpace;
  ++Run;
}

void VmtTokenizer::CRProc() {
  FTokenID = tkSpace;
  ++Run;
  if (At(Run) == '\n') ++Run;
}

void VmtTokenizer::QuoteProc() {
  FTokenID = tkQuote;
  ++Run;
}

void VmtTokenizer::BraceProc() {
  FTokenID = tkSymbol;
  ++Run;
}

void VmtTokenizer::SlashProc() {
  if (At(Run + 1) != '/') {
    FTokenID = tkUnknown;
    ++Run;
    return;
  }
  FTokenID = tkComment;
  for (uint8_t c = At(Run); c != 0 && c != '\n' && c != '\r'; c = At(Run)) ++Run;
}

void VmtTokenizer::DollarProc() {
  const int32_t end = WordEnd(Run);
  if (IsDollarParam(fLine.substr(Run, end - Run))) {
    FTokenID = tkKey;
    Run = end;
  } else {
    FTokenID = tkUnknown;
    ++Run;
  }
}

void VmtTokenizer::PercentProc() {
  const int32_t end = WordEnd(Run);
  if (IsPercentParam(fLine.substr(Run, end - Run))) {
    FTokenID = tkParametre;
    Run = end;
  } else {
    FTokenID = tkUnknown;
    ++Run;
  }
}

void VmtTokenizer::NumberProc() {
  if (!MayPrecedeNumber(Prev())) {
    FTokenID = tkUnknown;
    ++Run;
    return;
  }
  for (uint8_t c = At(Run); (c >= '0' && c <= '9') || c == '.'; c = At(Run)) ++Run;
  FTokenID = MayFollowNumber(At(Run)) ? tkNumber : tkUnknown;
}

void VmtTokenizer::IdentProc() {
  const uint8_t prev = Prev();
  if (prev <= 32 || prev == '"') {
    const int32_t end = WordEnd(Run);
    const uint8_t kind = KeywordKind(fLine.substr(Run, end - Run));
    if (kind != tkUnknown) {
      FTokenID = static_cast<TokenKind>(kind);
      Run = end;
      return;
    }
  }
  FTokenID = tkUnknown;
  ++Run;
}

std::vector<VmtToken> TokenizeLine(std::string_view line) {
  std::vector<VmtToken> tokens;
  VmtTokenizer t;
  t.SetLine(line);
  for (;;) {
    tokens.push_back({t.GetTokenPos(), static_cast<int32_t>(t.GetToken().size()), t.GetTokenKind()});
    if (t.GetEol()) break;
    t.Next();
  }
  return tokens;
}
