// What happened to each nail while the player worked on it, kept for the time-lapse: the stamps of every
// stroke with the brush they were laid with (tip, colour, size, tool), and each bead's state whenever it
// changed (added, moved, recoloured, turned, resized, removed, restacked). The log lives in one block made
// when the history is, so recording calls no heap; it holds at most kMaxBytes with the nails' starting
// layers, however long the player works: once the block is full it runs as a ring, each new entry laying the
// oldest onto those starting layers (made at the first) in its place, so recording costs the same every
// frame, and a very long session's time-lapse starts from a later state of its work rather than from nothing
// (its first frame still shows the bare hand).
//
//   HandHistory history(bareNails);                      // the five bare nail pictures
//   brushState.tip = history.tipIndex(brush.tip());
//   history.stamp(nail, {x, y}, pressure, brushState);   // as the paint lands
//   history.bead(nail, slot, beadState); history.beadCount(nail, n);
//   HandReplay replay(history.snapshot());  replay.advanceTo(k);  replay.layer(nail) ...
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/image.hpp"
#include "platform/math.hpp"
#include "platform/resources.hpp"

namespace nail {

inline constexpr int kHistoryNails = 5;
inline constexpr int kHistoryBeads = 10;

// The brush a stamp was laid with. `tip` indexes the history's tip pictures (-1: the round tip).
struct BrushState {
  engine::Color colour{0, 0, 0, 1};
  float size = 1;
  bool erase = false;
  int tip = -1;
  friend bool operator==(const BrushState&, const BrushState&) = default;
};

// One bead as it lies on its nail: local position (world units of the nail, y up), turn in degrees
// (counter-clockwise), local scale, tint, and its shape picture (an index into the history's shapes).
struct BeadState {
  float x = 0, y = 0, degrees = 0, scaleX = 1, scaleY = 1;
  engine::Color colour{};
  int shape = -1;
  friend bool operator==(const BeadState&, const BeadState&) = default;
};

// One entry of the log. Trivial, so that the log's block is not written until it fills (its pages cost
// nothing before); make one with braces, which zero what is not named.
struct HandEvent {
  enum class Kind : std::uint8_t { Brush, Stamp, Bead, BeadCount };
  Kind kind;
  std::uint8_t nail;
  std::uint8_t slot;   // Bead: the stacking index; BeadCount: the count
  std::uint8_t flag;   // Brush: erase
  std::int16_t index;  // Brush: tip (-1: round); Bead: shape (-1: none)
  // Brush: r, g, b, a, size; Stamp: x, y, pressure; Bead: x, y, degrees, scale x, scale y, r, g, b, a.
  std::array<float, 9> v;
};
static_assert(std::is_trivially_default_constructible_v<HandEvent>);

// What the frames start from and the log after it: a copy the frame maker owns, away from the frame.
struct HandHistorySnapshot {
  std::array<std::shared_ptr<const engine::Image>, kHistoryNails> nails;  // bare nail pictures
  std::vector<std::shared_ptr<const engine::Image>> tips;
  std::vector<std::shared_ptr<const engine::Image>> shapes;
  // The state the log starts from: the layers the older entries were laid onto (empty: bare), the beads.
  std::array<engine::Image, kHistoryNails> startLayers;
  std::array<std::array<BeadState, kHistoryBeads>, kHistoryNails> startBeads{};
  std::array<int, kHistoryNails> startBeadCounts{};
  BrushState startBrush;
  std::vector<HandEvent> events;
};

// Plays a history forward: the nails' paint layers and beads after its first k entries.
class HandReplay {
 public:
  explicit HandReplay(std::shared_ptr<const HandHistorySnapshot> history);
  // Applies entries up to (not including) `end`; never goes back.
  void advanceTo(std::size_t end);
  std::size_t position() const { return next_; }
  // Nail i's paint layer (its bare picture's size; empty when the nail has no picture).
  const engine::Image& layer(int nail) const { return layers_.at(static_cast<std::size_t>(nail)); }
  int beadCount(int nail) const { return beadCounts_.at(static_cast<std::size_t>(nail)); }
  const BeadState& bead(int nail, int slot) const {
    return beads_.at(static_cast<std::size_t>(nail)).at(static_cast<std::size_t>(slot));
  }
  // Lays one entry on `layers`, `beads` and the brush (the history's own folding uses this too).
  static void apply(const HandEvent& event, const HandHistorySnapshot& tables,
                    std::array<engine::Image, kHistoryNails>& layers,
                    std::array<std::array<BeadState, kHistoryBeads>, kHistoryNails>& beads,
                    std::array<int, kHistoryNails>& beadCounts, BrushState& brush, std::vector<float>& mask,
                    int& maskWidth, BrushState& maskBrush);

