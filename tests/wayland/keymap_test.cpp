// The text keymap as a compositor's XKB compiler reads it, the lending of its codes,
// and the arithmetic of absolute motion and scrolling.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cmath>
#include <limits>

#include "platform/wayland/layout.h"
#include "platform/wayland/text_keys.h"
#include "platform/wayland/wheel.h"

namespace {

using namespace platform::wayland;

TEST(TextKeymap, EachCodeTypesItsKeysymWhateverIsHeld) {
  TextKeys keys = textKeys(9, 20, {12});
  const uint32_t keysyms[] = {'a', 0xe9, 0x100263a, 0x101f600, 0xff0d};
  std::vector<uint32_t> codes;
  for (uint32_t keysym : keysyms) {
    auto key = chooseTextKey(keys, keysym);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->remap);
    codes.push_back(keys.codes[key->index]);
  }
  EXPECT_EQ(std::count(keys.codes.begin(), keys.codes.end(), 12u), 0) << "a held code is not lent";

  xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
  std::string text = textKeymap(keys);
  xkb_keymap *keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  ASSERT_NE(keymap, nullptr) << text;
  xkb_state *state = xkb_state_new(keymap);
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(xkb_state_key_get_one_sym(state, codes[i]), keysyms[i]) << i;
  }
  char utf8[8];
  xkb_state_key_get_utf8(state, codes[3], utf8, sizeof utf8);
  EXPECT_STREQ(utf8, "\U0001F600");
  // A held modifier leaves the characters as they are. (A locked Caps Lock would make
  // capitals of them in the client: text is typed with no modifier in effect.)
  xkb_state_update_mask(state, 0xff & ~0x2u, 0, 0, 0, 0, 0);  // all but Lock
  EXPECT_EQ(xkb_state_key_get_one_sym(state, codes[0]), uint32_t{'a'});
  xkb_state_unref(state);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
}

TEST(TextKeys, AKeysymKeepsItsCodeAndTheLeastRecentlyUsedIsLentAnew) {
  TextKeys keys = textKeys(9, 11, {});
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
  TextKeys keys = textKeys(9, 10, {});
  EXPECT_TRUE(chooseTextKey(keys, 'a'));
  EXPECT_TRUE(chooseTextKey(keys, 'b'));
  EXPECT_FALSE(chooseTextKey(keys, 'c')) << "both codes wait to be typed";
  keys.uploadedAt = keys.uses;
  EXPECT_TRUE(chooseTextKey(keys, 'c'));
  TextKeys none = textKeys(9, 9, {9});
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
