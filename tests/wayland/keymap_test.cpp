// The text keymap as a compositor's XKB compiler reads it, the lending of its codes,
// and the arithmetic of absolute motion and scrolling.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "../process/process.h"
#include "platform/desktop/key_positions.h"
#include "platform/wayland/layout.h"
#include "platform/wayland/text_keys.h"
#include "platform/wayland/wheel.h"

namespace {

using namespace platform::wayland;

// A user's keymap of two layouts, as a compositor would hand it over, and its text.
struct UserKeymap {
  xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap *keymap = nullptr;
  std::string text;
  UserKeymap() {
    xkb_rule_names names{"evdev", "pc105", "us,de", "", ""};
    keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) return;
    char *serialized = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    text = serialized;
    std::free(serialized);
  }
  ~UserKeymap() {
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    xkb_context_unref(context);
  }
};

// The keysyms of the cases, and how xkbcomp writes each back.
struct Lent {
  uint32_t keysym;
  const char *name;
};
constexpr Lent kLent[] = {{'a', "a"},
                          {0xdf, "ssharp"},
                          {0x100263a, "U263A"},
                          {0x101f600, "U0001F600"},
                          {0xff0d, "Return"}};

// Lends the keysyms in order; their codes.
std::vector<uint32_t> lend(TextKeys &keys) {
  std::vector<uint32_t> codes;
  for (const Lent &l : kLent) {
    auto key = chooseTextKey(keys, l.keysym);
    EXPECT_TRUE(key && key->remap);
    codes.push_back(key ? keys.codes[key->index] : 0);
  }
  return codes;
}

TEST(TextKeymap, LendsOnlyCodesThatNoKeyOfOursPressesNorAModifierOfTheUser) {
  UserKeymap user;
  ASSERT_NE(user.keymap, nullptr) << "xkb-data is needed";
  std::vector<uint32_t> codes = lendableCodes(user.keymap);
  EXPECT_GE(codes.size(), 100u) << "enough codes for a text of many distinct characters";
  std::set<uint32_t> reached;
  for (uint32_t mac = 0; mac < 512; ++mac) {
    reached.insert(platform::evdevKey(static_cast<CGKeyCode>(mac)) + 8);
  }
  xkb_state *state = xkb_state_new(user.keymap);
  for (uint32_t code : codes) {
    EXPECT_TRUE(code >= 9 && code <= 255) << code;
    EXPECT_EQ(reached.count(code), 0u) << code << " is pressed by a macOS key";
    EXPECT_EQ(xkb_state_update_key(state, code, XKB_KEY_DOWN), 0) << code << " is a modifier";
    xkb_state_update_key(state, code, XKB_KEY_UP);
  }
  xkb_state_unref(state);
  for (uint32_t modifier : {50u, 37u, 64u, 92u, 66u}) {  // Shift, Control, Alt, Level3, Caps
    EXPECT_EQ(std::count(codes.begin(), codes.end(), modifier), 0) << modifier;
  }
}

