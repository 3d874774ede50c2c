#include "core/locale_dropdown.hpp"

#include <string>
#include <vector>

#include "platform/localization.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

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
  list.listeners.push_back([self](int index) {
    if (LocaleDropdown* me = self.get()) me->LocaleSelected(index);
  });
}

void LocaleDropdown::LocaleSelected(int index) {
  runtime().localization().select(index);
}

void registerLocaleDropdown(engine::ComponentRegistry& registry) {
  registry.define<LocaleDropdown>("LocaleDropdown")
      .field("dropdown", &LocaleDropdown::dropdown)
      .op("LocaleSelected", &LocaleDropdown::LocaleSelected);
}

}  // namespace nail
