// The language choice on the settings popup: a dropdown of the available locales by their display names.
//
//   {"type": "LocaleDropdown", "dropdown": "Settings/LanguageList"}     // a Dropdown's object
//
// Before its first frame it fills the dropdown with one option per available locale, in list order, shows the
// selected locale as the dropdown's value (0 when none is selected) and only then listens, so setting it up
// selects nothing. Picking an option selects that locale and keeps its index, in GameManager.LanguageIdx and
// in the preference "LanguageIdx", which the next run starts in (GameManager).
//
// The engine draws no text, so while the list is open each row gets a child "Name" showing the picture of
// that locale's own name ("Text/<code>/settings.languageName", drawn by the build), scaled by `nameScale`.
// The closed box shows the selected one's with a LocalizedImage of the same text.
#pragma once

#include "platform/dropdown.hpp"
#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class LocaleDropdown : public engine::Component {
 public:
  engine::Handle<engine::Dropdown> dropdown;
  // Scale of the name pictures on the rows.
  float nameScale = 0.7f;

  // The text whose picture names each row's locale.
  static constexpr const char* kNameText = "settings.languageName";

  // Selects the available locale at `index` (the dropdown's value-changed listener). Throws AccessError
  // outside the list.
  void LocaleSelected(int index);

 protected:
  void onStart() override;
  void onUpdate() override;
};

// Registers LocaleDropdown with its field and operation.
void registerLocaleDropdown(engine::ComponentRegistry& registry);

}  // namespace nail
