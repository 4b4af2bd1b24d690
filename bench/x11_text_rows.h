// The X11 text figures: characters per second of exact text into xterm, inputsynth
// against xdotool, for ASCII prose and for text in many scripts.
#pragma once

#include <string>
#include <vector>

namespace bench {

// One program typing one text: its rate and whether the text arrived exactly.
struct TextRun {
  bool measured = false;
  bool exact = false;
  double charsPerSecond = 0;
  size_t inPlace = 0;  // leading bytes that arrived as sent, when not exact
};

struct TextFigures {
  std::string text;  // what was typed, e.g. "ASCII prose"
  size_t characters = 0;
  size_t bytes = 0;
  TextRun ours, xdotoolNoDelay, xdotoolDefault;
};

struct X11TextFigures {
  bool measured = false;
  std::string note;  // why the rows are missing
  std::vector<TextFigures> texts;
};

X11TextFigures measureX11Text(const std::string &inputsynth, const std::string &workDir,
                              size_t asciiCharacters, size_t mixedCharacters);

}  // namespace bench
