#include "pillow_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Debian's interpreter, where python3-pil installs Pillow; another python3 on PATH may lack it.
const char* kPython = "/usr/bin/python3";

std::string run(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  status = pclose(pipe);
  return output;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string pillowUnavailable() {
  int status = 0;
  run(std::string(kPython) + " -c 'import PIL' 2>/dev/null", status);
  return status == 0 ? std::string() : std::string("Pillow (python3-pil) is not installed for ") + kPython;
}

PillowImage readWithPillow(const std::string& path) { return readWithPillow(std::vector<std::string>{path}).front(); }

std::vector<PillowImage> readWithPillow(const std::vector<std::string>& paths) {
  std::vector<PillowImage> images(paths.size());
  // The pixels go to a folder of this call's own, never beside the images (which may be shared
  // sample files, read by other tests at the same time).
  std::string folder = (std::filesystem::temp_directory_path() / "morvane-pillow-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    for (PillowImage& image : images) image.failure = "no scratch folder";
    return images;
  }
  struct Remove {
    std::string folder;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } remove{folder};
  auto rawPathOf = [&](size_t i) { return folder + "/" + std::to_string(i) + ".rgba"; };
  std::string command = std::string(kPython) + " " + quoted(PILLOW_SCRIPT);
  for (size_t i = 0; i < paths.size(); ++i) command += " " + quoted(paths[i]) + " " + quoted(rawPathOf(i));
  int status = 0;
  const std::string output = run(command + " 2>&1", status);
  std::istringstream lines(output);
  int index = -1;
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "file") {
      ++index;
      continue;
    }
    if (index >= 0 && size_t(index) < images.size()) images[size_t(index)].facts[key] = value;
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    PillowImage& image = images[i];
    const std::string rawPath = rawPathOf(i);
    if (image.facts.empty()) {
      image.failure = "Pillow did not answer: " + output;
      continue;
    }
    if (image.facts.count("error")) {
      image.failure = image.facts["error"];
      continue;
    }
    std::istringstream(image.facts["size"]) >> image.width >> image.height;
    std::ifstream raw(rawPath, std::ios::binary);
    image.rgba.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
    image.ok = image.rgba.size() == size_t(image.width) * size_t(image.height) * 4;
    if (!image.ok) image.failure = "short pixel data";
  }
  return images;
}
