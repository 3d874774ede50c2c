// The input-file reader: the input as a scripted input file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/errors.hpp"
#include "platform/script_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)engine::ScriptInput::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  } catch (const engine::ContentError&) {
  }
  return 0;
}
