// Small package writers: VPK and PAK.
#include "pkgwriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace pkgw {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Multiplying by 7 alone would repeat every 256 bytes; the i / 251 term shifts each later stretch.
// Byte 0 is seed and byte 256 is seed + 1, so data read from the wrong block shows.
Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return b;
}

// This is the common reflected CRC-32, worked a byte at a time from a table filled on the first
// call. Empty data gives 0, and the text "123456789" gives 0xCBF43926.
uint32_t crc32(const Bytes& data) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Writes the low byte first, so 0x55AA1234 becomes 34 12 AA 55. The buffer grows when needed, with
// zeros in any gap, so writing at b.size() appends; append32 relies on that.
void put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Unlike put32 this never grows the buffer, so at + 3 must lie inside b.
uint32_t get32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

bool saveFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

namespace {

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void appendString(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
void append32(Bytes& b, uint32_t v) { put32(b, b.size(), v); }
void append16(Bytes& b, uint16_t v) { put16(b, b.size(), v); }

struct VpkName {
  std::string ext, path, name;
};

// "materials/sub/b.vmt" splits into path "materials/sub", name "b" and extension "vmt". The dot is
// looked for after the last slash only, so a dot in a folder's name is not taken for an extension.
VpkName splitVpkPath(const std::string& full) {
  // A lone blank stands for "no path" and "no extension".
  const std::string none(1, ' ');
  VpkName n;
  size_t slash = full.rfind('/');
  std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
  n.path = (slash == std::string::npos || slash == 0) ? none : full.substr(0, slash);
  size_t dot = file.rfind('.');
  n.ext = dot == std::string::npos ? none : file.substr(dot + 1);
  n.name = dot == std::string::npos ? file : file.substr(0, dot);
  return n;
}

}  // namespace

VpkPackage writeVpk(const std::vector<VpkFile>& files, int version) {
  VpkPackage pkg;
  pkg.entryOffsets.assign(files.size(), 0);
  // Group by extension, then path, keeping first-seen order, as the format nests them.
  std::vector<std::string> exts;
  std::map<std::string, std::vector<std::string>> pathsOf;
  std::map<std::pair<std::string, std::string>, std::vector<size_t>> filesOf;
  for (size_t i = 0; i < files.size(); ++i) {
    VpkName n = splitVpkPath(files[i].path);
    if (!pathsOf.count(n.ext)) exts.push_back(n.ext);
    auto& group = filesOf[{n.ext, n.path}];
    // An empty group means that this extension and path meet for the first time, so the path is
    // listed once however many files share it.
    if (group.empty()) pathsOf[n.ext].push_back(n.path);
    group.push_back(i);
  }
  // These sizes must match the fields appended to dir below, three of 4 bytes for version 1 and
  // seven for version 2, or entryOffsets would point to the wrong place.
  size_t headerBytes = version == 1 ? 12 : 28;
  Bytes tree, dirData;
  for (const std::string& ext : exts) {
    appendString(tree, ext);
    for (const std::string& path : pathsOf[ext]) {
      appendString(tree, path);
      for (size_t i : filesOf[{ext, path}]) {
        const VpkFile& f = files[i];
        appendString(tree, splitVpkPath(f.path).name);
        // Taken after the name is written, this is where the entry's checksum field starts,
        // counted from the start of pkg.dir.
        pkg.entryOffsets[i] = headerBytes + tree.size();
        // With 5000 bytes of data and a preload of 700, the tree carries 700 and the target 4300.
        // With only 10 bytes the preload is cut to 10 and rest is empty.
        uint16_t preload = static_cast<uint16_t>(std::min<size_t>(f.preloadBytes, f.data.size()));
        Bytes rest(f.data.begin() + preload, f.data.end());
        Bytes& target = f.archive == kVpkInDirectory ? dirData : pkg.archives[f.archive];
        append32(tree, crc32(f.data));
        append16(tree, preload);
        append16(tree, f.archive);
        // The offset is the target's size before rest is appended, so the append has to come last.
        // For data kept in the directory file it counts from the end of the tree, not from the
        // start of the file.
        append32(tree, rest.empty() ? 0 : static_cast<uint32_t>(target.size()));
        append32(tree, static_cast<uint32_t>(rest.size()));
        append16(tree, 0xFFFF);
        tree.insert(tree.end(), f.data.begin(), f.data.begin() + preload);
        append(target, rest);
      }
      // An empty string ends each level: the names of a path here, then the paths of an extension,
      // then the extensions.
      tree.push_back(0);
    }
    tree.push_back(0);
  }
  tree.push_back(0);
  Bytes& dir = pkg.dir;
  append32(dir, 0x55AA1234);
  append32(dir, static_cast<uint32_t>(version));
  append32(dir, static_cast<uint32_t>(tree.size()));
  if (version == 2) {
    append32(dir, static_cast<uint32_t>(dirData.size()));
    append32(dir, 0);   // archive MD5 section
    append32(dir, 48);  // other MD5 section
    append32(dir, 0);   // signature section
  }
  append(dir, tree);
  append(dir, dirData);
  // These 48 bytes fill the section whose size was declared in the header, but no checksums are
  // worked out for them.
  if (version == 2) dir.resize(dir.size() + 48, 0);
  return pkg;
}

// With base "p" this writes p_dir.vpk and, for archive 0, p_000.vpk beside it. The directory's
// path is the one returned, since that is the file to open.
std::string saveVpk(const VpkPackage& pkg, const std::string& base) {
  std::string dirPath = base + "_dir.vpk";
  saveFile(dirPath, pkg.dir);
  for (const auto& [index, bytes] : pkg.archives) {
    char number[8];
    std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(index));
    saveFile(base + "_" + number + ".vpk", bytes);
  }
  return dirPath;
}

Bytes writePak(const std::vector<PakFile>& files) {
  Bytes pak = bytesOf("PACK");
  pak.resize(12, 0);
  Bytes directory;
  for (const PakFile& f : files) {
    size_t at = directory.size();
    directory.resize(at + 64, 0);
    // A name of 56 characters or more fills the field and leaves no terminator; a shorter one is
    // followed by the zeros from the resize.
    std::copy(f.name.begin(), f.name.begin() + std::min<size_t>(f.name.size(), 56), directory.begin() + at);
    put32(directory, at + 56, static_cast<uint32_t>(pak.size()));
    put32(directory, at + 60, static_cast<uint32_t>(f.data.size()));
    append(pak, f.data);
  }
  // The offset has to be set before the directory is appended. One file of 2 bytes gives 12 + 2 =
  // 14, a directory length of 64 and 78 bytes in all.
  put32(pak, 4, static_cast<uint32_t>(pak.size()));
  put32(pak, 8, static_cast<uint32_t>(directory.size()));
  append(pak, directory);
  return pak;
}

}  // namespace pkgw
