// inputsynth's options: only what changes how it reports, never what it does.
#include "cli/product.h"

#include <array>

#include "cli/options.h"

namespace cli {

namespace {

constexpr std::array kOptions{
    Option{"log", "",
           "a line on standard error for every line dropped,\nmember defaulted and event "
           "not created"},
    Option{"which-desktop", "",
           "say which desktop this program drives here, and\nexit: 0 when it takes the "
           "events, 1 when not (why)"},
};

constexpr Program kProduct{
    "inputsynth",
    "Injects the input events of JSON commands, one per line on standard input,\n"
    "into the desktop; replies on standard output. End of input releases what is\n"
    "held, exit 0.",
    kOptions};

}  // namespace

ProductOptions readProductCommandLine(int argc, const char *const *argv) {
  ProductOptions options;
  readOrExit(argc, argv, kProduct, [&options](const Option &option, std::string_view) {
    if (option.name == "which-desktop") {
      options.whichDesktop = true;
    } else {
      options.log = true;
    }
    return std::string();
  });
  return options;
}

}  // namespace cli
