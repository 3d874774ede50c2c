// Keeps the salon's hand history for the time-lapse: hears every stamp the paint lays on a nail (with the
// brush it was laid with) and, once a frame, notes each bead that changed since the last frame. It makes the
// time-lapse's scene when the photo is taken: the frame drawn again without the nails and beads, the hand's
// area of both frames, and where the nails lie in it.
//
//   recorder_ = std::make_unique<HandRecorder>(salon);   // on the salon's start, the nails set up
//   recorder_->noteBeads();                              // every frame
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "core/hand_history.hpp"
#include "core/timelapse.hpp"
#include "platform/handle.hpp"
#include "platform/paint.hpp"
#include "platform/sprite.hpp"

namespace nail {

class MainGameScript;

class HandRecorder : public engine::StampListener {
 public:
  // Listens to the run's paint from now on; the salon's nails (ImageNails) must be set up.
  explicit HandRecorder(MainGameScript& salon);
  ~HandRecorder();
  HandRecorder(const HandRecorder&) = delete;
  HandRecorder& operator=(const HandRecorder&) = delete;

  void onStamp(const engine::PaintSurface& surface, engine::Vec2 point, float pressure,
               const engine::PaintBrush& brush, engine::PaintTool tool) override;
  // Records the beads that changed (moved, turned, resized, recoloured, added, removed, restacked).
  void noteBeads();
  const HandHistory& history() const { return history_; }

  // See TimelapseSource::takeTimelapseScene.
  std::optional<TimelapseScene> takeScene(engine::Renderer& renderer, const engine::Image& frame);

 private:
  static std::array<std::shared_ptr<const engine::Image>, kHistoryNails> bareNails(MainGameScript& salon);

  MainGameScript& salon_;
  engine::PaintCoordinator& paint_;  // a runtime service: outlives the scene
  std::array<engine::Handle<engine::PaintSurface>, kHistoryNails> surfaces_;
  HandHistory history_;
};

}  // namespace nail
