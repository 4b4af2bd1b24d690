// The version number comes from the build, where the project declares it once.
#include "cli/version.h"

#ifndef INPUTSYNTH_VERSION
// cppcheck-suppress preprocessorErrorDirective
#error "the build defines INPUTSYNTH_VERSION from the project's version"
#endif

namespace cli {

std::string_view version() { return INPUTSYNTH_VERSION; }

}  // namespace cli
