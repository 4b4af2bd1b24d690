// Ill-formed UTF-8 and its repair, for every repair of ours to be checked against.
#pragma once

#include <string>

struct RepairCase {
  std::string bytes;
  std::string repaired;
};

#define FFFD "\xEF\xBF\xBD"

inline const RepairCase kRepairs[] = {
    {"plain ascii", "plain ascii"},
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"\xFF", FFFD},
    {"a\x80z", "a" FFFD "z"},                   // lone continuation byte
    {"\xC0\xAF", FFFD FFFD},                    // C0 never starts a sequence
    {"\xE0\x80\xAF", FFFD FFFD FFFD},           // overlong: E0 needs A0..BF next
    {"\xED\xA0\x80", FFFD FFFD FFFD},           // an encoded surrogate
    {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},  // above U+10FFFF
    {"\xE2\x82", FFFD},                         // truncated: one maximal subpart
    {"\xE2\x82z", FFFD "z"},
    {"\xF0\x9F\x98", FFFD},
    {"\xF0\x9F\x98\xF0\x9F\x98\x80", FFFD "\xF0\x9F\x98\x80"},
    {"\xC3", FFFD},
    {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",  // the standard's example
     "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d"},
    // Long ASCII runs are checked eight bytes at a time: a bad byte in a later word,
    // and in the bytes after the last whole word.
    {"0123456789ab\x80xyzwvuts", "0123456789ab" FFFD "xyzwvuts"},
    {"0123456789abcdefghij\x80", "0123456789abcdefghij" FFFD},
    {"0123456789abcdefghijklmnopqrstuvwxyz", "0123456789abcdefghijklmnopqrstuvwxyz"},
};
