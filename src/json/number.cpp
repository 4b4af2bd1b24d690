// The shortest round-trip digits, found with the C library's correctly rounded
// conversions, then laid out as std::to_chars lays them out.
#include "json/number.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace json {

namespace {

// The significant digits d1 d2 ... dn of a positive value d1.d2...dn x 10^exponent.
struct Decimal {
  char digits[24];
  int count = 0;
  int exponent = 0;
};

constexpr double kTwoTo53 = 9007199254740992.0;

void stripTrailingZeros(Decimal &decimal) {
  while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
}

// A whole value below 2^53 is its own shortest form: every double there is at most 1
// from the next, so no fewer digits name it.
Decimal wholeDecimal(uint64_t whole) {
  char reversed[24];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  Decimal decimal;
  for (int i = 0; i < count; ++i) decimal.digits[i] = reversed[count - 1 - i];
  decimal.count = count;
  decimal.exponent = count - 1;
  stripTrailingZeros(decimal);
  return decimal;
}

// The value rounded to `count` significant digits, as printf rounds (to nearest, ties
// to even, on the exact value). The radix character is skipped, whatever the locale.
Decimal rounded(double value, int count) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*e", count - 1, value);
  Decimal decimal;
  const char *at = text;
  for (; *at != 'e'; ++at) {
    if (*at >= '0' && *at <= '9') decimal.digits[decimal.count++] = *at;
  }
  decimal.exponent = static_cast<int>(std::strtol(at + 1, nullptr, 10));
  return decimal;
}

// What the digits read back as: written as an integer and a power of ten, so that no
// radix character (the locale's) is involved.
double readBack(const Decimal &decimal) {
  char text[40];
  std::memcpy(text, decimal.digits, static_cast<size_t>(decimal.count));
  std::snprintf(text + decimal.count, sizeof text - static_cast<size_t>(decimal.count), "e%d",
                decimal.exponent - (decimal.count - 1));
  return std::strtod(text, nullptr);
}

// One unit more in the last digit, carrying; 9.99 becomes 1.00 of the next exponent.
Decimal nextUp(Decimal decimal) {
  int i = decimal.count - 1;
  while (i >= 0 && decimal.digits[i] == '9') decimal.digits[i--] = '0';
  if (i >= 0) {
    ++decimal.digits[i];
  } else {
    decimal.digits[0] = '1';
    ++decimal.exponent;
  }
  stripTrailingZeros(decimal);
  return decimal;
}

// A power of two above the least normal double: the doubles below it lie twice as
// close as those above, so the digits that read back may lie above the nearest ones.
bool isLopsided(double value) {
  int exponent = 0;
  return std::frexp(value, &exponent) == 0.5 && value > std::numeric_limits<double>::min();
}

// The fewest digits that read back as the value; among those, the nearest to it.
// At each length only the nearest digits can read back, or, where the lower
// neighbours lie closer, the digits one unit above them.
Decimal shortest(double value) {
  if (value < kTwoTo53 && std::floor(value) == value) {
    return wholeDecimal(static_cast<uint64_t>(value));
  }
  bool lopsided = isLopsided(value);
  // Elsewhere the nearest digits read back at every length from the shortest on, so a
  // first try at 15 settles most doubles, which need 16 or 17.
  int first = 1;
  if (!lopsided && readBack(rounded(value, 15)) != value) first = 16;
  for (int count = first; count < 17; ++count) {
    Decimal nearest = rounded(value, count);
    double back = readBack(nearest);
    if (back == value) return nearest;
    if (lopsided && back < value) {
      Decimal above = nextUp(nearest);
      if (readBack(above) == value) return above;
    }
  }
  return rounded(value, 17);  // 17 digits always read back
}

// A whole value from 2^53 up, digit by digit: its mantissa, doubled as often as its
// exponent says.
void appendExactWhole(std::string &out, double value) {
  int exponent = 0;
  double fraction = std::frexp(value, &exponent);
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  Decimal digits = wholeDecimal(mantissa);
  std::string number(digits.digits, static_cast<size_t>(digits.count));
  number.append(static_cast<size_t>(digits.exponent + 1 - digits.count), '0');
  for (int doubling = 0; doubling < exponent - 53; ++doubling) {
    int carry = 0;
    for (auto digit = number.rbegin(); digit != number.rend(); ++digit) {
      int twice = 2 * (*digit - '0') + carry;
      *digit = static_cast<char>('0' + twice % 10);
      carry = twice / 10;
    }
    if (carry != 0) number.insert(number.begin(), '1');
  }
  out += number;
}

void appendScientific(std::string &out, const Decimal &decimal) {
  out += decimal.digits[0];
  if (decimal.count > 1) {
    out += '.';
    out.append(decimal.digits + 1, static_cast<size_t>(decimal.count - 1));
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "e%c%02d", decimal.exponent < 0 ? '-' : '+',
                std::abs(decimal.exponent));
  out += exponent;
}

void appendFixed(std::string &out, const Decimal &decimal, double value) {
  int count = decimal.count, exponent = decimal.exponent;
  if (exponent >= count - 1) {
    if (value >= kTwoTo53) {
      appendExactWhole(out, value);
    } else {
      out.append(decimal.digits, static_cast<size_t>(count));
      out.append(static_cast<size_t>(exponent - (count - 1)), '0');
    }
  } else if (exponent >= 0) {
    auto whole = static_cast<size_t>(exponent) + 1;
    out.append(decimal.digits, whole);
    out += '.';
    out.append(decimal.digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
  } else {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(decimal.digits, static_cast<size_t>(count));
  }
}

}  // namespace

void appendNumber(std::string &out, double value) {
  if (std::signbit(value)) {
    out += '-';
    value = -value;
  }
  if (value == 0) {
    out += '0';
    return;
  }
  Decimal decimal = shortest(value);
  int count = decimal.count, exponent = decimal.exponent;
  int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (std::abs(exponent) >= 100 ? 3 : 2);
  int fixedLength = exponent >= count - 1 ? exponent + 1
                    : exponent >= 0       ? count + 1
                                          : count + 1 - exponent;
  if (fixedLength <= scientificLength) {
    appendFixed(out, decimal, value);
  } else {
    appendScientific(out, decimal);
  }
}

}  // namespace json