TEST(TextKeymap, EachLentCodeTypesItsKeysymAndEveryOtherKeyStaysTheUsers) {
  UserKeymap user;
  ASSERT_NE(user.keymap, nullptr) << "xkb-data is needed";
  TextKeys keys = textKeys(lendableCodes(user.keymap));
  std::vector<uint32_t> codes = lend(keys);

  std::string text = textKeymap(user.text, user.keymap, keys);
  xkb_keymap *keymap = xkb_keymap_new_from_string(
      user.context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  ASSERT_NE(keymap, nullptr) << text;
  xkb_state *state = xkb_state_new(keymap);
  // Each lent code at every level and in both layouts; the user's keys as they were.
  for (xkb_layout_index_t layout : {0u, 1u}) {
    for (xkb_mod_mask_t mods : {0u, 1u /* Shift */, 0x80u /* Mod5, Level3 */}) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << ", modifiers " << mods);
      xkb_state_update_mask(state, mods, 0, 0, 0, 0, layout);
      for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(xkb_state_key_get_one_sym(state, codes[i]), kLent[i].keysym) << i;
      }
    }
  }
  char utf8[8];
  xkb_state_update_mask(state, 0, 0, 0, 0, 0, 0);
  xkb_state_key_get_utf8(state, codes[3], utf8, sizeof utf8);
  EXPECT_STREQ(utf8, "\U0001F600");
  xkb_state *users = xkb_state_new(user.keymap);
  for (uint32_t code = 9; code <= 255; ++code) {
    if (std::count(codes.begin(), codes.end(), code) != 0) continue;
    for (xkb_mod_mask_t mods : {0u, 1u}) {
      xkb_state_update_mask(state, mods, 0, 0, 0, 0, 1);
      xkb_state_update_mask(users, mods, 0, 0, 0, 0, 1);
      EXPECT_EQ(xkb_state_key_get_one_sym(state, code), xkb_state_key_get_one_sym(users, code))
          << code;
    }
  }
  // Shift still works as the user's: the key left of S types A with it (y and z
  // swapped in the second layout).
  xkb_state_update_mask(state, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(xkb_state_update_key(state, 50, XKB_KEY_DOWN),
            XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_EFFECTIVE);
  EXPECT_EQ(xkb_state_key_get_one_sym(state, 38), uint32_t{'A'});
  xkb_state_unref(users);
  xkb_state_unref(state);
  xkb_keymap_unref(keymap);
}

// An X server under Wayland (Xwayland) compiles every keymap it is sent with xkbcomp
// and loads the compiled form; a keymap that lacks a section is refused there, and
// the X clients then read the codes under a default keymap instead.
TEST(TextKeymap, TheX11KeymapCompilerTakesItWhole) {
  constexpr const char *kCompiler = "/usr/bin/xkbcomp";
  if (access(kCompiler, X_OK) != 0) GTEST_SKIP() << "no xkbcomp (make test installs x11-xkb-utils)";
  UserKeymap user;
  ASSERT_NE(user.keymap, nullptr) << "xkb-data is needed";
  TextKeys keys = textKeys(lendableCodes(user.keymap));
  std::vector<uint32_t> codes = lend(keys);

  std::filesystem::path scratch = INPUTSYNTH_KEYMAP_SCRATCH;
  std::filesystem::create_directories(scratch);
  std::string compiled = (scratch / "text.xkm").string();
  std::filesystem::remove(compiled);
  testproc::Outcome compile = testproc::run({kCompiler, "-w", "0", "-xkm", "-", compiled},
                                            textKeymap(user.text, user.keymap, keys));
  ASSERT_TRUE(compile.exited && compile.status == 0) << compile.err;
  testproc::Outcome back = testproc::run({kCompiler, "-xkb", compiled, "-"}, "");
  ASSERT_TRUE(back.exited && back.status == 0) << back.err;
  for (const char *section : {"xkb_keycodes", "xkb_types", "xkb_compatibility", "xkb_symbols"}) {
    EXPECT_NE(back.out.find(section), std::string::npos) << section << " missing";
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    std::string key = std::string("<") + xkb_keymap_key_get_name(user.keymap, codes[i]) + ">";
    size_t at = back.out.find("key " + key + " {", back.out.find("xkb_symbols"));
    ASSERT_NE(at, std::string::npos) << key;
    std::string definition = back.out.substr(at, back.out.find("};", at) - at);
    std::erase_if(definition, [](char c) { return c == ' ' || c == '\n'; });
    EXPECT_NE(definition.find(std::string("[") + kLent[i].name + "]"), std::string::npos)
        << definition;
  }
  // The user's own keys are there as they were.
  size_t a = back.out.find("key <AC01> {", back.out.find("xkb_symbols"));
  ASSERT_NE(a, std::string::npos);
  std::string definition = back.out.substr(a, back.out.find("};", a) - a);
  std::erase(definition, ' ');
  EXPECT_NE(definition.find("[a,A]"), std::string::npos) << definition;
}

