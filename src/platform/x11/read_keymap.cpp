// Copies what text needs of the server's keymap: key types, keysyms, the modifier
// map, and which keys are Shift and the level shifts.
#include "platform/x11/read_keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

namespace platform::x11 {

namespace {

bool isLevelShift(KeySym keysym) {
  return keysym == XK_Shift_L || keysym == XK_Shift_R || keysym == XK_ISO_Level3_Shift ||
         keysym == XK_ISO_Level5_Shift;
}

// Locks keep their modifier on after the release; pressing them again would toggle it.
bool isLock(KeySym keysym) {
  return keysym == XK_Caps_Lock || keysym == XK_Shift_Lock || keysym == XK_Num_Lock ||
         keysym == XK_ISO_Lock || keysym == XK_ISO_Level3_Lock || keysym == XK_ISO_Level5_Lock ||
         keysym == XK_ISO_Group_Lock || keysym == XK_Scroll_Lock ||
         (keysym >= XK_ISO_Next_Group && keysym <= XK_ISO_Last_Group_Lock);
}

GroupRange outOfRange(unsigned char info) {
  switch (XkbOutOfRangeGroupInfo(info)) {
    case XkbClampIntoRange:
      return GroupRange::clamp;
    case XkbRedirectIntoRange:
      return GroupRange::redirect;
    default:
      return GroupRange::wrap;
  }
}

}  // namespace

Keymap readKeymap(Display *display) {
  Keymap keymap;
  XkbDescPtr xkb =
      XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
  if (xkb == nullptr || xkb->map == nullptr) {
    if (xkb != nullptr) XkbFreeKeyboard(xkb, 0, True);
    return keymap;
  }
  for (int i = 0; i < xkb->map->num_types; ++i) {
    const XkbKeyTypeRec &source = xkb->map->types[i];
    KeyType type;
    type.mask = source.mods.mask;
    type.count = source.num_levels;
    for (int j = 0; j < source.map_count; ++j) {
      if (source.map[j].active)
        type.levels.emplace_back(source.map[j].mods.mask, source.map[j].level);
    }
    keymap.types.push_back(std::move(type));
  }
  keymap.minCode = xkb->min_key_code;
  keymap.keys.resize(static_cast<size_t>(xkb->max_key_code) + 1);
  for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
    Key &key = keymap.keys[code];
    int groups = std::min(static_cast<int>(XkbKeyNumGroups(xkb, code)), kMaxGroups);
    int width = XkbKeyGroupsWidth(xkb, code);
    key.modifiers = xkb->map->modmap != nullptr ? xkb->map->modmap[code] : 0;
    if (groups == 0 || width == 0) continue;
    key.groups = static_cast<uint8_t>(groups);
    key.width = static_cast<uint8_t>(width);
    unsigned char info = XkbKeyGroupInfo(xkb, code);
    key.outOfRange = outOfRange(info);
    key.redirectTo = static_cast<uint8_t>(XkbOutOfRangeGroupNumber(info));
    const KeySym *syms = XkbKeySymsPtr(xkb, code);
    for (int group = 0; group < groups; ++group) {
      key.types[group] = static_cast<uint16_t>(XkbKeyKeyTypeIndex(xkb, code, group));
      for (int level = 0; level < width; ++level) key.syms.push_back(syms[group * width + level]);
    }
    keymap.groups = std::max(keymap.groups, groups);
    KeySym first = key.syms[0];
    if (key.modifiers != 0 && isLevelShift(first)) {
      keymap.levelShifts.emplace_back(static_cast<uint8_t>(code), key.modifiers);
    }
    key.shiftsWhileHeld = key.modifiers != 0 && !isLock(first);
  }
  XkbFreeKeyboard(xkb, 0, True);
  return keymap;
}

}  // namespace platform::x11
