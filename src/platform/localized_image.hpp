// Words on screen: a picture of one text of the game in the selected language.
//
//   {"type": "Image"}, {"type": "LocalizedImage", "textId": "menu.start"}          // in a scene file
//   {"type": "LocalizedImage", "textId": "stage.label", "number": 3}                // "Stage 3"
//   obj.getComponent<engine::LocalizedImage>()->setText("beads.limit", 10);       // from code
//
// The engine draws no text at run time: the build draws every text of content/locale/strings.json for every
// locale as the picture "Text/<locale>/<id>" ("Text/<locale>/<id>.<n>" for a text with {n}, one per number
// the build lists for it). A LocalizedImage gives the picture of its text in the selected locale to the Image
// (or else the SpriteRenderer) of its object, sized to the picture when `nativeSize`, and switches it when
// the selected locale changes. Before the locale list is loaded it shows nothing. A text the selected locale
// has no picture for shows the fallback locale's picture; with neither, the image is emptied and the miss is
// logged as an error (looked up again only when the text or the locale changes). Nothing is traced: the
// pictures follow from the selected locale, whose changes the localization system traces as "locale".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/scene.hpp"

namespace engine {

class ComponentRegistry;
class Resources;
struct BuiltScene;

class LocalizedImage : public Component {
 public:
  // `number` of a text without {n}.
  static constexpr int kNoNumber = -1;

  // The id of the text in strings.json ("menu.start").
  std::string textId;
  // The number put in for {n}, or kNoNumber.
  int number = kNoNumber;
  // Whether the object's UIRect takes the picture's size (an Image only).
  bool nativeSize = true;

  // Shows another text (and number) at once.
  void setText(std::string id, int number = kNoNumber);
  // Shows the current text again for the selected locale (also when it has not changed).
  void refresh();
  // Notes the picture text `id` (with this image's number) would show in the selected locale, else the
  // fallback, with the store: game code that sets it later (when a popup opens) asks at its scene's load, so
  // the load decodes it ahead. Nothing outside a load or before the locale is known.
  void notePicture(const std::string& id) const;
  // The locale whose picture is shown ("" when none is).
  const std::string& shownLocale() const { return shownLocale_; }

  // The picture path of `textId` with `number` in `locale`: "Text/ko/menu.start", "Text/en/stage.label.3".
  static std::string picturePath(const std::string& locale, const std::string& textId,
                                 int number = kNoNumber);

 protected:
  void onEnable() override;
  void onUpdate() override;

 private:
  void show(const std::string& locale);

  // The selected locale's index and the text last shown, so a change is noticed.
  int shownIndex_ = -1;
  std::string shownId_;
  int shownNumber_ = kNoNumber;
  int shownVersion_ = 0;  // the localization's picturesVersion() when shown
  std::string shownLocale_;
  std::string shownPath_;
  bool shownOnce_ = false;
};

// Notes for decoding ahead the picture each LocalizedImage of `roots` (hidden ones too) would show now: in
// `locale`, else in `fallback`. A scene load calls it so a popup's texts decode with the rest of its
// pictures.
void noteLocalizedPictures(const std::vector<std::shared_ptr<SceneObject>>& roots, Resources& store,
                           const std::string& locale, const std::string& fallback);

// The content linter's check: every LocalizedImage of `scene` (its objects and templates) has its picture in
// each of `locales` (codes). Calls `report` once per text missing somewhere, naming `sceneFile`, the object,
// the text and the first locale without it; returns the number of findings.
int checkLocalizedImages(const BuiltScene& scene, const std::string& sceneFile,
                         const std::vector<std::string>& locales, const Resources& pictures,
                         const std::function<void(const std::string&)>& report);

// Registers "LocalizedImage" with its authored fields.
void registerLocalizedImage(ComponentRegistry& registry);

}  // namespace engine
