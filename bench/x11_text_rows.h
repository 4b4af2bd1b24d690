// The X11 text figures: characters per second of exact text into xterm and into a GTK3
// text view, inputsynth against xdotool, for ASCII prose, text in many scripts and a
// text of characters nearly all distinct and absent from the keymap, with the keymap
// changes each made; and how soon inputsynth ends after the end of its input.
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
  size_t keymapChanges = 0;
};

struct TextFigures {
  std::string text;    // what was typed, e.g. "ASCII prose"
  std::string client;  // "xterm" or "GTK3"
  size_t characters = 0;
  size_t bytes = 0;
  TextRun ours, xdotoolNoDelay, xdotoolDefault;
};

// Seconds from the end of inputsynth's input (every command carried out, as a "chk"
// showed) until it exited, after a long text.
struct EndFigures {
  std::string text;
  bool measured = false;
  double seconds = 0;
};

struct X11TextFigures {
  bool measured = false;
  std::string note;  // why the rows are missing
  std::vector<TextFigures> texts;
  std::vector<EndFigures> ends;
};

X11TextFigures measureX11Text(const std::string &inputsynth, const std::string &workDir,
                              size_t asciiCharacters, size_t mixedCharacters);

}  // namespace bench
