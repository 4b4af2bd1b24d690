// Which key types a character and which spare keycodes to remap, without a server.
#include "platform/x11/text_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/strokes.h"

// X's headers last: their macros (None) must not reach the others.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using namespace platform::x11;

// A keymap as a pc105 keyboard has it, cut down to the kinds of keys that matter.
struct SmallKeymap {
  enum : uint16_t { kOneLevel, kTwoLevel, kFourLevel, kKeypad, kCtrlAlt };
  Keymap keymap;

  SmallKeymap() {
    keymap.types = {
        {0, {}},
        {ShiftMask, {{ShiftMask, 1}}},
        {ShiftMask | Mod5Mask, {{ShiftMask, 1}, {Mod5Mask, 2}, {ShiftMask | Mod5Mask, 3}}},
        {ShiftMask | Mod2Mask, {{Mod2Mask, 1}, {ShiftMask, 1}}},
        {ControlMask | Mod1Mask, {{ControlMask | Mod1Mask, 1}}},
    };
    keymap.keys.resize(100);
    add(10, kFourLevel, {XK_q, XK_Q, XK_at, XK_Greek_OMEGA});
    add(11, kTwoLevel, {XK_1, XK_exclam});
    add(12, kKeypad, {XK_KP_End, XK_KP_1});
    add(13, kCtrlAlt, {XK_F1, XK_ISO_Left_Tab});
    add(14, kTwoLevel, {XK_a, XK_A, XK_Cyrillic_ef, XK_Cyrillic_EF});
    keymap.keys[14].groups = 2;
    keymap.keys[14].types[1] = kTwoLevel;
    keymap.keys[14].width = 2;
    add(15, kFourLevel, {XK_x, XK_X, XK_a, XK_A});
    add(16, kOneLevel, {XK_Tab});
    add(17, kOneLevel, {XK_Return});
    add(50, kOneLevel, {XK_Shift_L});
    keymap.keys[50].modifiers = ShiftMask;
    add(92, kOneLevel, {XK_ISO_Level3_Shift});
    keymap.keys[92].modifiers = Mod5Mask;
    keymap.groups = 2;
    keymap.levelShifts = {{50, ShiftMask}, {92, Mod5Mask}};
  }

  void add(uint8_t code, uint16_t type, std::vector<unsigned long> syms) {
    Key &key = keymap.keys[code];
    key.groups = 1;
    key.types[0] = type;
    key.width = static_cast<uint8_t>(syms.size());
    key.syms = std::move(syms);
  }
};

// Each character by the key and the fewest level shifts that give it, in the
// keyboard's group where it can; keypad keys and Control-Alt levels type nothing.
TEST(Strokes, EachCharacterByItsKeyGroupAndLevel) {
  SmallKeymap small;
  Strokes strokes = strokesOf(small.keymap, 0, {});
  struct Case {
    char32_t character;
    int group;
    std::optional<Stroke> stroke;
  } cases[] = {
      {U'q', 0, Stroke{10, 0, 0}},
      {U'Q', 0, Stroke{10, 0, ShiftMask}},
      {U'@', 0, Stroke{10, 0, Mod5Mask}},
      {U'Ω', 0, Stroke{10, 0, ShiftMask | Mod5Mask}},
      {U'1', 0, Stroke{11, 0, 0}},  // the digit row, never the keypad
      {U'!', 0, Stroke{11, 0, ShiftMask}},
      {U'a', 0, Stroke{14, 0, 0}},  // not the level-3 a of key 15
      {U'A', 0, Stroke{14, 0, ShiftMask}},
      {U'ф', 0, Stroke{14, 1, 0}},  // only in the second group
      {U'ф', 1, Stroke{14, 1, 0}},
      {U'Ф', 1, Stroke{14, 1, ShiftMask}},
      {U'x', 1, Stroke{15, 1, 0}},  // a one-group key wraps into the second group
      {U'\t', 0, Stroke{16, 0, 0}},
      {U'\r', 0, Stroke{17, 0, 0}},
      {U'☃', 0, std::nullopt},
      {U'\u0000', 0, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.character));
    EXPECT_EQ(strokeFor(strokes, c.character, c.group), c.stroke);
  }
}

