// Small package writer: XZP.
#include <algorithm>

#include "pkgwriter.h"

namespace pkgw {

namespace {

void append32(Bytes& b, uint32_t v) { put32(b, b.size(), v); }

// Any stable number per name will do: the reader matches the two tables, it never hashes.
uint32_t nameKey(const std::string& name) {
  // Names that differ only in case get the same key. Going through uint8_t keeps the argument of
  // tolower in its valid range for bytes above 127.
  Bytes lower(name.begin(), name.end());
  for (uint8_t& c : lower) c = static_cast<uint8_t>(std::tolower(c));
  return crc32(lower);
}

}  // namespace

// Sorts the chunks first, because the directory, the preload map and the file data all follow that
// order. The front sections are reserved as zeros and filled in once the offsets behind them are
// known.
Bytes writeXzp(const std::vector<XzpFile>& files, uint32_t version) {
  // `file` is an index into `files` and `from` the chunk's start in that file's data; `offset` is
  // set when the data is laid down.
  struct Chunk {
    uint32_t crc, length, offset;
    size_t file;
    size_t from;
  };
  std::vector<Chunk> chunks;
  std::vector<size_t> preloaded;
  for (size_t i = 0; i < files.size(); ++i) {
    uint32_t size = static_cast<uint32_t>(files[i].data.size());
    // An odd size puts the extra byte in the second chunk: 301 becomes 150 and 151.
    uint32_t half = files[i].split ? size / 2 : size;
    chunks.push_back({nameKey(files[i].name), half, 0, i, 0});
    if (files[i].split) chunks.push_back({nameKey(files[i].name), size - half, 0, i, half});
    if (files[i].preloadBytes) preloaded.push_back(i);
  }
  // Both halves of a split file have the same key, so only a stable sort keeps the first half in
  // front.
  std::stable_sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.crc < b.crc; });
  // The header is the 4-byte signature plus eight words.
  const size_t dirAt = 36;
  const size_t preloadAt = dirAt + 12 * chunks.size();
  // Preload data follows 12 bytes per preloaded file and a 2-byte map entry per chunk.
  size_t preloadData = preloadAt + 12 * preloaded.size() + 2 * chunks.size();
  Bytes preload;
  for (size_t i : preloaded) {
    Bytes head(files[i].data.begin(), files[i].data.begin() + std::min<size_t>(files[i].preloadBytes, files[i].data.size()));
    preload.insert(preload.end(), head.begin(), head.end());
  }
  const uint32_t preloadBytes = static_cast<uint32_t>(preloadData + preload.size() - preloadAt);
  Bytes out;
  out.resize(preloadData + preload.size(), 0);
  // File data after the preload section.
  for (Chunk& c : chunks) {
    // Offsets count from the start of the package. Preloaded bytes are stored here again, so the
    // chunk is complete without them.
    c.offset = static_cast<uint32_t>(out.size());
    const Bytes& d = files[c.file].data;
    out.insert(out.end(), d.begin() + c.from, d.begin() + c.from + c.length);
  }
  // Filename table: entries, then the strings.
  const size_t namesAt = out.size();
  size_t stringAt = namesAt + 12 * files.size();
  Bytes strings;
  for (const XzpFile& f : files) {
    append32(out, nameKey(f.name));
    // From version 4 the word is the name's offset in the package; before that it is the name's
    // length with its terminator.
    append32(out, version >= 4 ? static_cast<uint32_t>(stringAt + strings.size())
                               : static_cast<uint32_t>(f.name.size() + 1));
    append32(out, 1234567890);
    strings.insert(strings.end(), f.name.begin(), f.name.end());
    strings.push_back(0);
  }
  out.insert(out.end(), strings.begin(), strings.end());
  const size_t namesBytes = out.size() - namesAt;
  // Header, directory, preload directory, mapping and preload data.
  const uint8_t magic[4] = {'p', 'i', 'Z', 'x'};
  std::copy(magic, magic + 4, out.begin());
  const uint32_t fields[] = {version, static_cast<uint32_t>(preloaded.size()), static_cast<uint32_t>(chunks.size()),
                             preloadBytes, 36, static_cast<uint32_t>(files.size()), static_cast<uint32_t>(namesAt),
                             static_cast<uint32_t>(namesBytes)};
  for (size_t i = 0; i < std::size(fields); ++i) put32(out, 4 + 4 * i, fields[i]);
  for (size_t k = 0; k < chunks.size(); ++k) {
    put32(out, dirAt + 12 * k, chunks[k].crc);
    put32(out, dirAt + 12 * k + 4, chunks[k].length);
    put32(out, dirAt + 12 * k + 8, chunks[k].offset);
  }
  // Counts from the start of the preload data, so this loop must use the same order and the same
  // size limit as the one that gathered the bytes.
  uint32_t preloadOffset = 0;
  for (size_t p = 0; p < preloaded.size(); ++p) {
    const XzpFile& f = files[preloaded[p]];
    uint32_t n = std::min<uint32_t>(f.preloadBytes, static_cast<uint32_t>(f.data.size()));
    put32(out, preloadAt + 12 * p, nameKey(f.name));
    put32(out, preloadAt + 12 * p + 4, n);
    put32(out, preloadAt + 12 * p + 8, preloadOffset);
    preloadOffset += n;
  }
  size_t mapAt = preloadAt + 12 * preloaded.size();
  for (size_t k = 0; k < chunks.size(); ++k) {
    // The map is indexed by chunk, so both halves of a split file lead to one preload entry.
    // 0xFFFF means none.
    auto it = std::find(preloaded.begin(), preloaded.end(), chunks[k].file);
    put16(out, mapAt + 2 * k, it == preloaded.end() ? 0xFFFF : static_cast<uint16_t>(it - preloaded.begin()));
  }
  std::copy(preload.begin(), preload.end(), out.begin() + preloadData);
  // The size is taken before the append, so the 8 bytes of the footer are added to give the whole
  // package's size.
  append32(out, static_cast<uint32_t>(out.size() + 8));
  for (uint8_t c : {'t', 'F', 'z', 'X'}) out.push_back(c);
  return out;
}

}  // namespace pkgw
