// Key presses and releases, the flags they imply, and typed text.
#include "synth/keys.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/quartz/keycodes.h"

namespace {

using synth::state;

// Flags that every event gets from the platform, as if something were held physically.
constexpr CGEventFlags kPhysical = kCGEventFlagMaskAlphaShift | kCGEventFlagMaskNonCoalesced;

struct ModifierCase {
  CGKeyCode code;
  CGEventFlags flag;  // 0: an ordinary key
};

const ModifierCase kModifiers[] = {
    {kVK_Command, kCGEventFlagMaskCommand},
    {kVK_RightCommand, kCGEventFlagMaskCommand},
    {kVK_Shift, kCGEventFlagMaskShift},
    {kVK_RightShift, kCGEventFlagMaskShift},
    {kVK_Option, kCGEventFlagMaskAlternate},
    {kVK_RightOption, kCGEventFlagMaskAlternate},
    {kVK_Control, kCGEventFlagMaskControl},
    {kVK_RightControl, kCGEventFlagMaskControl},
    {kVK_Function, kCGEventFlagMaskSecondaryFn},
    {kVK_CapsLock, 0},  // not a modifier key here: no flag, no flags-changed event
    {kVK_ANSI_A, 0},
    {65535, 0},
};

void PrintTo(const ModifierCase &row, std::ostream *out) { *out << "key " << row.code; }

class KeyPressAndRelease : public SimTest, public ::testing::WithParamInterface<ModifierCase> {};

// Press, a move while held, release: the event kinds and the flags each one carries.
TEST_P(KeyPressAndRelease, PostsItsEventsWithTheHeldFlags) {
  const auto [code, flag] = GetParam();
  SCOPED_TRACE(code);
  desktop().physicalFlags = kPhysical;
  synth::key(code, true);
  EXPECT_EQ(state.keysDown, std::set<CGKeyCode>{code});
  line(R"({"t":"mv","x":3,"y":4})");
  synth::key(code, false);
  EXPECT_TRUE(state.keysDown.empty());

  auto posted = events();
  ASSERT_EQ(posted.size(), 3u);
  const auto &press = posted[0], &moved = posted[1], &release = posted[2];
  EXPECT_EQ(press.keyCode, code);
  EXPECT_EQ(release.keyCode, code);
  EXPECT_TRUE(press.keyDown);
  EXPECT_FALSE(release.keyDown);
  EXPECT_EQ(moved.flags, kPhysical | flag);
  if (flag != 0) {
    // The platform's flags are dropped: the event states the modifier set alone.
    EXPECT_EQ(press.type, kCGEventFlagsChanged);
    EXPECT_EQ(press.flags, flag);
    EXPECT_EQ(release.type, kCGEventFlagsChanged);
    EXPECT_EQ(release.flags, 0u);
  } else {
    EXPECT_EQ(press.type, kCGEventKeyDown);
    EXPECT_EQ(press.flags, kPhysical);
    EXPECT_EQ(release.type, kCGEventKeyUp);
    EXPECT_EQ(release.flags, kPhysical);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, KeyPressAndRelease, ::testing::ValuesIn(kModifiers));

TEST_F(SimTest, KeysOfAPairShareTheirFlagUntilBothAreReleased) {
  const ModifierCase pairs[][2] = {
      {{kVK_Command, kCGEventFlagMaskCommand}, {kVK_RightCommand, kCGEventFlagMaskCommand}},
      {{kVK_Shift, kCGEventFlagMaskShift}, {kVK_RightShift, kCGEventFlagMaskShift}},
      {{kVK_Option, kCGEventFlagMaskAlternate}, {kVK_RightOption, kCGEventFlagMaskAlternate}},
      {{kVK_Control, kCGEventFlagMaskControl}, {kVK_RightControl, kCGEventFlagMaskControl}},
  };
  for (const auto &pair : pairs) {
    SCOPED_TRACE(pair[0].code);
    desktop().log.clear();
    synth::key(kVK_Function, true);  // another modifier rides along throughout
    synth::key(pair[0].code, true);
    synth::key(pair[1].code, true);
    synth::key(pair[0].code, false);
    synth::key(pair[1].code, false);
    synth::key(kVK_Function, false);
    auto posted = events();
    ASSERT_EQ(posted.size(), 6u);
    const CGEventFlags fn = kCGEventFlagMaskSecondaryFn, flag = pair[0].flag;
    const CGEventFlags expected[] = {fn, fn | flag, fn | flag, fn | flag, fn, 0};
    for (size_t i = 0; i < posted.size(); ++i) {
      EXPECT_EQ(posted[i].type, kCGEventFlagsChanged) << i;
      EXPECT_EQ(posted[i].flags, expected[i]) << i;
    }
    EXPECT_TRUE(state.keysDown.empty());
  }
}

// Held Command and Option ride on every later event except those of typed text.
TEST_F(SimTest, HeldModifiersRideOnEveryKindButText) {
  desktop().physicalFlags = kPhysical;
  line(R"({"t":"kd","k":55})");
  line(R"({"t":"kd","k":58})");
  desktop().log.clear();
  const CGEventFlags held = kCGEventFlagMaskCommand | kCGEventFlagMaskAlternate;
  struct Row {
    const char *line;
    CGEventType type;
    CGEventFlags flags;
  };
  const Row rows[] = {
      {R"({"t":"mv","x":10,"y":10})", kCGEventMouseMoved, kPhysical | held},
      {R"({"t":"md","x":10,"y":10,"b":0})", kCGEventLeftMouseDown, kPhysical | held},
      {R"({"t":"mv","x":12,"y":10})", kCGEventLeftMouseDragged, kPhysical | held},
      {R"({"t":"mu","x":12,"y":10,"b":0})", kCGEventLeftMouseUp, kPhysical | held},
      {R"({"t":"rm","dx":1,"dy":1})", kCGEventMouseMoved, kPhysical | held},
      {R"({"t":"wh","dx":0,"dy":-3})", kCGEventScrollWheel, kPhysical | held},
      {R"({"t":"kd","k":12})", kCGEventKeyDown, kPhysical | held},
      {R"({"t":"ku","k":12})", kCGEventKeyUp, kPhysical | held},
      {R"({"t":"txt","s":"q"})", kCGEventKeyDown, kPhysical},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    desktop().log.clear();
    line(row.line);
    auto posted = events();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].type, row.type);
    for (const auto &event : posted) EXPECT_EQ(event.flags, row.flags);
  }
}

