/*
 * Records what is done to a hand's nails as a bounded log of brush, stamp, bead and bead-count
 * events, and rebuilds the hand from it. The log is a ring: once full, each new event first folds
 * the oldest into a start state, so start state plus remaining events still describe the whole
 * history. Folding and replaying share HandReplay::apply, which keeps the two in agreement.
 * snapshot() copies the start state and the events in order, and a HandReplay begins from that
 * state and applies events up to the index asked for.
 */
#include "core/hand_history.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/paint.hpp"

namespace nail {

namespace {

// The limit for distinct tips, and separately for distinct shapes.
constexpr std::size_t kPictureTable = 16;

// Pictures are matched by pointer, not by content. Entries are never removed, so an index stays
// valid. The search runs before the room test: with 16 entries held, a known picture still gets
// its index while a seventeenth gets -1, as does a null one.
int indexIn(std::vector<engine::PictureRef>& table, const engine::PictureRef& picture) {
  if (!picture) return -1;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].get() == picture.get()) return static_cast<int>(i);
  if (table.size() >= kPictureTable) return -1;
  table.push_back(picture);  // within the room reserved at construction
  return static_cast<int>(table.size()) - 1;
}

// The result points at the image but shares ownership of the picture, so a snapshot keeps the
// picture alive without copying pixels.
std::shared_ptr<const engine::Image> imageOf(const engine::PictureRef& picture) {
  if (!picture) return nullptr;
  return std::shared_ptr<const engine::Image>(picture, &picture->image());
}

}  // namespace

// --- Replay

HandReplay::HandReplay(std::shared_ptr<const HandHistorySnapshot> history) : history_(std::move(history)) {
  if (!history_) throw std::invalid_argument("a replay needs a history");
  for (int i = 0; i < kHistoryNails; ++i) {
    const auto n = static_cast<std::size_t>(i);
    const engine::Image* bare = history_->nails[n].get();
    // Start layers exist only after something was folded; before that each nail starts from a new
    // layer of its own size. A nail without an image gets no layer, and apply skips its stamps.
    if (!history_->startLayers[n].empty())
      layers_[n] = history_->startLayers[n];
    else if (bare)
      layers_[n] = engine::Image(bare->width(), bare->height());
  }
  beads_ = history_->startBeads;
  beadCounts_ = history_->startBeadCounts;
  // The Brush event behind the first remaining stamps may have been folded away, so the brush must
  // come from the start state too.
  brush_ = history_->startBrush;
}

// Moves forward only: after advanceTo(10), advanceTo(25) applies events 10 to 24, and a smaller
// end does nothing. Going back takes a new replay.
void HandReplay::advanceTo(std::size_t end) {
  end = std::min(end, history_->events.size());
  for (; next_ < end; ++next_)
    apply(history_->events[next_], *history_, layers_, beads_, beadCounts_, brush_, mask_, maskWidth_,
          maskBrush_);
}

// Works only on the state passed in, so the recorder can run it on its start state and a replay on
// its own layers.
void HandReplay::apply(const HandEvent& e, const HandHistorySnapshot& tables,
                       std::array<engine::Image, kHistoryNails>& layers,
                       std::array<std::array<BeadState, kHistoryBeads>, kHistoryNails>& beads,
                       std::array<int, kHistoryNails>& beadCounts, BrushState& brush,
                       std::vector<float>& mask, int& maskWidth, BrushState& maskBrush) {
  if (e.nail >= kHistoryNails) return;
  const auto n = static_cast<std::size_t>(e.nail);
  switch (e.kind) {
    case HandEvent::Kind::Brush:
      brush = {
          .colour = {e.v[0], e.v[1], e.v[2], e.v[3]}, .size = e.v[4], .erase = e.flag != 0, .tip = e.index};
      break;
    case HandEvent::Kind::Stamp: {
      const engine::Image* bare = tables.nails[n].get();
      if (!bare || layers[n].empty()) break;
      // The mask depends on size and tip alone, so a run of stamps reuses it. Colour and erase go
      // to stampLayer each time and need no rebuild.
      if (maskBrush.size != brush.size || maskBrush.tip != brush.tip) {
        // An index of -1, or one past the table, gives a null tip.
        const engine::Image* tip = brush.tip >= 0 && static_cast<std::size_t>(brush.tip) < tables.tips.size()
                                       ? tables.tips[static_cast<std::size_t>(brush.tip)].get()
                                       : nullptr;
        engine::buildStampMask(tip, brush.size * engine::PaintBrush::kPixelsPerSize, mask, maskWidth);
        maskBrush = brush;
      }
      engine::stampLayer(layers[n], *bare, mask, maskWidth, brush.colour, brush.erase, {e.v[0], e.v[1]},
                         e.v[2]);
      break;
    }
    case HandEvent::Kind::Bead:
      if (e.slot < kHistoryBeads)
        beads[n][e.slot] = {.x = e.v[0],
                            .y = e.v[1],
                            .degrees = e.v[2],
                            .scaleX = e.v[3],
                            .scaleY = e.v[4],
                            .colour = {e.v[5], e.v[6], e.v[7], e.v[8]},
                            .shape = e.index};
      break;
    case HandEvent::Kind::BeadCount:
      // A BeadCount event carries its count in slot.
      beadCounts[n] = std::min<int>(e.slot, kHistoryBeads);
      break;
  }
}

