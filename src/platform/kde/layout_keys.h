// The keys of the active layout that type characters: KWin types a key by its code
// through its own layout, so a character is typed by the key and level that carry it
// there, with Shift or the third-level key held for its level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform::kde {

struct LevelKey {
  uint16_t evdev = 0;       // the key that carries the character
  bool shift = false;       // its level needs Shift held
  bool levelThree = false;  // and the third-level key (AltGr)
};

class LayoutKeys {
 public:
  // The keys of layout `group` of the keymap (XKB's text form; XKB's defaults where it
  // is empty or does not compile). False when neither compiles.
  bool load(const std::string &keymap, uint32_t group);

  // The key and level that type the code point with no other modifier, Caps Lock off;
  // nothing when the layout has none.
  std::optional<LevelKey> find(char32_t codePoint) const;
  // The key that selects the third level, 0 when the layout has none.
  uint16_t levelThreeKey() const { return levelThreeKey_; }

 private:
  std::unordered_map<uint32_t, LevelKey> byKeysym_;
  uint16_t levelThreeKey_ = 0;
};

}  // namespace platform::kde
