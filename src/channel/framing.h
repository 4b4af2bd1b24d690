// Framing of standard input into lines: at LF, a CR before it removed, a last line
// without LF kept, over-long lines dropped whole without being held.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "channel/diagnostics.h"
#include "channel/utf8.h"

namespace channel {

// A line longer than this, counted in bytes before its line feed, is dropped whole.
inline constexpr size_t kMaxLineBytes = size_t{1} << 20;

class LineFramer {
 public:
  // Calls onLine(std::string_view) for every complete line in the bytes, repaired.
  template <class OnLine>
  void feed(const char *data, size_t size, OnLine &&onLine);
  // End of input: the last line, if it had no line feed.
  template <class OnLine>
  void finish(OnLine &&onLine);

 private:
  template <class OnLine>
  void deliver(std::string_view line, OnLine &&onLine);
  void hold(const char *data, size_t size);
  // An over-long line still counts as a line of the input.
  static void dropOverlong() {
    ++inputLine;
    noteDropped("", "longer than 1 MiB (1,048,576 bytes before its line feed)");
  }

  std::string pending_;    // the start of a line whose LF has not arrived
  bool overlong_ = false;  // the line in progress is past the limit: skip to its LF
  std::string repaired_;   // scratch for lines that were not valid UTF-8
};

template <class OnLine>
void LineFramer::feed(const char *data, size_t size, OnLine &&onLine) {
  while (size > 0) {
    const auto *lf = static_cast<const char *>(std::memchr(data, '\n', size));
    if (lf == nullptr) {
      hold(data, size);
      return;
    }
    auto length = static_cast<size_t>(lf - data);
    if (overlong_ || pending_.size() + length > kMaxLineBytes) {
      overlong_ = false;
      pending_.clear();
      dropOverlong();
    } else if (pending_.empty()) {
      deliver(std::string_view(data, length), onLine);
    } else {
      pending_.append(data, length);
      std::string line;
      line.swap(pending_);
      deliver(line, onLine);
      line.clear();
      pending_.swap(line);  // keep the capacity for the next long line
    }
    data = lf + 1;
    size -= length + 1;
  }
}

template <class OnLine>
void LineFramer::finish(OnLine &&onLine) {
  // With no line feed there is no CR before one to remove.
  if (overlong_) dropOverlong();
  if (!overlong_ && !pending_.empty()) onLine(repairUtf8(pending_, repaired_));
  pending_.clear();
  overlong_ = false;
}

template <class OnLine>
void LineFramer::deliver(std::string_view line, OnLine &&onLine) {
  // The line feed is gone already; a carriage return just before it goes too.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  onLine(repairUtf8(line, repaired_));
}

inline void LineFramer::hold(const char *data, size_t size) {
  if (overlong_) return;
  if (pending_.size() + size > kMaxLineBytes) {
    overlong_ = true;
    pending_.clear();
    pending_.shrink_to_fit();
    return;
  }
  pending_.append(data, size);
}

}  // namespace channel
