// The game's stages, one guest each, as the content file stages.json lists them: the theme picture of the
// stage selection, the guest's skin and her words, the polishes of the polish tray and the bead shapes of the
// bead tray. Everything that differs from one stage to the next is read from here.
//
//   const StageCatalogue& stages = StageCatalogue::of(runtime());
//   const Stage& stage = stages.stage(Singleton<GameManager>::Instance(runtime()).GameStage);
//   image.sprite = runtime().resources().picture(stage.polishes[i].bottle);
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Runtime;
}

namespace nail {

// One polish of a stage; the colour it paints is the salon's authored Colors[stage].colors[i].
struct StagePolish {
  std::string bottle;  // the bottle picture in the polish tray
  std::string brush;   // the brush picture in the tray and on the brush cursor
};

struct Stage {
  std::string theme;      // the stage selection's theme picture
  std::string guestSkin;  // the guest's skin, in the stage selection and in her room
  std::string reaction;   // the text id of her words in her room
  std::vector<StagePolish> polishes;
  std::vector<std::string> beads;  // the bead shapes' pictures, index = shape
};

class StageCatalogue {
 public:
  // The content file, under the content folder.
  static constexpr const char* kFile = "stages.json";

  // The run's catalogue, read from its content folder on first use. Throws ContentError naming the file and
  // the place when the file is missing or wrong (and tries again next time).
  static const StageCatalogue& of(engine::Runtime& rt);
  // Reads the file at `path`; throws ContentError "<path>: stages[2]: polishes[3]: ..." for anything wrong.
  static StageCatalogue load(const std::string& path);
  // Reads the catalogue from `value`; `where` names it in errors.
  static StageCatalogue parse(const nlohmann::json& value, const std::string& where);

  const std::vector<Stage>& stages() const { return stages_; }
  int count() const { return static_cast<int>(stages_.size()); }
  int lastStage() const { return count() - 1; }
  // Stage `index` (from 0); AccessError naming the count when there is no such stage.
  const Stage& stage(int index) const;

 private:
  std::vector<Stage> stages_;
};

}  // namespace nail
