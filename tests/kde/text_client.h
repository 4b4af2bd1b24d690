// A real client of the KWin under test: tests/clients/text_window.py with GTK3 or Qt5
// on its Wayland socket, and the text it holds.
#pragma once

#include <string>

#include "kwin.h"

namespace kdetest {

class TextClient {
 public:
  // "gtk" or "qt", a Wayland client or, with `x11`, an X client of KWin's Xwayland;
  // ready() once its text widget has the keyboard focus.
  TextClient(const Kwin &kwin, const std::string &toolkit, bool x11 = false);
  ~TextClient();
  TextClient(const TextClient &) = delete;
  TextClient &operator=(const TextClient &) = delete;

  bool ready() const { return ready_; }
  bool running() const;
  // The widget's text once it is `expected`, or as it is after `seconds`.
  std::string textOnce(const std::string &expected, double seconds) const;

 private:
  int pid_ = -1;
  std::string out_;
  bool ready_ = false;
};

}  // namespace kdetest
