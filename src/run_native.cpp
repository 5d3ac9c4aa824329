// Kept apart from the run sequence so that the unit tests, which link no backend, never need it.
#include <cstdlib>

#include "lib.hpp"

namespace kelvaro {

void run(int argc, char** argv) {
    auto platform = platform::create_native_platform();
    std::exit(run_with(*platform, platform::process_arguments(argc, argv)));
}

}  // namespace kelvaro
