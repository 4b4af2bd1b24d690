// A log writer for the operations alone: it keeps each note for the test to read.
#include "recorded_notes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace notes {

namespace {

class Recorder final : public diagnostics::Notes {
 public:
  void notCreated(std::string_view what, std::string_view) override { made().emplace_back(what); }
  void noKey(uint16_t keyCode) override { made().push_back("no key " + std::to_string(keyCode)); }
  void desktop(std::string_view what) override { made().emplace_back(what); }
};

}  // namespace

std::vector<std::string> &made() {
  static std::vector<std::string> notes;
  return notes;
}

diagnostics::Notes &recorder() {
  static Recorder recorder;
  return recorder;
}

}  // namespace notes
