// The held buttons and keys: a few values at a time, kept sorted in one block, so
// that a press or release moves a few bytes instead of allocating a tree node.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace synth {

template <class T>
class HeldSet {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  HeldSet() = default;
  HeldSet(std::initializer_list<T> values) { insert(values.begin(), values.end()); }
  template <class It>
  HeldSet(It first, It last) {
    insert(first, last);
  }

  // Whether the value was not held before.
  bool insert(const T &value) {
    auto at = std::lower_bound(values_.begin(), values_.end(), value);
    if (at != values_.end() && *at == value) return false;
    values_.insert(at, value);
    return true;
  }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }
  // How many were removed: 0 or 1.
  size_t erase(const T &value) {
    auto at = std::lower_bound(values_.begin(), values_.end(), value);
    if (at == values_.end() || *at != value) return 0;
    values_.erase(at);
    return 1;
  }
  size_t count(const T &value) const {
    return std::binary_search(values_.begin(), values_.end(), value) ? 1 : 0;
  }
  void clear() { values_.clear(); }

  bool empty() const { return values_.empty(); }
  size_t size() const { return values_.size(); }
  // In increasing order: the first is the lowest.
  const_iterator begin() const { return values_.begin(); }
  const_iterator end() const { return values_.end(); }

  friend bool operator==(const HeldSet &a, const HeldSet &b) { return a.values_ == b.values_; }

 private:
  std::vector<T> values_;
};

}  // namespace synth
