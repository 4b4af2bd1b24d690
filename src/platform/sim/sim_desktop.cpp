// The simulated desktop: answers the platform calls from its settings and keeps
// what was posted, in memory and as trace lines.
#include "platform/sim/sim_desktop.h"

#include <algorithm>

#include "json/writer.h"

namespace sim {

SimDesktop &desktop() {
  static SimDesktop instance;
  return instance;
}

void SimDesktop::reset() {
  displays = {CGRect{{0, 0}, {1920, 1080}}};
  cursor = {0, 0};
  trustAnswers = {true};
  physicalFlags = 0;
  failing.clear();
  clock.reset();
  keepLog = true;
  trace = nullptr;
  traceBefore.clear();
  traceAfter.clear();
  log.clear();
  checksMade = 0;
  held = HeldView{};
}

bool HeldView::empty() const { return buttons.empty() && keys.empty() && modifierFlags == 0; }

std::vector<platform::EventData> SimDesktop::events() const {
  std::vector<platform::EventData> posted;
  for (const auto &entry : log) {
    if (!entry.isCheck) posted.push_back(entry.event);
  }
  return posted;
}

bool SimDesktop::creates(Creation kind) { return failing.count(kind) == 0; }

CGEventFlags SimDesktop::creationFlags() { return physicalFlags; }

CGPoint SimDesktop::cursorLocation() { return cursor; }

namespace {

bool isMouseEvent(CGEventType type) {
  return (type >= kCGEventLeftMouseDown && type <= kCGEventRightMouseDragged) ||
         (type >= kCGEventOtherMouseDown && type <= kCGEventOtherMouseDragged);
}

void writeTrace(const SimDesktop &desktop, const Posted &entry) {
  if (desktop.trace == nullptr) return;
  std::string line = desktop.traceBefore;
  line += traceLine(entry);
  line += desktop.traceAfter;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), desktop.trace);
  std::fflush(desktop.trace);
}

// The flags that say a modifier key is down, as opposed to flags of the event itself.
constexpr CGEventFlags kHeldModifierMask = kCGEventFlagMaskAlphaShift | kCGEventFlagMaskShift |
                                           kCGEventFlagMaskControl | kCGEventFlagMaskAlternate |
                                           kCGEventFlagMaskCommand | kCGEventFlagMaskHelp |
                                           kCGEventFlagMaskSecondaryFn;

void track(HeldView &held, const platform::EventData &event) {
  switch (event.type) {
    case kCGEventLeftMouseDown:
    case kCGEventRightMouseDown:
    case kCGEventOtherMouseDown:
      ++held.buttons[event.button];
      break;
    case kCGEventLeftMouseUp:
    case kCGEventRightMouseUp:
    case kCGEventOtherMouseUp: {
      // A release of a button that is up changes nothing.
      auto found = held.buttons.find(event.button);
      if (found != held.buttons.end() && --found->second == 0) held.buttons.erase(found);
      break;
    }
    case kCGEventKeyDown:
      held.keys.insert(event.keyCode);
      break;
    case kCGEventKeyUp:
      held.keys.erase(event.keyCode);
      break;
    case kCGEventFlagsChanged:
      if (event.keyDown) {
        held.keys.insert(event.keyCode);
      } else {
        held.keys.erase(event.keyCode);
      }
      held.modifierFlags = event.flags & kHeldModifierMask;
      break;
    default:
      break;
  }
}

}  // namespace

void SimDesktop::post(const platform::EventData &event) {
  // The cursor follows every posted mouse event, wherever it lands.
  if (isMouseEvent(event.type)) cursor = event.location;
  // What is pressed is read by tests, as the log is, and kept with it.
  if (keepLog) track(held, event);
  if (trace == nullptr && !keepLog) return;  // nothing keeps the event: no copy of it
  Posted entry;
  entry.event = event;
  writeTrace(*this, entry);
  if (keepLog) log.push_back(std::move(entry));
}

const std::vector<CGRect> &SimDesktop::activeDisplays() { return displays; }

bool SimDesktop::accessibilityTrusted(bool prompt) {
  bool answer =
      trustAnswers.empty() ? false : trustAnswers[std::min(checksMade, trustAnswers.size() - 1)];
  ++checksMade;
  Posted entry;
  entry.isCheck = true;
  entry.prompt = prompt;
  writeTrace(*this, entry);
  if (keepLog) log.push_back(std::move(entry));
  return answer;
}

double SimDesktop::wallClock() {
  if (clock) return *clock;
  return platform::systemWallClock();
}

std::string traceLine(const Posted &entry) {
  std::string line;
  json::ObjectWriter object(line);
  if (entry.isCheck) {
    object.string("ax", entry.prompt ? "prompt" : "quiet");
    object.close();
    return line;
  }
  const platform::EventData &event = entry.event;
  object.unsignedInteger("type", event.type).unsignedInteger("flags", event.flags);
  if (isMouseEvent(event.type)) {
    object.number("x", event.location.x)
        .number("y", event.location.y)
        .unsignedInteger("button", event.button)
        .integer("click", event.field(kCGMouseEventClickState))
        .integer("dx", event.field(kCGMouseEventDeltaX))
        .integer("dy", event.field(kCGMouseEventDeltaY));
  } else if (event.type == kCGEventKeyDown || event.type == kCGEventKeyUp ||
             event.type == kCGEventFlagsChanged) {
    object.unsignedInteger("key", event.keyCode);
    if (event.hasUnits) {
      std::string &out = object.raw("units");
      out += '[';
      for (size_t i = 0; i < event.units.size(); ++i) {
        if (i != 0) out += ',';
        json::appendInteger(out, event.units[i]);
      }
      out += ']';
    }
  } else if (event.type == kCGEventScrollWheel) {
    object.unsignedInteger("unit", event.scrollUnit).unsignedInteger("count", event.wheelCount);
    std::string &out = object.raw("wheels");
    out += '[';
    for (size_t i = 0; i < event.wheels.size(); ++i) {
      if (i != 0) out += ',';
      json::appendInteger(out, event.wheels[i]);
    }
    out += ']';
  }
  object.close();
  return line;
}

}  // namespace sim
