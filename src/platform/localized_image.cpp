/*
 * Gives the Image or SpriteRenderer beside the component the ready-drawn picture of its text, and
 * follows the selected locale by polling. onEnable() and setText() go through refresh();
 * onUpdate() compares the current state with the shown values that show() recorded and calls
 * show() only on a difference. picturePath() builds the name for display, for decoding ahead and
 * for the content check, so the three agree. The free functions walk whole object trees to do the
 * latter two for a scene.
 */
#include "platform/localized_image.hpp"

#include "platform/errors.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/scene_file.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace engine {

namespace {
constexpr const char* kTextFolder = "Text/";
}  // namespace

std::string LocalizedImage::picturePath(const std::string& locale, const std::string& textId, int number) {
  std::string path = kTextFolder + locale + "/" + textId;
  // Only kNoNumber (-1) leaves the suffix out; 0 is a real number and gives ".0".
  if (number != kNoNumber) path += "." + std::to_string(number);
  return path;
}

// The number is replaced too: leaving it out drops an earlier one. Like refresh(), this throws
// AccessError when the object has no picture holder.
void LocalizedImage::setText(std::string id, int newNumber) {
  textId = std::move(id);
  number = newNumber;
  refresh();
}

void LocalizedImage::refresh() {
  shownOnce_ = false;
  // show() stops early when the path equals shownPath_; clearing it lets the same picture be
  // assigned and sized again.
  shownPath_.clear();
  show(runtime().localization().selectedCode());
}

void LocalizedImage::onEnable() {
  refresh();
}

void LocalizedImage::onUpdate() {
  // Without a picture holder the enable already reported the error; once is enough.
  if (!getComponent<UIImage>() && !getComponent<SpriteRenderer>()) return;
  // Asked every frame rather than told by the selection's listeners: nothing to unsubscribe, whichever of the
  // component and the localization system goes first. An int and two compares, no allocation.
  const Localization& locales = runtime().localization();
  // Comparing the public fields also catches code that writes textId or number without setText().
  // If the enable threw for want of a holder, shownOnce_ is still false, so a holder added later
  // gets its picture here.
  if (!shownOnce_ || locales.selectedIndex() != shownIndex_ || textId != shownId_ || number != shownNumber_ ||
      locales.picturesVersion() != shownVersion_)
    show(locales.selectedCode());
}

void LocalizedImage::notePicture(const std::string& id) const {
  const RuntimeServices& services = runtime().services();
  // The services are tested as pointers because either may be absent, in which case there is
  // nothing to note.
  if (!services.localization || !services.resources || id.empty()) return;
  const std::string locale = services.localization->selectedCode();
  const std::string& fallback = services.localization->fallbackCode();
  if (locale.empty()) return;
  // The fallback's picture is noted only when the store turns down the selected locale's. The
  // number used is the one set at the time of this call.
  if (!services.resources->noteAhead(picturePath(locale, id, number)) && !fallback.empty())
    services.resources->noteAhead(picturePath(fallback, id, number));
}

