// The nailsalon executable: parses the command line and hands over to the launcher.
#include <iostream>
#include <string>
#include <vector>

#include "app/launcher.hpp"
#include "app/options.hpp"
#include "platform/message_box.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const nail::ParsedOptions parsed = nail::parseOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << parsed.error;
    return 2;
  }
  return nail::launchTellingPlayer(parsed.options, std::cout, std::cerr, [](const std::string& message) {
    engine::showErrorBox("Nail Salon", message);
  });
}
