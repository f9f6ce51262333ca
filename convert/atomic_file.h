// A file written beside its target under a temporary name and renamed over it on commit, so
// that a failed or abandoned write leaves neither a partial file nor a damaged older one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // discards the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool open(const std::string& target);
  bool write(const void* data, size_t size);
  bool commit();

  // Why the last step failed: the file and the system's reason.
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what, int errorNumber);
  void discard();

  int fd_ = -1;
  std::string target_;
  std::string temporary_;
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
