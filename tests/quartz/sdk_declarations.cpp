// Our Quartz declarations (src/platform/quartz/) compiled beside the platform's own
// headers: every name we declare must have there the same type, value and signature.
// The two cannot share a scope, so ours are read a second time into namespace
// `standin` (without C linkage), and each of our types is mapped onto the platform's
// type of the same name before the two are compared. Built on macOS against the
// SDK; elsewhere the platform's side is our own stand-in, so that this at least
// compiles and its comparisons work on two copies of distinct types.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__APPLE__)
#include <ApplicationServices/ApplicationServices.h>
#include <Carbon/Carbon.h>
#include <CoreGraphics/CoreGraphics.h>
#else
#include "platform/quartz/keycodes.h"
#include "platform/quartz/quartz.h"
#endif

#undef INPUTSYNTH_PLATFORM_QUARTZ_QUARTZ_H
#undef INPUTSYNTH_PLATFORM_QUARTZ_KEYCODES_H
#define INPUTSYNTH_STANDIN
#define INPUTSYNTH_QUARTZ_CHECK
namespace standin {
#include "platform/quartz/keycodes.h"
#include "platform/quartz/quartz.h"
}  // namespace standin

namespace {

// A type of ours as the platform's: our opaque structs, structs and enums by the
// platform's types of the same name, through pointers, const and signatures.
template <class T>
struct Sdk {
  using type = T;
};
template <class T>
struct Sdk<const T> {
  using type = const typename Sdk<T>::type;
};
template <class T>
struct Sdk<T *> {
  using type = typename Sdk<T>::type *;
};
template <class R, class... Args>
struct Sdk<R(Args...)> {
  using type = typename Sdk<R>::type(typename Sdk<Args>::type...);
};
template <class T>
using SdkOf = typename Sdk<T>::type;

// The struct that a pointer type of each side points to: the platform's tag names for
// them are its own business.
template <class Pointer>
using Pointee = std::remove_cv_t<std::remove_pointer_t<Pointer>>;
#define SDK_POINTEE(name)              \
  template <>                          \
  struct Sdk<Pointee<standin::name>> { \
    using type = Pointee<::name>;      \
  }
#define SDK_TYPE(name)        \
  template <>                 \
  struct Sdk<standin::name> { \
    using type = ::name;      \
  }

SDK_POINTEE(CFAllocatorRef);
SDK_POINTEE(CFStringRef);
SDK_POINTEE(CFBooleanRef);
SDK_POINTEE(CFDictionaryRef);
SDK_POINTEE(CGEventRef);
SDK_POINTEE(CGEventSourceRef);
SDK_TYPE(CGPoint);
SDK_TYPE(CGSize);
SDK_TYPE(CGRect);
SDK_TYPE(CFDictionaryKeyCallBacks);
SDK_TYPE(CFDictionaryValueCallBacks);
SDK_TYPE(CGEventType);
SDK_TYPE(CGMouseButton);
SDK_TYPE(CGEventField);
SDK_TYPE(CGScrollEventUnit);
SDK_TYPE(CGEventTapLocation);
SDK_TYPE(CGEventSourceStateID);
SDK_TYPE(CGError);

// An enumerator as a number of its enumeration's underlying type.
template <class E>
constexpr auto number(E value) {
  if constexpr (std::is_enum_v<E>) {
    return static_cast<std::underlying_type_t<E>>(value);
  } else {
    return value;
  }
}

#define SAME_TYPE(name) static_assert(std::is_same_v<SdkOf<standin::name>, ::name>, "type " #name)
#define SAME_FUNCTION(name)                                                       \
  static_assert(std::is_same_v<SdkOf<decltype(standin::name)>, decltype(::name)>, \
                #name " a function")
#define SAME_OBJECT(name)                                                         \
  static_assert(std::is_same_v<SdkOf<decltype(standin::name)>, decltype(::name)>, \
                #name " an object")
#define SAME_ENUM(name)                                                                      \
  static_assert(                                                                             \
      std::is_same_v<std::underlying_type_t<standin::name>, std::underlying_type_t<::name>>, \
      "underlying type of " #name)
#define SAME_ENUMERATOR(name)                                                                \
  static_assert(std::is_same_v<decltype(number(standin::name)), decltype(number(::name))> && \
                    std::cmp_equal(number(standin::name), number(::name)),                   \
                "enumerator " #name)
#define SAME_MEMBER(type, member)                                                           \
  static_assert(                                                                            \
      offsetof(standin::type, member) == offsetof(::type, member) &&                        \
          std::is_same_v<SdkOf<decltype(standin::type::member)>, decltype(::type::member)>, \
      "member " #type "::" #member)

SAME_TYPE(CGFloat);
SAME_TYPE(CGKeyCode);
SAME_TYPE(CGDirectDisplayID);
SAME_TYPE(UniChar);
SAME_TYPE(UniCharCount);
SAME_TYPE(CFIndex);
SAME_TYPE(Boolean);
SAME_TYPE(CFTypeRef);
SAME_TYPE(CFAllocatorRef);
SAME_TYPE(CFStringRef);
SAME_TYPE(CFBooleanRef);
SAME_TYPE(CFDictionaryRef);
SAME_TYPE(CGEventRef);
SAME_TYPE(CGEventSourceRef);
SAME_TYPE(CGEventFlags);
SAME_TYPE(CFHashCode);
SAME_TYPE(CFDictionaryRetainCallBack);
SAME_TYPE(CFDictionaryReleaseCallBack);
SAME_TYPE(CFDictionaryCopyDescriptionCallBack);
SAME_TYPE(CFDictionaryEqualCallBack);
SAME_TYPE(CFDictionaryHashCallBack);

static_assert(sizeof(standin::CGPoint) == sizeof(::CGPoint), "size of CGPoint");
SAME_MEMBER(CGPoint, x);
SAME_MEMBER(CGPoint, y);
static_assert(sizeof(standin::CGSize) == sizeof(::CGSize), "size of CGSize");
SAME_MEMBER(CGSize, width);
SAME_MEMBER(CGSize, height);
static_assert(sizeof(standin::CGRect) == sizeof(::CGRect), "size of CGRect");
SAME_MEMBER(CGRect, origin);
SAME_MEMBER(CGRect, size);
static_assert(sizeof(standin::CFDictionaryKeyCallBacks) == sizeof(::CFDictionaryKeyCallBacks),
              "size of CFDictionaryKeyCallBacks");
SAME_MEMBER(CFDictionaryKeyCallBacks, version);
SAME_MEMBER(CFDictionaryKeyCallBacks, retain);
SAME_MEMBER(CFDictionaryKeyCallBacks, release);
SAME_MEMBER(CFDictionaryKeyCallBacks, copyDescription);
SAME_MEMBER(CFDictionaryKeyCallBacks, equal);
SAME_MEMBER(CFDictionaryKeyCallBacks, hash);
static_assert(sizeof(standin::CFDictionaryValueCallBacks) == sizeof(::CFDictionaryValueCallBacks),
              "size of CFDictionaryValueCallBacks");
SAME_MEMBER(CFDictionaryValueCallBacks, version);
SAME_MEMBER(CFDictionaryValueCallBacks, retain);
SAME_MEMBER(CFDictionaryValueCallBacks, release);
SAME_MEMBER(CFDictionaryValueCallBacks, copyDescription);
SAME_MEMBER(CFDictionaryValueCallBacks, equal);

SAME_FUNCTION(CFDictionaryCreate);
SAME_FUNCTION(CFRelease);
SAME_FUNCTION(CGEventSourceCreate);
SAME_FUNCTION(CGEventCreate);
SAME_FUNCTION(CGEventGetLocation);
SAME_FUNCTION(CGEventCreateMouseEvent);
SAME_FUNCTION(CGEventCreateKeyboardEvent);
SAME_FUNCTION(CGEventKeyboardSetUnicodeString);
SAME_FUNCTION(CGEventCreateScrollWheelEvent2);
SAME_FUNCTION(CGEventSetType);
SAME_FUNCTION(CGEventGetType);
SAME_FUNCTION(CGEventSetIntegerValueField);
SAME_FUNCTION(CGEventGetIntegerValueField);
SAME_FUNCTION(CGEventGetFlags);
SAME_FUNCTION(CGEventSetFlags);
SAME_FUNCTION(CGEventPost);
SAME_FUNCTION(CGGetActiveDisplayList);
SAME_FUNCTION(CGDisplayBounds);
SAME_FUNCTION(CGRectUnion);
SAME_FUNCTION(CGRectGetMinX);
SAME_FUNCTION(CGRectGetMaxX);
SAME_FUNCTION(CGRectGetMinY);
SAME_FUNCTION(CGRectGetMaxY);
SAME_FUNCTION(CGRectIsNull);
SAME_FUNCTION(AXIsProcessTrustedWithOptions);
SAME_FUNCTION(AXIsProcessTrusted);

SAME_OBJECT(kCFTypeDictionaryKeyCallBacks);
SAME_OBJECT(kCFTypeDictionaryValueCallBacks);
SAME_OBJECT(kCFBooleanTrue);
SAME_OBJECT(kCFBooleanFalse);
SAME_OBJECT(CGRectNull);
SAME_OBJECT(kAXTrustedCheckOptionPrompt);

SAME_ENUM(CGEventType);
SAME_ENUM(CGMouseButton);
SAME_ENUM(CGEventField);
SAME_ENUM(CGScrollEventUnit);
SAME_ENUM(CGEventTapLocation);
SAME_ENUM(CGEventSourceStateID);
SAME_ENUM(CGError);

SAME_ENUMERATOR(kCGEventNull);
SAME_ENUMERATOR(kCGEventLeftMouseDown);
SAME_ENUMERATOR(kCGEventLeftMouseUp);
SAME_ENUMERATOR(kCGEventRightMouseDown);
SAME_ENUMERATOR(kCGEventRightMouseUp);
SAME_ENUMERATOR(kCGEventMouseMoved);
SAME_ENUMERATOR(kCGEventLeftMouseDragged);
SAME_ENUMERATOR(kCGEventRightMouseDragged);
SAME_ENUMERATOR(kCGEventKeyDown);
SAME_ENUMERATOR(kCGEventKeyUp);
SAME_ENUMERATOR(kCGEventFlagsChanged);
SAME_ENUMERATOR(kCGEventScrollWheel);
SAME_ENUMERATOR(kCGEventOtherMouseDown);
SAME_ENUMERATOR(kCGEventOtherMouseUp);
SAME_ENUMERATOR(kCGEventOtherMouseDragged);
SAME_ENUMERATOR(kCGMouseButtonLeft);
SAME_ENUMERATOR(kCGMouseButtonRight);
SAME_ENUMERATOR(kCGMouseButtonCenter);
SAME_ENUMERATOR(kCGMouseEventNumber);
SAME_ENUMERATOR(kCGMouseEventClickState);
SAME_ENUMERATOR(kCGMouseEventPressure);
SAME_ENUMERATOR(kCGMouseEventButtonNumber);
SAME_ENUMERATOR(kCGMouseEventDeltaX);
SAME_ENUMERATOR(kCGMouseEventDeltaY);
SAME_ENUMERATOR(kCGKeyboardEventAutorepeat);
SAME_ENUMERATOR(kCGKeyboardEventKeycode);
SAME_ENUMERATOR(kCGScrollEventUnitPixel);
SAME_ENUMERATOR(kCGScrollEventUnitLine);
SAME_ENUMERATOR(kCGHIDEventTap);
SAME_ENUMERATOR(kCGSessionEventTap);
SAME_ENUMERATOR(kCGAnnotatedSessionEventTap);
SAME_ENUMERATOR(kCGEventSourceStatePrivate);
SAME_ENUMERATOR(kCGEventSourceStateCombinedSessionState);
SAME_ENUMERATOR(kCGEventSourceStateHIDSystemState);
SAME_ENUMERATOR(kCGErrorSuccess);
SAME_ENUMERATOR(kCGErrorFailure);
SAME_ENUMERATOR(kCGErrorIllegalArgument);
SAME_ENUMERATOR(kCGEventFlagMaskAlphaShift);
SAME_ENUMERATOR(kCGEventFlagMaskShift);
SAME_ENUMERATOR(kCGEventFlagMaskControl);
SAME_ENUMERATOR(kCGEventFlagMaskAlternate);
SAME_ENUMERATOR(kCGEventFlagMaskCommand);
SAME_ENUMERATOR(kCGEventFlagMaskHelp);
SAME_ENUMERATOR(kCGEventFlagMaskSecondaryFn);
SAME_ENUMERATOR(kCGEventFlagMaskNumericPad);
SAME_ENUMERATOR(kCGEventFlagMaskNonCoalesced);

// HIToolbox/Events.h
SAME_ENUMERATOR(kVK_ANSI_A);
SAME_ENUMERATOR(kVK_ANSI_S);
SAME_ENUMERATOR(kVK_ANSI_D);
SAME_ENUMERATOR(kVK_ANSI_F);
SAME_ENUMERATOR(kVK_ANSI_H);
SAME_ENUMERATOR(kVK_ANSI_G);
SAME_ENUMERATOR(kVK_ANSI_Z);
SAME_ENUMERATOR(kVK_ANSI_X);
SAME_ENUMERATOR(kVK_ANSI_C);
SAME_ENUMERATOR(kVK_ANSI_V);
SAME_ENUMERATOR(kVK_ANSI_B);
SAME_ENUMERATOR(kVK_ANSI_Q);
SAME_ENUMERATOR(kVK_ANSI_W);
SAME_ENUMERATOR(kVK_ANSI_E);
SAME_ENUMERATOR(kVK_ANSI_R);
SAME_ENUMERATOR(kVK_ANSI_Y);
SAME_ENUMERATOR(kVK_ANSI_T);
SAME_ENUMERATOR(kVK_ANSI_1);
SAME_ENUMERATOR(kVK_ANSI_2);
SAME_ENUMERATOR(kVK_ANSI_3);
SAME_ENUMERATOR(kVK_ANSI_4);
SAME_ENUMERATOR(kVK_ANSI_6);
SAME_ENUMERATOR(kVK_ANSI_5);
SAME_ENUMERATOR(kVK_ANSI_Equal);
SAME_ENUMERATOR(kVK_ANSI_9);
SAME_ENUMERATOR(kVK_ANSI_7);
SAME_ENUMERATOR(kVK_ANSI_Minus);
SAME_ENUMERATOR(kVK_ANSI_8);
SAME_ENUMERATOR(kVK_ANSI_0);
SAME_ENUMERATOR(kVK_ANSI_RightBracket);
SAME_ENUMERATOR(kVK_ANSI_O);
SAME_ENUMERATOR(kVK_ANSI_U);
SAME_ENUMERATOR(kVK_ANSI_LeftBracket);
SAME_ENUMERATOR(kVK_ANSI_I);
SAME_ENUMERATOR(kVK_ANSI_P);
SAME_ENUMERATOR(kVK_Return);
SAME_ENUMERATOR(kVK_ANSI_L);
SAME_ENUMERATOR(kVK_ANSI_J);
SAME_ENUMERATOR(kVK_ANSI_Quote);
SAME_ENUMERATOR(kVK_ANSI_K);
SAME_ENUMERATOR(kVK_ANSI_Semicolon);
SAME_ENUMERATOR(kVK_ANSI_Backslash);
SAME_ENUMERATOR(kVK_ANSI_Comma);
SAME_ENUMERATOR(kVK_ANSI_Slash);
SAME_ENUMERATOR(kVK_ANSI_N);
SAME_ENUMERATOR(kVK_ANSI_M);
SAME_ENUMERATOR(kVK_ANSI_Period);
SAME_ENUMERATOR(kVK_Tab);
SAME_ENUMERATOR(kVK_Space);
SAME_ENUMERATOR(kVK_ANSI_Grave);
SAME_ENUMERATOR(kVK_Delete);
SAME_ENUMERATOR(kVK_Escape);
SAME_ENUMERATOR(kVK_RightCommand);
SAME_ENUMERATOR(kVK_Command);
SAME_ENUMERATOR(kVK_Shift);
SAME_ENUMERATOR(kVK_CapsLock);
SAME_ENUMERATOR(kVK_Option);
SAME_ENUMERATOR(kVK_Control);
SAME_ENUMERATOR(kVK_RightShift);
SAME_ENUMERATOR(kVK_RightOption);
SAME_ENUMERATOR(kVK_RightControl);
SAME_ENUMERATOR(kVK_Function);
SAME_ENUMERATOR(kVK_F17);
SAME_ENUMERATOR(kVK_ANSI_KeypadDecimal);
SAME_ENUMERATOR(kVK_ANSI_KeypadMultiply);
SAME_ENUMERATOR(kVK_ANSI_KeypadPlus);
SAME_ENUMERATOR(kVK_ANSI_KeypadClear);
SAME_ENUMERATOR(kVK_VolumeUp);
SAME_ENUMERATOR(kVK_VolumeDown);
SAME_ENUMERATOR(kVK_Mute);
SAME_ENUMERATOR(kVK_ANSI_KeypadDivide);
SAME_ENUMERATOR(kVK_ANSI_KeypadEnter);
SAME_ENUMERATOR(kVK_ANSI_KeypadMinus);
SAME_ENUMERATOR(kVK_F18);
SAME_ENUMERATOR(kVK_F19);
SAME_ENUMERATOR(kVK_ANSI_KeypadEquals);
SAME_ENUMERATOR(kVK_ANSI_Keypad0);
SAME_ENUMERATOR(kVK_ANSI_Keypad1);
SAME_ENUMERATOR(kVK_ANSI_Keypad2);
SAME_ENUMERATOR(kVK_ANSI_Keypad3);
SAME_ENUMERATOR(kVK_ANSI_Keypad4);
SAME_ENUMERATOR(kVK_ANSI_Keypad5);
SAME_ENUMERATOR(kVK_ANSI_Keypad6);
SAME_ENUMERATOR(kVK_ANSI_Keypad7);
SAME_ENUMERATOR(kVK_F20);
SAME_ENUMERATOR(kVK_ANSI_Keypad8);
SAME_ENUMERATOR(kVK_ANSI_Keypad9);
SAME_ENUMERATOR(kVK_F5);
SAME_ENUMERATOR(kVK_F6);
SAME_ENUMERATOR(kVK_F7);
SAME_ENUMERATOR(kVK_F3);
SAME_ENUMERATOR(kVK_F8);
SAME_ENUMERATOR(kVK_F9);
SAME_ENUMERATOR(kVK_F11);
SAME_ENUMERATOR(kVK_F13);
SAME_ENUMERATOR(kVK_F16);
SAME_ENUMERATOR(kVK_F14);
SAME_ENUMERATOR(kVK_F10);
SAME_ENUMERATOR(kVK_F12);
SAME_ENUMERATOR(kVK_F15);
SAME_ENUMERATOR(kVK_Help);
SAME_ENUMERATOR(kVK_Home);
SAME_ENUMERATOR(kVK_PageUp);
SAME_ENUMERATOR(kVK_ForwardDelete);
SAME_ENUMERATOR(kVK_F4);
SAME_ENUMERATOR(kVK_End);
SAME_ENUMERATOR(kVK_F2);
SAME_ENUMERATOR(kVK_PageDown);
SAME_ENUMERATOR(kVK_F1);
SAME_ENUMERATOR(kVK_LeftArrow);
SAME_ENUMERATOR(kVK_RightArrow);
SAME_ENUMERATOR(kVK_DownArrow);
SAME_ENUMERATOR(kVK_UpArrow);

}  // namespace
