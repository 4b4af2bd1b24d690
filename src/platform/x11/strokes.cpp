// Which key, group and level types each character: XKB's own resolution of a key
// press, run backwards over the whole keymap.
#include "platform/x11/strokes.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <bit>

namespace platform::x11 {

namespace {
// Keysyms of the X protocol that text uses by their code: Tab and Return.
constexpr unsigned long kKeysymTab = 0xff09;
constexpr unsigned long kKeysymReturn = 0xff0d;
// The keypad's keysyms, from KP_Space to KP_Equal.
constexpr unsigned long kKeysymKeypadFirst = 0xff80;
constexpr unsigned long kKeysymKeypadLast = 0xffbd;
// X's modifier bit of Shift, ShiftMask.
constexpr uint8_t kShiftMask = 1;

uint8_t levelShiftModifiers(const Keymap &keymap) {
  uint8_t all = 0;
  for (const auto &[code, modifiers] : keymap.levelShifts) all |= modifiers;
  return all;
}

// The modifiers that select `level` of the type, the fewest first; none when no
// combination of level shifts does, with `locked` on as well.
std::optional<uint8_t> modifiersFor(const KeyType &type, uint8_t level, uint8_t available,
                                    uint8_t locked) {
  std::optional<uint8_t> best;
  auto consider = [&](uint8_t modifiers) {
    if ((modifiers & ~available) != 0) return;
    if (levelOf(type, modifiers | locked) != level) return;
    if (!best || std::popcount(modifiers) < std::popcount(*best)) best = modifiers;
  };
  if (level == 0) consider(0);
  for (const auto &[modifiers, entryLevel] : type.levels) {
    if (entryLevel == level) consider(modifiers);
  }
  return best;
}

bool better(const Stroke &candidate, const Stroke &held) {
  int mine = std::popcount(candidate.modifiers), theirs = std::popcount(held.modifiers);
  return mine != theirs ? mine < theirs : candidate.code < held.code;
}
}  // namespace

int keyGroup(const Key &key, int group) {
  if (key.groups == 0) return 0;
  if (group < key.groups) return group;
  switch (key.outOfRange) {
    case GroupRange::clamp:
      return key.groups - 1;
    case GroupRange::redirect:
      return key.redirectTo < key.groups ? key.redirectTo : 0;
    case GroupRange::wrap:
      break;
  }
  return group % key.groups;
}

uint8_t levelOf(const KeyType &type, uint8_t modifiers) {
  uint8_t relevant = modifiers & type.mask;
  for (const auto &[entryModifiers, level] : type.levels) {
    if (entryModifiers == relevant) return level;
  }
  return 0;
}

char32_t characterOf(unsigned long keysym) {
  if (keysym == kKeysymTab) return U'\t';
  if (keysym == kKeysymReturn) return U'\r';
  if (keysym >= kKeysymKeypadFirst && keysym <= kKeysymKeypadLast) return 0;
  char32_t character = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
  if (character < 0x20 || (character >= 0x7f && character < 0xa0)) return 0;
  return character;
}

Strokes strokesOf(const Keymap &keymap, uint8_t locked, const std::vector<uint8_t> &skipped) {
  Strokes strokes;
  uint8_t available = levelShiftModifiers(keymap);
  for (size_t code = 0; code < keymap.keys.size(); ++code) {
    const Key &key = keymap.keys[code];
    if (key.groups == 0 || key.modifiers != 0) continue;
    if (std::find(skipped.begin(), skipped.end(), code) != skipped.end()) continue;
    for (int group = 0; group < keymap.groups && group < kMaxGroups; ++group) {
      int own = keyGroup(key, group);
      if (key.types[own] >= keymap.types.size()) continue;
      const KeyType &type = keymap.types[key.types[own]];
      for (uint8_t level = 0; level < key.width; ++level) {
        char32_t character = characterOf(key.syms[own * key.width + level]);
        if (character == 0) continue;
        std::optional<uint8_t> modifiers = modifiersFor(type, level, available, locked);
        if (!modifiers) continue;
        Stroke stroke{static_cast<uint8_t>(code), static_cast<uint8_t>(group), *modifiers};
        auto [at, inserted] = strokes.byGroup[group].try_emplace(character, stroke);
        if (!inserted && better(stroke, at->second)) at->second = stroke;
      }
    }
  }
  return strokes;
}

std::optional<Stroke> strokeFor(const Strokes &strokes, char32_t character, int group) {
  if (group >= 0 && group < kMaxGroups) {
    auto at = strokes.byGroup[group].find(character);
    if (at != strokes.byGroup[group].end()) return at->second;
  }
  for (int other = 0; other < kMaxGroups; ++other) {
    auto at = strokes.byGroup[other].find(character);
    if (at != strokes.byGroup[other].end()) return at->second;
  }
  return std::nullopt;
}

std::optional<SpareType> spareType(const Keymap &keymap, uint8_t locked) {
  // Shift, then each other level shift, then both: the levels a key type may give them.
  std::vector<std::vector<uint8_t>> wanted;
  for (const auto &[code, modifiers] : keymap.levelShifts) {
    if (modifiers == kShiftMask) continue;
    wanted.push_back({0, kShiftMask, modifiers, static_cast<uint8_t>(kShiftMask | modifiers)});
  }
  wanted.push_back({0, kShiftMask});
  bool hasShift = keysFor(keymap, kShiftMask).has_value();
  for (const std::vector<uint8_t> &levels : wanted) {
    if (!hasShift) break;
    std::optional<SpareType> best;
    for (size_t index = 0; index < keymap.types.size(); ++index) {
      const KeyType &type = keymap.types[index];
      bool fits = type.count == levels.size();
      for (size_t level = 0; level < levels.size() && fits; ++level) {
        fits = levelOf(type, levels[level] | locked) == level;
      }
      // Of the types that fit, the one that looks at the fewest modifiers.
      if (fits &&
          (!best || std::popcount(type.mask) < std::popcount(keymap.types[best->type].mask))) {
        best = SpareType{static_cast<uint16_t>(index), levels};
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> keysFor(const Keymap &keymap, uint8_t modifiers) {
  std::vector<uint8_t> codes;
  uint8_t covered = 0;
  for (const auto &[code, own] : keymap.levelShifts) {
    if ((own & ~modifiers) != 0 || (own & ~covered) == 0) continue;
    codes.push_back(code);
    covered |= own;
  }
  if (covered != modifiers) return std::nullopt;
  return codes;
}

}  // namespace platform::x11
