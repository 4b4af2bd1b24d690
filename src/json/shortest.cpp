// Shortest round-trip digits by the free-format method of Steele and White, as Burger
// and Dybvig give it: the value and the halfway points to its neighbours as exact
// fractions r/s, +mPlus/s, -mMinus/s, and one digit at a time until a digit lands
// within them.
#include "json/shortest.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace json {

namespace {

// A non-negative integer of up to 2,304 bits: enough for r, s and the margins of any
// double (about 1,130 bits at most, then times ten).
class Big {
 public:
  explicit Big(uint64_t value = 0) {
    limbs_[0] = static_cast<uint32_t>(value);
    limbs_[1] = static_cast<uint32_t>(value >> 32);
    size_ = limbs_[1] != 0 ? 2 : limbs_[0] != 0 ? 1 : 0;
  }

  void shiftLeft(int bits) {
    int words = bits / 32, rest = bits % 32;
    if (size_ == 0) return;
    if (rest != 0) {
      uint32_t carry = 0;
      for (int i = 0; i < size_; ++i) {
        uint32_t next = limbs_[i] >> (32 - rest);
        limbs_[i] = (limbs_[i] << rest) | carry;
        carry = next;
      }
      if (carry != 0) limbs_[size_++] = carry;
    }
    if (words != 0) {
      std::memmove(limbs_ + words, limbs_, sizeof limbs_[0] * static_cast<size_t>(size_));
      std::memset(limbs_, 0, sizeof limbs_[0] * static_cast<size_t>(words));
      size_ += words;
    }
  }

  void multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      uint64_t product = uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<uint32_t>(carry);
  }

  void multiplyByPowerOfTen(int exponent) {
    for (; exponent >= 9; exponent -= 9) multiply(1000000000);
    static constexpr uint32_t kSmall[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};
    multiply(kSmall[exponent]);
  }

  // this - other, where this >= other.
  void subtract(const Big &other) {
    int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      int64_t difference = int64_t{limbs_[i]} - (i < other.size_ ? other.limbs_[i] : 0) - borrow;
      borrow = difference < 0 ? 1 : 0;
      limbs_[i] = static_cast<uint32_t>(difference + (borrow << 32));
    }
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  friend Big operator+(const Big &a, const Big &b) {
    Big sum;
    int size = a.size_ > b.size_ ? a.size_ : b.size_;
    uint64_t carry = 0;
    for (int i = 0; i < size; ++i) {
      uint64_t total = carry + (i < a.size_ ? a.limbs_[i] : 0) + (i < b.size_ ? b.limbs_[i] : 0);
      sum.limbs_[i] = static_cast<uint32_t>(total);
      carry = total >> 32;
    }
    sum.size_ = size;
    if (carry != 0) sum.limbs_[sum.size_++] = static_cast<uint32_t>(carry);
    return sum;
  }

  friend int compare(const Big &a, const Big &b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  uint32_t limbs_[72] = {};
  int size_ = 0;
};

constexpr int kMantissaBits = 52;
constexpr uint64_t kHiddenBit = uint64_t{1} << kMantissaBits;

}  // namespace

Decimal shortestDecimal(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  auto biased = static_cast<int>(bits >> kMantissaBits);
  uint64_t mantissa = bits & (kHiddenBit - 1);
  int exponent = biased == 0 ? -1074 : biased - 1075;  // value = mantissa * 2^exponent
  if (biased != 0) mantissa |= kHiddenBit;
  // The halfway points are included when the mantissa is even: a reader rounding to
  // even turns them into this value.
  bool even = mantissa % 2 == 0;
  // Above the least normal, a power of two has its lower neighbour twice as near.
  bool lopsided = mantissa == kHiddenBit && biased > 1;

  // value = r / s, the halfway points r/s - mMinus/s and r/s + mPlus/s; all doubled
  // (quadrupled where lopsided) so that they stay whole.
  Big r(mantissa), s(1), mPlus(1), mMinus(1);
  int scale = lopsided ? 2 : 1;
  r.shiftLeft(scale);
  s.shiftLeft(scale);
  mPlus.shiftLeft(scale - 1);
  if (exponent >= 0) {
    r.shiftLeft(exponent);
    mPlus.shiftLeft(exponent);
    mMinus.shiftLeft(exponent);
  } else {
    s.shiftLeft(-exponent);
  }

  // k with 10^(k-1) <= value < 10^k, from an estimate that the fix-ups correct.
  int k = static_cast<int>(std::ceil(std::log10(value)));
  if (k >= 0) {
    s.multiplyByPowerOfTen(k);
  } else {
    r.multiplyByPowerOfTen(-k);
    mPlus.multiplyByPowerOfTen(-k);
    mMinus.multiplyByPowerOfTen(-k);
  }
  auto beyondTop = [&](const Big &remainder) {
    int high = compare(remainder + mPlus, s);
    return even ? high >= 0 : high > 0;
  };
  while (beyondTop(r)) {
    s.multiply(10);
    ++k;
  }
  for (;;) {
    Big tenfold = r;
    tenfold.multiply(10);
    Big plus = mPlus;
    plus.multiply(10);
    int high = compare(tenfold + plus, s);
    if (even ? high >= 0 : high > 0) break;
    r = tenfold;
    mPlus = plus;
    mMinus.multiply(10);
    --k;
  }

  Decimal decimal;
  decimal.exponent = k - 1;
  for (;;) {
    r.multiply(10);
    mPlus.multiply(10);
    mMinus.multiply(10);
    int digit = 0;
    while (compare(r, s) >= 0) {
      r.subtract(s);
      ++digit;
    }
    int low = compare(r, mMinus);
    bool withinLow = even ? low <= 0 : low < 0;
    bool withinHigh = beyondTop(r);
    if (!withinLow && !withinHigh) {
      decimal.digits[decimal.count++] = static_cast<char>('0' + digit);
      continue;
    }
    if (withinLow && withinHigh) {
      Big twice = r;
      twice.multiply(2);
      int half = compare(twice, s);
      if (half > 0 || (half == 0 && digit % 2 == 1)) ++digit;
    } else if (withinHigh) {
      ++digit;
    }
    decimal.digits[decimal.count++] = static_cast<char>('0' + digit);
    break;
  }
  // A last digit rounded up to ten carries into the digits before it.
  for (int i = decimal.count - 1; i > 0 && decimal.digits[i] > '9'; --i) {
    decimal.digits[i] = '0';
    ++decimal.digits[i - 1];
  }
  if (decimal.digits[0] > '9') {
    decimal.digits[0] = '1';
    ++decimal.exponent;
  }
  while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
  return decimal;
}

}  // namespace json
