// The one-line caption that tells the player what the salon waits for: while a guide waits for a touch it
// shows the words authored for that guide's target ("FoamObject": "Pump the foam onto the hand"), while a
// work tray is open the words for the tray ("PopupManicure"), and it goes as soon as the guide is done or the
// tray closes. The guide runner and the trays' opening and closing drive it; each change is traced as
// `caption`.
//
//   {"name": "StepCaption", "active": false, "components": [{"type": "UIRect", "size": [1020, 120]},
//     {"type": "Image", "sprite": "MainGame/UI/CaptionPlate", "raycastTarget": false},
//     {"type": "StepCaption", "text": "caption.text",
//      "lines": [{"target": "FoamObject", "text": "care.foam"}, {"target": "MPos", "text":
//      "salon.chooseFinger"}]}],
//    "children": [{"name": "Text", "id": "caption.text", "components": [..., {"type": "LocalizedImage"}]}]}
#pragma once

#include <string>
#include <vector>

#include "platform/handle.hpp"
#include "platform/localized_image.hpp"
#include "platform/registry.hpp"
#include "platform/scene.hpp"

namespace nail {

// The words for one target: a node name of the care steps, the finger choice's prefix ("MPos") or a work
// tray's node ("PopupManicure", "PopupBeads").
struct CaptionLine {
  std::string target;
  std::string text;  // a text id of strings.json
};

class StepCaption : public engine::Component {
 public:
  // The words; their object lies on the caption's plate.
  engine::Handle<engine::LocalizedImage> text;
  // One line a target; a target without a line shows no caption.
  std::vector<CaptionLine> lines;

  // A guide now waits for `target`: its line shows (the object appears), or with no line for it the caption
  // goes.
  void showFor(const std::string& target);
  // Nothing waits any more: the caption goes.
  void hide();
  // The text id showing, "" while hidden.
  const std::string& shown() const { return shown_; }

 private:
  void checkLines();
  void trace() const;
  std::string shown_;
  bool checked_ = false;
};

// Registers StepCaption with its authored fields.
void registerStepCaption(engine::ComponentRegistry& registry);

}  // namespace nail

template <>
struct engine::FieldCodec<nail::CaptionLine>
    : engine::StructCodec<nail::CaptionLine, std::string, std::string> {
  static inline const Fields fields{{"target", &nail::CaptionLine::target},
                                    {"text", &nail::CaptionLine::text}};
};
