// Doubles laid out as std::to_chars lays them out, from their shortest digits.
#include "json/number.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "json/shortest.h"

namespace json {

namespace {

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

// The fewest digits that read back as the value.
Decimal shortest(double value) {
  if (value < kTwoTo53 && std::floor(value) == value) {
    return wholeDecimal(static_cast<uint64_t>(value));
  }
  return shortestDecimal(value);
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
