// Quartz events as plain records: creation from a source, fields, flags, posting.
#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/desktop/desktop.h"
#include "platform/quartz/event.h"
#include "platform/quartz/quartz.h"

namespace {
long eventsAlive = 0;
long sourcesAlive = 0;

// A new event from a source carries the flags the platform gives it at creation.
CGEventRef createFromSource(platform::EventKind kind, CGEventType type) {
  auto *event = new __CGEvent;
  event->data.kind = kind;
  event->data.type = type;
  event->data.flags = platform::desktop().creationFlags();
  return event;
}
}  // namespace

__CGEvent::__CGEvent() { ++eventsAlive; }
__CGEvent::~__CGEvent() { --eventsAlive; }

namespace {
// Released event records, for the next ones: a command holds at most two events at
// a time, so a few suffice. Under a sanitizer every record is its own allocation,
// so that a use after release is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define INPUTSYNTH_EVENT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INPUTSYNTH_EVENT_POOL 0
#endif
#endif
#ifndef INPUTSYNTH_EVENT_POOL
#define INPUTSYNTH_EVENT_POOL 1
#endif
constexpr size_t kPooledEvents = INPUTSYNTH_EVENT_POOL ? 4 : 0;
std::array<void *, kPooledEvents> pooled{};
size_t pooledCount = 0;
}  // namespace

void *__CGEvent::operator new(size_t size) {
  if (pooledCount > 0) return pooled[--pooledCount];
  return ::operator new(size);
}

void __CGEvent::operator delete(void *memory) {
  if (pooledCount < kPooledEvents) {
    pooled[pooledCount++] = memory;
    return;
  }
  ::operator delete(memory);
}

namespace platform {

int64_t EventData::field(CGEventField id) const {
  for (int i = 0; i < fieldCount; ++i) {
    if (fieldIds[i] == id) return fieldValues[i];
  }
  return 0;
}

void EventData::setField(CGEventField id, int64_t value) {
  for (int i = 0; i < fieldCount; ++i) {
    if (fieldIds[i] == id) {
      fieldValues[i] = value;
      return;
    }
  }
  if (fieldCount == kMaxFields) return;  // more distinct fields than any event of ours sets
  fieldIds[fieldCount] = id;
  fieldValues[fieldCount] = value;
  ++fieldCount;
}

long liveEvents() { return eventsAlive; }
long liveSources() { return sourcesAlive; }

}  // namespace platform

__CGEventSource::__CGEventSource() { ++sourcesAlive; }
__CGEventSource::~__CGEventSource() { --sourcesAlive; }

extern "C" {

CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID) {
  if (!platform::desktop().creates(platform::Creation::source)) return nullptr;
  auto *source = new __CGEventSource;
  source->stateID = stateID;
  return source;
}

CGEventRef CGEventCreate(CGEventSourceRef) {
  if (!platform::desktop().creates(platform::Creation::cursor)) return nullptr;
  auto *event = new __CGEvent;
  event->data.location = platform::desktop().cursorLocation();
  return event;
}

CGPoint CGEventGetLocation(CGEventRef event) { return event->data.location; }

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef, CGEventType mouseType,
                                   CGPoint mouseCursorPosition, CGMouseButton mouseButton) {
  if (!platform::desktop().creates(platform::Creation::mouse)) return nullptr;
  CGEventRef event = createFromSource(platform::EventKind::mouse, mouseType);
  event->data.location = mouseCursorPosition;
  event->data.button = mouseButton;
  return event;
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef, CGKeyCode virtualKey, bool keyDown) {
  auto kind = keyDown ? platform::Creation::keyDown : platform::Creation::keyUp;
  if (!platform::desktop().creates(kind)) return nullptr;
  CGEventRef event =
      createFromSource(platform::EventKind::keyboard, keyDown ? kCGEventKeyDown : kCGEventKeyUp);
  event->data.keyCode = virtualKey;
  event->data.keyDown = keyDown;
  event->data.setField(kCGKeyboardEventKeycode, virtualKey);
  return event;
}

void CGEventKeyboardSetUnicodeString(CGEventRef event, UniCharCount stringLength,
                                     const UniChar *unicodeString) {
  event->data.hasUnits = true;
  event->data.units.assign(unicodeString, unicodeString + stringLength);
}

CGEventRef CGEventCreateScrollWheelEvent2(CGEventSourceRef, CGScrollEventUnit units,
                                          uint32_t wheelCount, int32_t wheel1, int32_t wheel2,
                                          int32_t wheel3) {
  if (!platform::desktop().creates(platform::Creation::scroll)) return nullptr;
  CGEventRef event = createFromSource(platform::EventKind::scroll, kCGEventScrollWheel);
  event->data.scrollUnit = units;
  event->data.wheelCount = wheelCount;
  event->data.wheels = {wheel1, wheelCount >= 2 ? wheel2 : 0, wheelCount >= 3 ? wheel3 : 0};
  return event;
}

void CGEventSetType(CGEventRef event, CGEventType type) { event->data.type = type; }
CGEventType CGEventGetType(CGEventRef event) { return event->data.type; }

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, int64_t value) {
  if (field == kCGKeyboardEventKeycode) event->data.keyCode = static_cast<CGKeyCode>(value);
  event->data.setField(field, value);
}

int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
  return event->data.field(field);
}

CGEventFlags CGEventGetFlags(CGEventRef event) { return event->data.flags; }
void CGEventSetFlags(CGEventRef event, CGEventFlags flags) { event->data.flags = flags; }

void CGEventPost(CGEventTapLocation, CGEventRef event) {
  if (event != nullptr) platform::desktop().post(event->data);
}

}  // extern "C"