TEST_F(SimTest, RepeatedPressesAndUnheldReleasesAreStillPosted) {
  struct Row {
    const char *what;
    std::set<CGKeyCode> heldBefore;
    std::vector<std::string> lines;
    std::vector<CGEventType> types;
    std::vector<CGEventFlags> flags;
    std::set<CGKeyCode> heldAfter;
  };
  const Row rows[] = {
      {"a held key pressed again keeps one entry",
       {},
       {R"({"t":"kd","k":0})", R"({"t":"kd","k":0})"},
       {kCGEventKeyDown, kCGEventKeyDown},
       {0, 0},
       {kVK_ANSI_A}},
      {"one release undoes two presses",
       {},
       {R"({"t":"kd","k":0})", R"({"t":"kd","k":0})", R"({"t":"ku","k":0})"},
       {kCGEventKeyDown, kCGEventKeyDown, kCGEventKeyUp},
       {0, 0, 0},
       {}},
      {"a modifier pressed twice",
       {},
       {R"({"t":"kd","k":56})", R"({"t":"kd","k":56})"},
       {kCGEventFlagsChanged, kCGEventFlagsChanged},
       {kCGEventFlagMaskShift, kCGEventFlagMaskShift},
       {kVK_Shift}},
      {"an ordinary key not held",
       {kVK_Shift},
       {R"({"t":"ku","k":12})"},
       {kCGEventKeyUp},
       {kCGEventFlagMaskShift},
       {kVK_Shift}},
      {"a modifier not held, with nothing held",
       {},
       {R"({"t":"ku","k":56})"},
       {kCGEventFlagsChanged},
       {0},
       {}},
      {"a modifier not held, its pair partner held",
       {kVK_Shift},
       {R"({"t":"ku","k":60})"},
       {kCGEventFlagsChanged},
       {kCGEventFlagMaskShift},
       {kVK_Shift}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    desktop().log.clear();
    state.keysDown = row.heldBefore;
    for (const auto &text : row.lines) line(text);
    auto posted = events();
    ASSERT_EQ(posted.size(), row.types.size());
    for (size_t i = 0; i < posted.size(); ++i) {
      EXPECT_EQ(posted[i].type, row.types[i]) << i;
      EXPECT_EQ(posted[i].flags, row.flags[i]) << i;
    }
    EXPECT_EQ(state.keysDown, row.heldAfter);
  }
}

// The "k" readings: which lines press or release which code, and which do nothing.
TEST_F(SimTest, KeyCommandsTakeOnlyCodesFrom0To65535) {
  struct Row {
    const char *line;
    int posted;  // the key code of the one event posted, or -1 for none
  };
  const Row rows[] = {
      {R"({"t":"kd","k":56.0})", kVK_Shift},
      {R"({"t":"kd","k":5.6e1})", kVK_Shift},
      {R"({"t":"kd","k":0})", 0},
      {R"({"t":"kd","k":65535})", 65535},
      {R"({"t":"ku","k":65535})", 65535},
      {R"({"t":"kd"})", -1},
      {R"({"t":"kd","k":"56"})", -1},
      {R"({"t":"kd","k":null})", -1},
      {R"({"t":"kd","k":true})", -1},
      {R"({"t":"kd","k":[56]})", -1},
      {R"({"t":"kd","k":56.5})", -1},
      {R"({"t":"kd","k":-1})", -1},
      {R"({"t":"kd","k":65536})", -1},
      {R"({"t":"ku","k":65536})", -1},
      // Would land on Shift if cut to 16 bits.
      {R"({"t":"kd","k":65592})", -1},
      {R"({"t":"kd","k":4294967352})", -1},
      {R"({"t":"kd","k":-65480})", -1},
      {R"({"t":"kd","k":1e300})", -1},
      {R"({"t":"kd","k":18446744073709551615})", -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    desktop().log.clear();
    state.keysDown.clear();
    line(row.line);
    auto posted = events();
    if (row.posted < 0) {
      EXPECT_TRUE(posted.empty());
      EXPECT_TRUE(state.keysDown.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].keyCode, row.posted);
  }
}

// A desktop that notes, at each creation of a keyboard event, which keys were held.
class WatchingDesktop final : public platform::Desktop {
 public:
  std::vector<std::set<CGKeyCode>> heldAtCreation;

  bool creates(platform::Creation kind) override {
    if (kind == platform::Creation::keyDown || kind == platform::Creation::keyUp) {
      heldAtCreation.push_back(state.keysDown);
    }
    return sim::desktop().creates(kind);
  }
  CGEventFlags creationFlags() override { return sim::desktop().creationFlags(); }
  CGPoint cursorLocation() override { return sim::desktop().cursorLocation(); }
  void post(const platform::EventData &event) override { sim::desktop().post(event); }
  const std::vector<CGRect> &activeDisplays() override { return sim::desktop().activeDisplays(); }
  bool accessibilityTrusted(bool prompt) override {
    return sim::desktop().accessibilityTrusted(prompt);
  }
  double wallClock() override { return sim::desktop().wallClock(); }
};

TEST_F(SimTest, APressIsHeldBeforeItsEventIsMadeAndAReleaseAfter) {
  WatchingDesktop watching;
  platform::installDesktop(&watching);
  synth::key(kVK_ANSI_S, true);
  synth::key(kVK_ANSI_S, false);
  synth::key(kVK_Shift, true);
  synth::key(kVK_Shift, false);
  platform::installDesktop(&sim::desktop());
  const std::set<CGKeyCode> s{kVK_ANSI_S}, shift{kVK_Shift};
  EXPECT_EQ(watching.heldAtCreation, (std::vector<std::set<CGKeyCode>>{s, s, shift, shift}));
  EXPECT_EQ(events().size(), 4u);
}

// An event the platform cannot make is skipped; the change to the held keys stays.
TEST_F(SimTest, KeyEventsThatCannotBeCreated) {
  desktop().failing = {platform::Creation::keyDown};
  line(R"({"t":"kd","k":56})");
  line(R"({"t":"kd","k":12})");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state.keysDown, (std::set<CGKeyCode>{kVK_ANSI_Q, kVK_Shift}));
  line(R"({"t":"mv","x":1,"y":1})");
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].flags, kCGEventFlagMaskShift);  // the unposted press still counts

  desktop().failing = {platform::Creation::keyUp};
  desktop().log.clear();
  line(R"({"t":"ku","k":56})");
  line(R"({"t":"ku","k":12})");
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(state.keysDown.empty());
}

