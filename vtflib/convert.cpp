// Conversion of whole images: rows (or rows of blocks) are decoded to RGBA8888 and encoded to
// the destination, straight into the destination when it is RGBA8888. Large images are split
// into bands of rows converted on the CPUs the process may use.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "formats.h"
#include "parallel.h"

namespace vtf {
namespace {

std::atomic<unsigned> maxThreads{0};

// Below this many bytes read and written per thread, handing work to a thread costs more than
// it saves.
constexpr uint64_t kBytesPerThread = 512u << 10;

struct Job {
  const uint8_t* source;
  uint8_t* dest;
  uint32_t width, height;
  const FormatInfo* from;
  const FormatInfo* to;
  size_t destPixelBytes;
  uint32_t units;  // rows, or rows of blocks for block formats
};

// Rows [first, last) of a per-pixel source; scratch holds one row of RGBA.
void convertPixelRows(const Job& job, uint32_t first, uint32_t last, uint8_t* scratch) {
  const size_t sourceRowBytes = size_t(job.width) * job.from->bytesPerPixel;
  const size_t destRowBytes = size_t(job.width) * job.destPixelBytes;
  for (uint32_t y = first; y < last; ++y) {
    const uint8_t* s = job.source + y * sourceRowBytes;
    uint8_t* d = job.dest + y * destRowBytes;
    if (job.to->value == 0) {
      job.from->decodePixels(s, d, job.width);
    } else if (job.from->value == 0) {
      job.to->encode(s, d, job.width);
    } else {
      job.from->decodePixels(s, scratch, job.width);
      job.to->encode(scratch, d, job.width);
    }
  }
}

// Block rows [first, last) of a block source; scratch holds four rows of whole blocks in RGBA.
void convertBlockRows(const Job& job, uint32_t first, uint32_t last, uint8_t* scratch) {
  const uint32_t width = job.width, blocksWide = (width + 3) / 4, fullBlocks = width / 4, tail = width % 4;
  const size_t blockBytes = job.from->blockBytes;
  const size_t sourceRowBytes = blocksWide * blockBytes;
  const size_t destRowBytes = size_t(width) * job.destPixelBytes;
  const size_t scratchStride = size_t(blocksWide) * 16;
  const BlockDecoder decode = job.from->decodeBlock;
  for (uint32_t by = first; by < last; ++by) {
    const uint8_t* s = job.source + by * sourceRowBytes;
    const uint32_t y = by * 4, rows = std::min<uint32_t>(4, job.height - y);
    uint8_t* d = job.dest + y * destRowBytes;
    if (job.to->value == 0 && rows == 4) {
      decode(s, fullBlocks, d, destRowBytes);
      if (tail) {
        uint8_t block[64];
        decode(s + fullBlocks * blockBytes, 1, block, 16);
        for (uint32_t r = 0; r < 4; ++r) std::memcpy(d + r * destRowBytes + fullBlocks * 16, block + r * 16, tail * 4);
      }
      continue;
    }
    decode(s, blocksWide, scratch, scratchStride);
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* line = scratch + r * scratchStride;
      if (job.to->value == 0)
        std::memcpy(d + r * destRowBytes, line, size_t(width) * 4);
      else
        job.to->encode(line, d + r * destRowBytes, width);
    }
  }
}

void convertUnits(const Job& job, uint32_t first, uint32_t last, uint8_t* scratch) {
  if (job.from->blockBytes)
    convertBlockRows(job, first, last, scratch);
  else
    convertPixelRows(job, first, last, scratch);
}

struct Run {
  const Job* job;
  unsigned bands;
  uint8_t* scratch;  // one area per worker
  size_t scratchBytes;
};

void runBand(unsigned i, unsigned worker, void* context) {
  const Run& run = *static_cast<const Run*>(context);
  const uint32_t units = run.job->units;
  const uint32_t first = uint32_t(uint64_t(units) * i / run.bands);
  const uint32_t last = uint32_t(uint64_t(units) * (i + 1) / run.bands);
  convertUnits(*run.job, first, last, run.scratch + worker * run.scratchBytes);
}

void run(const Job& job) {
  const uint64_t work = *imageBytes(job.from->value, job.width, job.height) + uint64_t(job.width) * job.height * job.destPixelBytes;
  const unsigned threads = conversionThreads(work, job.units);
  // Several bands a thread, so that a thread the machine slows down hands its share to the others.
  const unsigned bands = unsigned(std::min<uint64_t>(uint64_t(threads) * (threads > 1 ? 4 : 1), job.units));
  const size_t scratchBytes = job.from->blockBytes ? size_t((job.width + 3) / 4) * 64 : size_t(job.width) * 4;
  // Made here, so nothing on the worker threads can throw; every byte is written before it is read.
  const std::unique_ptr<uint8_t[]> scratch(new uint8_t[scratchBytes * threads]);
  Run r{&job, bands, scratch.get(), scratchBytes};
  runBands(bands, threads, runBand, &r);
}

}  // namespace

void setMaxConversionThreads(unsigned threads) { maxThreads = threads; }

unsigned conversionThreads(uint64_t workBytes, uint32_t units) {
  const uint64_t wanted = std::min<uint64_t>(workBytes / kBytesPerThread, units);
  if (wanted <= 1) return 1;
  unsigned cpus = usableCpus();
  if (const unsigned limit = maxThreads.load()) cpus = std::min(cpus, limit);
  return unsigned(std::min<uint64_t>(wanted, cpus));
}

bool convertImage(const uint8_t* source, uint8_t* dest, uint32_t width, uint32_t height, int32_t sourceFormat,
                  int32_t destFormat) {
  const FormatInfo* from = formatInfo(sourceFormat);
  const FormatInfo* to = formatInfo(destFormat);
  if (!source || !dest || !width || !height || !from || !to || !from->loadable) return false;
  if (sourceFormat == destFormat) {
    const auto bytes = imageBytes(sourceFormat, width, height);
    if (!bytes) return false;
    std::memcpy(dest, source, size_t(*bytes));
    return true;
  }
  if (!to->encode || !(from->decodePixels || from->decodeBlock)) return false;
  const uint32_t units = from->blockBytes ? (height + 3) / 4 : height;
  run(Job{source, dest, width, height, from, to, to->bytesPerPixel, units});
  return true;
}

}  // namespace vtf
