// The sample texts: prose drawn from fixed words and sentences, the same every run.
#include "sample_texts.h"

#include <cstdint>
#include <vector>

#include "json/writer.h"

namespace xtest {

namespace {

const std::vector<std::string> kWords = {
    "the",     "keyboard", "of",       "a",        "quiet",   "office",   "types",    "letters",
    "into",    "window",   "while",    "someone",  "reads",   "report",   "about",    "last",
    "year's",  "harvest",  "which",    "was",      "better",  "than",     "expected", "and",
    "yet",     "nobody",   "seemed",   "pleased",  "with",    "numbers",  "like",     "these",
    "rain",    "fell",     "on",       "roof",     "old",     "station",  "trains",   "came",
    "late",    "again",    "so",       "we",       "waited",  "talked",   "drank",    "coffee",
    "until",   "evening",  "Monday",   "London",   "Zurich",  "Quebec",   "Xavier",   "jazz",
    "quickly", "fox",      "jumped",   "over",     "lazy",    "dog",      "vexing",   "zebras",
    "just",    "maybe",    "possibly", "whenever", "however", "question", "answer",   "work"};

const std::vector<std::string> kAsides = {
    "(see page 12)", "[draft 3]", "{note}",     "\"quoted\"", "'single'", "3.5%",
    "$1,299.99",     "#42",       "user@host",  "a+b=c",      "7*6",      "<tag>",
    "x|y",           "C:\\temp",  "~home",      "50/50",      "A&B",      "well-known",
    "semi;colon",    "ratio 3:2", "well_named", "wait...",    "why?",     "now!"};

const std::vector<std::string> kScripts = {
    "Съешь же ещё этих мягких французских булок, да выпей чаю.",
    "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.",
    "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Τάχιστη αλώπηξ βαφής ψημένη γη.",
    "דג סקרן שט בים מאוכזב ולפתע מצא חברה. עטלף אבק נס דרך מזגן שהתפוצץ כי חם.",
    "我能吞下玻璃而不伤身体。いろはにほへと ちりぬるを。다람쥐 헌 쳇바퀴에 타고파.",
    "Voix ambiguë d'un cœur qui, au zéphyr, préfère les jattes de kiwis.",
    "Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich.",
    "¡Él pidió queso y ñandú! Ångström, Øresund, þorn, Łódź, Dvořák, İstanbul.",
    "Combining: e\u0301 a\u0300 o\u0308 n\u0303, and precomposed: é à ö ñ.",
    "Symbols: € £ ¥ © ® ™ § ¶ ° ± × ÷ → ← ∞ ≠ ≤ ≥ √ ∑ • … – — “quotes” «guillemets».",
    "Beyond the plane: 😀 𝄞 🙂 𝔸𝔹 and back, mixed with ASCII 123.",
};

// A small fixed generator: the same text every run, no dependence on the library.
struct Sequence {
  uint64_t state = 0x9e3779b97f4a7c15ull;
  size_t next(size_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<size_t>(state % bound);
  }
};

}  // namespace

std::string asciiProse(size_t atLeast) {
  Sequence pick;
  std::string text, line;
  bool sentenceStart = true;
  while (text.size() < atLeast) {
    std::string word =
        pick.next(9) == 0 ? kAsides[pick.next(kAsides.size())] : kWords[pick.next(kWords.size())];
    if (pick.next(15) == 0) word = std::to_string(pick.next(100000));
    if (sentenceStart && word[0] >= 'a' && word[0] <= 'z')
      word[0] = static_cast<char>(word[0] - 32);
    sentenceStart = false;
    size_t end = pick.next(12);
    if (end == 0) {
      word += ".";
      sentenceStart = true;
    } else if (end == 1) {
      word += ",";
    }
    if (line.size() + word.size() + 1 > 72) {
      text += line + (pick.next(5) == 0 ? "\n\n" : "\n");
      line.clear();
    }
    if (!line.empty()) line += pick.next(40) == 0 ? "\t" : " ";
    line += word;
  }
  return text + line + ".\n";
}

std::string everyAscii() {
  std::string text = "\t";
  for (char c = ' '; c <= '~'; ++c) text += c;
  return text + "\n";
}

std::string mixedScripts(size_t atLeast) {
  Sequence pick;
  std::string text;
  while (text.size() < atLeast) text += kScripts[pick.next(kScripts.size())] + "\n";
  return text;
}

std::string jsonString(const std::string &utf8) {
  std::string json;
  json::appendString(json, utf8);
  return json;
}

}  // namespace xtest
