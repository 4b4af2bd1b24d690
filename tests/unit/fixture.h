// A fresh simulated desktop and injection state for every test, with helpers that
// run command lines through the real decoder and dispatch.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "channel/decode.h"
#include "channel/dispatch.h"
#include "platform/desktop/desktop.h"
#include "platform/quartz/event.h"
#include "platform/sim/sim_desktop.h"
#include "synth/state.h"

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installDesktop(&desktop());
    desktop().reset();
    synth::state = synth::InjectionState{};
    synth::setStartingValues();
    liveBefore_ = platform::liveEvents();
  }

  void TearDown() override {
    EXPECT_EQ(platform::liveEvents(), liveBefore_) << "an event was not released";
  }

  static sim::SimDesktop &desktop() { return sim::desktop(); }
  static std::vector<platform::EventData> events() { return desktop().events(); }

  // Carries out one command line as the loop would.
  void line(std::string_view text) { channel::serveLine(decoder_, text); }

  // Runs `body` with the command object of one JSON line.
  template <class Body>
  void withCommand(std::string_view text, Body &&body) {
    auto command = decoder_.decode(text);
    ASSERT_TRUE(command.has_value()) << text;
    body(*command);
  }

 private:
  channel::Decoder decoder_;
  long liveBefore_ = 0;
};
