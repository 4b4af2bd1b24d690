// A fresh simulated desktop, injection state and list of notes for every test of
// the operations, which run here without the command layer.
#pragma once

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "platform/quartz/event.h"
#include "platform/sim/sim_desktop.h"
#include "recorded_notes.h"
#include "synth/state.h"

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installDesktop(&sim::desktop());
    sim::desktop().reset();
    synth::state = synth::InjectionState{};
    synth::setStartingValues();
    synth::state.notes = &notes::recorder();
    notes::made().clear();
    liveBefore_ = platform::liveEvents();
  }

  void TearDown() override {
    synth::state.notes = nullptr;
    EXPECT_EQ(platform::liveEvents(), liveBefore_) << "an event was not released";
  }

  static sim::SimDesktop &desktop() { return sim::desktop(); }

 private:
  long liveBefore_ = 0;
};
