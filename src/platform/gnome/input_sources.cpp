// dconf keeps the user's settings in one file, a GVDB table of serialized GVariants,
// which its service replaces whole on every change: read afresh, it is always current.
// Only what the sources need is read here: a table lookup, a variant, arrays of
// strings and of pairs of strings.
#include "platform/gnome/input_sources.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace platform::gnome {

namespace {

constexpr const char *kSources = "/org/gnome/desktop/input-sources/sources";
constexpr const char *kMruSources = "/org/gnome/desktop/input-sources/mru-sources";
constexpr const char *kOptions = "/org/gnome/desktop/input-sources/xkb-options";
// A settings file larger than this is not read.
constexpr size_t kLargestDatabase = 64 * 1024 * 1024;

uint32_t word(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A GVDB table: its hash items, each naming one segment of a key and its parent.
class Table {
 public:
  explicit Table(std::string_view file) : file_(file) {
    // "GVariant", version 0, options, then the root's start and end.
    if (file.size() < 24 || file.substr(0, 8) != "GVariant") return;
    uint32_t start = word(file, 16), end = word(file, 20);
    if (start > end || end > file.size() || end - start < 8) return;
    uint32_t bloomWords = word(file, start) & ((1U << 27) - 1);
    buckets_ = word(file, start + 4);
    bucketsAt_ = start + 8 + static_cast<size_t>(bloomWords) * 4;
    itemsAt_ = bucketsAt_ + static_cast<size_t>(buckets_) * 4;
    if (itemsAt_ > end) {
      buckets_ = 0;
      return;
    }
    items_ = (end - itemsAt_) / kItemSize;
  }

  // The bytes of the value stored under `key` as a variant ('v'), if there is one.
  std::optional<std::string_view> variant(std::string_view key) const {
    if (buckets_ == 0 || items_ == 0) return std::nullopt;
    uint32_t hash = 5381;
    for (char c : key) hash = hash * 33 + static_cast<uint32_t>(static_cast<signed char>(c));
    uint32_t bucket = hash % buckets_;
    uint32_t item = word(file_, bucketsAt_ + bucket * 4);
    uint32_t last = bucket + 1 == buckets_ ? items_ : word(file_, bucketsAt_ + (bucket + 1) * 4);
    if (last > items_) last = items_;
    for (; item < last; ++item) {
      size_t at = itemsAt_ + static_cast<size_t>(item) * kItemSize;
      if (word(file_, at) != hash || file_[at + 14] != 'v' || !named(item, key)) continue;
      uint32_t start = word(file_, at + 16), end = word(file_, at + 20);
      if (start > end || end > file_.size()) return std::nullopt;
      return file_.substr(start, end - start);
    }
    return std::nullopt;
  }

 private:
  static constexpr size_t kItemSize = 24;

  // Whether the item's segment ends `key` and its parents name the rest of it.
  bool named(uint32_t item, std::string_view key) const {
    for (int depth = 0; depth < 64; ++depth) {
      size_t at = itemsAt_ + static_cast<size_t>(item) * kItemSize;
      uint32_t parent = word(file_, at + 4);
      uint32_t start = word(file_, at + 8);
      uint32_t size = static_cast<unsigned char>(file_[at + 12]) |
                      (static_cast<uint32_t>(static_cast<unsigned char>(file_[at + 13])) << 8);
      if (start > file_.size() || size > file_.size() - start || size > key.size()) return false;
      if (file_.substr(start, size) != key.substr(key.size() - size)) return false;
      key.remove_suffix(size);
      if (key.empty()) return parent == 0xffffffffU;
      if (parent >= items_) return false;
      item = parent;
    }
    return false;
  }

  std::string_view file_;
  uint32_t buckets_ = 0;
  size_t bucketsAt_ = 0, itemsAt_ = 0;
  uint32_t items_ = 0;
};

// GVariant's framing offsets: as wide as the container needs.
size_t offsetSize(size_t size) {
  if (size > 0xffffffffU) return 8;
  if (size > 0xffff) return 4;
  if (size > 0xff) return 2;
  return size > 0 ? 1 : 0;
}

size_t offsetAt(std::string_view bytes, size_t at, size_t width) {
  size_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A variant's value and its type, which follows it after a zero byte.
bool unwrap(std::string_view variant, std::string_view type, std::string_view &value) {
  size_t zero = variant.rfind('\0');
  if (zero == std::string_view::npos || variant.substr(zero + 1) != type) return false;
  value = variant.substr(0, zero);
  return true;
}

// The elements of an array of variable-size elements, in order.
bool elements(std::string_view array, std::vector<std::string_view> &out) {
  if (array.empty()) return true;
  size_t width = offsetSize(array.size());
  size_t offsets = offsetAt(array, array.size() - width, width);
  if (offsets > array.size() || (array.size() - offsets) % width != 0) return false;
  size_t start = 0;
  for (size_t at = offsets; at < array.size(); at += width) {
    size_t end = offsetAt(array, at, width);
    if (end < start || end > offsets) return false;
    out.push_back(array.substr(start, end - start));
    start = end;
  }
  return true;
}

// A serialized string ends in its zero byte.
bool text(std::string_view bytes, std::string &out) {
  if (bytes.empty() || bytes.back() != '\0') return false;
  out.assign(bytes.substr(0, bytes.size() - 1));
  return true;
}

// An array of (type, id) pairs: a(ss).
bool pairs(std::string_view variant, std::vector<std::pair<std::string, std::string>> &out) {
  std::string_view value;
  std::vector<std::string_view> items;
  if (!unwrap(variant, "a(ss)", value) || !elements(value, items)) return false;
  for (std::string_view item : items) {
    size_t width = offsetSize(item.size());
    if (item.size() < width) return false;
    size_t split = offsetAt(item, item.size() - width, width);
    std::pair<std::string, std::string> pair;
    if (split > item.size() - width || !text(item.substr(0, split), pair.first) ||
        !text(item.substr(split, item.size() - width - split), pair.second)) {
      return false;
    }
    out.push_back(std::move(pair));
  }
  return true;
}

bool strings(std::string_view variant, std::vector<std::string> &out) {
  std::string_view value;
  std::vector<std::string_view> items;
  if (!unwrap(variant, "as", value) || !elements(value, items)) return false;
  for (std::string_view item : items) {
    out.emplace_back();
    if (!text(item, out.back())) return false;
  }
  return true;
}

std::string databasePath() {
  if (const char *dir = std::getenv("XDG_CONFIG_HOME"); dir != nullptr && *dir == '/') {
    return std::string(dir) + "/dconf/user";
  }
  if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config/dconf/user";
  }
  return "";
}

}  // namespace

bool activeInputSourceIn(const std::string &database, InputSource &source) {
  Table table(database);
  std::vector<std::pair<std::string, std::string>> sources, recent;
  auto listed = table.variant(kSources);
  if (!listed || !pairs(*listed, sources) || sources.empty()) return false;
  // The one switched to last that is still a source, else the first of the list.
  const std::pair<std::string, std::string> *active = &sources.front();
  if (auto mru = table.variant(kMruSources); mru && pairs(*mru, recent)) {
    for (const auto &one : recent) {
      if (std::find(sources.begin(), sources.end(), one) != sources.end()) {
        active = &*std::find(sources.begin(), sources.end(), one);
        break;
      }
    }
  }
  if (active->first != "xkb") return false;
  const std::string &id = active->second;
  size_t plus = id.find('+');
  source.layout = id.substr(0, plus);
  source.variant = plus == std::string::npos ? "" : id.substr(plus + 1);
  source.options.clear();
  if (auto options = table.variant(kOptions)) strings(*options, source.options);
  return !source.layout.empty();
}

bool activeInputSource(InputSource &source) {
  std::string path = databasePath();
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string database;
  database.reserve(4096);
  database.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (database.size() > kLargestDatabase) return false;
  return activeInputSourceIn(database, source);
}

}  // namespace platform::gnome