TEST(TextKeys, AKeysymKeepsItsCodeAndTheLeastRecentlyUsedIsLentAnew) {
  TextKeys keys = textKeys({9, 10, 11});
  auto first = chooseTextKey(keys, 'a');
  chooseTextKey(keys, 'b');
  chooseTextKey(keys, 'c');
  keys.uploadedAt = keys.uses;
  auto again = chooseTextKey(keys, 'a');
  ASSERT_TRUE(first && again);
  EXPECT_EQ(again->index, first->index);
  EXPECT_FALSE(again->remap);
  auto d = chooseTextKey(keys, 'd');  // 'b' was used longest ago
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->remap);
  EXPECT_EQ(keys.codes[d->index], 10u);
}

TEST(TextKeys, ACodeWaitingForTheUploadIsNotLentTwice) {
  TextKeys keys = textKeys({9, 10});
  EXPECT_TRUE(chooseTextKey(keys, 'a'));
  EXPECT_TRUE(chooseTextKey(keys, 'b'));
  EXPECT_FALSE(chooseTextKey(keys, 'c')) << "both codes wait to be typed";
  keys.uploadedAt = keys.uses;
  EXPECT_TRUE(chooseTextKey(keys, 'c'));
  TextKeys none = textKeys({});
  EXPECT_FALSE(chooseTextKey(none, 'a'));
}

TEST(AbsolutePoint, FractionsOfTheLayoutBox) {
  struct Case {
    CGRect box;
    CGPoint point;
    uint32_t x, y;
  } cases[] = {
      {{{0, 0}, {2304, 800}}, {0, 0}, 0, 0},
      {{{0, 0}, {2304, 800}}, {10.5, 20.25}, 2688, 5184},
      {{{0, 0}, {2304, 800}}, {-5, 900}, 0, 800 * 256 - 1},  // kept within the box
      {{{0, 0}, {2304, 800}}, {2304, 799.999}, 2304 * 256 - 1, 800 * 256 - 1},
      {{{-1280, -100}, {2304, 900}}, {-1280, 0}, 0, 100 * 256},  // outputs left of 0
  };
  for (const Case &c : cases) {
    auto point = absolutePoint(c.box, c.point);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->x, c.x) << c.point.x;
    EXPECT_EQ(point->y, c.y) << c.point.y;
    EXPECT_EQ(point->xExtent, static_cast<uint32_t>(c.box.size.width * 256));
    EXPECT_EQ(point->yExtent, static_cast<uint32_t>(c.box.size.height * 256));
  }
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(absolutePoint({{0, 0}, {100, 100}}, {nan, 0}));
  EXPECT_FALSE(absolutePoint({{0, 0}, {0, 100}}, {0, 0})) << "no width";
  EXPECT_FALSE(absolutePoint({{0, 0}, {1e8, 100}}, {0, 0})) << "beyond 32 bits";
  EXPECT_FALSE(layoutBox({}));
  auto box = layoutBox({{{0, 0}, {1280, 800}}, {{1280, 0}, {1024, 768}}});
  ASSERT_TRUE(box);
  EXPECT_EQ(box->size.width, 2304);
  EXPECT_EQ(box->size.height, 800);
}

TEST(AxisMotion, PixelsWithTheStepsTheyMakeAndTheRestCarried) {
  struct Step {
    int64_t pixels;
    int32_t amount, steps;
  } steps[] = {
      {30, -30, -2},
      {-7, 7, 0},
      {-8, 8, 1},
      {14, -14, 0},
      {1, -1, -1},
      {int64_t{1} << 30, -((1 << 23) - 1), -(1 << 30) / 15},  // amounts beyond 24 bits
  };
  int64_t carried = 0;
  for (const Step &s : steps) {
    AxisMotion motion = axisMotion(carried, s.pixels);
    EXPECT_EQ(motion.pixels, s.amount) << s.pixels;
    EXPECT_EQ(motion.steps, s.steps) << s.pixels;
  }
}

}  // namespace
