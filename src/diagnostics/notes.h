// What the input operations and the desktops have to say for --log, stated without
// knowing who writes it: the command layer's log writer, which knows the input line,
// is handed to them as a sink; none is handed while --log is off.
#pragma once

#include <cstdint>
#include <string_view>

namespace diagnostics {

class Notes {
 public:
  // The platform returned null for something the command needed.
  virtual void notCreated(std::string_view what, std::string_view instead) = 0;
  // The desktop has no key for this key code (Fn on a PC keyboard): nothing was posted.
  virtual void noKey(uint16_t keyCode) = 0;
  // What the desktop found, e.g. why "accessibility" is false.
  virtual void desktop(std::string_view what) = 0;

 protected:
  ~Notes() = default;
};

// The callers' way in: a null sink (--log off) costs the test of the pointer.
inline void noteNotCreated(Notes *notes, std::string_view what, std::string_view instead) {
  if (notes != nullptr) notes->notCreated(what, instead);
}
inline void noteNoKey(Notes *notes, uint16_t keyCode) {
  if (notes != nullptr) notes->noKey(keyCode);
}
inline void noteDesktop(Notes *notes, std::string_view what) {
  if (notes != nullptr) notes->desktop(what);
}

}  // namespace diagnostics