// --- text ---

std::u16string unitsOf(const std::vector<platform::EventData> &posted) {
  std::u16string all;
  for (size_t i = 0; i < posted.size(); i += 2) all += posted[i].units;
  return all;
}

struct ChunkCase {
  const char *what;
  std::string text;         // UTF-8, as the command carries it
  std::u16string expected;  // its units
  std::vector<size_t> chunks;
};

template <class String>
String repeated(const String &piece, int times) {
  String all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

const std::string kGrin8 = "\U0001F600";
const std::u16string kGrin = u"\U0001F600";  // D83D DE00

const ChunkCase kChunks[] = {
    {"empty", "", u"", {}},
    {"five letters", "hello", u"hello", {5}},
    {"twenty", std::string(20, 'a'), std::u16string(20, u'a'), {20}},
    {"twenty-one", std::string(21, 'a'), std::u16string(21, u'a'), {20, 1}},
    {"forty-five", std::string(45, 'a'), std::u16string(45, u'a'), {20, 20, 5}},
    {"one to four bytes", "a\u00e9\u20ac\U0001F600", u"a\u00e9\u20ac\U0001F600", {5}},
    {"a pair at units 18 and 19 fits",
     std::string(18, 'a') + kGrin8,
     std::u16string(18, u'a') + kGrin,
     {20}},
    {"a pair at units 19 and 20 moves on whole",
     std::string(19, 'a') + kGrin8,
     std::u16string(19, u'a') + kGrin,
     {19, 2}},
    {"and the cuts after it count from there",
     std::string(19, 'a') + kGrin8 + std::string(19, 'b'),
     std::u16string(19, u'a') + kGrin + std::u16string(19, u'b'),
     {19, 20, 1}},
    {"pairs only, aligned", repeated(kGrin8, 10), repeated(kGrin, 10), {20}},
    {"pairs only, off by one", "a" + repeated(kGrin8, 20), u"a" + repeated(kGrin, 20), {19, 20, 2}},
    {"a combining mark may still land in the next chunk",
     std::string(19, 'a') + "e\u0301",
     std::u16string(19, u'a') + u"e\u0301",
     {20, 1}},
    {"a NUL is a unit like any other", std::string("a\0b", 3), std::u16string(u"a\0b", 3), {3}},
    {"bad bytes become U+FFFD",
     "a\xF0\x9F\xFF"
     "b",
     u"a\uFFFD\uFFFDb",
     {4}},
};

void PrintTo(const ChunkCase &row, std::ostream *out) { *out << row.what; }

class TextChunks : public SimTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(TextChunks, PressAndReleaseOfCodeZeroPerChunk) {
  const ChunkCase &row = GetParam();
  SCOPED_TRACE(row.what);
  synth::typeText(row.text);
  auto posted = events();
  ASSERT_EQ(posted.size(), 2 * row.chunks.size());
  for (size_t i = 0; i < row.chunks.size(); ++i) {
    const auto &press = posted[2 * i], &release = posted[2 * i + 1];
    EXPECT_EQ(press.type, kCGEventKeyDown) << i;
    EXPECT_EQ(release.type, kCGEventKeyUp) << i;
    EXPECT_EQ(press.keyCode, 0) << i;
    EXPECT_EQ(release.keyCode, 0) << i;
    EXPECT_EQ(press.units.size(), row.chunks[i]) << i;
    EXPECT_EQ(release.units, press.units) << i;
  }
  EXPECT_EQ(unitsOf(posted), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextChunks, ::testing::ValuesIn(kChunks));

TEST_F(SimTest, TextCommandsThatTypeNothing) {
  const char *lines[] = {
      R"({"t":"txt"})",
      R"({"t":"txt","s":5})",
      R"({"t":"txt","s":null})",
      R"({"t":"txt","s":["a"]})",
      R"({"t":"txt","s":""})",
      // A lone surrogate escape is no text at all: the whole line is refused.
      R"({"t":"txt","s":"\ud800"})",
      R"({"t":"txt","s":"x\udc00"})",
      R"({"t":"txt","s":"\ud83d\u0041"})",
  };
  for (const char *text : lines) {
    line(text);
    EXPECT_TRUE(events().empty()) << text;
  }
}

TEST_F(SimTest, EscapedPairTypesBothHalvesTogether) {
  line(R"({"t":"txt","s":"\u00e9\ud83d\ude00"})");
  auto posted = events();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].units, u"\u00e9\U0001F600");
}

TEST_F(SimTest, TextKeepsThePlatformFlagsAndTheHeldKeys) {
  desktop().physicalFlags = kPhysical;
  line(R"({"t":"kd","k":56})");
  line(R"({"t":"kd","k":0})");
  desktop().log.clear();
  line(R"({"t":"txt","s":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})");
  auto posted = events();
  ASSERT_EQ(posted.size(), 6u);
  for (const auto &event : posted) EXPECT_EQ(event.flags, kPhysical);
  EXPECT_EQ(state.keysDown, (std::set<CGKeyCode>{kVK_ANSI_A, kVK_Shift}));
}

TEST_F(SimTest, TextEventsThatCannotBeCreated) {
  const std::string text(21, 'z');
  for (auto failing : {platform::Creation::keyDown, platform::Creation::keyUp}) {
    desktop().log.clear();
    desktop().failing = {failing};
    synth::typeText(text);
    auto posted = events();
    // The other half of every chunk still goes out, and so do later chunks.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].units.size(), 20u);
    EXPECT_EQ(posted[1].units.size(), 1u);
    for (const auto &event : posted) {
      EXPECT_EQ(event.keyDown, failing == platform::Creation::keyUp);
    }
  }
}

}  // namespace
