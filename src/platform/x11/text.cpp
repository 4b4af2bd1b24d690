// Text on an X keyboard. Modifiers and groups travel in each key event's state, so
// setting them for a character and restoring them after races with no client; a
// keymap change does, as clients look keycodes up when they read the event, so a
// lent keycode is remapped only once its earlier presses have had time to be read.
#include "platform/x11/text.h"

#include <algorithm>
#include <thread>

#include "platform/typed_text.h"
#include "platform/x11/read_keymap.h"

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

bool carriesOnly(const Key &key, unsigned long keysym) {
  return !key.syms.empty() && std::all_of(key.syms.begin(), key.syms.end(),
                                          [keysym](unsigned long s) { return s == keysym; });
}

// The keymap as the server has it now. Spares are the keycodes without keysyms and
// those that still carry what we lent them; a lent keycode that another client has
// since given a keysym of its own is not ours any more.
void readKeyboard(TextKeyboard &keyboard, Display *display) {
  keyboard.keymap = readKeymap(display);
  const SpareKeys before = keyboard.spares;
  std::vector<uint8_t> codes;
  for (size_t code = keyboard.keymap.minCode; code < keyboard.keymap.keys.size(); ++code) {
    if (std::find(keyboard.reserved.begin(), keyboard.reserved.end(), code) !=
        keyboard.reserved.end()) {
      continue;
    }
    const Key &key = keyboard.keymap.keys[code];
    auto was = std::find(before.codes.begin(), before.codes.end(), code);
    bool stillLent =
        was != before.codes.end() && carriesOnly(key, before.keysyms[was - before.codes.begin()]);
    if (empty(key) || stillLent) codes.push_back(static_cast<uint8_t>(code));
  }
  keyboard.spares = spareKeys(std::move(codes));
  for (size_t i = 0; i < keyboard.spares.codes.size(); ++i) {
    auto was = std::find(before.codes.begin(), before.codes.end(), keyboard.spares.codes[i]);
    if (was == before.codes.end()) continue;
    size_t old = static_cast<size_t>(was - before.codes.begin());
    const Key &key = keyboard.keymap.keys[keyboard.spares.codes[i]];
    if (!empty(key)) keyboard.spares.keysyms[i] = before.keysyms[old];
    keyboard.spares.lastUse[i] = before.lastUse[old];
    keyboard.spares.lastPress[i] = before.lastPress[old];
  }
  keyboard.spares.uses = before.uses;
  keyboard.lent = std::any_of(keyboard.spares.keysyms.begin(), keyboard.spares.keysyms.end(),
                              [](unsigned long s) { return s != 0; });
  keyboard.strokes = strokesOf(keyboard.keymap, keyboard.strokesLocked, keyboard.spares.codes);
  keyboard.keymapKnown = true;
}

// Writes keysyms to neighbouring keycodes in one request each: every request is one
// keymap change that every client on the display reads again.
void mapCodes(TextKeyboard &keyboard, Display *display,
              const std::vector<std::pair<uint8_t, unsigned long>> &codes, int perCode) {
  for (size_t first = 0; first < codes.size();) {
    size_t end = first + 1;
    while (end < codes.size() && codes[end].first == codes[end - 1].first + 1) ++end;
    std::vector<KeySym> syms;
    for (size_t i = first; i < end; ++i) syms.insert(syms.end(), perCode, codes[i].second);
    keyboard.ownChanges.push_back(NextRequest(display));
    XChangeKeyboardMapping(display, codes[first].first, perCode, syms.data(),
                           static_cast<int>(end - first));
    ++keyboard.keymapChanges;
    first = end;
  }
}

// Maps spares to the keysyms of the coming text, once their earlier presses have
// reached the server and the pace has passed since.
void lend(TextKeyboard &keyboard, Display *display,
          const std::vector<std::pair<size_t, unsigned long>> &changes) {
  SpareKeys &spares = keyboard.spares;
  Clock::time_point readyAt{};
  for (const auto &[index, keysym] : changes) {
    readyAt = std::max(readyAt, spares.lastPress[index] + kLendingPace);
  }
  XSync(display, False);
  std::this_thread::sleep_until(readyAt);
  std::vector<std::pair<uint8_t, unsigned long>> codes;
  for (const auto &[index, keysym] : changes) {
    codes.emplace_back(spares.codes[index], keysym);
    spares.keysyms[index] = keysym;
  }
  // Both levels, so that a Shift that someone else holds does not change the character.
  mapCodes(keyboard, display, codes, 2);
  // The round trip lets the server tell every client of the change before the
  // presses that need it: without it xterm was seen to read such presses first.
  XSync(display, False);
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

// Another character for the slow client to read: when it will have read it.
Clock::time_point readOne(TextKeyboard &keyboard) {
  keyboard.readBy = std::max(keyboard.readBy, Clock::now()) + kReadingTime;
  return keyboard.readBy;
}

void typeBySpare(TextKeyboard &keyboard, Typing &typing, const std::vector<char32_t> &points,
                 size_t at, unsigned long keysym) {
  int index = carrying(keyboard.spares, keysym);
  if (index < 0) {
    lend(keyboard, typing.display,
         planLending(keyboard.spares, comingFromSpares(keyboard, points, at)));
    index = carrying(keyboard.spares, keysym);
    if (index < 0) return;
  }
  typing.shiftTo(keyboard.keymap, 0);
  uint8_t code = keyboard.spares.codes[static_cast<size_t>(index)];
  fakeKey(typing.display, code, true);
  fakeKey(typing.display, code, false);
  keyboard.lastText = Clock::now();
  pressed(keyboard.spares, static_cast<size_t>(index), readOne(keyboard));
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
  // The round trip brings in every notification sent before it.
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  bool changed = changedByOthers(keyboard, display);
  uint8_t kept = state.locked_mods & ~LockMask;
  if (changed || !keyboard.keymapKnown) {
    keyboard.strokesLocked = kept;
    readKeyboard(keyboard, display);
  } else if (kept != keyboard.strokesLocked) {
    keyboard.strokesLocked = kept;
    keyboard.strokes = strokesOf(keyboard.keymap, kept, keyboard.spares.codes);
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
    readOne(keyboard);
  }

  typing.shiftTo(keymap, 0);
  if (typing.group != state.locked_group) XkbLockGroup(display, XkbUseCoreKbd, state.locked_group);
  if (capsLock) XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
  for (uint8_t code : letGo) fakeKey(display, code, true);
}

void giveBack(TextKeyboard &keyboard, Display *display) {
  if (!keyboard.lent) return;
  XSync(display, False);
  if (changedByOthers(keyboard, display)) readKeyboard(keyboard, display);
  std::vector<std::pair<uint8_t, unsigned long>> codes;
  Clock::time_point readyAt{};
  for (size_t i = 0; i < keyboard.spares.codes.size(); ++i) {
    if (keyboard.spares.keysyms[i] == 0) continue;
    codes.emplace_back(keyboard.spares.codes[i], NoSymbol);
    keyboard.spares.keysyms[i] = 0;
    readyAt = std::max(readyAt, keyboard.spares.lastPress[i] + kLendingPace);
  }
  std::this_thread::sleep_until(readyAt);
  mapCodes(keyboard, display, codes, 1);
  keyboard.lent = false;
}

}  // namespace platform::x11
