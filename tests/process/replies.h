// The fixed lines of inputsynth's protocol that every suite reads or writes.
#pragma once

#include <string>

namespace testproc {

const std::string kReady = R"({"t":"ready","accessibility":true})";
const std::string kReadyUntrusted = R"({"t":"ready","accessibility":false})";
const std::string kTrusted = R"({"t":"status","accessibility":true})";
const std::string kUntrusted = R"({"t":"status","accessibility":false})";
// The check, with its line feed: its reply comes once everything before it was done.
const std::string kCheck = "{\"t\":\"chk\"}\n";

}  // namespace testproc
