// The record of lent keycodes: one property of the root window, a list of entries
// (owner window, keycode, count, keysyms...), changed only with the server grabbed so
// that two processes on one display do not lose each other's entries.
#include "platform/x11/lent_record.h"

#include <algorithm>

#include "platform/x11/refusals.h"

// X's headers last: their macros (None, Bool, Status) must not reach ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

constexpr char kRecordName[] = "_INPUTSYNTH_LENT_KEYCODES";
// More than any record holds: 248 keycodes of a handful of keysyms, a few processes.
constexpr long kRecordLongs = 1 << 16;

struct Entry {
  unsigned long owner = 0;
  uint8_t code = 0;
  std::vector<unsigned long> keysyms;
};

Atom recordAtom(Display *display) { return XInternAtom(display, kRecordName, False); }

std::vector<Entry> readRecord(Display *display) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  std::vector<Entry> entries;
  if (XGetWindowProperty(display, DefaultRootWindow(display), recordAtom(display), 0, kRecordLongs,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success) {
    return entries;
  }
  if (data != nullptr && format == 32) {
    // Format 32 comes as longs, whatever their size.
    const auto *values = reinterpret_cast<const unsigned long *>(data);
    for (unsigned long at = 0; at + 3 <= count;) {
      Entry entry{values[at], static_cast<uint8_t>(values[at + 1]), {}};
      unsigned long syms = values[at + 2];
      if (syms > count - at - 3) break;  // a record cut short: the rest is unusable
      entry.keysyms.assign(values + at + 3, values + at + 3 + syms);
      entries.push_back(std::move(entry));
      at += 3 + syms;
    }
  }
  if (data != nullptr) XFree(data);
  return entries;
}

void writeRecord(Display *display, const std::vector<Entry> &entries) {
  Window root = DefaultRootWindow(display);
  if (entries.empty()) {
    XDeleteProperty(display, root, recordAtom(display));
    return;
  }
  std::vector<long> values;
  for (const Entry &entry : entries) {
    values.push_back(static_cast<long>(entry.owner));
    values.push_back(entry.code);
    values.push_back(static_cast<long>(entry.keysyms.size()));
    for (unsigned long keysym : entry.keysyms) values.push_back(static_cast<long>(keysym));
  }
  XChangeProperty(display, root, recordAtom(display), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(values.data()),
                  static_cast<int>(values.size()));
}

// The window that stands for this process in the record: it lives as long as our
// connection does.
Window ownWindow(Display *display) {
  static Display *madeOn = nullptr;
  static Window own = 0;
  if (madeOn != display) {
    XSetWindowAttributes none{};
    own = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, InputOnly, nullptr,
                        0, &none);
    madeOn = display;
  }
  return own;
}

// A window that is gone makes the server refuse the question: that is the answer.
bool alive(Display *display, unsigned long window) {
  RefusalExpected gone(display);
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0;
}

// Whether the keycode carries something, and only keysyms of `lent`.
bool carriesOnly(Display *display, uint8_t code, const std::vector<unsigned long> &lent) {
  int perCode = 0;
  KeySym *syms = XGetKeyboardMapping(display, code, 1, &perCode);
  if (syms == nullptr) return false;
  bool any = false, others = false;
  for (int i = 0; i < perCode; ++i) {
    if (syms[i] == NoSymbol) continue;
    any = true;
    if (std::find(lent.begin(), lent.end(), syms[i]) == lent.end()) others = true;
  }
  XFree(syms);
  return any && !others;
}

}  // namespace

void recordLending(Display *display, std::span<const LentCode> codes) {
  unsigned long owner = ownWindow(display);
  XGrabServer(display);
  std::vector<Entry> entries = readRecord(display);
  std::erase_if(entries, [&](const Entry &entry) {
    return entry.owner == owner && std::any_of(codes.begin(), codes.end(), [&](const LentCode &c) {
             return c.code == entry.code;
           });
  });
  for (const LentCode &lent : codes) {
    Entry entry{owner, lent.code, {}};
    for (unsigned long keysym : lent.keysyms) {
      if (keysym != NoSymbol) entry.keysyms.push_back(keysym);
    }
    if (!entry.keysyms.empty()) entries.push_back(std::move(entry));
  }
  writeRecord(display, entries);
  XUngrabServer(display);
}

std::vector<uint8_t> giveBackWhatTheGoneLeft(Display *display) {
  std::vector<uint8_t> givenBack;
  XGrabServer(display);
  std::vector<Entry> entries = readRecord(display);
  size_t before = entries.size();
  std::erase_if(entries, [&](const Entry &entry) {
    if (alive(display, entry.owner)) return false;
    if (carriesOnly(display, entry.code, entry.keysyms)) {
      KeySym nothing = NoSymbol;
      XChangeKeyboardMapping(display, entry.code, 1, &nothing, 1);
      givenBack.push_back(entry.code);
    }
    return true;
  });
  if (entries.size() != before) writeRecord(display, entries);
  XUngrabServer(display);
  XSync(display, False);
  return givenBack;
}

}  // namespace platform::x11
