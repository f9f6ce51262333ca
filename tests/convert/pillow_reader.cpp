#include "pillow_reader.h"

#include <cstdio>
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

PillowImage readWithPillow(const std::string& path) {
  PillowImage image;
  const std::string rawPath = path + ".rgba";
  int status = 0;
  const std::string output = run(std::string(kPython) + " " + quoted(PILLOW_SCRIPT) + " " + quoted(path) + " " +
                                     quoted(rawPath) + " 2>&1",
                                 status);
  if (status != 0) {
    image.failure = output;
    return image;
  }
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) image.facts[line.substr(0, equals)] = line.substr(equals + 1);
  }
  std::istringstream(image.facts["size"]) >> image.width >> image.height;
  std::ifstream raw(rawPath, std::ios::binary);
  image.rgba.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
  std::remove(rawPath.c_str());
  image.ok = image.rgba.size() == size_t(image.width) * size_t(image.height) * 4;
  if (!image.ok) image.failure = "short pixel data";
  return image;
}