void LocalizedImage::show(const std::string& locale) {
  UIImage* image = getComponent<UIImage>();
  // With both components present the Image wins and the SpriteRenderer is left alone.
  SpriteRenderer* sprite = image ? nullptr : getComponent<SpriteRenderer>();
  if (!image && !sprite)
    throw AccessError("LocalizedImage on '" + object().name() + "' needs an Image or a SpriteRenderer");
  // Recorded before the lookup, so that a missing picture satisfies the comparison in onUpdate()
  // and is not searched for and logged again each frame.
  shownOnce_ = true;
  shownIndex_ = runtime().localization().selectedIndex();
  shownId_ = textId;
  shownNumber_ = number;
  shownVersion_ = runtime().localization().picturesVersion();

  // The selected locale's picture, else the fallback's; the first that exists is the one shown.
  std::string path, from;
  if (!locale.empty() && !textId.empty()) {
    Resources& store = runtime().resources();
    const std::string fallback = runtime().localization().fallbackCode();
    // Starts as the selected locale's path, which the error below names if neither locale has the
    // picture.
    path = picturePath(locale, textId, number);
    for (const std::string& code : {locale, fallback}) {
      if (code.empty() || !store.picture(picturePath(code, textId, number))) continue;
      path = picturePath(code, textId, number);
      from = code;
      break;
    }
    // The fallback's path is left out of the message when there is no fallback or it is the
    // selected locale itself.
    if (from.empty())
      runtime().log().error(
          "LocalizedImage",
          "'" + object().name() + "': no picture " + path +
              (fallback.empty() || fallback == locale ? std::string()
                                                      : " nor " + picturePath(fallback, textId, number)) +
              " (a text id missing from strings.json, or a number the build does not draw)");
  }
  if (path == shownPath_) return;
  shownPath_ = path;
  shownLocale_ = from;
  if (path.empty()) {
    // No text (or no locale yet): nothing of an earlier text stays.
    (image ? image->sprite : sprite->sprite) = nullptr;
    return;
  }
  // Not traced: what it shows follows from the selected locale, whose changes are traced as "locale".
  PictureRef picture = runtime().resources().picture(path);
  if (image) {
    image->sprite = std::move(picture);
    // Has to follow the assignment, since the size comes from the new picture.
    if (nativeSize) image->setNativeSize();
  } else {
    sprite->sprite = std::move(picture);
  }
}

// Makes the same choice as notePicture(), but for the text and number each component already
// holds. Those with an empty id are passed over, and without a locale nothing is noted.
void noteLocalizedPictures(const std::vector<std::shared_ptr<SceneObject>>& roots, Resources& store,
                           const std::string& locale, const std::string& fallback) {
  if (locale.empty()) return;
  auto visit = [&](SceneObject& o) {
    const LocalizedImage* text = o.getComponent<LocalizedImage>();
    if (!text || text->textId.empty()) return;
    if (!store.noteAhead(LocalizedImage::picturePath(locale, text->textId, text->number)) &&
        !fallback.empty())
      store.noteAhead(LocalizedImage::picturePath(fallback, text->textId, text->number));
  };
  for (const auto& root : roots)
    root->walk(visit);
}

int checkLocalizedImages(const BuiltScene& scene, const std::string& sceneFile,
                         const std::vector<std::string>& locales, const Resources& pictures,
                         const std::function<void(const std::string&)>& report) {
  int findings = 0;
  auto visit = [&](SceneObject& o) {
    const LocalizedImage* text = o.getComponent<LocalizedImage>();
    if (!text) return;
    const std::string where = sceneFile + ": object '" + o.name() + "': LocalizedImage";
    // The check goes on after this finding, so one object can add two: no holder and no picture.
    if (!o.getComponent<UIImage>() && !o.getComponent<SpriteRenderer>()) {
      report(where + ": needs an Image or a SpriteRenderer beside it");
      ++findings;
    }
    // An empty id is no finding; code may set the text later through setText().
    if (text->textId.empty()) return;
    for (const std::string& code : locales) {
      const std::string path = LocalizedImage::picturePath(code, text->textId, text->number);
      // The fallback does not count here: a locale without its own picture is reported even though
      // a run would show the fallback's.
      if (pictures.hasPicture(path)) continue;
      report(where + ": text '" + text->textId + "'" +
             (text->number == LocalizedImage::kNoNumber ? "" : " number " + std::to_string(text->number)) +
             " has no picture " + path +
             " (an id strings.json lacks, or a number content/art/Text/styles.json does not list)");
      ++findings;
      // Leaves only the visit of this object, and the walk continues. With "ko", "en", "tw" and
      // pictures missing for the last two, there is one finding, naming "en".
      return;
    }
  };
  for (const auto& root : scene.roots)
    root->walk(visit);
  for (const auto& entry : scene.templates)
    if (entry.second) entry.second->walk(visit);
  return findings;
}

void registerLocalizedImage(ComponentRegistry& registry) {
  // The strings are the keys scene files use, so renaming one breaks existing scenes.
  registry.define<LocalizedImage>("LocalizedImage")
      .field("textId", &LocalizedImage::textId)
      .field("number", &LocalizedImage::number)
      .field("nativeSize", &LocalizedImage::nativeSize);
}

}  // namespace engine
