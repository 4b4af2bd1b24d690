// Text on an X keyboard. Modifiers and groups travel in each key event's state, so
// setting them for a character and restoring them after races with no client; a
// keymap change does, as clients look keycodes up when they read the event, so a
// lent keycode is remapped only once the clients have caught up with its earlier
// presses, and no level shift of ours is held across a change: a client that rebuilds
// its keyboard state from the server's when it takes in the change would apply it to
// presses made before.
#include "platform/x11/text.h"

#include <algorithm>
#include <optional>

#include "platform/desktop/typed_text.h"
#include "platform/stopping.h"
#include "platform/x11/lent_record.h"
#include "platform/x11/ping.h"
#include "platform/x11/read_keymap.h"
#include "platform/x11/write_keys.h"

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

bool ownChange(TextKeyboard &keyboard, unsigned long serial) {
  auto &own = keyboard.ownChanges;
  bool ours = std::find(own.begin(), own.end(), serial) != own.end();
  // Events come in the order of the requests: older changes have told all they will.
  std::erase_if(own, [serial](unsigned long request) { return request < serial; });
  return ours;
}

// Reads the notifications that the server sent; true when another client changed
// the keymap or the layout.
bool changedByOthers(TextKeyboard &keyboard, Display *display) {
  bool others = false;
  while (XEventsQueued(display, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    bool mapping = false;
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      mapping = event.xmapping.request != MappingPointer;
    } else if (keyboard.xkbEvent >= 0 && event.type == keyboard.xkbEvent) {
      int kind = reinterpret_cast<XkbEvent &>(event).any.xkb_type;
      mapping = kind == XkbMapNotify || kind == XkbNewKeyboardNotify;
    }
    if (mapping && !ownChange(keyboard, event.xany.serial)) others = true;
  }
  return others;
}

bool empty(const Key &key) {
  return std::all_of(key.syms.begin(), key.syms.end(), [](unsigned long s) { return s == 0; });
}

// The keysyms that a spare code carries for its slots, 0 where a slot carries nothing.
std::vector<unsigned long> codeKeysyms(const SpareKeys &spares, size_t code) {
  auto first = spares.keysyms.begin() + static_cast<ptrdiff_t>(code * spares.levels);
  return {first, first + static_cast<ptrdiff_t>(spares.levels)};
}

// What the spare codes at these indices carry now, a list of keysyms each.
std::vector<std::vector<unsigned long>> carriedBy(const SpareKeys &spares,
                                                  const std::vector<size_t> &codes) {
  std::vector<std::vector<unsigned long>> carried;
  carried.reserve(codes.size());
  for (size_t code : codes) carried.push_back(codeKeysyms(spares, code));
  return carried;
}

// Whether a key carries only what we lent it.
bool carriesOnly(const Key &key, const std::vector<unsigned long> &lent) {
  return !empty(key) && std::all_of(key.syms.begin(), key.syms.end(), [&](unsigned long s) {
    return s == 0 || std::find(lent.begin(), lent.end(), s) != lent.end();
  });
}