// --- Recording

HandHistory::HandHistory(std::array<std::shared_ptr<const engine::Image>, kHistoryNails> nails,
                         std::size_t capacityBytes) {
  tables_.nails = std::move(nails);
  std::size_t layerBytes = 0;
  // Sets aside four bytes per pixel for the start layers a later fold will create; a 128 by 128
  // nail takes 65,536 bytes. The log gets what is left.
  for (const auto& nail : tables_.nails)
    if (nail)
      layerBytes += static_cast<std::size_t>(nail->width()) * static_cast<std::size_t>(nail->height()) * 4;
  const std::size_t bound = std::min(capacityBytes, kMaxBytes);
  // Guarantees at least 64 events and keeps the unsigned subtraction below from wrapping.
  if (bound <= layerBytes + 64 * sizeof(HandEvent))
    throw std::invalid_argument("a hand history's bound leaves no room for its log");
  capacity_ = (bound - layerBytes) / sizeof(HandEvent);
  // Made once; its pages are touched only as the log fills.
  log_.reserve(capacity_);
  tips_.reserve(kPictureTable);
  tables_.tips.reserve(kPictureTable);  // the fold lays the log with these
  shapes_.reserve(kPictureTable);
  mask_.reserve(64 * 64);
}

int HandHistory::tipIndex(const engine::PictureRef& tip) {
  return indexIn(tips_, tip);
}

int HandHistory::shapeIndex(const engine::PictureRef& shape) {
  return indexIn(shapes_, shape);
}

// Counts the log at full capacity however few events it holds. Start layers add to the sum from
// the first fold on.
std::size_t HandHistory::bytes() const {
  std::size_t total = capacity_ * sizeof(HandEvent);
  for (const engine::Image& layer : tables_.startLayers)
    total += layer.bytes().size();
  return total;
}

void HandHistory::append(const HandEvent& event) {
  if (log_.size() < capacity_) {
    log_.push_back(event);  // within the room made at construction
    return;
  }
  // The fold reads the slot at head_, so it must come before the overwrite. With a capacity of
  // 100, event 101 folds slot 0, takes its place and moves head_ to 1.
  foldOldest();
  log_[head_] = event;
  head_ = (head_ + 1) % capacity_;
}

void HandHistory::foldOldest() {
  HandHistorySnapshot& t = tables_;
  // Only the first fold makes the blank layers; making them again would wipe the stamps already
  // folded in.
  if (folded_ == 0)
    for (int i = 0; i < kHistoryNails; ++i) {
      const auto n = static_cast<std::size_t>(i);
      // Made once, at the nails' size, within the bound.
      if (t.nails[n]) t.startLayers[n] = engine::Image(t.nails[n]->width(), t.nails[n]->height());
    }
  // The replay reads the tips as images; the table follows the tips seen so far (its room is made).
  while (t.tips.size() < tips_.size())
    t.tips.push_back(imageOf(tips_[t.tips.size()]));
  HandReplay::apply(log_[head_], t, t.startLayers, t.startBeads, t.startBeadCounts, t.startBrush, mask_,
                    maskWidth_, maskBrush_);
  ++folded_;
}

