// Writes the fuzzer's seeds into the folder given: small textures of every version and family,
// cube maps, volume textures, thumbnails and resources, one over a megabyte, and a few materials.
#include <fstream>
#include <string>

#include "vtf_writer.h"

using vtftest::Bytes;
using vtftest::VtfSpec;

namespace {

void save(const std::string& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  int n = 0;
  auto add = [&](const VtfSpec& spec) { save(folder, "seed" + std::to_string(n++) + ".vtf", vtftest::writeVtf(spec).file); };

  for (int32_t format : {0, 2, 4, 6, 12, 13, 14, 15, 20, 24, 29, 37, 38}) {
    VtfSpec spec;
    spec.format = format;
    spec.width = 8;
    spec.height = 6;
    spec.mipmaps = 3;
    spec.minor = uint32_t(format % 6);
    spec.thumbnailFormat = 13;
    spec.thumbnailWidth = spec.thumbnailHeight = 4;
    add(spec);
  }
  VtfSpec cube;
  cube.minor = 4;
  cube.flags = 0x4000;
  cube.storedFaces = 7;
  add(cube);
  cube.minor = 5;
  cube.storedFaces = 6;
  add(cube);
  VtfSpec volume;
  volume.minor = 2;
  volume.depth = 4;
  volume.mipmaps = 3;
  add(volume);
  VtfSpec animated;
  animated.frames = 3;
  animated.format = 13;
  add(animated);
  VtfSpec resources;
  const std::string text = "\"Information\"\n{\n\"Author\" \"x\"\n}";
  resources.resources = {{0x02435243, 1234, {}, false}, {0x0044564B, 0, Bytes(text.begin(), text.end()), true}};
  add(resources);

  // A texture over a megabyte, fuzzed whole.
  VtfSpec hdr;
  hdr.format = 24;  // RGBA16161616F
  hdr.width = 512;
  hdr.height = 256;
  hdr.mipmaps = 10;
  add(hdr);

  const char* materials[] = {
      "\"LightmappedGeneric\"\r\n{\r\n\t\"$basetexture\" \"\"\r\n\t\"$surfaceprop\" \"concrete\"\r\n}",
      "Water { Proxies { Sine { resultVar $alpha } } $x [$X360] y // c\n}",
      "#include \"a.vmt\"\npatch { include \"b\" insert { \"$c\" \"d\" } }",
  };
  for (const char* m : materials) save(folder, "seed" + std::to_string(n++) + ".vmt", Bytes(m, m + std::string(m).size()));
  return 0;
}