// The keymap as the server has it now. Spares are the keycodes without keysyms and
// those that still carry what we lent them; a lent keycode that another client has
// since given a keysym of its own is not ours any more.
void readKeyboard(TextKeyboard &keyboard, Display *display) {
  keyboard.keymap = readKeymap(display);
  const SpareKeys before = keyboard.spares;
  auto formerly = [&](size_t code) -> std::optional<size_t> {
    auto was = std::find(before.codes.begin(), before.codes.end(), code);
    if (was == before.codes.end()) return std::nullopt;
    return static_cast<size_t>(was - before.codes.begin());
  };
  std::vector<uint8_t> codes;
  for (size_t code = keyboard.keymap.minCode; code < keyboard.keymap.keys.size(); ++code) {
    if (std::find(keyboard.reserved.begin(), keyboard.reserved.end(), code) !=
        keyboard.reserved.end()) {
      continue;
    }
    const Key &key = keyboard.keymap.keys[code];
    std::optional<size_t> was = formerly(code);
    bool stillLent = was && carriesOnly(key, codeKeysyms(before, *was));
    if (empty(key) || stillLent) codes.push_back(static_cast<uint8_t>(code));
  }
  keyboard.spareType = spareType(keyboard.keymap, keyboard.strokesLocked);
  size_t levels = keyboard.spareType ? keyboard.spareType->levels.size() : 0;
  keyboard.spares = spareKeys(std::move(codes), levels);
  SpareKeys &spares = keyboard.spares;
  for (size_t i = 0; i < spares.codes.size(); ++i) {
    std::optional<size_t> was = formerly(spares.codes[i]);
    if (!was) continue;
    bool lent = !empty(keyboard.keymap.keys[spares.codes[i]]);
    for (size_t level = 0; level < std::min(levels, before.levels); ++level) {
      size_t slot = i * levels + level, old = *was * before.levels + level;
      if (lent) spares.keysyms[slot] = before.keysyms[old];
      spares.lastUse[slot] = before.lastUse[old];
      spares.lastPress[slot] = before.lastPress[old];
      spares.pressedAfter[slot] = before.pressedAfter[old];
    }
  }
  spares.uses = before.uses;
  keyboard.lent = std::any_of(spares.keysyms.begin(), spares.keysyms.end(),
                              [](unsigned long s) { return s != 0; });
  keyboard.strokes = strokesOf(keyboard.keymap, keyboard.strokesLocked, spares.codes);
  keyboard.keymapKnown = true;
}

// Writes the keysyms that the spare codes carry now, for the codes at these indices;
// `carried` holds what each carried until now. Until the keymap has changed, the record
// names both, so that a kill at any instant leaves every code carrying only keysyms
// the record names; what is given back leaves the record after the change.
void writeSpares(TextKeyboard &keyboard, Display *display, const std::vector<size_t> &codes,
                 const std::vector<std::vector<unsigned long>> &carried) {
  if (codes.empty() || !keyboard.spareType) return;
  const SpareKeys &spares = keyboard.spares;
  std::vector<KeyWrite> keys;
  std::vector<LentCode> lending, givenBack;
  for (size_t i = 0; i < codes.size(); ++i) {
    std::vector<unsigned long> keysyms = codeKeysyms(spares, codes[i]);
    bool carries = std::any_of(keysyms.begin(), keysyms.end(), [](unsigned long s) { return s; });
    uint8_t code = spares.codes[codes[i]];
    keys.push_back({code, carries ? keysyms : std::vector<unsigned long>{}});
    if (carries) {
      std::vector<unsigned long> either = keysyms;
      either.insert(either.end(), carried[i].begin(), carried[i].end());
      lending.push_back({code, std::move(either)});
    } else {
      givenBack.push_back({code, {}});
    }
  }
  // The record's requests reach the server before the change, on this same connection.
  if (!lending.empty()) recordLending(display, lending);
  std::vector<unsigned long> serials = writeKeys(display, keyboard.spareType->type, keys);
  if (!givenBack.empty()) recordLending(display, givenBack);
  if (serials.empty()) return;
  keyboard.ownChanges.insert(keyboard.ownChanges.end(), serials.begin(), serials.end());
  keyboard.keymapChanges += serials.size();
  // The round trip has the server tell every client of the change before the presses
  // that need it: without it xterm was seen to read such presses first.
  XSync(display, False);
  if (keyboard.readers.watching()) keyboard.change = keyboard.readers.changed(serials.size());
}

