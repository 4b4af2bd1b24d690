// What the program that opens a desktop hands it: where its notes go, and whom its
// deliberate waits are told to.
#pragma once

#include "diagnostics/notes.h"
#include "platform/stopping.h"

namespace platform {

struct Host {
  diagnostics::Notes *notes = nullptr;  // null: --log is off
  WaitPolicy *waits = nullptr;          // null: no time limit to hold
};

}  // namespace platform
