#include "platform/localized_image.hpp"

#include "platform/errors.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace engine {

namespace {
constexpr const char* kTextFolder = "Text/";
}  // namespace

std::string LocalizedImage::picturePath(const std::string& locale, const std::string& textId, int number) {
  std::string path = kTextFolder + locale + "/" + textId;
  if (number != kNoNumber) path += "." + std::to_string(number);
  return path;
}

void LocalizedImage::setText(std::string id, int newNumber) {
  textId = std::move(id);
  number = newNumber;
  refresh();
}

void LocalizedImage::refresh() {
  shownOnce_ = false;
  show(runtime().localization().selectedCode());
}

void LocalizedImage::onEnable() {
  refresh();
}

void LocalizedImage::onUpdate() {
  // The selection may change in any handler; the picture follows by the next frame's step.
  const std::string selected = runtime().localization().selectedCode();
  if (!shownOnce_ || selected != shownFor_ || textId != shownId_ || number != shownNumber_) show(selected);
}

void LocalizedImage::show(const std::string& locale) {
  UIImage* image = getComponent<UIImage>();
  SpriteRenderer* sprite = image ? nullptr : getComponent<SpriteRenderer>();
  if (!image && !sprite)
    throw AccessError("LocalizedImage on '" + object().name() + "' needs an Image or a SpriteRenderer");
  shownOnce_ = true;
  shownFor_ = locale;
  shownId_ = textId;
  shownNumber_ = number;

  PictureRef picture;
  std::string from;
  if (!locale.empty() && !textId.empty()) {
    Resources& store = runtime().resources();
    const std::string fallback = runtime().localization().fallbackCode();
    for (const std::string& code : {locale, fallback}) {
      if (code.empty()) continue;
      picture = store.picture(picturePath(code, textId, number));
      if (picture) {
        from = code;
        break;
      }
    }
    if (!picture)
      logError("LocalizedImage", "'" + object().name() + "': no picture " + picturePath(locale, textId, number) +
                                     (fallback.empty() || fallback == locale
                                          ? std::string()
                                          : " nor " + picturePath(fallback, textId, number)) +
                                     " (a text id missing from strings.json, or a number the build does not draw)");
  }
  if (picture == (image ? image->sprite : sprite->sprite) && from == shownLocale_) return;
  shownLocale_ = from;
  if (image) {
    image->setSprite(picture);
    if (nativeSize) image->setNativeSize();
  } else {
    sprite->sprite = picture;
    runtime().trace().picture(object().name(), picture ? picture->path() : std::string());
  }
}

void registerLocalizedImage(ComponentRegistry& registry) {
  registry.define<LocalizedImage>("LocalizedImage")
      .field("textId", &LocalizedImage::textId)
      .field("number", &LocalizedImage::number)
      .field("nativeSize", &LocalizedImage::nativeSize);
}

}  // namespace engine
