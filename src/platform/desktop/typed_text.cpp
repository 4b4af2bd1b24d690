// Code points and keysyms of typed text.
#include "platform/desktop/typed_text.h"

namespace platform {

namespace {
// Keysyms of the X protocol that are not drawn from the code point itself.
constexpr unsigned long kKeysymTab = 0xff09;
constexpr unsigned long kKeysymReturn = 0xff0d;
constexpr unsigned long kKeysymUnicodeBase = 0x01000000;
}  // namespace

unsigned long keysymFor(char32_t codePoint) {
  if (codePoint == U'\t') return kKeysymTab;
  if (codePoint == U'\n' || codePoint == U'\r') return kKeysymReturn;
  if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0)) return 0;
  // Latin-1 keysyms are the code points themselves; the rest have Unicode keysyms.
  if (codePoint < 0x100) return codePoint;
  if (codePoint > 0x10ffff) return 0;
  return kKeysymUnicodeBase | codePoint;
}

std::vector<char32_t> decodeUtf16(char16_t &pendingHigh, std::u16string_view units) {
  std::vector<char32_t> points;
  for (char16_t unit : units) {
    bool high = unit >= 0xd800 && unit <= 0xdbff;
    bool low = unit >= 0xdc00 && unit <= 0xdfff;
    if (low && pendingHigh != 0) {
      points.push_back(0x10000 + ((char32_t{pendingHigh} - 0xd800) << 10) + (unit - 0xdc00));
      pendingHigh = 0;
      continue;
    }
    pendingHigh = high ? unit : 0;
    if (!high && !low) points.push_back(unit);
  }
  return points;
}

}  // namespace platform