// Levels that need a modifier no key gives are not typed by the keymap, nor keys that
// are lent to text.
TEST(Strokes, OnlyLevelsTheLevelShiftsReach) {
  SmallKeymap small;
  small.keymap.levelShifts = {{50, ShiftMask}};
  Strokes withoutLevel3 = strokesOf(small.keymap, 0, {});
  EXPECT_FALSE(strokeFor(withoutLevel3, U'@', 0));
  EXPECT_EQ(strokeFor(withoutLevel3, U'a', 0), (Stroke{14, 0, 0}));
  Strokes lent = strokesOf(small.keymap, 0, {14});
  EXPECT_FALSE(strokeFor(lent, U'a', 0)) << "key 15 has a only at level 3";
  EXPECT_FALSE(strokeFor(lent, U'ф', 0));
}

// A locked modifier that a type looks at moves its levels: a level is typed only with
// modifiers that still select it under the lock.
TEST(Strokes, LockedModifiersCountInTheLevel) {
  SmallKeymap small;
  // A type where the locked Mod2 takes the key to a level of its own.
  small.keymap.types.push_back({ShiftMask | Mod2Mask, {{ShiftMask, 1}, {Mod2Mask, 2}}});
  small.add(20, static_cast<uint16_t>(small.keymap.types.size() - 1), {XK_k, XK_K, XK_kra});
  EXPECT_EQ(strokeFor(strokesOf(small.keymap, 0, {}), U'k', 0), (Stroke{20, 0, 0}));
  Strokes locked = strokesOf(small.keymap, Mod2Mask, {});
  EXPECT_FALSE(strokeFor(locked, U'k', 0));
  EXPECT_FALSE(strokeFor(locked, U'K', 0));
}

TEST(Strokes, LevelShiftKeysForModifiers) {
  SmallKeymap small;
  EXPECT_EQ(keysFor(small.keymap, ShiftMask | Mod5Mask), (std::vector<uint8_t>{50, 92}));
  EXPECT_EQ(keysFor(small.keymap, 0), std::vector<uint8_t>{});
  EXPECT_FALSE(keysFor(small.keymap, ControlMask));
}

TEST(Strokes, GroupsBeyondTheKeysOwn) {
  Key key;
  key.groups = 2;
  struct Case {
    GroupRange range;
    int group;
    int own;
  } cases[] = {
      {GroupRange::wrap, 1, 1},  {GroupRange::wrap, 2, 0},     {GroupRange::wrap, 3, 1},
      {GroupRange::clamp, 3, 1}, {GroupRange::redirect, 3, 0},
  };
  for (const Case &c : cases) {
    key.outOfRange = c.range;
    EXPECT_EQ(keyGroup(key, c.group), c.own) << c.group;
  }
}

