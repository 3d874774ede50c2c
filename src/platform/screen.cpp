/*
 * Keeps the frame size, which changes by two routes that meet in change(): a game request is
 * checked at once but waits in pending_ until applyPendingResolution(), while setSize() takes
 * effect immediately.
 */
#include "platform/screen.hpp"

#include <stdexcept>
#include <string>

#include "platform/trace.hpp"

namespace engine {

namespace {

void checkSize(const char* what, PixelSize size) {
  if (size.w < 1 || size.h < 1 || size.w > Screen::kMaxSide || size.h > Screen::kMaxSide)
    throw std::invalid_argument(std::string(what) + " " + std::to_string(size.w) + " x " +
                                std::to_string(size.h) + " is outside 1 .. " +
                                std::to_string(Screen::kMaxSide) + " pixels per side");
}

}  // namespace

Screen::Screen(Trace* trace, PixelSize size) : trace_(trace), size_(size) {
  checkSize("screen size", size);
}

void Screen::requestResolution(int width, int height) {
  // Throws before pending_ is touched, so a refused request leaves an earlier one waiting.
  checkSize("requested resolution", {width, height});
  pending_ = PixelSize{width, height};
}

void Screen::applyPendingResolution() {
  if (!pending_) return;
  const PixelSize size = *pending_;
  pending_.reset();
  change(size);
}

void Screen::setSize(PixelSize size) {
  checkSize("screen size", size);
  if (size == size_) return;
  // Counted after the equality test, so a repeated size leaves the count alone.
  ++resizes_;
  change(size);
}

void Screen::change(PixelSize size) {
  if (size == size_) return;
  size_ = size;
  if (trace_) trace_->screen(size.w, size.h);
}

}  // namespace engine
