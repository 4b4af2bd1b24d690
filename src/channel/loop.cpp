// Start-up and the read loop: lines from standard input, each carried out in turn.
#include "channel/loop.h"

#include <array>

#include "channel/decode.h"
#include "channel/diagnostics.h"
#include "channel/dispatch.h"
#include "channel/framing.h"
#include "channel/input.h"
#include "channel/say.h"
#include "platform/stopping.h"
#include "synth/release.h"
#include "synth/state.h"

namespace channel {

void startUp() {
  prepareOutput();
  synth::state.notes = notes();
  synth::state.source = CGEventSourceCreate(kCGEventSourceStateHIDSystemState);
  if (synth::state.source == nullptr) {
    diagnostics::noteNotCreated(notes(), "the event source", "events made without one");
  }
  synth::setStartingValues();
  const void *keys[] = {kAXTrustedCheckOptionPrompt};
  const void *values[] = {kCFBooleanTrue};
  synth::state.opts = CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks);
  synth::state.trusted = AXIsProcessTrustedWithOptions(synth::state.opts) != 0;
  say({{"t", "ready"}, {"accessibility", synth::state.trusted}});
}

InputEnd serve(int inputFd) {
  catchTermination();
  Decoder decoder;
  LineFramer framer;
  // After a stop request no further command starts, also of the lines read with it.
  auto onLine = [&](std::string_view line) {
    if (!platform::stopping) serveLine(decoder, line);
  };
  static std::array<char, 64 * 1024> buffer;
  while (size_t got = readInput(inputFd, buffer.data(), buffer.size())) {
    framer.feed(buffer.data(), got, onLine);
  }
  if (!terminationRequested()) framer.finish(onLine);
  return terminationRequested() ? InputEnd::termination : InputEnd::endOfInput;
}

void releaseAtEnd() {
  limitTheEnd();
  inputEnded = true;
  synth::reset();
}

int endAs(InputEnd end) {
  // A request that came during the release or the finish ends the process as well.
  if (end == InputEnd::termination || terminationRequested()) endByTermination();
  return 0;
}

}  // namespace channel
