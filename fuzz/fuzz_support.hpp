// What the fuzz targets share: a private scratch folder in memory for the readers that take a file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.hpp"

namespace fuzz {

// A folder of this process under /dev/shm (else the temporary folder), made once and emptied on exit.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    auto p = base / ("nailsalon-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch(), ec);
    });
    engine::Log::instance().setQuiet(true);
    return p;
  }();
  return dir;
}

// Writes the input to `relative` under the scratch folder and returns its path.
inline std::filesystem::path writeInput(const std::string& relative, const std::uint8_t* data,
                                        std::size_t size) {
  const auto path = scratch() / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace fuzz
