// The lending of text keycodes and the keymap that carries them.
#include "platform/wayland/text_keys.h"

#include <algorithm>
#include <cstdio>

namespace platform::wayland {

TextKeys textKeys(uint32_t first, uint32_t last, const std::vector<uint32_t> &held) {
  TextKeys keys;
  for (uint32_t code = first; code <= last; ++code) {
    if (std::find(held.begin(), held.end(), code) == held.end()) keys.codes.push_back(code);
  }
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
      return TextKey{i, false};
    }
    if (keys.lastUse[i] < keys.lastUse[oldest]) oldest = i;
  }
  if (keys.lastUse[oldest] > keys.uploadedAt) return std::nullopt;
  keys.keysyms[oldest] = keysym;
  keys.lastUse[oldest] = ++keys.uses;
  return TextKey{oldest, true};
}

std::string textKeymap(const TextKeys &keys) {
  uint32_t maximum = 8;
  for (uint32_t code : keys.codes) maximum = std::max(maximum, code);
  std::string keymap = "xkb_keymap {\nxkb_keycodes \"inputsynth-text\" {\nminimum = 8;\n";
  keymap += "maximum = " + std::to_string(maximum) + ";\n";
  char line[64];
  for (uint32_t code : keys.codes) {
    std::snprintf(line, sizeof line, "<T%u> = %u;\n", code, code);
    keymap += line;
  }
  // One level that no modifier changes, so that nothing held alters a character.
  keymap +=
      "};\nxkb_types \"inputsynth-text\" {\n"
      "type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; };\n"
      "};\nxkb_compatibility \"inputsynth-text\" {\n};\n"
      "xkb_symbols \"inputsynth-text\" {\n";
  for (size_t i = 0; i < keys.codes.size(); ++i) {
    if (keys.keysyms[i] == 0) continue;
    std::snprintf(line, sizeof line, "key <T%u> { [ 0x%x ] };\n", keys.codes[i], keys.keysyms[i]);
    keymap += line;
  }
  keymap += "};\n};\n";
  return keymap;
}

}  // namespace platform::wayland
