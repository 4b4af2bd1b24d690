// The one version number of the project, as the build hands it to the code.
#pragma once

#include <string_view>

namespace cli {

std::string_view version();

}  // namespace cli
