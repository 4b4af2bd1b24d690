// The rotation of spare keycodes and the decoding of text pieces, without a server.
#include "platform/x11/text_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/typed_text.h"

namespace {

using platform::decodeUtf16;
using platform::x11::chooseSpare;
using platform::x11::spareKeys;

// A character keeps its keycode until every other spare has been used since: the
// least recently used spare is the one remapped, and a character already mapped is
// typed again without remapping.
TEST(SpareKeys, RemapOnlyTheLeastRecentlyUsed) {
  auto spares = spareKeys({8, 93, 97});
  struct Step {
    unsigned long keysym;
    uint8_t code;
    bool remap;
  } steps[] = {
      {'a', 8, true},   {'b', 93, true},
      {'c', 97, true},  {'a', 8, false},  // still mapped: no remapping
      {'d', 93, true},                    // b is the oldest now
      {'e', 97, true},  {'f', 8, true},   // then c, then a
      {'d', 93, false},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(static_cast<char>(step.keysym));
    auto choice = chooseSpare(spares, step.keysym);
    EXPECT_EQ(spares.codes[choice.index], step.code);
    EXPECT_EQ(choice.remap, step.remap);
    EXPECT_EQ(spares.keysyms[choice.index], step.keysym);
  }
}

TEST(DecodeUtf16, PairsSplitAcrossPiecesAndLoneSurrogates) {
  struct Case {
    std::vector<std::u16string> pieces;
    std::u32string points;
  } cases[] = {
      {{u"a\xd83d", u"\xde00z"}, U"a\U0001F600z"},  // a pair split between two pieces
      {{u"\xd83d\xde00"}, U"\U0001F600"},
      {{u"a\xd83d", u"b"}, U"ab"},               // a high surrogate left alone
      {{u"\xde00q"}, U"q"},                      // a low one with none before it
      {{u"\xd83d\xd83d\xde00"}, U"\U0001F600"},  // two highs: the second pairs
  };
  for (const Case &c : cases) {
    char16_t pending = 0;
    std::u32string decoded;
    for (const auto &piece : c.pieces) {
      for (char32_t point : decodeUtf16(pending, piece)) decoded.push_back(point);
    }
    EXPECT_EQ(decoded, c.points);
  }
}

}  // namespace
