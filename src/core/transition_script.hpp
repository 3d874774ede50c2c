// The tiled transition: a fill covers the screen with picture tiles in shuffled order, a few at a time; then
// a scene is loaded behind them or a callback rearranges the current one; a reveal hides them again in
// exactly the reverse order and reports the end.
//
//   auto& t = Singleton<TransitionScript>::Instance(runtime());
//   t.SetCallback(nullptr);
//   t.SetEndCallback(nullptr);
//   if (t.getTransitionMode() == 1) t.startTransition(TransitionKind::Reveal, "");  // revealing a new scene
//   t.startTransition(TransitionKind::Fill, "MainMenu2Scene");                      // cover, wait 0.1 s,
//   load
//
// The service, its overlay canvas and the tiles survive scene loads; tiles are clones of the `tileObject`
// template under the overlay. Each step is a "transition" event in the trace, its "phase" one of "fill"
// (started covering), "covered", "reveal" (started uncovering), "clear" (every tile gone) and "dropped" (a
// fill given up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/singleton.hpp"
#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

// What startTransition does, with the values TransitionDirect stores for the first two.
enum class TransitionKind {
  Fill = 0,    // cover the screen with tiles, then load the named scene or call back
  Reveal = 1,  // take the tiles away in the reverse order, then call back
  Load = 2,    // load the named scene at once, without tiles
};

class TransitionScript : public Singleton<TransitionScript> {
 public:
  // Tiles show one of kTileDigits pictures, chosen at random: tilePath(1) .. tilePath(kTileDigits).
  static constexpr int kTileDigits = 2;
  // The picture of tile `digit`: "Transition1", "Transition2".
  static std::string tilePath(int digit);
  // The service's own delegate: no argument, no result. Bind controller methods with methodCallback.
  using Callback = std::function<void()>;

  // Called when a fill without a scene name has covered the screen; none when empty.
  Callback callback;
  // Called when a reveal has removed every tile; none when empty.
  Callback endcallback;
  // The full-screen overlay drawn above the scenes, parent of every tile (authored).
  engine::Handle<engine::Canvas> mCanvas;
  // The tile template: a UI image whose size is one tile's (authored).
  engine::TemplateRef tileObject;
  // Position of every tile of the current grid in the overlay's world space, by tile number.
  std::vector<engine::Vec2> ImagePos;
  // Creation order: a permutation of the tile numbers 0 .. maxCount-1.
  std::vector<int> listShuffle;
  // The tiles created by the fills since the last completed reveal, in creation order (scene-owned).
  std::vector<engine::ObjectHandle> listImg;
  // A fill or a reveal is running.
  bool bTransition = false;
  // 1 while the screen is covered and waits for a reveal, else 0.
  int TransitionMode = 0;
  // Direction of the running effect: 0 fill, 1 reveal.
  int TransitionDirect = 0;
  // Seconds of game time left until the next step.
  float createTime = 0;
  // Number of tiles of the current grid; 60 until the first grid is built.
  int maxCount = 60;
  // Fill: next position in listShuffle. Reveal: index in listImg of the next tile to hide.
  int currentIdx = 0;
  // Scene to load when the fill completes; empty means none.
  std::string sceneName;

  // Stores the fill-complete callback (or none).
  void SetCallback(Callback cal);
  // Stores the reveal-complete callback (or none).
  void SetEndCallback(Callback cal);
  // Stores `sceneName`, then starts a fill on a new grid, a reveal, or loads the scene at once without tiles.
  void startTransition(TransitionKind kind, const std::string& sceneName);
  // Whether a fill or a reveal is running (a fill left by an earlier scene is not: it is dropped).
  bool getTransition() const { return bTransition && !leftByEarlierScene(); }
  // 1 while the screen is covered, else 0.
  int getTransitionMode() const { return TransitionMode; }

  // Builds the grid for the part of the overlay the main camera shows (all of it without a main camera),
  // its scale and the template's size: ImagePos, listShuffle, maxCount. Throws AccessError naming the field
  // (leaving an empty grid) without an overlay or a template with a UIRect and an Image.
  void createPos();
  // The same for an overlay of `size` units with `scale` (units to world) and tiles of `tile` units. Throws
  // AccessError (leaving an empty grid) for sizes that cannot be tiled: not finite, a tile of no size.
  void createPos(engine::Vec2 size, engine::Vec2 tile, engine::Vec2 scale);

 protected:
  // Asks for every tile picture, so the load it is created in decodes them ahead of the first fill.
  void onCreate() override;
  // One step of the running fill or reveal, when its time has come.
  void onUpdate() override;

 private:
  // A fill without a scene to load lays out the scene that started it, through that scene's callback. When
  // another scene has been loaded since (a reload without the transition), it is not that scene's any more.
  bool leftByEarlierScene() const;
  // Ends such a fill: its tiles go, the screen counts as uncovered.
  void dropFill();
  void fillStep(int batch);
  void revealStep(int batch);
  // The tile picture of `digit`; none when it is absent or cannot be read.
  engine::PictureRef tilePicture(int digit);
  // Waits 0.1 s with the screen covered, then requests the load of sceneName.
  engine::TimedRoutine changeScene();

  // The run's scene load count when the running fill started.
  std::uint64_t fillStartedInLoad_ = 0;
};

// Registers TransitionScript with its authored fields.
void registerTransitionScript(engine::ComponentRegistry& registry);

}  // namespace nail