// Waits until the slots may take other keysyms: until the clients that read the
// keyboard have caught up with their last presses, or, where that cannot be seen,
// until the pace has passed since. No longer than `limit`, and no longer once a stop
// is requested: false then.
bool awaitReaders(TextKeyboard &keyboard, Display *display, const std::vector<size_t> &slots,
                  Clock::time_point limit) {
  const SpareKeys &spares = keyboard.spares;
  uint64_t pressedAfter = 0;
  Clock::time_point lastPress{};
  for (size_t slot : slots) {
    if (spares.lastUse[slot] == 0) continue;
    pressedAfter = std::max(pressedAfter, spares.pressedAfter[slot]);
    lastPress = std::max(lastPress, spares.lastPress[slot]);
  }
  if (lastPress == Clock::time_point{}) return !stopping;
  XSync(display, False);
  unsigned long focus = focusWindow(display);
  bool handledAll = pingFocus(keyboard.pinger, display, focus, limit);
  if (keyboard.readers.watching()) {
    keyboard.readers.noteFocus(focus, handledAll);
    keyboard.readers.caughtUp(pressedAfter, limit);
  } else if (!handledAll) {
    waitUnlessStopping(keyboard.waits, std::min(limit, lastPress + kLendingPace));
  }
  return !stopping;
}

// The indices of the codes of these slots, each once, ascending.
std::vector<size_t> codesOf(const SpareKeys &spares, const std::vector<size_t> &slots) {
  std::vector<size_t> codes;
  codes.reserve(slots.size());
  for (size_t slot : slots) codes.push_back(slot / spares.levels);
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

// Maps slots to the keysyms of the coming text, once the clients have caught up with
// the slots' earlier presses. The one place where keycodes are lent.
void lend(TextKeyboard &keyboard, Display *display,
          const std::vector<std::pair<size_t, unsigned long>> &changes) {
  // Watched from the first lend on: text the keymap types needs no second connection.
  if (!keyboard.readersTried) {
    keyboard.readersTried = true;
    keyboard.readers.watch(nullptr, display, keyboard.waits);
  }
  std::vector<size_t> slots;
  slots.reserve(changes.size());
  for (const auto &[slot, keysym] : changes) slots.push_back(slot);
  // On a stop request nothing more is lent: the text ends here.
  if (!awaitReaders(keyboard, display, slots, Clock::now() + kCatchUpLimit)) return;
  std::vector<size_t> codes = codesOf(keyboard.spares, slots);
  std::vector<std::vector<unsigned long>> carried = carriedBy(keyboard.spares, codes);
  for (const auto &[slot, keysym] : changes) keyboard.spares.keysyms[slot] = keysym;
  writeSpares(keyboard, display, codes, carried);
  keyboard.lent = true;
}

void fakeKey(Display *display, uint8_t code, bool down) {
  XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
}

// The level shifts that text holds down at a time, and the keyboard group it is in.
struct Typing {
  Display *display = nullptr;
  uint8_t modifiers = 0;
  std::vector<uint8_t> shiftKeys;
  int group = 0;

  void shiftTo(const Keymap &keymap, uint8_t wanted) {
    if (wanted == modifiers) return;
    for (uint8_t code : shiftKeys) fakeKey(display, code, false);
    shiftKeys = keysFor(keymap, wanted).value_or(std::vector<uint8_t>{});
    for (uint8_t code : shiftKeys) fakeKey(display, code, true);
    modifiers = wanted;
  }
};

// The keysyms that the text from `from` on takes from spares.
std::vector<unsigned long> comingFromSpares(const TextKeyboard &keyboard,
                                            const std::vector<char32_t> &points, size_t from) {
  std::vector<unsigned long> coming;
  for (size_t i = from; i < points.size(); ++i) {
    unsigned long keysym = keysymFor(points[i]);
    char32_t character = points[i] == U'\n' ? U'\r' : points[i];
    if (keysym != 0 && !strokeFor(keyboard.strokes, character, 0)) coming.push_back(keysym);
  }
  return coming;
}

void typeBySpare(TextKeyboard &keyboard, Typing &typing, const std::vector<char32_t> &points,
                 size_t at, unsigned long keysym) {
  int index = carrying(keyboard.spares, keysym);
  if (index < 0) {
    typing.shiftTo(keyboard.keymap, 0);
    lend(keyboard, typing.display,
         planLending(keyboard.spares, comingFromSpares(keyboard, points, at)));
    index = carrying(keyboard.spares, keysym);
    if (index < 0) return;
  }
  size_t slot = static_cast<size_t>(index);
  const SpareKeys &spares = keyboard.spares;
  typing.shiftTo(keyboard.keymap, keyboard.spareType->levels[slot % spares.levels]);
  uint8_t code = spares.codes[slot / spares.levels];
  fakeKey(typing.display, code, true);
  fakeKey(typing.display, code, false);
  keyboard.lastLentPress = Clock::now();
  pressed(keyboard.spares, slot, keyboard.lastLentPress, keyboard.change);
}

}  // namespace

