// Text through the seat's input method: a client that enables text input takes a whole
// piece of text in one commit, with any character and no key lent, and says with its
// next state that it has taken it. The input method is the seat's only one, so it is
// taken for a run of texts and given back as soon as commands stop coming; where the
// user's own holds the seat, or the client does not take text so, keys type it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/keyboard.h"

struct wl_display;
struct wl_seat;
struct zwp_input_method_manager_v2;
struct zwp_input_method_v2;

namespace platform::wayland {

struct InputMethod {
  wl_display *display = nullptr;
  wl_seat *seat = nullptr;
  zwp_input_method_manager_v2 *manager = nullptr;  // null: the compositor has none
  zwp_input_method_v2 *method = nullptr;           // ours until given back
  bool unavailable = false;  // another input method holds the seat
  // A text input asks for us: as the compositor last said (applied at its done), and
  // as it says now.
  bool active = false;
  bool activeNext = false;
  uint32_t dones = 0;  // the compositor's done events: the serial of a commit
  // The focused client answered every commit and key of the run with its state, so
  // the next commit cannot overtake them; once it does not, keys for the rest of the
  // run.
  bool answering = true;
};

// Types the code points of one piece of text: through the input method where a client
// takes them so, else by keys.
void typeText(InputMethod &method, Keyboard &keyboard, uint32_t time,
              const std::vector<char32_t> &points);

// Gives the input method back, if it is ours: the run of texts is over.
void giveBack(InputMethod &method);

}  // namespace platform::wayland