void HandHistory::stamp(int nail, engine::Vec2 point, float pressure, const BrushState& brush) {
  if (nail < 0 || nail >= kHistoryNails || !tables_.nails[static_cast<std::size_t>(nail)]) return;
  // A brush is logged only when it differs from the last one logged, and before the stamp that
  // uses it: 50 stamps with one brush make 51 events.
  if (!haveBrush_ || brush != lastBrush_) {
    // Nail 0 is only a filler that passes the range check in apply. The order of the values must
    // match how apply unpacks them.
    append({.kind = HandEvent::Kind::Brush,
            .nail = 0,
            .slot = 0,
            .flag = static_cast<std::uint8_t>(brush.erase ? 1 : 0),
            .index = static_cast<std::int16_t>(brush.tip),
            .v = {brush.colour.r, brush.colour.g, brush.colour.b, brush.colour.a, brush.size, 0, 0, 0, 0}});
    lastBrush_ = brush;
    haveBrush_ = true;
  }
  append({.kind = HandEvent::Kind::Stamp,
          .nail = static_cast<std::uint8_t>(nail),
          .slot = 0,
          .flag = 0,
          .index = 0,
          .v = {point.x, point.y, pressure, 0, 0, 0, 0, 0, 0}});
}

void HandHistory::bead(int nail, int slot, const BeadState& s) {
  if (nail < 0 || nail >= kHistoryNails || slot < 0 || slot >= kHistoryBeads) return;
  append({.kind = HandEvent::Kind::Bead,
          .nail = static_cast<std::uint8_t>(nail),
          .slot = static_cast<std::uint8_t>(slot),
          .flag = 0,
          .index = static_cast<std::int16_t>(s.shape),
          .v = {s.x, s.y, s.degrees, s.scaleX, s.scaleY, s.colour.r, s.colour.g, s.colour.b, s.colour.a}});
  // Kept beside the log, so the last state can be read without a replay, even after its event was
  // folded.
  recordedBeads_[static_cast<std::size_t>(nail)][static_cast<std::size_t>(slot)] = s;
}

void HandHistory::beadCount(int nail, int count) {
  if (nail < 0 || nail >= kHistoryNails) return;
  // Clamped before both uses, so the log and the remembered count agree; -2 becomes 0.
  count = std::clamp(count, 0, kHistoryBeads);
  append({.kind = HandEvent::Kind::BeadCount,
          .nail = static_cast<std::uint8_t>(nail),
          .slot = static_cast<std::uint8_t>(count),
          .flag = 0,
          .index = 0,
          .v = {}});
  recordedCounts_[static_cast<std::size_t>(nail)] = count;
}

// A bad index throws std::out_of_range, a negative one included, since the cast makes it huge.
// bead() ignores such an index instead.
const BeadState& HandHistory::recordedBead(int nail, int slot) const {
  return recordedBeads_.at(static_cast<std::size_t>(nail)).at(static_cast<std::size_t>(slot));
}

int HandHistory::recordedBeadCount(int nail) const {
  return recordedCounts_.at(static_cast<std::size_t>(nail));
}

std::shared_ptr<const HandHistorySnapshot> HandHistory::snapshot() const {
  auto copy = std::make_shared<HandHistorySnapshot>(tables_);
  // The copied tip table reaches only as far as the last fold needed, so it is rebuilt from all
  // tips seen, in the same order as their indices.
  copy->tips.clear();
  for (const engine::PictureRef& tip : tips_)
    copy->tips.push_back(imageOf(tip));
  for (const engine::PictureRef& shape : shapes_)
    copy->shapes.push_back(imageOf(shape));
  // Oldest first: from the ring's head once it has come round.
  copy->events.reserve(log_.size());
  copy->events.insert(copy->events.end(), log_.begin() + static_cast<std::ptrdiff_t>(head_), log_.end());
  copy->events.insert(copy->events.end(), log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(head_));
  return copy;
}

}  // namespace nail
