/*
 * Turns the stage catalogue's JSON into Stage values and hands them out by index. load() reads the
 * file and passes it to parse(), which builds the stages one by one through parseStage(). of()
 * does this at a runtime's first request and keeps the result as a service of that runtime, so
 * later requests read no file. The place string grows on the way down, so a message can name the
 * file, the stage and the entry.
 */
#include "core/stage_catalogue.hpp"

#include <memory>
#include <optional>

#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/json_file.hpp"
#include "platform/runtime.hpp"

namespace nail {

namespace {

using nlohmann::json;
using namespace engine::json_fields;

std::string indexed(const char* name, std::size_t i) {
  return std::string(name) + "[" + std::to_string(i) + "]";
}

// A picture path: a non-empty string.
std::string picturePath(const json& value, const std::string& place, const std::string& what) {
  // Only the text is checked: whether the picture exists is not looked at here.
  std::string path = toString(value, place, what);
  if (path.empty()) fail(place, what + " is empty");
  return path;
}

const json& nonEmptyList(const json& object, const char* key, const std::string& place) {
  // With empty lists refused, a parsed catalogue has at least one stage, and each stage at least
  // one polish and one bead.
  const json& list = required(object, key, place);
  if (!list.is_array() || list.empty())
    fail(place, std::string("'") + key + "' must be a non-empty list, got " + quote(list));
  return list;
}

Stage parseStage(const json& value, const std::string& place) {
  checkObject(value, place, "a stage", {"theme", "guestSkin", "reaction", "polishes", "beads"});
  Stage stage;
  stage.theme = picturePath(required(value, "theme", place), place, "'theme'");
  stage.guestSkin = toString(required(value, "guestSkin", place), place, "'guestSkin'");
  if (stage.guestSkin.empty()) fail(place, "'guestSkin' is empty");
  stage.reaction = toString(required(value, "reaction", place), place, "'reaction'");
  if (stage.reaction.empty()) fail(place, "'reaction' is empty");
  const json& polishes = nonEmptyList(value, "polishes", place);
  for (std::size_t i = 0; i < polishes.size(); ++i) {
    // For the second stage's first polish this ends in "stages[1]: polishes[0]", counted from 0 as
    // in the file.
    const std::string at = place + ": " + indexed("polishes", i);
    checkObject(polishes[i], at, "a polish", {"bottle", "brush"});
    stage.polishes.push_back({picturePath(required(polishes[i], "bottle", at), at, "'bottle'"),
                              picturePath(required(polishes[i], "brush", at), at, "'brush'")});
  }
  const json& beads = nonEmptyList(value, "beads", place);
  for (std::size_t i = 0; i < beads.size(); ++i)
    stage.beads.push_back(picturePath(beads[i], place + ": " + indexed("beads", i), "a bead picture"));
  return stage;
}

// The run's catalogue once it has been read.
struct CatalogueHolder {
  std::optional<StageCatalogue> catalogue;
};

}  // namespace

StageCatalogue StageCatalogue::parse(const json& value, const std::string& where) {
  checkObject(value, where, "the stage catalogue", {"stages"});
  const json& stages = nonEmptyList(value, "stages", where);
  StageCatalogue out;
  // A stage's position in the list becomes its index for stage(), so reordering the file renumbers
  // the stages.
  for (std::size_t i = 0; i < stages.size(); ++i)
    out.stages_.push_back(parseStage(stages[i], where + ": " + indexed("stages", i)));
  return out;
}

StageCatalogue StageCatalogue::load(const std::string& path) {
  return parse(engine::readJsonFile(path), path);
}

const StageCatalogue& StageCatalogue::of(engine::Runtime& rt) {
  auto holder = rt.service<CatalogueHolder>([] { return std::make_shared<CatalogueHolder>(); });
  // When load() throws, the holder stays empty and the next call reads the file again.
  if (!holder->catalogue) holder->catalogue = load(rt.contentDir() + "/" + kFile);
  return *holder->catalogue;
}

const Stage& StageCatalogue::stage(int index) const {
  // Tested while still signed: the cast below would turn -1 into a huge position. With three
  // stages, 0 to 2 pass and 3 throws.
  if (index < 0 || index >= count())
    throw engine::AccessError("stage " + std::to_string(index) +
                              " is not in the stage catalogue (stages 0 to " + std::to_string(lastStage()) +
                              ")");
  return stages_[static_cast<std::size_t>(index)];
}

}  // namespace nail
