// The JSON writer of replies and trace lines.
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(JsonWriter, StringsAreEscaped) {
  struct Row {
    std::string value;
    std::string written;
  };
  const Row rows[] = {
      {"ready", R"("ready")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"\xE2\x82\xAC/", "\"\xE2\x82\xAC/\""},  // UTF-8 and solidus pass through
  };
  for (const auto &row : rows) {
    std::string out;
    json::appendString(out, row.value);
    EXPECT_EQ(out, row.written);
  }
}

TEST(JsonWriter, CompactObjectsWithShortestNumbers) {
  std::string out;
  json::ObjectWriter(out)
      .string("t", "status")
      .boolean("accessibility", false)
      .number("x", 512)
      .number("y", 0.1)
      .number("z", -2.5e-300)
      .number("inf", std::numeric_limits<double>::infinity())
      .integer("min", INT64_MIN)
      .unsignedInteger("max", UINT64_MAX)
      .close();
  EXPECT_EQ(out, R"({"t":"status","accessibility":false,"x":512,"y":0.1,"z":-2.5e-300,"inf":null,)"
                 R"("min":-9223372036854775808,"max":18446744073709551615})");
}

}  // namespace
