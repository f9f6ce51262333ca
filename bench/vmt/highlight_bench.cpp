// Tokenizing a large material with the shipped keyword file, against the same tokenizer with
// the linear, lower-case-every-entry keyword scan that the lists' plain form gives. Prints the
// ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vmt_ansi.h"
#include "vmt_keywords.h"
#include "vmt_tokenizer.h"
#include "ratio_main.h"

namespace {

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines = [] {
    LoadKeywordFile(MORVANE_DATA_DIR "/vmtdata.cfg");
    const char* block[] = {"\"LightmappedGeneric\"", "{", "\t\"$basetexture\" \"brick/brickwall031a\"",
                           "\t\"$bumpmap\" \"brick/brickwall031a_normal\"", "\t\"$surfaceprop\" \"brick\"",
                           "\t\"$color\" \"[1 0.5 0.25]\"", "\t// a comment with $words inside", "\t\"%keywords\" \"city\"",
                           "\t\"Proxies\"", "\t{", "\t\t\"AnimatedTexture\" { \"animatedtexturevar\" \"$basetexture\" }",
                           "\t}", "}"};
    std::vector<std::string> out;
    while (out.size() < 20000)
      for (const char* line : block) out.emplace_back(line);
    return out;
  }();
  return lines;
}

// The plain form of the lookup: every entry lower-cased at every comparison, in list order.
int LinearKind(std::string_view word) {
  const std::string lower = vmt_ansi::LowerCase(word);
  for (const std::string& e : ShaderNameList)
    if (vmt_ansi::LowerCase(e) == lower) return 6;
  for (const std::string& e : DollarParamList)
    if (vmt_ansi::LowerCase(e) == lower) return 4;
  for (const std::string& e : PercentParamList)
    if (vmt_ansi::LowerCase(e) == lower) return 5;
  return 10;
}

void Reference_LinearKeywordScan(benchmark::State& state) {
  const auto& lines = Lines();
  for (auto _ : state) {
    size_t kinds = 0;
    for (const std::string& line : lines) {
      for (const VmtToken& t : TokenizeLine(line)) kinds += t.kind;
      // The words the tokenizer looks up, looked up the plain way.
      for (size_t start = 0; start < line.size();) {
        const size_t end = line.find_first_of(" \"\t", start);
        const size_t stop = end == std::string::npos ? line.size() : end;
        if (stop > start) kinds += LinearKind(std::string_view(line).substr(start, stop - start));
        start = stop + 1;
      }
    }
    benchmark::DoNotOptimize(kinds);
  }
}
BENCHMARK(Reference_LinearKeywordScan)->Unit(benchmark::kMillisecond);

void TokenizeLines20000(benchmark::State& state) {
  const auto& lines = Lines();
  for (auto _ : state) {
    size_t kinds = 0;
    for (const std::string& line : lines)
      for (const VmtToken& t : TokenizeLine(line)) kinds += t.kind;
    benchmark::DoNotOptimize(kinds);
  }
}
BENCHMARK(TokenizeLines20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatio(argc, argv, "TokenizeLines", "Reference", "tokenizing: %.3fx the time with the linear keyword scan\n");
}
