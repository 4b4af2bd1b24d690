// The input operations on their own: the notes they leave when the platform refuses
// an event, and typed text that no decoder has checked.
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/quartz/keycodes.h"
#include "synth/buttons.h"
#include "synth/keys.h"
#include "synth/motion.h"
#include "synth/release.h"
#include "synth/utf8.h"
#include "utf8_repairs.h"

namespace {

struct RefusalCase {
  const char *name;
  sim::Creation refused;
  std::function<void()> operation;
  std::vector<std::string> notes;  // in the order made
  size_t posted;                   // what still went out
};

const RefusalCase kRefusals[] = {
    {"move",
     sim::Creation::mouse,
     [] {
       synth::move({3, 4});
     },
     {"a mouse event"},
     0},
    {"press",
     sim::Creation::mouse,
     [] {
       synth::mouseDown(0, {3, 4});
     },
     {"a mouse-down event"},
     0},
    {"release",
     sim::Creation::mouse,
     [] {
       synth::mouseUp(1, {3, 4});
     },
     {"a mouse-up event"},
     0},
    {"relative move",
     sim::Creation::mouse,
     [] { synth::relativeMove(1, 1); },
     {"a mouse event"},
     0},
    // The cursor cannot be read: the motion starts from pos, and still goes out.
    {"relative move, no cursor",
     sim::Creation::cursor,
     [] { synth::relativeMove(1, 1); },
     {"the event that reads the cursor"},
     1},
    {"scroll", sim::Creation::scroll, [] { synth::scroll(0, 5); }, {"a scroll-wheel event"}, 0},
    {"key press",
     sim::Creation::keyDown,
     [] { synth::key(kVK_ANSI_S, true); },
     {"a key-down event"},
     0},
    {"modifier release",
     sim::Creation::keyUp,
     [] { synth::key(kVK_Shift, false); },
     {"a key-up event"},
     0},
    // The release of text goes out without its press, per chunk.
    {"text",
     sim::Creation::keyDown,
     [] { synth::typeText(std::string(25, 'a')); },
     {"a key-down event of text", "a key-down event of text"},
     2},
    {"reset",
     sim::Creation::mouse,
     [] {
       synth::state.buttonsDown = {0, 2};
       synth::reset();
     },
     {"a mouse-up event", "a mouse-up event"},
     0},
};

class Refusals : public OperationsTest {};

TEST_F(Refusals, EachRefusedEventIsNotedOnceAndTheRestGoesOut) {
  for (const RefusalCase &row : kRefusals) {
    SCOPED_TRACE(row.name);
    SetUp();
    desktop().failing = {row.refused};
    row.operation();
    EXPECT_EQ(notes::made(), row.notes);
    EXPECT_EQ(desktop().events().size(), row.posted);
  }
}

TEST_F(Refusals, NothingIsNotedWhileTheLogIsOff) {
  synth::state.notes = nullptr;
  desktop().failing = {sim::Creation::mouse, sim::Creation::keyDown};
  synth::mouseDown(0, {1, 1});
  synth::typeText("ab");
  EXPECT_TRUE(notes::made().empty());
}

class Text : public OperationsTest {};

// typeText is reached with text that no decoder checked: a sequence cut short at the
// end must become U+FFFD, not a read past it.
TEST_F(Text, IllFormedTextIsTypedRepaired) {
  synth::typeText("a\xE2\x82");
  synth::typeText("\xF0\x9F\x98\x80\xFF");
  auto posted = desktop().events();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].units, (std::u16string{u'a', 0xFFFD}));
  EXPECT_EQ(posted[2].units, (std::u16string{0xD83D, 0xDE00, 0xFFFD}));
  EXPECT_TRUE(notes::made().empty());
}

TEST(TextRepair, MaximalSubpartsBecomeReplacementCharacters) {
  for (const auto &c : kRepairs) {
    std::string scratch;
    std::string_view repaired = synth::repairUtf8(c.bytes, scratch);
    EXPECT_EQ(std::string(repaired), c.repaired) << c.bytes;
    // Valid text is the caller's own bytes: nothing copied.
    if (c.bytes == c.repaired) {
      EXPECT_EQ(repaired.data(), c.bytes.data()) << c.bytes;
    }
  }
}

}  // namespace
