// The moment the process has carried out every command it has read and is about to wait
// for more: a desktop gives back there what it holds only while commands come.
#pragma once

namespace platform {

// Called by the channel's input before it waits for input that has not come yet.
void inputIdle();

}  // namespace platform
