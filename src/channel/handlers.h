// The handlers of the command codes: each reads its command's members and carries
// the command out by one input operation.
#pragma once

#include "channel/command.h"

namespace channel {

void handleMove(const Command &command);
void handleMouseDown(const Command &command);
void handleMouseUp(const Command &command);
void handleRelativeMove(const Command &command);
void handleScroll(const Command &command);
void handleKeyDown(const Command &command);
void handleKeyUp(const Command &command);
void handleText(const Command &command);
void handleReset(const Command &command);
// The quiet accessibility check and its "status" reply.
void handleCheck(const Command &command);

}  // namespace channel