 private:
  std::shared_ptr<const HandHistorySnapshot> history_;
  std::size_t next_ = 0;
  std::array<engine::Image, kHistoryNails> layers_;
  std::array<std::array<BeadState, kHistoryBeads>, kHistoryNails> beads_{};
  std::array<int, kHistoryNails> beadCounts_{};
  BrushState brush_;
  std::vector<float> mask_;
  int maskWidth_ = 0;
  BrushState maskBrush_{.size = -1};
};

class HandHistory {
 public:
  // The bound on the log and the nails' starting layers together.
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

  // `nails`: the bare nail pictures (an entry may be null: that nail records nothing); `capacityBytes`
  // (tests) may bound the log below kMaxBytes.
  explicit HandHistory(std::array<std::shared_ptr<const engine::Image>, kHistoryNails> nails,
                       std::size_t capacityBytes = kMaxBytes);

  // Index of a brush tip or bead shape picture, added on first sight (a handful each: the tables are made
  // with room for 16, and a 17th picture is refused with -1, which records the round tip / no shape).
  int tipIndex(const engine::PictureRef& tip);
  int shapeIndex(const engine::PictureRef& shape);

  // A stamp laid on `nail` at layer pixel `point` with `brush`.
  void stamp(int nail, engine::Vec2 point, float pressure, const BrushState& brush);
  // Bead `slot` of `nail` is now `state`; the nail holds `count` beads (the ones past it are gone).
  void bead(int nail, int slot, const BeadState& state);
  void beadCount(int nail, int count);
  // What the beads of a nail were last recorded as (to see what changed).
  const BeadState& recordedBead(int nail, int slot) const;
  int recordedBeadCount(int nail) const;

  // Entries in the log now, entries the log holds at most, and how many were folded into the start.
  std::size_t size() const { return log_.size(); }
  std::size_t capacity() const { return capacity_; }
  std::size_t folded() const { return folded_; }
  // Bytes the history holds: the log's block and the starting layers made by folding.
  std::size_t bytes() const;
  // True when nothing was recorded.
  bool empty() const { return log_.empty() && folded_ == 0; }

  // A copy of everything, for the frame maker (made when the time-lapse is asked for, not per frame).
  std::shared_ptr<const HandHistorySnapshot> snapshot() const;

 private:
  void append(const HandEvent& event);
  // Lays the oldest entry onto the starting layers; the next entry takes its place.
  void foldOldest();

  HandHistorySnapshot tables_;  // the bare nails and the start state; its `events` and tables stay empty
  std::vector<engine::PictureRef> tips_, shapes_;
  std::vector<HandEvent> log_;  // room for capacity_ entries made at once; never grows past it
  std::size_t capacity_ = 0;
  std::size_t folded_ = 0;
  std::size_t head_ = 0;  // the oldest entry once the log is full
  // The brush the log's last entry set, so a stamp records a brush entry only when it changed.
  BrushState lastBrush_;
  bool haveBrush_ = false;
  std::array<std::array<BeadState, kHistoryBeads>, kHistoryNails> recordedBeads_{};
  std::array<int, kHistoryNails> recordedCounts_{};
  // The fold's replay scratch.
  std::vector<float> mask_;
  int maskWidth_ = 0;
  BrushState maskBrush_{.size = -1};
};

}  // namespace nail
