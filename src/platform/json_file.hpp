// Reading JSON content: the one way every loader (scenes and their templates, animations and animator
// controllers, skeletons, the sound table, the locale list, the texts, and the build's sound recipes) reads
// its file.
//
//   engine::Json doc = engine::readJsonFile(contentDir + "/skeletons/Guest.json");   // a document
//   engine::readJsonFile(path, events);        // or the file's values, in order, into a JsonEvents reader
//   engine::Json clips = engine::parseJsonText(text, "anim/test.json");   // text already in hand
//
// The file is refused before it is parsed when it is over kMaxJsonFileBytes or nests arrays and objects
// deeper than kMaxJsonDepth, and when it is parsed if it is not UTF-8 or not JSON. Every refusal is a
// ContentError of one format, NAME being the path read (or the name given to the text):
//   NAME: cannot open JSON file: No such file or directory
//   NAME: JSON file of 16777218 bytes is over the limit of 16 MiB
//   NAME:LINE:COLUMN: not UTF-8 text (byte \xff)
//   NAME:LINE:COLUMN: arrays and objects nest deeper than 64 levels
//   NAME:LINE:COLUMN: syntax error while parsing value - invalid literal; last read: 'x'
//   NAME:LINE:COLUMN: number overflow parsing '4E451'
// The loaders read the document's objects with json_fields.hpp, whose messages go on in the same format with
// the field path: "NAME: objects[0].name: ...".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/content_limits.hpp"

namespace engine {

using Json = nlohmann::json;

// A reader of a JSON text's values as they come (nlohmann's SAX interface), for a large table read straight
// into its own containers instead of through a document. A subclass handles the values; binary values never
// occur in JSON text, and an error is kept here for the readers below to report.
class JsonEvents : public nlohmann::json_sax<Json> {
 public:
  bool binary(binary_t&) override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) final;

 private:
  friend void parseJsonText(const std::string& text, const std::string& name, JsonEvents& events);
  bool failed_ = false;
  std::size_t position_ = 0;  // one past the byte where the error was found
  std::string what_;
};

// Takes every value and keeps nothing: for a read that wants only the reader's own checks and the place of an
// error.
class IgnoredEvents final : public JsonEvents {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool key(string_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_object() override { return true; }
  bool end_array() override { return true; }
};

// The JSON file at `path` as a document. Throws ContentError (see above).
Json readJsonFile(const std::string& path);
// The same, its messages naming the file `name` ("skeletons/Guest.json" for the file under the content
// folder).
Json readJsonFile(const std::string& path, const std::string& name);
// The JSON file at `path` into `events`, with the same checks and messages. Throws ContentError.
void readJsonFile(const std::string& path, JsonEvents& events);

// JSON text that is already read, named `name` in messages, with the same checks (its size aside). A string
// rather than a view: the parser reads a string's characters faster than a range of them.
Json parseJsonText(const std::string& text, const std::string& name);
void parseJsonText(const std::string& text, const std::string& name, JsonEvents& events);

}  // namespace engine
