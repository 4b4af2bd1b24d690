// The lending of text keycodes and the keymap that carries them.
#include "platform/wayland/text_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/desktop/key_positions.h"

namespace platform::wayland {

namespace {
// XKB numbers keys as the Linux input codes plus 8; an X client (under Xwayland)
// knows no code above 255, and none below 9 is sent.
constexpr uint32_t kXkbKeycodeOffset = 8;
constexpr uint32_t kFirstCode = 9;
constexpr uint32_t kLastCode = 255;
// Above every macOS virtual key code.
constexpr uint32_t kMacKeyCodes = 512;
}  // namespace

std::vector<uint32_t> lendableCodes(xkb_keymap *base) {
  std::set<uint32_t> pressed;
  for (uint32_t mac = 0; mac < kMacKeyCodes; ++mac) {
    pressed.insert(evdevKey(static_cast<CGKeyCode>(mac)) + kXkbKeycodeOffset);
  }
  std::vector<uint32_t> codes;
  xkb_state *state = xkb_state_new(base);
  if (state == nullptr) return codes;
  for (uint32_t code = kFirstCode; code <= kLastCode; ++code) {
    if (pressed.count(code) != 0 || xkb_keymap_key_get_name(base, code) == nullptr) continue;
    // A modifier key of the user's keymap stays one: lending it would press its
    // modifier with every character typed on it.
    bool changes = xkb_state_update_key(state, code, XKB_KEY_DOWN) != 0;
    xkb_state_update_key(state, code, XKB_KEY_UP);
    if (!changes) codes.push_back(code);
  }
  xkb_state_unref(state);
  return codes;
}

TextKeys textKeys(const std::vector<uint32_t> &codes) {
  TextKeys keys;
  keys.codes = codes;
  keys.keysyms.assign(keys.codes.size(), 0);
  keys.lastUse.assign(keys.codes.size(), 0);
  return keys;
}

std::optional<TextKey> chooseTextKey(TextKeys &keys, uint32_t keysym) {
  if (keys.codes.empty()) return std::nullopt;
  size_t oldest = 0;
  for (size_t i = 0; i < keys.codes.size(); ++i) {
    if (keys.keysyms[i] == keysym) {
      keys.lastUse[i] = ++keys.uses;
      return TextKey{i, false, false};
    }
    if (keys.lastUse[i] < keys.lastUse[oldest]) oldest = i;
  }
  if (keys.lastUse[oldest] > keys.uploadedAt) return std::nullopt;
  bool evicted = keys.keysyms[oldest] != 0;
  keys.keysyms[oldest] = keysym;
  keys.lastUse[oldest] = ++keys.uses;
  return TextKey{oldest, true, evicted};
}

std::string textKeymap(const std::string &baseText, xkb_keymap *base, const TextKeys &keys) {
  // The symbols section is the last one, and its own lines are indented: it ends at
  // the first line that begins with its closing brace.
  size_t symbols = baseText.find("xkb_symbols");
  size_t end = symbols == std::string::npos ? symbols : baseText.find("\n};", symbols);
  if (end == std::string::npos) return baseText;
  std::string lent;
  xkb_layout_index_t layouts = std::max<xkb_layout_index_t>(xkb_keymap_num_layouts(base), 1);
  char symbol[64];
  for (size_t i = 0; i < keys.codes.size(); ++i) {
    const char *name = xkb_keymap_key_get_name(base, keys.codes[i]);
    if (keys.keysyms[i] == 0 || name == nullptr) continue;
    // One level that no modifier changes, in every layout, and no action.
    lent += "\nreplace key <" + std::string(name) + "> { type = \"ONE_LEVEL\"";
    for (xkb_layout_index_t layout = 1; layout <= layouts; ++layout) {
      std::snprintf(symbol, sizeof symbol, ", symbols[Group%u] = [ 0x%x ]", layout,
                    keys.keysyms[i]);
      lent += symbol;
    }
    lent += " };";
  }
  std::string keymap = baseText;
  keymap.insert(end, lent);
  return keymap;
}

}  // namespace platform::wayland
