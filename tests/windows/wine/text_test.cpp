// Text into a Windows window: every UTF-16 unit arrives as a WM_CHAR, whatever the
// script and whatever modifier keys are held.
#include <string>
#include <vector>

#include "json/writer.h"
#include "windows/wine/fixture.h"

namespace {

// UTF-8 to the UTF-16 units that a window receives, a line break as Enter's CR.
std::vector<std::string> charLines(const std::u16string &text) {
  std::vector<std::string> lines;
  for (char16_t unit : text) {
    lines.push_back("char " + std::to_string(unit == u'\n' ? u'\r' : unit));
  }
  return lines;
}

std::string jsonString(const std::string &utf8) {
  std::string json;
  json::appendString(json, utf8);
  return json;
}

std::vector<std::string> charsSeen(const std::vector<std::string> &seen) {
  std::vector<std::string> chars;
  for (const std::string &line : seen) {
    if (line.rfind("char ", 0) == 0 || line.rfind("syschar ", 0) == 0) chars.push_back(line);
  }
  return chars;
}

// The characters alone: a long text through hooks as well would take many seconds.
class WineText : public WineTest {
 protected:
  WineText() { observerArguments_ = {"chars"}; }
};

}  // namespace

TEST_F(WineText, LongMixedScriptTextArrivesExactly) {
  const std::u16string paragraph =
      u"Grüße aus Köln: \"Straße\", façade, naïve, Ærøskøbing; Zürich — 12,50 € (¼ off)!\n"
      u"\tПривет, мир! Съешь же ещё этих мягких французских булок.\n"
      u"Ελληνικά: Καλημέρα κόσμε; עברית: שלום עולם; العربية: مرحبا بالعالم\n"
      u"हिन्दी: नमस्ते दुनिया। ภาษาไทย: สวัสดีชาวโลก 日本語：こんにちは世界、漢字とカナ。\n"
      u"한국어: 안녕하세요 세계 中文：你好，世界！ e\u0301 a\u0308 (combining marks)\n"
      u"Beyond U+FFFF: 😀 🎉 👩‍💻 𝄞 𠜎 𝔘𝔫𝔦𝔠𝔬𝔡𝔢 🇩🇪 "
      u"— "
      u"done.\n";
  std::u16string text;
  for (int i = 0; i < 6; ++i) {
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on a literal + string.
    text += u'[';
    text += static_cast<char16_t>(u'1' + i);
    text += u"] ";
    text += paragraph;
  }
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t point = text[i];
    if (point >= 0xd800 && point <= 0xdbff)
      point = 0x10000 + ((point - 0xd800) << 10) + (text[++i] - 0xdc00);
    if (point < 0x80) {
      utf8 += static_cast<char>(point);
    } else if (point < 0x800) {
      utf8 += static_cast<char>(0xc0 | (point >> 6));
      utf8 += static_cast<char>(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
      utf8 += static_cast<char>(0xe0 | (point >> 12));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
      utf8 += static_cast<char>(0x80 | (point & 0x3f));
    } else {
      utf8 += static_cast<char>(0xf0 | (point >> 18));
      utf8 += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
      utf8 += static_cast<char>(0x80 | (point & 0x3f));
    }
  }
  // Typed a line at a time, as a controller would; within a line the pieces of 20 units
  // that each event carries split some characters beyond U+FFFF between two events.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < utf8.size()) {
    size_t end = utf8.find('\n', start);
    end = end == std::string::npos ? utf8.size() : end + 1;
    lines.push_back(R"({"t":"txt","s":)" + jsonString(utf8.substr(start, end - start)) + "}");
    start = end;
  }
  ASSERT_TRUE(drive(lines));
  std::vector<std::string> expected = charLines(text);
  size_t counted = 0, chars = 0;
  watch(
      [&] {
        for (; counted < seen_.size(); ++counted) chars += seen_[counted].find("char ") <= 3;
        return chars >= expected.size();
      },
      60);
  EXPECT_EQ(charsSeen(seen_), expected);
}

TEST_F(WineTest, HeldModifiersAddNothingToTextAndStayHeldAfterIt) {
  ASSERT_TRUE(drive({R"({"t":"kd","k":56})", R"({"t":"kd","k":58})", R"({"t":"kd","k":59})",
                     R"({"t":"txt","s":"abc"})", R"({"t":"kd","k":0})", R"({"t":"ku","k":0})",
                     R"({"t":"ku","k":59})", R"({"t":"ku","k":58})", R"({"t":"ku","k":56})"}));
  // Shift, Alt and Control were up while the text went in: plain characters, not the
  // system characters of Alt, and no control codes of Control.
  watch([&] { return charsSeen(seen_).size() >= 3; });
  std::vector<std::string> chars = charsSeen(seen_);
  ASSERT_GE(chars.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(chars.begin(), chars.begin() + 3),
            (std::vector<std::string>{"char 97", "char 98", "char 99"}));
  // Pressed again after it: A with Shift, Alt and Control held is no plain character.
  EXPECT_TRUE(sawInOrder({"key down 160 42 0 1", "key down 164 56 0 1", "key down 162 29 0 1",
                          "key up 160 42 0 1", "key up 164 56 0 1", "key up 162 29 0 1",
                          "key down 231 97 0 1", "key down 231 99 0 1", "key down 160 42 0 1",
                          "key down 164 56 0 1", "key down 162 29 0 1", "key down 65 30 0 1"}));
}
