// The game's texts per locale: menus, popups and messages, looked up by id.
//
//   engine::StringTable table = engine::StringTable::load(contentDir, {"ko", "en", ...});
//   const std::string* text = table.find("ko", "popup.exit.title");    // nullptr when missing
//
// The file is content: `contentDir`/locale/strings.json holds
//   {"comment": "...", "strings": {"<locale code>": {"<id>": "text", ...}, ...}}
// with codes from the locale list (content/locale/README.md). A file that is not there is an empty table (a
// game without texts yet); a malformed one, a code outside the list or a text that is not a string is a
// ContentError naming the place. The file is read as a stream of values straight into the table (no document
// in between); of several problems the one reported is the first of: a syntax error anywhere, the file's
// shape, an unknown field, then the locales and their ids in sorted order.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine {

class StringTable {
 public:
  // Where the table lives under the content folder.
  static constexpr const char* kFile = "locale/strings.json";

  // Reads the table; `locales` are the codes the file may use. Throws ContentError.
  static StringTable load(const std::string& contentDir, const std::vector<std::string>& locales);

  // The text of `id` in locale `code`, or nullptr.
  const std::string* find(const std::string& code, const std::string& id) const;
  // Number of texts of locale `code`.
  std::size_t size(const std::string& code) const;

 private:
  class Reader;
  std::map<std::string, std::map<std::string, std::string>> texts_;
};

}  // namespace engine