// Lent keycodes take a four-level type where a level-3 shift exists, else a two-level
// one; never a type whose levels the locked modifiers move, nor one of eight levels.
TEST(Strokes, SpareTypeOfTheMostLevelsTheShiftsReach) {
  SmallKeymap small;
  uint16_t eightLevel = static_cast<uint16_t>(small.keymap.types.size());
  small.keymap.types.push_back(
      {ShiftMask | Mod5Mask, {{ShiftMask, 1}, {Mod5Mask, 2}, {ShiftMask | Mod5Mask, 3}}, 8});
  small.keymap.types[SmallKeymap::kTwoLevel].count = 2;
  small.keymap.types[SmallKeymap::kFourLevel].count = 4;
  // Like FOUR_LEVEL_ALPHABETIC it looks at Lock too: more modifiers than the eight-level
  // type, which must lose all the same.
  small.keymap.types[SmallKeymap::kFourLevel].mask |= LockMask;
  using Levels = std::vector<uint8_t>;
  struct Case {
    const char *what;
    std::vector<std::pair<uint8_t, uint8_t>> levelShifts;
    uint8_t locked;
    std::optional<SpareType> type;
  } cases[] = {
      {"Shift and level 3",
       {{50, ShiftMask}, {92, Mod5Mask}},
       0,
       SpareType{SmallKeymap::kFourLevel, Levels{0, ShiftMask, Mod5Mask, ShiftMask | Mod5Mask}}},
      {"Shift alone",
       {{50, ShiftMask}},
       0,
       SpareType{SmallKeymap::kTwoLevel, Levels{0, ShiftMask}}},
      {"no Shift", {{92, Mod5Mask}}, 0, std::nullopt},
      {"a locked level 3 moves every level",
       {{50, ShiftMask}, {92, Mod5Mask}},
       Mod5Mask,
       SpareType{SmallKeymap::kTwoLevel, Levels{0, ShiftMask}}},
  };
  for (const Case &c : cases) {
    small.keymap.levelShifts = c.levelShifts;
    std::optional<SpareType> type = spareType(small.keymap, c.locked);
    ASSERT_EQ(type.has_value(), c.type.has_value()) << c.what;
    if (!type) continue;
    EXPECT_EQ(type->type, c.type->type) << c.what;
    EXPECT_NE(type->type, eightLevel) << c.what;
    EXPECT_EQ(type->levels, c.type->levels) << c.what;
  }
}

SpareKeys carryingNow(std::vector<unsigned long> keysyms, std::vector<uint64_t> lastUse) {
  SpareKeys spares = spareKeys({8, 93, 97}, 1);
  spares.keysyms = std::move(keysyms);
  spares.lastUse = std::move(lastUse);
  return spares;
}

// The keysyms coming soonest get spares, in one plan: what the spares carry and is
// needed soon stays, empty spares go first, then the least recently used.
TEST(SpareKeys, PlanKeepsWhatComesSoonest) {
  using Changes = std::vector<std::pair<size_t, unsigned long>>;
  struct Case {
    const char *what;
    SpareKeys spares;
    std::vector<unsigned long> coming;
    Changes changes;
  } cases[] = {
      {"all empty: each keysym once, in keycode order",
       carryingNow({0, 0, 0}, {0, 0, 0}),
       {'a', 'b', 'a', 'c', 'b'},
       {{0, 'a'}, {1, 'b'}, {2, 'c'}}},
      {"more keysyms than spares: the first ones",
       carryingNow({0, 0, 0}, {0, 0, 0}),
       {'a', 'b', 'c', 'd', 'a'},
       {{0, 'a'}, {1, 'b'}, {2, 'c'}}},
      {"an empty spare before any carried one",
       carryingNow({'x', 0, 'y'}, {1, 0, 2}),
       {'a'},
       {{1, 'a'}}},
      {"the least recently used of those not coming",
       carryingNow({'x', 'y', 'z'}, {3, 1, 2}),
       {'a', 'z'},
       {{1, 'a'}}},
      {"the least recently used, wherever it is",
       carryingNow({'x', 'y', 'z'}, {1, 3, 2}),
       {'a'},
       {{0, 'a'}}},
      {"a carried keysym that comes back sooner than another stays",
       carryingNow({'x', 'y', 'z'}, {1, 2, 3}),
       {'a', 'x', 'y', 'a', 'z'},
       {{2, 'a'}}},
      {"carried ones coming later than the new ones give way",
       carryingNow({'x', 'y', 'z'}, {1, 2, 3}),
       {'a', 'b', 'c', 'x'},
       {{0, 'a'}, {1, 'b'}, {2, 'c'}}},
  };
  for (Case &c : cases) {
    EXPECT_EQ(planLending(c.spares, c.coming), c.changes) << c.what;
  }
}

}  // namespace