void watchKeyboard(TextKeyboard &keyboard, Display *display, std::vector<uint8_t> reserved) {
  keyboard.reserved = std::move(reserved);
  int opcode = 0, event = 0, error = 0;
  int major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) return;
  keyboard.xkbEvent = event;
  unsigned int changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
}

void typeText(TextKeyboard &keyboard, Display *display, std::u16string_view units,
              const std::vector<uint8_t> &held) {
  std::vector<char32_t> points = decodeUtf16(keyboard.pendingHigh, units);
  if (points.empty()) return;
  // The round trip brings in every notification sent before it; without an answer the
  // connection is gone, and there is nothing to type into.
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return;
  bool changed = changedByOthers(keyboard, display);
  uint8_t kept = state.locked_mods & ~LockMask;
  if (changed || !keyboard.keymapKnown || kept != keyboard.strokesLocked) {
    keyboard.strokesLocked = kept;
    readKeyboard(keyboard, display);
  }
  const Keymap &keymap = keyboard.keymap;

  // The text's characters come from its own levels alone: what the controller holds
  // is let go of, Caps Lock taken off, and both restored after.
  std::vector<uint8_t> letGo;
  for (uint8_t code : held) {
    if (code < keymap.keys.size() && keymap.keys[code].shiftsWhileHeld) letGo.push_back(code);
  }
  for (uint8_t code : letGo) fakeKey(display, code, false);
  bool capsLock = (state.locked_mods & LockMask) != 0;
  if (capsLock) XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);

  Typing typing;
  typing.display = display;
  typing.group = state.locked_group;
  for (size_t i = 0; i < points.size(); ++i) {
    unsigned long keysym = keysymFor(points[i]);
    if (keysym == 0) continue;
    char32_t character = points[i] == U'\n' ? U'\r' : points[i];
    std::optional<Stroke> stroke = strokeFor(keyboard.strokes, character, typing.group);
    if (!stroke) {
      typeBySpare(keyboard, typing, points, i, keysym);
      continue;
    }
    if (stroke->group != typing.group) {
      XkbLockGroup(display, XkbUseCoreKbd, stroke->group);
      typing.group = stroke->group;
    }
    typing.shiftTo(keymap, stroke->modifiers);
    fakeKey(display, stroke->code, true);
    fakeKey(display, stroke->code, false);
  }

  typing.shiftTo(keymap, 0);
  if (typing.group != state.locked_group) XkbLockGroup(display, XkbUseCoreKbd, state.locked_group);
  if (capsLock) XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
  for (uint8_t code : letGo) fakeKey(display, code, true);
}

// The one place where lent keycodes are given back.
void giveBack(TextKeyboard &keyboard, Display *display) {
  if (!keyboard.lent) return;
  XSync(display, False);
  if (changedByOthers(keyboard, display)) readKeyboard(keyboard, display);
  SpareKeys &spares = keyboard.spares;
  std::vector<size_t> slots;
  for (size_t slot = 0; slot < spares.keysyms.size(); ++slot) {
    if (spares.keysyms[slot] != 0) slots.push_back(slot);
  }
  // Only the last presses of lent keycodes are waited for, and not for long; on a
  // stop request they go back at once: the controller will not wait.
  awaitReaders(keyboard, display, slots, keyboard.lastLentPress + kCatchUpLimit);
  std::vector<size_t> codes = codesOf(spares, slots);
  std::vector<std::vector<unsigned long>> carried = carriedBy(spares, codes);
  for (size_t slot : slots) spares.keysyms[slot] = 0;
  writeSpares(keyboard, display, codes, carried);
  keyboard.lent = false;
}

}  // namespace platform::x11
