// Our own Core Foundation objects and the event record behind CGEventRef.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/quartz/quartz.h"

namespace platform {

enum class EventKind : uint8_t { empty, mouse, keyboard, scroll };

// Everything an event carries: what a desktop receives when it is posted.
struct EventData {
  EventKind kind = EventKind::empty;
  CGEventType type = kCGEventNull;
  CGEventFlags flags = 0;
  CGPoint location{0, 0};
  CGMouseButton button = kCGMouseButtonLeft;
  // Keyboard events: the key and whether the event was created as a press, which
  // stays known after the type becomes kCGEventFlagsChanged.
  CGKeyCode keyCode = 0;
  bool keyDown = false;
  bool hasUnits = false;
  std::u16string units;
  // Scroll-wheel events.
  CGScrollEventUnit scrollUnit = kCGScrollEventUnitPixel;
  uint32_t wheelCount = 0;
  std::array<int32_t, 3> wheels{0, 0, 0};

  // Integer fields that were set, in order of first setting; unset fields read 0.
  static constexpr int kMaxFields = 8;
  std::array<CGEventField, kMaxFields> fieldIds{};
  std::array<int64_t, kMaxFields> fieldValues{};
  int fieldCount = 0;

  int64_t field(CGEventField id) const;
  void setField(CGEventField id, int64_t value);
};

// Events and sources alive now: created and not yet released.
long liveEvents();
long liveSources();

}  // namespace platform

// Every object that CFRelease may be handed starts with this base.
struct CFObjectBase {
  CFObjectBase() = default;
  CFObjectBase(const CFObjectBase &) = delete;
  CFObjectBase &operator=(const CFObjectBase &) = delete;
  virtual ~CFObjectBase() = default;
  bool immortal = false;  // constants such as kCFBooleanTrue are never freed
};

struct __CGEvent : CFObjectBase {
  __CGEvent();
  ~__CGEvent() override;
  platform::EventData data;

  // Every command creates and releases an event or two: their memory is kept for
  // the next ones instead of going back to the allocator each time.
  static void *operator new(size_t size);
  static void operator delete(void *memory);
};

struct __CGEventSource : CFObjectBase {
  __CGEventSource();
  ~__CGEventSource() override;
  CGEventSourceStateID stateID = kCGEventSourceStateHIDSystemState;
};
