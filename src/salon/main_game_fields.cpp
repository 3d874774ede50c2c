// The controller's authored fields and the operations that controls and content may call.
#include "platform/registry.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"

namespace engine {

// {"Image": object id or null, "colors": [colour, ...]}; both keys optional.
template <>
struct FieldCodec<nail::MainGameScript::PaintItem> {
  static void read(const Json& j, nail::MainGameScript::PaintItem& out, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected {\"Image\": ..., \"colors\": [...]}, got " + detail::jsonKind(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      PlaceGuard place(ctx, it.key());
      if (it.key() == "Image")
        FieldCodec<Handle<UIImage>>::read(it.value(), out.Image, ctx);
      else if (it.key() == "colors")
        FieldCodec<std::vector<Color>>::read(it.value(), out.colors, ctx);
      else
        ctx.fail("unknown key '" + it.key() + "' (expected Image, colors)");
    }
  }
  static void remap(nail::MainGameScript::PaintItem& item, const CloneMap& map) {
    FieldCodec<Handle<UIImage>>::remap(item.Image, map);
  }
};

// {"PaintManager": object id or null, "Text": string, "RequiresOrthographicCamera": bool}; all keys optional.
template <>
struct FieldCodec<nail::MainGameScript::PaintManagersData> {
  static void read(const Json& j, nail::MainGameScript::PaintManagersData& out, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected a paint surface entry, got " + detail::jsonKind(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      PlaceGuard place(ctx, it.key());
      if (it.key() == "PaintManager")
        FieldCodec<ObjectHandle>::read(it.value(), out.PaintManager, ctx);
      else if (it.key() == "Text")
        FieldCodec<std::string>::read(it.value(), out.Text, ctx);
      else if (it.key() == "RequiresOrthographicCamera")
        FieldCodec<bool>::read(it.value(), out.RequiresOrthographicCamera, ctx);
      else
        ctx.fail("unknown key '" + it.key() + "' (expected PaintManager, Text, RequiresOrthographicCamera)");
    }
  }
  static void remap(nail::MainGameScript::PaintManagersData& entry, const CloneMap& map) {
    FieldCodec<ObjectHandle>::remap(entry.PaintManager, map);
  }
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
      .field("PaintManagers", &M::PaintManagers)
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
      // Controls.
      .op("btnNext", &M::btnNext)
      .op("onBtnSkip", &M::onBtnSkip)
      .op("backButton", &M::backButton)
      .op("setManicure", &M::setManicure)
      .op("closeManicure", &M::closeManicure)
      .op("openBeads", &M::openBeads)
      .op("closeBeads", &M::closeBeads);
}

}  // namespace nail
