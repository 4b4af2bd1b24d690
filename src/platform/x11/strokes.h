// How the keys of an XKB keymap type characters: for each character, the key, the
// group and the modifiers of the level that produces it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

// XKB has at most four groups on a keyboard.
constexpr int kMaxGroups = 4;

// A key type: which real modifiers it looks at, and the level of each combination of
// them (combinations not listed select level 0).
struct KeyType {
  uint8_t mask = 0;
  std::vector<std::pair<uint8_t, uint8_t>> levels;  // modifiers, level
  uint8_t count = 1;                                // its number of levels
};

// How a key treats a keyboard group beyond its own groups.
enum class GroupRange : uint8_t { wrap, clamp, redirect };

struct Key {
  uint8_t groups = 0;
  GroupRange outOfRange = GroupRange::wrap;
  uint8_t redirectTo = 0;
  std::array<uint16_t, kMaxGroups> types{};
  uint8_t width = 0;                // keysyms per group
  std::vector<unsigned long> syms;  // group * width + level; 0 for none
  uint8_t modifiers = 0;            // the key's modifier map
  // A modifier key that sets its modifiers only while held (not a lock): text lets
  // go of it while it types, and holds it again after.
  bool shiftsWhileHeld = false;
};

// A copy of the keymap as the server holds it, indexed by keycode.
struct Keymap {
  int groups = 1;  // the keyboard's groups: the most that any key has
  int minCode = 8;
  std::vector<KeyType> types;
  std::vector<Key> keys;  // keys[code]; codes outside the keymap have no groups
  // Keys that set a modifier when held: only Shift and the level shifts (level 3,
  // level 5) serve text, never Control, Alt or Super.
  std::vector<std::pair<uint8_t, uint8_t>> levelShifts;  // keycode, its modifiers
};

// One character's key press: the key, the keyboard group to type it in, and the
// modifiers that select its level.
struct Stroke {
  uint8_t code = 0;
  uint8_t group = 0;
  uint8_t modifiers = 0;
  bool operator==(const Stroke &) const = default;
};

// The group of its own that a key uses when the keyboard is in `group`.
int keyGroup(const Key &key, int group);

// The level that a type gives to these modifiers.
uint8_t levelOf(const KeyType &type, uint8_t modifiers);

// For each keyboard group, the character each key types there and how. Only levels
// reached with the level shifts count; `locked` are the modifiers that stay locked
// while text is typed (Num Lock): a level is listed only where they leave it as is.
// Keys in `skipped` (the keycodes lent to text) are left out.
struct Strokes {
  std::array<std::unordered_map<char32_t, Stroke>, kMaxGroups> byGroup;
};
Strokes strokesOf(const Keymap &keymap, uint8_t locked, const std::vector<uint8_t> &skipped);

// How to type a character when the keyboard is in `group`: in that group if it can,
// else in another group (the keyboard's group must then change).
std::optional<Stroke> strokeFor(const Strokes &strokes, char32_t character, int group);

// The character that a keysym types, 0 for none. Keypad keys count for none: their
// digits mean something else to applications than the row of digits.
char32_t characterOf(unsigned long keysym);

// The key type that keycodes lent to text take, and the modifiers of each of its
// levels, in order: a type of four levels that Shift, a level-3 shift and both reach,
// else one of two that Shift reaches, with `locked` on as well. Types of keymaps made by xkbcomp
// always include a two-level one; none: the keymap has none.
struct SpareType {
  uint16_t type = 0;
  std::vector<uint8_t> levels;  // the modifiers of level 0, 1, ...
};
std::optional<SpareType> spareType(const Keymap &keymap, uint8_t locked);

// The keys that hold the modifiers, one key per modifier; empty when some modifier
// has no key.
std::optional<std::vector<uint8_t>> keysFor(const Keymap &keymap, uint8_t modifiers);

}  // namespace platform::x11
