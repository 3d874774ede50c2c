// The action-message parser: a message split into records, each parsed with the salon's and the stage
// selection's command tables, and a "delay" record's deferred action as it is parsed when its wait ends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/action_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& record : nail::splitMessage(text, "|")) {
    (void)nail::parseSalonRecord(record);
    (void)nail::parseMenuRecord(record);
    const std::vector<std::string> fields = nail::splitMessage(record, "/");
    (void)nail::parseDeferredPlay(fields);
    (void)nail::parseDeferredScenePlay(fields);
    (void)nail::parseActionInt(record);
    (void)nail::parseActionNumber(record);
  }
  return 0;
}
