// say: replies as compact JSON lines, through line-buffered standard output.
#include "channel/say.h"

#include <cstdio>
#include <string>

#include "json/writer.h"

namespace channel {

void say(std::initializer_list<ReplyMember> object) {
  std::string line;
  json::ObjectWriter writer(line);
  for (const auto &member : object) {
    if (const auto *text = std::get_if<std::string_view>(&member.value)) {
      writer.string(member.name, *text);
    } else {
      writer.boolean(member.name, std::get<bool>(member.value));
    }
  }
  writer.close();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace channel
