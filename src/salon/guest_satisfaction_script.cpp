#include "salon/guest_satisfaction_script.hpp"

#include <algorithm>
#include <string>

#include "core/game_manager.hpp"
#include "core/method_callback.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/stage_catalogue.hpp"
#include "core/stage_progress.hpp"
#include "core/transition_script.hpp"
#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void GuestSatisfactionScript::onCreate() {
  // Only a hint: a stage or skin that is not there is reported by the first frame, as always.
  try {
    const Stage& stage =
        StageCatalogue::of(runtime()).stage(Singleton<GameManager>::Instance(runtime()).GameStage);
    if (const engine::LocalizedImage* words = reaction.get()) words->notePicture(stage.reaction);
    if (engine::SkeletonView* guest = guestChar.get()) guest->notePictures(stage.guestSkin);
  } catch (const std::exception&) {
  }
}

void GuestSatisfactionScript::onStart() {
  engine::SkeletonView* guest = guestChar.get();
  if (!guest) throw engine::AccessError("GuestSatisfactionScript.guestChar is not set");
  const Stage& stage =
      StageCatalogue::of(runtime()).stage(Singleton<GameManager>::Instance(runtime()).GameStage);
  guest->setSkin(stage.guestSkin);
  // So the very first frame shows the new skin, not the set-up one.
  guest->setSlotsToSetupPose();
  guest->refresh();
  guest->setAnimation(0, "ending", true);
  if (engine::LocalizedImage* words = reaction.get()) words->setText(stage.reaction);
  // She cheers as she sees her nails, over the result's music that goes on playing.
  if (!cheer.empty()) Singleton<SoundManager>::Instance(runtime()).playEffect(cheer);
  showFinishedHand();
  // The stage selection's music starts with the fill that leaves; decoded while she cheers.
  Singleton<SoundManager>::Instance(runtime()).prepareMusic("shopbgm");

  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  transition.SetCallback(nullptr);
  transition.SetEndCallback(methodCallback(*this, &GuestSatisfactionScript::TransitionEndCallback));
  if (transition.getTransitionMode() == 1) transition.startTransition(TransitionKind::Reveal, "");
  startRoutine("delay", delay(kReactionSeconds));
}

void GuestSatisfactionScript::showFinishedHand() {
  const engine::PictureRef& hand = Singleton<GameManager>::Instance(runtime()).FinishedHand;
  engine::SceneObject* card = handCard.get();
  engine::SpriteRenderer* look = handLook.get();
  if (!hand || hand->width() == 0 || hand->height() == 0 || !card || !look) return;
  look->sprite = hand;
  const float fit = std::min(handSize.x / static_cast<float>(hand->width()),
                             handSize.y / static_cast<float>(hand->height()));
  look->object().setLocalScale({fit, fit, 1});
  card->setActive(true);
}

void GuestSatisfactionScript::TransitionEndCallback() {
  startRoutine("delay", delay(kReactionSeconds));
}

engine::TimedRoutine GuestSatisfactionScript::delay(float t) {
  co_await engine::WaitForSeconds{t};
  // A second wait (the reveal's) must not advance the stage again.
  if (finished_) co_return;
  finished_ = true;
  GameManager& game = Singleton<GameManager>::Instance(runtime());
  // The guest has seen her nails: the stage is finished, in this run and the next.
  markStageDone(runtime().preferences(), game.GameStage);
  if (game.GameStage < StageCatalogue::of(runtime()).lastStage()) {
    game.GameStage += 1;
    runtime().trace().event("stage", {{"value", game.GameStage}});
  }
  Singleton<TransitionScript>::Instance(runtime()).startTransition(TransitionKind::Fill, "MainMenu2Scene");
  Singleton<SoundManager>::Instance(runtime()).playMusic("shopbgm");
}

void registerGuestSatisfactionScript(engine::ComponentRegistry& registry) {
  registry.define<GuestSatisfactionScript>("GuestSatisfactionScript")
      .field("guestChar", &GuestSatisfactionScript::guestChar)
      .field("reaction", &GuestSatisfactionScript::reaction)
      .field("cheer", &GuestSatisfactionScript::cheer)
      .field("handCard", &GuestSatisfactionScript::handCard)
      .field("handLook", &GuestSatisfactionScript::handLook)
      .field("handSize", &GuestSatisfactionScript::handSize);
}

}  // namespace nail
