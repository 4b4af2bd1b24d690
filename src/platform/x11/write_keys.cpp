// Keys written through XKB: the core protocol gives a key two levels a group, and
// only XKB lets a key have a type of four.
#include "platform/x11/write_keys.h"

#include <algorithm>

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace platform::x11 {

std::vector<unsigned long> writeKeys(Display *display, uint16_t type,
                                     const std::vector<KeyWrite> &keys) {
  // The key actions too: libX11 1.8.12's XkbChangeTypesOfKey resizes a key's actions
  // and crashes on a map fetched without them. They are read, not sent back.
  XkbDescPtr xkb =
      XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
  if (xkb == nullptr || xkb->map == nullptr || xkb->server == nullptr ||
      type >= xkb->map->num_types) {
    if (xkb != nullptr) XkbFreeKeyboard(xkb, 0, True);
    return {};
  }
  std::vector<int> written;
  for (const KeyWrite &key : keys) {
    if (key.code < xkb->min_key_code || key.code > xkb->max_key_code) continue;
    int types[XkbNumKbdGroups] = {type, type, type, type};
    int groups = key.keysyms.empty() ? 0 : 1;
    if (XkbChangeTypesOfKey(xkb, key.code, groups, XkbGroup1Mask, types, nullptr) != Success)
      continue;
    if (groups == 0) {
      // Xlib leaves the width of a key it takes the keysyms from; sent on, that key
      // made every client's later fetch of the keymap crash.
      XkbResizeKeySyms(xkb, key.code, 0);
      xkb->map->key_sym_map[key.code].width = 0;
    } else {
      int width = XkbKeyGroupsWidth(xkb, key.code);
      KeySym *syms = XkbResizeKeySyms(xkb, key.code, width);
      if (syms == nullptr) continue;
      for (int level = 0; level < width; ++level) {
        bool given = static_cast<size_t>(level) < key.keysyms.size();
        syms[level] = given ? key.keysyms[level] : NoSymbol;
      }
    }
    written.push_back(key.code);
  }
  std::vector<unsigned long> serials;
  if (!written.empty()) {
    // The keys between are sent as the server has them, but for the width of keys
    // without keysyms (see above).
    auto [first, last] = std::minmax_element(written.begin(), written.end());
    for (int code = *first; code <= *last; ++code) {
      if (XkbKeyNumGroups(xkb, code) == 0) xkb->map->key_sym_map[code].width = 0;
    }
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(*first);
    changes.num_key_syms = static_cast<unsigned char>(*last - *first + 1);
    serials.push_back(NextRequest(display));
    XkbChangeMap(display, xkb, &changes);
  }
  XkbFreeKeyboard(xkb, 0, True);
  return serials;
}

}  // namespace platform::x11
