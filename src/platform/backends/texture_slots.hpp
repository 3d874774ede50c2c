// The table behind a drawing device's TextureHandles: each texture sits in a slot, named by the slot's index
// and its generation, which goes up when the texture is destroyed. So a handle kept past its texture's end
// reads as none (find gives nullptr), even once its slot holds another texture.
//
//   engine::TextureSlots<GLuint> textures;                                  // what the device keeps of each
//   const engine::TextureHandle handle = textures.add(name, {64, 32});      // a freed slot first
//   const auto& slot = textures.require("drawQuad", handle);               // throws for none or stale
//   glBindTexture(GL_TEXTURE_2D, slot.texture);                             // slot.size: {64, 32}
//   auto& updated = textures.requireUpdate(handle, image, area);           // and the update's own checks
//   textures.remove(handle);                  // the Texture is destroyed; `handle` reads as none from now on
//
// The table owns each Texture and destroys it on remove: an RAII one frees its resource then; a plain name
// (a GL texture) is deleted by the device first. Adding to a table whose freed slots are enough for it
// allocates nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/backends/device_checks.hpp"
#include "platform/image.hpp"
#include "platform/render_device.hpp"

namespace engine {

template <typename Texture>
class TextureSlots {
 public:
  // A live texture: what the device keeps of it, and its size in pixels.
  struct Slot {
    Texture texture;
    PixelSize size;
  };

  // Keeps `texture` of `size` pixels in the slot freed last, else in a new one; returns its handle.
  TextureHandle add(Texture texture, PixelSize size) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(entries_.size());
      entries_.emplace_back();
    }
    Entry& entry = entries_[index];
    entry.slot.emplace(Slot{std::move(texture), size});
    return {index, entry.generation};
  }

  // The live slot `handle` names; nullptr for none, for a stale handle and for one this table never gave.
  const Slot* find(TextureHandle handle) const {
    if (handle.isNone() || handle.index >= entries_.size()) return nullptr;
    const Entry& entry = entries_[handle.index];
    return entry.slot && entry.generation == handle.generation ? &*entry.slot : nullptr;
  }
  Slot* find(TextureHandle handle) { return const_cast<Slot*>(std::as_const(*this).find(handle)); }

  bool isValid(TextureHandle handle) const { return find(handle) != nullptr; }

  // The texture's size in pixels; nullopt when `handle` names none.
  std::optional<PixelSize> size(TextureHandle handle) const {
    const Slot* slot = find(handle);
    if (slot == nullptr) return std::nullopt;
    return slot->size;
  }

  // The live slot `handle` names, for `operation`; throws std::invalid_argument saying the handle is none or
  // stale.
  const Slot& require(const char* operation, TextureHandle handle) const {
    const Slot* slot = find(handle);
    if (slot == nullptr) throwNoTexture(operation, handle);
    return *slot;
  }
  Slot& require(const char* operation, TextureHandle handle) {
    return const_cast<Slot&>(std::as_const(*this).require(operation, handle));
  }

  // The slot updateTexture(handle, image, area) writes into: throws std::invalid_argument for a handle that
  // names none, an image of another size than the texture, and an area not inside it.
  Slot& requireUpdate(TextureHandle handle, const Image& image, PixelRect area) {
    Slot& slot = require("updateTexture", handle);
    checkTextureUpdate(image, area, slot.size);
    return slot;
  }

  // Destroys the texture `handle` names and frees its slot for the next add, under a new generation; false,
  // and nothing done, when `handle` names none (a stale handle never frees its slot's new texture).
  bool remove(TextureHandle handle) {
    if (find(handle) == nullptr) return false;
    Entry& entry = entries_[handle.index];
    entry.slot.reset();
    // Generation 0 means none, so wrap past it.
    if (++entry.generation == 0) entry.generation = 1;
    free_.push_back(handle.index);
    return true;
  }

  // Calls visit(handle, slot) for each live texture in slot order; visit may remove the texture it is given
  // (its slot is gone then).
  template <typename Visit>
  void forEach(Visit&& visit) {
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].slot) visit(TextureHandle{i, entries_[i].generation}, *entries_[i].slot);
  }

 private:
  struct Entry {
    std::optional<Slot> slot;      // empty while free
    std::uint32_t generation = 1;  // of the slot's texture now, or of its next one while free
  };

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;  // indices of free entries, the one freed last at the back
};

}  // namespace engine
