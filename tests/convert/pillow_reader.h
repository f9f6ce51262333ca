// Reads an image back with Pillow, an independent reader, through Debian's Python.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PillowImage {
  bool ok = false;
  std::string failure;                       // why it could not be read
  std::map<std::string, std::string> facts;  // format, mode, size, progressive, layers, quant0
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;                 // top row first
};

// Empty when Pillow is usable, else the reason to skip.
std::string pillowUnavailable();
PillowImage readWithPillow(const std::string& path);
// Several images in one run of the interpreter.
std::vector<PillowImage> readWithPillow(const std::vector<std::string>& paths);
