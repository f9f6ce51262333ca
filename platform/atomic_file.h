// Files replaced whole. The bytes go to an unnamed file in the target's folder (a hidden
// temporary where the file system has no unnamed files), are flushed to the disk, and only
// then take the target's name; the folder is flushed after. A failed, abandoned or killed
// write leaves an older file of that name as it was, and a kill leaves no partial file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

// What a write does with a symbolic link at its target.
enum class LinkRule {
  // The link itself is replaced, its target never written: for names the program makes up.
  Replace,
  // A link the user chose by name is written through when it is the user's own and does not
  // sit in a sticky (shared) folder, hop by hop; any other link is replaced.
  FollowOwn,
};

// Named temporaries start with this; one that no live writer holds is removed by the first
// write of a process into its folder.
inline constexpr char kTemporaryPrefix[] = ".morvane-tmp-";

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // discards the unfinished file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The permissions of a file that does not exist yet, before the umask (0666 unless set).
  void setNewFileMode(mode_t mode) { newFileMode_ = mode & 07777; }
  // No permission beyond these, also when the file being replaced had more.
  void limitMode(mode_t mode) { modeLimit_ = mode & 07777; }
  bool open(const std::string& target, LinkRule links = LinkRule::Replace);
  bool write(const void* data, size_t size);
  bool commit();
  void discard();

  // Why the last step failed: the file and the system's reason.
  const std::string& error() const { return error_; }
  // The name the file takes on commit: the target, or where a followed link leads.
  const std::string& path() const { return path_; }

 private:
  bool fail(const std::string& what, int errorNumber);
  bool createNamed(mode_t mode);
  bool linkInto(const std::string& name);
  bool place();

  int fd_ = -1;
  int dirFd_ = -1;
  bool unnamed_ = false;
  mode_t newFileMode_ = 0666;
  mode_t modeLimit_ = 07777;
  std::string path_;       // the resolved target
  std::string name_;       // its last component, in dirFd_
  std::string temporary_;  // the named temporary in dirFd_, while it exists
  std::string error_;
};

// Collects small writes into large ones.
class ChunkWriter {
 public:
  explicit ChunkWriter(AtomicFile& file);
  // Room for `size` bytes at the end of the chunk (size <= capacity()); false on a write error.
  bool reserve(size_t size, unsigned char*& out);
  bool append(const void* data, size_t size);
  bool flush();
  static constexpr size_t capacity() { return kCapacity; }

 private:
  static constexpr size_t kCapacity = size_t(1) << 20;
  AtomicFile& file_;
  std::unique_ptr<unsigned char[]> buffer_;
  size_t used_ = 0;
};

// One whole file in one call; on failure *error (when given) says why.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, LinkRule links,
                         std::string* error = nullptr);
// Copies the file `source` to `target` the same way. Copying a file onto itself succeeds and
// leaves it as it was.
bool CopyFileAtomically(const std::string& source, const std::string& target, LinkRule links,
                        std::string* error = nullptr);
