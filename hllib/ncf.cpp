// NCF: a cache file's directory without the data. Its files are ordinary files in the folder
// common/<name of the NCF without extension>/ beside the NCF; a path there is composed only
// from name parts that cannot leave that folder.
#include <sys/stat.h>

#include "cachefile.h"

namespace hl {

namespace {

using namespace cache;

bool isSafePart(std::string_view part) {
  return Tree::isUsablePart(part) && !Tree::hasSeparator(part);
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class NcfReader final : public Reader {
 public:
  bool open(OpenContext& ctx) override {
    const Source& src = *ctx.source;
    FileHeader h{};
    if (!readFileHeader(src, h, ctx.reason)) return false;
    if (h.cacheType != kTypeNcf) {
      ctx.reason = "not an NCF";
      return false;
    }
    // The directory follows the header; files that keep empty block tables before it are
    // tried too.
    uint64_t dirAt = kFileHeaderBytes;
    for (uint64_t at : {uint64_t{kFileHeaderBytes}, uint64_t{kFileHeaderBytes + 32 + 16},
                        uint64_t{kFileHeaderBytes + 32 + 16 + 20}})
      if (looksLikeDirectory(src, at)) {
        dirAt = at;
        break;
      }
    Directory dir;
    if (!readDirectory(src, dirAt, dir, ctx.reason)) return false;
    flagsOf_.resize(dir.itemCount);
    for (uint32_t i = 0; i < dir.itemCount; ++i) flagsOf_[i] = dir.nodes[i].flags;
    buildTree(dir, *ctx.tree);
    contentRoot_ = contentRootFor(ctx.path);
    return true;
  }

  bool plan(const HLItem& file, StreamPlan& plan, std::string& reason) override {
    if (file.file.ref >= flagsOf_.size()) return false;
    if (flagsOf_[file.file.ref] & kNodeEncrypted) {
      reason = "the file is encrypted";
      return false;
    }
    if (contentRoot_.empty() || !isDirectory(contentRoot_)) {
      reason = "the NCF's content folder is absent";
      return false;
    }
    std::string relative;
    for (const HLItem* item = &file; item && !item->isRoot(); item = item->parent()) {
      if (!isSafePart(item->nameView())) {
        reason = "a name that cannot be a file name";
        return false;
      }
      relative.insert(0, "/" + std::string(item->nameView()));
    }
    auto data = openFileSource(contentRoot_ + relative, reason);
    if (!data) return false;
    // A file on disk shorter than its entry is incomplete: the rest reads as zeros.
    plan.sources.push_back(std::move(data));
    plan.extents.push_back({0, file.file.size, 0, 0});
    return true;
  }

 private:
  // "<folder>/x.ncf" → "<folder>/common/x"; empty when opened from memory.
  static std::string contentRootFor(const std::string& path) {
    if (path.empty()) return {};
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (!isSafePart(name)) return {};
    return folder + "/common/" + name;
  }

  std::vector<uint32_t> flagsOf_;
  std::string contentRoot_;
};

int bidNcf(const uint8_t* head, size_t n) { return bidCacheFile(head, n, kTypeNcf); }

}  // namespace

const Format kNcfFormat{HL_PACKAGE_NCF, "NCF", bidNcf, [] { return std::unique_ptr<Reader>(new NcfReader); }};

}  // namespace hl
