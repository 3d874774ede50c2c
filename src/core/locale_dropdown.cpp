#include "core/locale_dropdown.hpp"

#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "platform/errors.hpp"
#include "platform/localization.hpp"
#include "platform/localized_image.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"

namespace nail {

void LocaleDropdown::onStart() {
  engine::Localization& localization = runtime().localization();
  const auto& locales = localization.availableLocales();
  std::vector<std::string> options;
  int selected = 0;
  for (std::size_t i = 0; i < locales.size(); ++i) {
    options.push_back(localization.displayName(static_cast<int>(i)));
    if (static_cast<int>(i) == localization.selectedIndex()) selected = static_cast<int>(i);
  }
  engine::Dropdown& list = *dropdown;
  list.setOptions(std::move(options));
  if (!list.options.empty()) list.setValue(selected);
  // After the value, so that setting it up does not select anything.
  engine::Handle<LocaleDropdown> self = engine::handleOf(this);
  // The listener is stored in the dropdown, so it holds a handle and does nothing once this
  // component is gone.
  list.listeners.push_back([self](int index) {
    if (LocaleDropdown* me = self.get()) me->LocaleSelected(index);
  });
}

void LocaleDropdown::onUpdate() {
  engine::Dropdown* list = dropdown.get();
  if (!list || !list->isOpen()) return;
  // The dropdown makes its rows "Item 0" .. "Item n-1" when it opens and drops them when it closes, so a
  // row without its name is a new one.
  const engine::Localization& localization = runtime().localization();
  const auto& locales = localization.availableLocales();
  engine::SceneObject& box = list->object();
  for (std::size_t c = 0; c < box.childCount(); ++c) {
    engine::SceneObject& row = box.child(c);
    const std::string prefix = "Item ";
    // A row that has a child was done in an earlier frame, so each row is filled once although
    // this runs every frame.
    if (row.name().rfind(prefix, 0) != 0 || row.childCount() > 0) continue;
    // "Item 3" gives 3, the locale's index.
    const int index = std::stoi(row.name().substr(prefix.size()));
    if (index < 0 || index >= static_cast<int>(locales.size())) continue;
    const std::string path = engine::LocalizedImage::picturePath(locales[index], kNameText);
    engine::PictureRef picture = runtime().resources().picture(path);
    // Thrown before the child is created; a "Name" left without its picture would make the row
    // count as done.
    if (!picture)
      throw engine::AccessError("LocaleDropdown: no picture " + path + " for the row of " + locales[index] +
                                " (settings.languageName missing from strings.json)");
    engine::SceneObject& name = runtime().createObject("Name", &row);
    // Rows hang from their top edge; the name goes in the middle.
    name.setLocalPosition({0, -list->itemSize.y / 2, 0});
    // Read when the row is filled, so a changed nameScale shows the next time the list opens.
    name.setLocalScale({nameScale, nameScale, 1});
    name.addComponent<engine::UIRect>();
    auto& image = name.addComponent<engine::UIImage>();
    image.raycastTarget = false;
    // Set before setNativeSize, which takes the size from the picture.
    image.sprite = std::move(picture);
    image.setNativeSize();
  }
}

void LocaleDropdown::LocaleSelected(int index) {
  // Throws outside the list, before anything is kept.
  runtime().localization().select(index);
  Singleton<GameManager>::Instance(runtime()).LanguageIdx = index;
  runtime().preferences().setInt(kLanguageIdxKey, index);
}

// Scene data refers to these strings, so renaming one breaks the content that uses it.
void registerLocaleDropdown(engine::ComponentRegistry& registry) {
  registry.define<LocaleDropdown>("LocaleDropdown")
      .field("dropdown", &LocaleDropdown::dropdown)
      .field("nameScale", &LocaleDropdown::nameScale)
      .op("LocaleSelected", &LocaleDropdown::LocaleSelected);
}

}  // namespace nail
