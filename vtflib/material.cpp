#include "material.h"

#include <cstring>
#include <optional>

namespace vtf {
namespace {

// Texts of the engine's parser: longer tokens are cut there, deeper nesting refused.
constexpr size_t kMaxTokenLength = 4095;
constexpr int kMaxDepth = 100;

enum class Kind { String, Word, Open, Close, End };

struct Token {
  Kind kind = Kind::End;
  std::string text;
  size_t row = 1, column = 1;
};

// A parse fault with the position it refers to. The reasons never contain the word the
// program looks for before the number.
struct Fault {
  const char* reason;
  size_t row, column;
};

class Lexer {
 public:
  Lexer(const char* text, size_t length) : p_(text), end_(text + length) {}

  // The next token, or a fault (unterminated quote, overlong token).
  std::optional<Fault> next(Token& token) {
    if (peeked_) {
      token = std::move(*peeked_);
      peeked_.reset();
      return std::nullopt;
    }
    return scan(token);
  }

  std::optional<Fault> peek(const Token*& token) {
    if (!peeked_) {
      Token t;
      if (auto fault = scan(t)) return fault;
      peeked_ = std::move(t);
    }
    token = &*peeked_;
    return std::nullopt;
  }

  size_t row() const { return row_; }
  size_t column() const { return column_; }

 private:
  bool atEnd() const { return p_ >= end_; }

  // Moves past one character, counting CR LF, LF and CR each as one break.
  void advance() {
    const char c = *p_++;
    if (c == '\r') {
      if (p_ < end_ && *p_ == '\n') ++p_;
      ++row_;
      column_ = 1;
    } else if (c == '\n') {
      ++row_;
      column_ = 1;
    } else {
      ++column_;
    }
  }

  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

  void skipBlanksAndComments() {
    while (!atEnd()) {
      if (isBlank(*p_)) {
        advance();
      } else if (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/') {
        while (!atEnd() && *p_ != '\r' && *p_ != '\n') advance();
      } else {
        return;
      }
    }
  }

  std::optional<Fault> scan(Token& token) {
    skipBlanksAndComments();
    token = Token{};
    token.row = row_;
    token.column = column_;
    if (atEnd()) return std::nullopt;
    const char c = *p_;
    if (c == '{' || c == '}') {
      token.kind = c == '{' ? Kind::Open : Kind::Close;
      advance();
      return std::nullopt;
    }
    if (c == '"') {
      advance();
      const char* start = p_;
      while (!atEnd() && *p_ != '"') advance();
      if (atEnd()) return Fault{"Unterminated quoted string", token.row, token.column};
      token.kind = Kind::String;
      token.text.assign(start, p_);
      advance();
    } else {
      const char* start = p_;
      while (!atEnd() && !isBlank(*p_) && *p_ != '"' && *p_ != '{' && *p_ != '}') advance();
      token.kind = Kind::Word;
      token.text.assign(start, p_);
    }
    if (token.text.size() > kMaxTokenLength) return Fault{"A token is too long", token.row, token.column};
    return std::nullopt;
  }

  const char* p_;
  const char* end_;
  size_t row_ = 1, column_ = 1;
  std::optional<Token> peeked_;
};

bool isConditional(const Token& t) {
  if (t.kind != Kind::Word) return false;
  const size_t open = t.text.find('[');
  return open != std::string::npos && t.text.find(']', open) != std::string::npos;
}

bool isDirective(const Token& t) {
  return t.kind == Kind::Word && (strcasecmp(t.text.c_str(), "#include") == 0 || strcasecmp(t.text.c_str(), "#base") == 0);
}

class Parser {
 public:
  Parser(const char* text, size_t length, bool strict) : lexer_(text, length), strict_(strict) {}

  std::optional<Fault> parse() {
    bool haveSection = false;
    for (;;) {
      Token token;
      if (auto fault = lexer_.next(token)) return fault;
      if (token.kind == Kind::End) break;
      if (haveSection && strict_) return Fault{"Unexpected text after the closing }", token.row, token.column};
      if (isDirective(token)) {
        Token file;
        if (auto fault = lexer_.next(file)) return fault;
        if (file.kind != Kind::String && file.kind != Kind::Word)
          return Fault{"Expected a file name after the directive", file.row, file.column};
        continue;
      }
      if (auto fault = section(token)) return fault;
      haveSection = true;
      if (!strict_) return std::nullopt;
    }
    if (!haveSection) return Fault{"The material is empty", lexer_.row(), lexer_.column()};
    return std::nullopt;
  }

 private:
  // A root section whose name is `name`.
  std::optional<Fault> section(const Token& name) {
    if (name.kind == Kind::Open) return Fault{"Expected a shader name before {", name.row, name.column};
    if (name.kind == Kind::Close) return Fault{"Unexpected }", name.row, name.column};
    Token token;
    if (auto fault = lexer_.next(token)) return fault;
    if (isConditional(token))
      if (auto fault = lexer_.next(token)) return fault;
    if (token.kind != Kind::Open) return Fault{"Expected { after the shader name", token.row, token.column};
    return body(1);
  }

  std::optional<Fault> body(int depth) {
    if (depth > kMaxDepth) return Fault{"Sections are nested too deep", lexer_.row(), lexer_.column()};
    for (;;) {
      Token key;
      if (auto fault = lexer_.next(key)) return fault;
      switch (key.kind) {
        case Kind::End:
          if (!strict_) return std::nullopt;
          return Fault{"A closing } is missing", key.row, key.column};
        case Kind::Close:
          return std::nullopt;
        case Kind::Open:
          return Fault{"Expected a key before {", key.row, key.column};
        default:
          break;
      }
      if (key.kind == Kind::String && key.text.empty()) return Fault{"Empty key name", key.row, key.column};
      Token value;
      if (auto fault = lexer_.next(value)) return fault;
      if (isConditional(value)) {
        if (auto fault = lexer_.next(value)) return fault;
        if (isConditional(value)) return Fault{"Two conditions in a row", value.row, value.column};
      }
      if (value.kind == Kind::Open) {
        if (auto fault = body(depth + 1)) return fault;
        continue;
      }
      if (value.kind == Kind::Close || value.kind == Kind::End) {
        if (value.kind == Kind::End && !strict_) return std::nullopt;
        return Fault{"A key has no value", key.row, key.column};
      }
      const Token* after = nullptr;
      if (auto fault = lexer_.peek(after)) return fault;
      if (isConditional(*after)) lexer_.next(value);
    }
  }

  Lexer lexer_;
  bool strict_;
};

}  // namespace

bool parseMaterial(const char* text, size_t length, bool strict, std::string& error) {
  if (!text) length = 0;
  Parser parser(text ? text : "", length, strict);
  const std::optional<Fault> fault = parser.parse();
  if (!fault) return true;
  error = std::string("Material parse error.\n") + fault->reason + " on line " + std::to_string(fault->row) +
          " (column " + std::to_string(fault->column) + ").";
  return false;
}

}  // namespace vtf
