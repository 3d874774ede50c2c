// The controller's authored fields and the operations that controls and content may call.
#include "core/stage_catalogue.hpp"
#include "platform/registry.hpp"
#include "platform/scene_file.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"

namespace engine {

// {"Image": object id or null, "colors": [colour, ...]}; both keys optional.
template <>
struct FieldCodec<nail::MainGameScript::PaintItem>
    : StructCodec<nail::MainGameScript::PaintItem, Handle<UIImage>, std::vector<Color>> {
  // The pairs follow the order of the types given to StructCodec above: the image handle, then the
  // colour list. A new member of PaintItem needs an entry in both places to be read from the scene
  // file.
  static inline const Fields fields{{"Image", &nail::MainGameScript::PaintItem::Image},
                                    {"colors", &nail::MainGameScript::PaintItem::colors}};
};

}  // namespace engine

namespace nail {

namespace {

// The tray's buttons that choose a polish, a bead shape or a bead colour name an index the controller's
// tables hold (in every stage, for the polishes): one outside them would fail at its click.
void checkTrayButtons(const MainGameScript& mg, engine::ComponentCheckContext& ctx) {
  // Without an object of its own the controller cannot be the target of a button, so there is
  // nothing to compare bindings with.
  if (!mg.hasObject()) return;
  // Runs for each object walked below and looks at the click bindings of those that have a button.
  // One button may hold several bindings, and each is judged separately.
  auto visit = [&](engine::SceneObject& obj) {
    const auto* button = obj.getComponent<engine::Button>();
    if (!button) return;
    for (const engine::Button::Binding& b : button->onClick) {
      // Bindings to other objects are skipped, even if their operation has the same name as one of
      // the controller's.
      if (b.target.get() != &mg.object()) continue;
      // Only a binding that carries an integer can name a table index; one with another kind of
      // argument, or none, is passed over.
      const int* arg = std::get_if<int>(&b.arg);
      if (!arg) continue;
      const std::string call = ctx.sceneFile() + ": object '" + obj.name() + "': its button calls " + b.op +
                               "(" + std::to_string(*arg) + ")";
      // "outside the 10 polishes of stage 1" (`one` and `many` name the entries).
      auto outside = [&](std::size_t count, const std::string& one, const std::string& many) {
        // Returns an empty string when the index is valid, which the loops below read as "go on".
        // With 10 entries, 9 passes and 10 is reported; with an empty table every index is
        // reported. The sign is tested before the cast to unsigned.
        return *arg < 0 || static_cast<std::size_t>(*arg) >= count
                   ? call + ", outside the " + std::to_string(count) + " " + (count == 1 ? one : many)
                   : std::string();
      };
      std::string problem;
      if (b.op == "selectManicure") {
        // The same button serves every stage, so its index must fit the shortest list. The loop
        // stops at the first stage that fails, which gives one message per binding: with lists of
        // 12, 10 and 8 polishes, index 11 is reported for stage 2 and stage 3 is not looked at.
        for (std::size_t stage = 0; stage < mg.Colors.size() && problem.empty(); ++stage) {
          // Stages are numbered from 1 in messages and from 0 in the table.
          const std::string of = " of stage " + std::to_string(stage + 1);
          problem = outside(mg.Colors[stage].colors.size(), "polish" + of, "polishes" + of);
        }
      } else if (b.op == "selectBeads") {
        // A broken catalogue is the driver's finding; here it only leaves the shapes unchecked.
        try {
          // The shape counts come from the catalogue file in the content directory, not from the
          // controller's fields. It is loaded again for each selectBeads binding that reaches this
          // branch, and anything derived from std::exception that the load throws ends the check
          // of this binding only.
          const StageCatalogue stages = StageCatalogue::load(ctx.contentDir() + "/" + StageCatalogue::kFile);
          for (int stage = 0; stage < stages.count() && problem.empty(); ++stage) {
            const std::string of = " of stage " + std::to_string(stage + 1);
            // As with the polishes, the first stage with too few shapes supplies the message and
            // ends the loop.
            problem = outside(stages.stages()[static_cast<std::size_t>(stage)].beads.size(),
                              "bead shape" + of, "bead shapes" + of);
          }
        } catch (const std::exception&) {
        }
      } else if (b.op == "selectBeadsColor") {
        // Bead colours are one list shared by all stages, so a single comparison is enough.
        problem = outside(mg.BeadsColors.size(), "colour of BeadsColors", "colours of BeadsColors");
      }
      // Reporting does not stop the walk, so one pass gathers the problems of all the scene's
      // buttons.
      if (!problem.empty()) ctx.report(problem);
    }
  };
  // Starting at the roots reaches buttons anywhere in the hierarchy, not just those under the
  // controller.
  for (const auto& root : ctx.scene().roots)
    root->walk(visit);
}

}  // namespace

// Binds the names used in scene data to members of the controller, so renaming a string here
// breaks the scenes that use it, while renaming a member does not. The names selectManicure,
// selectBeads and selectBeadsColor are also compared as text in checkTrayButtons; if one changes
// here alone, its buttons are no longer checked and no error tells of it.
void registerMainGameScript(engine::ComponentRegistry& registry) {
  using M = MainGameScript;
  registry.define<M>("MainGameScript")
      .check(checkTrayButtons)
      .field("mainObjects", &M::mainObjects)
      .field("guideTemplates", &M::guideTemplates)
      .field("mainCanvas", &M::mainCanvas)
      .field("ImageBG", &M::ImageBG)
      .field("ImageCushion", &M::ImageCushion)
      .field("ImageNails", &M::ImageNails)
      .field("ImageBeads", &M::ImageBeads)
      .field("BtnNext", &M::BtnNext)
      .field("BtnSkip", &M::BtnSkip)
      .field("BtnFastSkip", &M::BtnFastSkip)
      .field("ButtonBack", &M::ButtonBack)
      .field("popupExit", &M::popupExit)
      .field("TouchManicure", &M::TouchManicure)
      .field("Colors", &M::Colors)
      .field("Brushes", &M::Brushes)
      .field("PaintContainer", &M::PaintContainer)
      .field("PaintManager", &M::PaintManager)
      .field("maxDelayTime", &M::maxDelayTime)
      .field("BrushSizeObject", &M::BrushSizeObject)
      .field("BrushSizeSlider", &M::BrushSizeSlider)
      .field("ManicureObjects", &M::ManicureObjects)
      .field("BeadsColors", &M::BeadsColors)
      .field("beadTemplate", &M::beadTemplate)
      .field("BeadsRotationSlider", &M::BeadsRotationSlider)
      .field("BeadsSizeSlider", &M::BeadsSizeSlider)
      .field("RotationObject", &M::RotationObject)
      .field("SizeObject", &M::SizeObject)
      .field("GarbageObject", &M::GarbageObject)
      .field("PopupColor", &M::PopupColor)
      .field("PopupMessage", &M::PopupMessage)
      .field("EffectObject", &M::EffectObject)
      .field("Caption", &M::Caption)
      // Content: messages, end notices, the guide and the visibility operations.
      .op("setAniAction", &M::setAniAction)
      .op("setAniEnd", &M::setAniEnd)
      .op("setGuideEnd", &M::setGuideEnd)
      .op("FingerGuide", &M::FingerGuide)
      .op("showObject", &M::showObject)
      .op("hideObject", &M::hideObject)
      .op("dryerShowObject", &M::dryerShowObject)
      .op("dryerHideObject", &M::dryerHideObject)
      .op("ChangeBG", &M::ChangeBG)
      .op("exePopup", &M::exePopup)
      .op("hideResult", &M::hideResult)
      .op("showResult", &M::showResult)
      // Controls of the polish tray.
      .op("selectManicure", &M::selectManicure)
      .op("setEraser", &M::setEraser)
      .op("onBrushSize", &M::onBrushSize)
      .op("OnBrushSizeSlider", &M::OnBrushSizeSlider)
      .op("onMoveBeads", &M::onMoveBeads)
      // Controls of the bead tray.
      .op("selectBeads", &M::selectBeads)
      .op("selectBeadsColor", &M::selectBeadsColor)
      .op("rotationbeads", &M::rotationbeads)
      .op("scalebeads", &M::scalebeads)
      .op("OnGarbage", &M::OnGarbage)
      .op("OnBeadsRotationSlider", &M::OnBeadsRotationSlider)
      .op("OnBeadsSizeSlider", &M::OnBeadsSizeSlider)
      .op("onMoveManicure", &M::onMoveManicure)
      .op("onMoveMaincureSelect", &M::onMoveMaincureSelect)
      // Other controls.
      .op("btnNext", &M::btnNext)
      .op("onBtnSkip", &M::onBtnSkip)
      .op("backButton", &M::backButton)
      .op("btnResult", &M::btnResult)
      .op("cancleExitGame", &M::cancleExitGame)
      .op("exitGame", &M::exitGame)
      .op("setManicure", &M::setManicure)
      .op("closeManicure", &M::closeManicure);
}

}  // namespace nail
