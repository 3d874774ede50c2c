#include "platform/string_table.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/errors.hpp"
#include "platform/scene_file.hpp"

namespace engine {

StringTable StringTable::load(const std::string& contentDir, const std::vector<std::string>& locales) {
  StringTable table;
  const std::string path = contentDir + "/" + kFile;
  if (!std::filesystem::exists(path)) return table;
  const std::string shown = kFile;
  const Json doc = readJsonFile(path);
  if (!doc.is_object() || !doc.contains("strings") || !doc["strings"].is_object())
    throw ContentError(shown + ": expected an object with an object \"strings\" (locale code to texts)");
  for (auto key = doc.begin(); key != doc.end(); ++key)
    if (key.key() != "strings" && key.key() != "comment")
      throw ContentError(shown + ": unknown key \"" + key.key() +
                         "\" (expected \"strings\" and \"comment\")");
  const Json& strings = doc["strings"];
  for (auto locale = strings.begin(); locale != strings.end(); ++locale) {
    const std::string& code = locale.key();
    const std::string where = shown + ": strings." + code;
    if (std::find(locales.begin(), locales.end(), code) == locales.end())
      throw ContentError(where + ": not a locale of locale/locales.json");
    if (!locale->is_object()) throw ContentError(where + ": expected an object of {\"id\": \"text\"}");
    auto& texts = table.texts_[code];
    for (auto text = locale->begin(); text != locale->end(); ++text) {
      if (!text->is_string())
        throw ContentError(where + "." + text.key() + ": expected a string, got " + detail::jsonKind(*text));
      texts[text.key()] = text->get<std::string>();
    }
  }
  return table;
}

const std::string* StringTable::find(const std::string& code, const std::string& id) const {
  const auto locale = texts_.find(code);
  if (locale == texts_.end()) return nullptr;
  const auto text = locale->second.find(id);
  return text == locale->second.end() ? nullptr : &text->second;
}

std::size_t StringTable::size(const std::string& code) const {
  const auto locale = texts_.find(code);
  return locale == texts_.end() ? 0 : locale->second.size();
}

}  // namespace engine
