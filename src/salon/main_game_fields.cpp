// The controller's authored fields and the operations that controls and content may call.
#include "platform/registry.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"

namespace engine {

// {"Image": object id or null, "colors": [colour, ...]}; both keys optional.
template <>
struct FieldCodec<nail::MainGameScript::PaintItem>
    : StructCodec<nail::MainGameScript::PaintItem, Handle<UIImage>, std::vector<Color>> {
  static inline const Fields fields{{"Image", &nail::MainGameScript::PaintItem::Image},
                                    {"colors", &nail::MainGameScript::PaintItem::colors}};
};

}  // namespace engine

namespace nail {

void registerMainGameScript(engine::ComponentRegistry& registry) {
  using M = MainGameScript;
  registry.define<M>("MainGameScript")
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
