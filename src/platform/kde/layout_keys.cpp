// The layout's keysyms by key and level, from the keymap that KWin gives its clients.
#include "platform/kde/layout_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <bit>

#include "platform/desktop/evdev_codes.h"
#include "platform/desktop/key_positions.h"
#include "platform/desktop/typed_text.h"

namespace platform::kde {

namespace {

// XKB numbers keys as the Linux input codes plus 8.
constexpr xkb_keycode_t kXkbKeycodeOffset = 8;
// How many modifier masks of a level are looked at: a level is reached by a few.
constexpr size_t kMasks = 8;
// What a key costs that no PC keyboard has, beside its modifiers.
constexpr int kOffKeyboard = 8;
// The ISO key beside the left Shift, which the shared table has no Mac key for.
constexpr uint16_t kIsoKey = 86;

bool onKeyboard(xkb_keycode_t code) {
  uint16_t evdev = static_cast<uint16_t>(code - kXkbKeycodeOffset);
  if (evdev == kIsoKey) return true;
  for (const KeyPosition &key : keyPositions()) {
    if (key.evdev == evdev) return true;
  }
  return false;
}

struct Keymap {
  xkb_context *context = nullptr;
  xkb_keymap *keymap = nullptr;
  ~Keymap() {
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }
};

// The modifier that a key sets while it is held in layout `group`, nothing else held;
// 0 for none.
xkb_mod_mask_t heldModifier(xkb_keymap *keymap, xkb_keycode_t code, xkb_layout_index_t group) {
  xkb_state *state = xkb_state_new(keymap);
  if (state == nullptr) return 0;
  xkb_state_update_mask(state, 0, 0, 0, 0, 0, group);
  xkb_state_update_key(state, code, XKB_KEY_DOWN);
  xkb_mod_mask_t mods = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
  xkb_state_unref(state);
  return mods;
}

}  // namespace

bool LayoutKeys::load(const std::string &keymap, uint32_t group) {
  byKeysym_.clear();
  levelThreeKey_ = 0;
  Keymap compiled;
  compiled.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (compiled.context == nullptr) return false;
  if (!keymap.empty()) {
    compiled.keymap = xkb_keymap_new_from_string(
        compiled.context, keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  if (compiled.keymap == nullptr) {
    compiled.keymap =
        xkb_keymap_new_from_names(compiled.context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  if (compiled.keymap == nullptr) return false;
  xkb_keymap *map = compiled.keymap;
  if (group >= xkb_keymap_num_layouts(map)) group = 0;

  xkb_mod_mask_t shift = 1u << xkb_keymap_mod_get_index(map, XKB_MOD_NAME_SHIFT);
  // The third-level key: AltGr where it is one, else the lowest code whose first
  // level selects the third (a keymap has a key of its own for it that no keyboard has).
  auto selectsLevelThree = [&](xkb_keycode_t code) {
    const xkb_keysym_t *syms = nullptr;
    return xkb_keymap_key_get_syms_by_level(map, code, group, 0, &syms) == 1 &&
           syms[0] == XKB_KEY_ISO_Level3_Shift && heldModifier(map, code, group) != 0;
  };
  xkb_keycode_t levelThreeCode = 0;
  if (selectsLevelThree(KEY_RIGHTALT + kXkbKeycodeOffset)) {
    levelThreeCode = KEY_RIGHTALT + kXkbKeycodeOffset;
  }
  for (xkb_keycode_t code = xkb_keymap_min_keycode(map);
       code <= xkb_keymap_max_keycode(map) && levelThreeCode == 0; ++code) {
    if (code >= kXkbKeycodeOffset && selectsLevelThree(code)) levelThreeCode = code;
  }
  xkb_mod_mask_t levelThree = 0;
  if (levelThreeCode != 0) {
    levelThree = heldModifier(map, levelThreeCode, group);
    levelThreeKey_ = static_cast<uint16_t>(levelThreeCode - kXkbKeycodeOffset);
  }

  // Each keysym on the key and level that need the fewest modifiers, the lowest code
  // first among equals.
  std::unordered_map<uint32_t, int> cost;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(map); code <= xkb_keymap_max_keycode(map);
       ++code) {
    if (code < kXkbKeycodeOffset) continue;
    xkb_level_index_t levels = xkb_keymap_num_levels_for_key(map, code, group);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t *syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(map, code, group, level, &syms) != 1) continue;
      xkb_mod_mask_t masks[kMasks];
      size_t count = xkb_keymap_key_get_mods_for_level(map, code, group, level, masks, kMasks);
      for (size_t m = 0; m < count; ++m) {
        // Only what this desktop holds for a level: Shift and the third-level key.
        if ((masks[m] & ~(shift | levelThree)) != 0) continue;
        if ((masks[m] & levelThree) != 0 && levelThreeKey_ == 0) continue;
        // A key that a PC keyboard has before one that only the keymap has (it names
        // more keys than any keyboard: an extra key for the euro sign, say).
        int bits = std::popcount(masks[m]) + (onKeyboard(code) ? 0 : kOffKeyboard);
        auto known = cost.find(syms[0]);
        if (known != cost.end() && known->second <= bits) continue;
        cost[syms[0]] = bits;
        byKeysym_[syms[0]] = LevelKey{static_cast<uint16_t>(code - kXkbKeycodeOffset),
                                      (masks[m] & shift) != 0, (masks[m] & levelThree) != 0};
      }
    }
  }
  return true;
}

std::optional<LevelKey> LayoutKeys::find(char32_t codePoint) const {
  // Line breaks and tabs are keys of their own; the rest by the character, as the
  // layout names it (a keymap names the euro sign EuroSign, not by its code point).
  auto plain = static_cast<uint32_t>(keysymFor(codePoint));
  if (plain == 0) return std::nullopt;
  if (auto at = byKeysym_.find(plain); at != byKeysym_.end()) return at->second;
  uint32_t named = xkb_utf32_to_keysym(codePoint);
  if (auto at = byKeysym_.find(named); named != 0 && at != byKeysym_.end()) return at->second;
  return std::nullopt;
}

}  // namespace platform::kde
