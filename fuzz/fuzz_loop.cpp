// Arbitrary bytes through the whole loop on the simulated desktop: framing, repair,
// decoding, dispatch and every handler, with faults and the clock driven by the input.
//
// The input is the command stream itself, unless it starts with a NUL byte: then the
// next byte is a count n, the n bytes after it are a control tape, and the rest is
// the stream. The tape (read cyclically) chooses the desktop at start-up, the size
// of each piece handed to the framer, and, before each line, the failing creations
// and the step of the clock.
//
// Whatever the bytes, after every line: every created event was released; standard
// output holds nothing but one well-formed reply to each accessibility check; the
// desktop's own view of what is pressed agrees with what the injection state holds.
// At the end of input, after the final release, the desktop holds nothing that a
// lost release event does not account for.
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "channel/decode.h"
#include "channel/dispatch.h"
#include "channel/framing.h"
#include "channel/loop.h"
#include "platform/desktop/desktop.h"
#include "platform/quartz/event.h"
#include "platform/sim/sim_desktop.h"
#include "synth/release.h"
#include "synth/state.h"

namespace {

[[noreturn]] void finding(const std::string &what) {
  std::fprintf(stderr, "fuzz_loop finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The control tape; empty, it reads as zeros (no faults, whole pieces).
class Tape {
 public:
  Tape(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  uint8_t next() { return size_ == 0 ? 0 : data_[at_++ % size_]; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

// Standard output becomes a stream in memory (the C library lets a program set
// `stdout`), read back after every line without a system call.
class CapturedOutput {
 public:
  CapturedOutput() {
    stream_ = open_memstream(&buffer_, &size_);
    if (stream_ == nullptr) finding("cannot capture standard output");
    stdout = stream_;
  }
  // What was written since the last call.
  std::string take() {
    if (stdout != stream_) finding("standard output was replaced");
    std::fflush(stream_);
    std::string text(buffer_, size_);
    if (size_ != 0) std::fseek(stream_, 0, SEEK_SET);
    return text;
  }

 private:
  FILE *stream_ = nullptr;
  char *buffer_ = nullptr;
  size_t size_ = 0;
};

CapturedOutput &output() {
  static CapturedOutput captured;
  return captured;
}

// The answer of the most recent accessibility check, as the desktop gave it.
bool lastAnswer(const sim::SimDesktop &desktop) {
  const auto &answers = desktop.trustAnswers;
  if (answers.empty() || desktop.checksMade == 0) return false;
  return answers[std::min(desktop.checksMade - 1, answers.size() - 1)];
}

// A reply line: exactly the members "t" and "accessibility", in either order.
void expectReply(std::string_view text, std::string_view code, bool answer) {
  std::string t = std::string(R"("t":")") + std::string(code) + "\"";
  std::string a = std::string(R"("accessibility":)") + (answer ? "true" : "false");
  if (text != "{" + t + "," + a + "}\n" && text != "{" + a + "," + t + "}\n") {
    finding("unexpected output: '" + std::string(text) + "'");
  }
}

const std::array kDisplaySets{
    std::vector<CGRect>{CGRect{{0, 0}, {1920, 1080}}},
    std::vector<CGRect>{CGRect{{0, 0}, {640, 480}}, CGRect{{640, 0}, {320, 240}}},
    std::vector<CGRect>{},
    std::vector<CGRect>{CGRect{{-320, 0}, {320, 240}}, CGRect{{0, 0}, {0.5, 0.5}}},
};
const std::array kTrustSets{
    std::vector<bool>{true},
    std::vector<bool>{false},
    std::vector<bool>{false, true},
    std::vector<bool>{true, false, true, false},
};
constexpr std::array<CGEventFlags, 4> kPhysicalFlags{
    0, kCGEventFlagMaskShift, kCGEventFlagMaskCommand | kCGEventFlagMaskAlternate,
    kCGEventFlagMaskAlphaShift};
constexpr std::array<CGPoint, 4> kCursors{CGPoint{0, 0}, CGPoint{300, 200}, CGPoint{-5000, 1e9},
                                          CGPoint{1919.5, 1079.5}};
constexpr std::array<size_t, 8> kPieceSizes{0, 1, 2, 3, 7, 64, 4096, 65536};  // 0: the rest
// Clock steps before each line: around the double-click interval, backwards, far.
constexpr std::array<double, 8> kClockSteps{0.1, 0, 0.2, 0.45, 0.4499999, 1.0, -0.5, 1e7};
constexpr std::array kFaultKinds{sim::Creation::cursor, sim::Creation::mouse,
                                 sim::Creation::keyDown, sim::Creation::keyUp,
                                 sim::Creation::scroll};

// Counts per platform button (the platform numbers them 0 to 31).
using ButtonCounts = std::array<long, 32>;

// Button indices held per platform button.
ButtonCounts heldIndices() {
  ButtonCounts held{};
  for (int64_t button : synth::state.buttonsDown) ++held.at(synth::mouseTypes(button).btn);
  return held;
}

bool isPress(CGEventType type) {
  return type == kCGEventLeftMouseDown || type == kCGEventRightMouseDown ||
         type == kCGEventOtherMouseDown;
}
bool isRelease(CGEventType type) {
  return type == kCGEventLeftMouseUp || type == kCGEventRightMouseUp ||
         type == kCGEventOtherMouseUp;
}

// A piece that can make one long line cheaply: no line feed (a million short lines
// would be slow), and ASCII (the repair of a long invalid line is slow where every
// branch is traced; the stress program and the process tests cover those).
bool longLinePiece(const uint8_t *data, size_t size) {
  return std::all_of(data, data + size, [](uint8_t byte) { return byte != '\n' && byte < 0x80; });
}

// One input's run: the checks made after every line and at the end.
class Run {
 public:
  explicit Run(Tape &tape) : tape_(tape), desktop_(sim::desktop()) {}

  void start() {
    uint8_t setup = tape_.next();
    platform::installDesktop(&desktop_);
    desktop_.reset();
    desktop_.displays = kDisplaySets[setup & 3];
    if ((setup & 4) != 0) desktop_.failing.insert(sim::Creation::source);
    desktop_.physicalFlags = kPhysicalFlags[(setup >> 3) & 3];
    desktop_.trustAnswers = kTrustSets[(setup >> 5) & 3];
    desktop_.cursor = kCursors[(setup >> 7) & 1 ? 1 + tape_.next() % 3 : 0];
    desktop_.clock = 1.0e9;
    synth::state = synth::InjectionState{};
    liveEvents_ = platform::liveEvents();
    channel::startUp();
    desktop_.failing.clear();
    if (desktop_.checksMade != 1) finding("start-up made other than one check");
    expectReply(output().take(), "ready", lastAnswer(desktop_));
    desktop_.log.clear();
  }

  void feed(const uint8_t *data, size_t size) {
    while (size > 0) {
      uint8_t control = tape_.next();
      bool repeat = control == 0xFF && !repeated_;
      size_t piece = kPieceSizes[(repeat ? tape_.next() : control) & 7];
      if (piece == 0 || piece > size) piece = size;
      if (repeat && longLinePiece(data, piece)) {
        // Once per input at most, the piece again and again up to about the line
        // limit: over-long lines and lines just within the limit.
        repeated_ = true;
        size_t target = channel::kMaxLineBytes - 8 + tape_.next() % 64;
        std::string repeated(reinterpret_cast<const char *>(data), piece);
        while (2 * repeated.size() <= target) repeated += repeated;
        repeated.append(repeated, 0, (target - repeated.size()) / piece * piece);
        framer_.feed(repeated.data(), repeated.size(), [&](std::string_view line) { serve(line); });
      } else {
        framer_.feed(reinterpret_cast<const char *>(data), piece,
                     [&](std::string_view line) { serve(line); });
      }
      data += piece;
      size -= piece;
    }
  }

  void finish() {
    framer_.finish([&](std::string_view line) { serve(line); });
    desktop_.failing.clear();
    beforeCommand();
    synth::reset();
    afterCommand();
    if (!synth::state.buttonsDown.empty() || !synth::state.keysDown.empty()) {
      finding("the final release left something held in the state");
    }
    if (!holdsNothingUnexplained()) finding("the desktop holds a button, key or flag at the end");
    // The record owns these for the whole process; each input is a process of its own.
    if (synth::state.source != nullptr) CFRelease(synth::state.source);
    if (synth::state.opts != nullptr) CFRelease(synth::state.opts);
    synth::state.source = nullptr;
    synth::state.opts = nullptr;
  }

 private:
  void serve(std::string_view line) {
    uint8_t faults = tape_.next();
    desktop_.failing.clear();
    if ((faults & 0xE0) == 0xE0) {
      for (size_t i = 0; i < kFaultKinds.size(); ++i) {
        if ((faults >> i) & 1) desktop_.failing.insert(kFaultKinds[i]);
      }
    }
    *desktop_.clock += kClockSteps[tape_.next() & 7];
    beforeCommand();
    channel::serveLine(decoder(), line);
    afterCommand();
  }

  static channel::Decoder &decoder() {
    static channel::Decoder shared;  // its parser is large; one serves every input
    return shared;
  }

  void beforeCommand() {
    indicesBefore_ = heldIndices();
    checksBefore_ = desktop_.checksMade;
  }

  void afterCommand() {
    if (platform::liveEvents() != liveEvents_) finding("an event was not released");
    checkOutput();
    checkEvents();
    checkButtons();
    checkKeys();
    if (synth::state.clickCount < 1 || synth::state.clickCount > 3) {
      finding("click count out of 1..3");
    }
    desktop_.log.clear();
  }

  void checkOutput() {
    std::string written = output().take();
    size_t checks = desktop_.checksMade - checksBefore_;
    if (written.empty() && checks == 0) return;
    if (checks != 1) finding("a line made " + std::to_string(checks) + " checks");
    expectReply(written, "status", lastAnswer(desktop_));
  }

  void checkEvents() {
    for (const sim::Posted &entry : desktop_.log) {
      if (entry.isCheck) {
        if (entry.prompt) finding("a prompting check after start-up");
        continue;
      }
      // Every trace line is one JSON object.
      std::string line = sim::traceLine(entry);
      simdjson::dom::element parsed;
      if (traceParser_.parse(line).get(parsed) != simdjson::SUCCESS || !parsed.is_object()) {
        finding("trace line is not JSON: " + line);
      }
      const platform::EventData &event = entry.event;
      if (isPress(event.type) || isRelease(event.type)) {
        int64_t click = event.field(kCGMouseEventClickState);
        if (click < 1 || click > 3) finding("button event with click state " + line);
      }
    }
  }

  // Presses of a platform button that the desktop still counts can exceed the held
  // indices only by presses of an index that was held already (the press is posted
  // again) and by releases whose event could not be created.
  void checkButtons() {
    bool mouseFails = desktop_.failing.count(sim::Creation::mouse) != 0;
    ButtonCounts presses{}, releases{}, desktopCounts{};
    for (const sim::Posted &entry : desktop_.log) {
      if (entry.isCheck) continue;
      if (isPress(entry.event.type)) ++presses.at(entry.event.button);
      if (isRelease(entry.event.type)) ++releases.at(entry.event.button);
    }
    for (const auto &[button, count] : desktop_.held.buttons) desktopCounts.at(button) = count;
    ButtonCounts indicesAfter = heldIndices();
    for (size_t button = 0; button < presses.size(); ++button) {
      long before = indicesBefore_[button], after = indicesAfter[button];
      long grown = std::max(0L, after - before), shrunk = std::max(0L, before - after);
      if (!mouseFails && presses[button] < grown) finding("a press without its event");
      if (!mouseFails && releases[button] < shrunk) finding("a release without its event");
      repressed_[button] += std::max(0L, presses[button] - grown);
      lost_[button] += std::max(0L, shrunk - releases[button]);
      long desktopCount = desktopCounts[button];
      if (desktopCount > after + repressed_[button] + lost_[button]) {
        finding("the desktop holds button " + std::to_string(button) + " " +
                std::to_string(desktopCount) + " times, the state " + std::to_string(after));
      }
      if (desktopCount == 0) repressed_[button] = lost_[button] = 0;
    }
  }

  // A key, or a modifier flag, that the desktop holds must be held in the state too,
  // unless its release event could not be created.
  void checkKeys() {
    bool keyUpFails = desktop_.failing.count(sim::Creation::keyUp) != 0;
    for (CGKeyCode key : desktop_.held.keys) {
      if (synth::state.keysDown.count(key) != 0 || lostKeys_.count(key) != 0) continue;
      if (!keyUpFails) finding("the desktop holds key " + std::to_string(key) + " alone");
      lostKeys_.insert(key);
    }
    std::erase_if(lostKeys_, [&](CGKeyCode key) { return desktop_.held.keys.count(key) == 0; });
    CGEventFlags unexplained = desktop_.held.modifierFlags & ~synth::currentFlags() & ~lostFlags_;
    if (unexplained != 0) {
      if (!keyUpFails) finding("the desktop holds modifier flags " + std::to_string(unexplained));
      lostFlags_ |= unexplained;
    }
    lostFlags_ &= desktop_.held.modifierFlags;
  }

  bool holdsNothingUnexplained() const {
    for (const auto &[button, count] : desktop_.held.buttons) {
      if (count > repressed_.at(button) + lost_.at(button)) return false;
    }
    for (CGKeyCode key : desktop_.held.keys) {
      if (lostKeys_.count(key) == 0) return false;
    }
    return (desktop_.held.modifierFlags & ~lostFlags_) == 0;
  }

  Tape &tape_;
  sim::SimDesktop &desktop_;
  channel::LineFramer framer_;
  simdjson::dom::parser traceParser_;
  long liveEvents_ = 0;
  ButtonCounts indicesBefore_{};
  size_t checksBefore_ = 0;
  ButtonCounts repressed_{}, lost_{};
  std::set<CGKeyCode> lostKeys_;
  CGEventFlags lostFlags_ = 0;
  bool repeated_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  output();
  const uint8_t *control = nullptr;
  size_t controlSize = 0;
  if (size >= 2 && data[0] == 0) {
    controlSize = std::min<size_t>(data[1], size - 2);
    control = data + 2;
    data += 2 + controlSize;
    size -= 2 + controlSize;
  }
  Tape tape(control, controlSize);
  Run run(tape);
  run.start();
  run.feed(data, size);
  run.finish();
  return 0;
}
