// Text on an X keyboard. Modifiers and groups travel in each key event's state, so
// setting them for a character and restoring them after races with no client; a
// keymap change does, as clients look keycodes up when they read the event, so a
// lent keycode is remapped only once its earlier presses have had time to be read.
#include "platform/x11/text.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/stopping.h"
#include "platform/typed_text.h"
#include "platform/x11/lent_record.h"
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

// The two keysyms that a spare code carries for its slots: a slot that carries
// nothing repeats the other, so that the code types one character on either level.
std::array<unsigned long, kSpareLevels> codeKeysyms(const SpareKeys &spares, size_t code) {
  unsigned long first = spares.keysyms[code * kSpareLevels];
  unsigned long second = spares.keysyms[code * kSpareLevels + 1];
  return {first != 0 ? first : second, second != 0 ? second : first};
}

// Whether a key carries only what we lent it.
bool carriesOnly(const Key &key, const std::array<unsigned long, kSpareLevels> &lent) {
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
  keyboard.spares = spareKeys(std::move(codes));
  SpareKeys &spares = keyboard.spares;
  for (size_t i = 0; i < spares.codes.size(); ++i) {
    std::optional<size_t> was = formerly(spares.codes[i]);
    if (!was) continue;
    bool lent = !empty(keyboard.keymap.keys[spares.codes[i]]);
    for (size_t level = 0; level < kSpareLevels; ++level) {
      size_t slot = i * kSpareLevels + level, old = *was * kSpareLevels + level;
      if (lent) spares.keysyms[slot] = before.keysyms[old];
      spares.lastUse[slot] = before.lastUse[old];
      spares.lastPress[slot] = before.lastPress[old];
    }
  }
  spares.uses = before.uses;
  keyboard.lent = std::any_of(spares.keysyms.begin(), spares.keysyms.end(),
                              [](unsigned long s) { return s != 0; });
  keyboard.strokes = strokesOf(keyboard.keymap, keyboard.strokesLocked, spares.codes);
  keyboard.keymapKnown = true;
}

// Writes keysyms to neighbouring keycodes in one request each: every request is one
// keymap change that every client on the display reads again.
void mapCodes(
    TextKeyboard &keyboard, Display *display,
    const std::vector<std::pair<uint8_t, std::array<unsigned long, kSpareLevels>>> &codes) {
  // The server knows what is lent before the change, and what is given back after it.
  std::vector<LentCode> lending, givenBack;
  for (const auto &[code, syms] : codes) {
    bool carries = std::any_of(syms.begin(), syms.end(), [](unsigned long s) { return s != 0; });
    (carries ? lending : givenBack).push_back({code, {syms.begin(), syms.end()}});
  }
  if (!lending.empty()) recordLending(display, lending);
  for (size_t first = 0; first < codes.size();) {
    size_t end = first + 1;
    while (end < codes.size() && codes[end].first == codes[end - 1].first + 1) ++end;
    std::vector<KeySym> syms;
    for (size_t i = first; i < end; ++i)
      syms.insert(syms.end(), codes[i].second.begin(), codes[i].second.end());
    keyboard.ownChanges.push_back(NextRequest(display));
    XChangeKeyboardMapping(display, codes[first].first, kSpareLevels, syms.data(),
                           static_cast<int>(end - first));
    ++keyboard.keymapChanges;
    first = end;
  }
  if (!givenBack.empty()) recordLending(display, givenBack);
}

// Maps slots to the keysyms of the coming text, once their earlier presses have
// reached the server and the pace has passed since.
void lend(TextKeyboard &keyboard, Display *display,
          const std::vector<std::pair<size_t, unsigned long>> &changes) {
  SpareKeys &spares = keyboard.spares;
  Clock::time_point readyAt{};
  for (const auto &[index, keysym] : changes) {
    readyAt = std::max(readyAt, spares.lastPress[index] + kLendingPace);
  }
  XSync(display, False);
  // On a stop request nothing more is lent: the text ends here.
  if (!waitUnlessStopping(readyAt)) return;
  std::vector<std::pair<uint8_t, std::array<unsigned long, kSpareLevels>>> codes;
  for (const auto &[slot, keysym] : changes) spares.keysyms[slot] = keysym;
  for (const auto &[slot, keysym] : changes) {
    size_t code = slot / kSpareLevels;
    if (!codes.empty() && codes.back().first == spares.codes[code]) continue;
    codes.emplace_back(spares.codes[code], codeKeysyms(spares, code));
  }
  mapCodes(keyboard, display, codes);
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
  size_t slot = static_cast<size_t>(index);
  typing.shiftTo(keyboard.keymap, slot % kSpareLevels == 0 ? 0 : ShiftMask);
  uint8_t code = keyboard.spares.codes[slot / kSpareLevels];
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
  SpareKeys &spares = keyboard.spares;
  std::vector<std::pair<uint8_t, std::array<unsigned long, kSpareLevels>>> codes;
  Clock::time_point readyAt{};
  for (size_t slot = 0; slot < spares.keysyms.size(); ++slot) {
    if (spares.keysyms[slot] == 0) continue;
    spares.keysyms[slot] = 0;
    readyAt = std::max(readyAt, spares.lastPress[slot] + kLendingPace);
    uint8_t code = spares.codes[slot / kSpareLevels];
    if (codes.empty() || codes.back().first != code) codes.push_back({code, {NoSymbol, NoSymbol}});
  }
  // On a stop request they go back at once: the controller will not wait.
  waitUnlessStopping(readyAt);
  mapCodes(keyboard, display, codes);
  keyboard.lent = false;
}

}  // namespace platform::x11
