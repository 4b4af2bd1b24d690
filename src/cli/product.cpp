// inputsynth's options: only what changes how it reports, never what it does.
#include "cli/product.h"

#include <array>

#include "channel/diagnostics.h"
#include "cli/options.h"

namespace cli {

namespace {

constexpr std::array kOptions{
    Option{"log", "",
           "a line on standard error for every line dropped,\nmember defaulted and event "
           "not created"},
};

constexpr Program kProduct{
    "inputsynth",
    "Injects the input events of JSON commands, one per line on standard input,\n"
    "into the desktop; replies on standard output. End of input releases what is\n"
    "held, exit 0.",
    kOptions};

}  // namespace

void readProductCommandLine(int argc, const char *const *argv) {
  readOrExit(argc, argv, kProduct, [](const Option &, std::string_view) {
    channel::logging = true;  // the only option
    return std::string();
  });
  channel::logProgram = kProduct.name;
}

}  // namespace cli
