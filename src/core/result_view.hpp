// What the photo needs of the screen it photographs: the result's own buttons out of the picture while it is
// taken, and back once the photo panel closes. The salon controller is one; the photo finds it as a component
// of the object its "MainGameManager" field names, so the photo needs nothing of the salon's headers.
//
//   auto& view = manager.requireComponent<ResultView>();
//   view.hideResult();   // ... the capture ...   view.showResult();
#pragma once

namespace nail {

class ResultView {
 public:
  // Shows the result's buttons and effects again.
  virtual void showResult() = 0;
  // Hides them (a photo is about to be taken).
  virtual void hideResult() = 0;

 protected:
  ~ResultView() = default;
};

}  // namespace nail
