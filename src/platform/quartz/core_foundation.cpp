// The few Core Foundation objects that the accessibility check needs, CFRelease,
// and the check itself, answered by the desktop.
#include <utility>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/quartz/event.h"
#include "platform/quartz/quartz.h"

struct __CFString : CFObjectBase {
  explicit __CFString(const char *s) : text(s) { immortal = true; }
  const char *text;
};

struct __CFBoolean : CFObjectBase {
  explicit __CFBoolean(bool v) : value(v) { immortal = true; }
  bool value;
};

struct __CFDictionary : CFObjectBase {
  std::vector<std::pair<const void *, const void *>> entries;
};

namespace {
const __CFBoolean trueObject{true};
const __CFBoolean falseObject{false};
const __CFString promptKey{"AXTrustedCheckOptionPrompt"};
}  // namespace

extern "C" {

const CFBooleanRef kCFBooleanTrue = &trueObject;
const CFBooleanRef kCFBooleanFalse = &falseObject;
CFStringRef kAXTrustedCheckOptionPrompt = &promptKey;
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{};

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void **keys, const void **values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks *,
                                   const CFDictionaryValueCallBacks *) {
  auto *dictionary = new __CFDictionary;
  for (CFIndex i = 0; i < numValues; ++i) dictionary->entries.emplace_back(keys[i], values[i]);
  return dictionary;
}

void CFRelease(CFTypeRef cf) {
  const auto *object = static_cast<const CFObjectBase *>(cf);
  if (!object->immortal) delete object;
}

}  // extern "C"

namespace {

// Whether the options ask for the prompt: kAXTrustedCheckOptionPrompt mapped to true.
bool asksForPrompt(CFDictionaryRef options) {
  if (options == nullptr) return false;
  for (const auto &[key, value] : options->entries) {
    if (key == kAXTrustedCheckOptionPrompt) return value == kCFBooleanTrue;
  }
  return false;
}

}  // namespace

extern "C" {

Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options) {
  return platform::desktop().accessibilityTrusted(asksForPrompt(options)) ? 1 : 0;
}

Boolean AXIsProcessTrusted(void) { return platform::desktop().accessibilityTrusted(false) ? 1 : 0; }

}  // extern "C"
