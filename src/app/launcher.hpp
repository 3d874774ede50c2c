// Runs the game as the command line asks: the content linter, a headless run or a window.
//
//   nail::ParsedOptions parsed = nail::parseOptions(args);
//   return nail::launch(parsed.options, std::cout, std::cerr);
#pragma once

#include <ostream>

#include "app/options.hpp"

namespace nail {

// Runs with `options`; help and the linter's report go to `out`, problems to `err`. Returns the exit status:
// 0 done, 1 the game could not run (content, window, screenshots), 2 a bad option value or input file.
int launch(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace nail
