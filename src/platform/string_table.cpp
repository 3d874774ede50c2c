#include "platform/string_table.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/json_file.hpp"
#include "platform/registry.hpp"

namespace engine {

// Reads the file's values into the table as they come. The checks are those a reader of the whole document
// would make, so the problem reported is the same: each is noted as it is met and the first by that reader's
// order (shape, unknown keys, then locales and ids sorted) is chosen at the end. As in a document, a key
// given twice counts once, with its last value.
class StringTable::Reader final : public JsonEvents {
 public:
  explicit Reader(const std::vector<std::string>& locales) : locales_(locales) {}

  bool null() override { return value(Json(nullptr)); }
  bool boolean(bool v) override { return value(Json(v)); }
  bool number_integer(number_integer_t v) override { return value(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
  bool string(string_t& v) override {
    if (skipping() || depth_ != kInLocale) return value(Json(v));
    // The common case, kept free of a Json value: a text of a locale.
    current_->problems.erase(id_);
    current_->texts->insert_or_assign(std::move(id_), std::move(v));
    return true;
  }
  bool key(string_t& k) override {
    if (skipping()) return true;
    if (depth_ == kInLocale)
      id_ = std::move(k);
    else
      key_ = std::move(k);
    return true;
  }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  // Throws ContentError naming the problem a reader of the document would report first; else moves the
  // texts into `texts`.
  void finish(std::map<std::string, std::map<std::string, std::string>>& texts) {
    const std::string shown = kFile;
    if (!topObject_ || !stringsObject_)
      throw ContentError(shown + ": expected an object with an object \"strings\" (locale code to texts)");
    if (!unknownKeys_.empty())
      throw ContentError(shown + ": " + json_fields::unknownField(*unknownKeys_.begin(), "comment, strings"));
    for (const auto& [code, locale] : seen_) {
      const std::string where = shown + ": strings." + code;
      if (std::find(locales_.begin(), locales_.end(), code) == locales_.end())
        throw ContentError(where + ": not a locale of locale/locales.json");
      if (!locale.object) throw ContentError(where + ": expected an object of {\"id\": \"text\"}");
      if (!locale.problems.empty()) {
        const auto& [id, kind] = *locale.problems.begin();
        throw ContentError(where + "." + id + ": expected a string, got " + kind);
      }
    }
    texts = std::move(texts_);
  }

 private:
  // Nesting depths: the top object's values, the locales of "strings", the texts of a locale.
  static constexpr int kInTop = 1, kInStrings = 2, kInLocale = 3;

  struct Locale {
    bool object = false;
    std::map<std::string, std::string>* texts = nullptr;  // in texts_
    std::map<std::string, std::string> problems;          // id -> how its value reads
  };

  bool skipping() const { return skipFrom_ >= 0; }

  // A value that is neither a text nor an object or list: where it stands decides what it means. How it
  // reads in a message ("the number 3") is only needed in place of a text.
  bool value(const Json& v) {
    if (skipping()) return true;
    placed(false, depth_ == kInLocale ? detail::jsonKind(v) : std::string());
    return true;
  }

  // A value at the current depth: `object` tells whether it is an object; `kind` how it reads in a message.
  // Returns whether an object here is read into (false: its contents are skipped).
  bool placed(bool object, const std::string& kind) {
    switch (depth_) {
      case 0:
        topObject_ = object;
        return object;
      case kInTop:
        if (key_ == "comment") return false;
        if (key_ != "strings") {
          unknownKeys_.insert(key_);
          return false;
        }
        // A later "strings" replaces an earlier one, as in a document.
        stringsObject_ = object;
        seen_.clear();
        texts_.clear();
        return object;
      case kInStrings: {
        Locale& locale = seen_[key_];
        locale = Locale{};
        locale.object = object;
        locale.texts = &texts_[key_];
        locale.texts->clear();
        current_ = &locale;
        return object;
      }
      case kInLocale:
        current_->problems.insert_or_assign(id_, kind);
        current_->texts->erase(id_);
        return false;
      default:
        return false;
    }
  }

  bool open(bool object) {
    if (!skipping() && !placed(object, object ? "an object" : "a list")) skipFrom_ = depth_;
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (skipFrom_ == depth_) skipFrom_ = -1;
    return true;
  }

  const std::vector<std::string>& locales_;
  int depth_ = 0;      // containers open around the next value
  int skipFrom_ = -1;  // the depth of a container whose contents are skipped, -1 when none is
  std::string key_;    // the last key above the texts
  std::string id_;     // the last id of a text
  bool topObject_ = false;
  bool stringsObject_ = false;
  std::set<std::string> unknownKeys_;
  std::map<std::string, Locale> seen_;
  Locale* current_ = nullptr;
  std::map<std::string, std::map<std::string, std::string>> texts_;
};

StringTable StringTable::load(const std::string& contentDir, const std::vector<std::string>& locales) {
  StringTable table;
  const std::string path = contentDir + "/" + kFile;
  // A folder that cannot be looked into is read all the same, so that it is reported as unreadable.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) return table;
  Reader reader(locales);
  readJsonFile(path, reader);
  reader.finish(table.texts_);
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
