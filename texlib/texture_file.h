// Reading a texture file from disk: only regular files, never blocking on a FIFO, and only the
// leading bytes that the texture's header, resources and images use, however long the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "large_buffer.h"
#include "texlib.h"

// vlImageComputeImageSize: the bytes of one image with its mipmaps (0 when the format is
// unknown or the size passes 32 bits).
using ImageSizeFn = decltype(TVTFLibProcs::vlImageComputeImageSize);
// Reads n bytes at offset; false when they are not all there.
using ReadAtFn = std::function<bool(uint64_t offset, void* to, size_t n)>;

// How many leading bytes of a texture file of fileSize its texture can use: the header, the
// resource dictionary, each resource, the thumbnail and the image data (as many faces as a
// cube map may carry). At most fileSize. A file that is no texture the library reads gives a
// few kilobytes (enough for the library to say why it refuses it); imageSize null: fileSize.
uint64_t VTF_BytesNeeded(uint64_t fileSize, const ReadAtFn& readAt, ImageSizeFn imageSize);

enum class TextureRead { Ok, NotAFile, Error };
// Reads what VTF_BytesNeeded says of a regular file into out (its old memory goes back
// first). NotAFile: a folder, a FIFO, a device. Error: errno holds the reason (ENOENT for a
// missing file); a file
// whose texture would need more than the 32-bit size the library takes sets EFBIG before
// anything is allocated.
TextureRead VTF_ReadFile(const std::string& path, platform::ByteBuffer& out, ImageSizeFn imageSize);
