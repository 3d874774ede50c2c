// The content linter: every action message that the salon's animations carry, checked against the command
// table before the game runs (nailsalon --check).
//
// clang-format off
//   int status = nail::runContentCheck(nail::fullRegistry(), "build/assets", std::cout);   // 0: clean; 1: findings
// clang-format on
//
// It builds every scene of assetsDir/scenes (fragments whose names start with "_" only as parts of the scenes
// that include them), loads the controller of every animator in it, and reads each "setActionInfo" event's
// message: unknown keywords, records too short for their command, fields that must be numbers, object indices
// outside the controller's table, child names that name no node, states that a "nextani", "exeani", "show",
// "delay" or "guide" record plays but the animator lacks, guide targets and hint anchors that cannot be
// found, unknown "func" operations, sounds missing from the sound table and background pictures with no
// asset; an event that plays a state of its own object's animator (setPlayAni) or an animation of its
// skeleton view (setAnimation) must name one that is there. It also loads every skeleton file (and finds its
// pictures) and checks the skeleton, skin and animation that each SkeletonView names, the indices that the
// salon's tray buttons choose (polish, bead shape, bead colour) against the controller's tables, and that
// every LocalizedImage's text has its picture in every locale of the list. Scenes are built as a run builds
// them, so a picture that is missing or whose header is not a PNG's and an authored value a field refuses are
// findings too; every sound file a sound table names is opened (a run opens each when it first plays it), so
// one that cannot be read is a finding, and so are broken locale files and a missing first scene.
// Every picture a scene or a skeleton names (and every background a message changes to) is decoded, and so is
// the text picture of each LocalizedImage in every locale and each picture the game's code names (the salon's
// trays in every stage, MainGameScript::trayPictures; the title's picture of every locale's picture code,
// TitleManagerScript::titlePicture; the guest's words, the language names, the transition's tiles, the
// splash's frames), so a file broken past its header is found here (and a missing tray or title picture). Each finding is one
// line: for a message, the animation file, the clip, the event time, the object and scene, and the problem.
#pragma once

#include <ostream>
#include <string>

namespace engine {
class ComponentRegistry;
}

namespace nail {

// The scenes the game opens on, the first that is there: the splash once it is built, the start screen
// before that.
inline constexpr const char* kFirstScenes[] = {"SplashScene", "StartScene"};
// The first of kFirstScenes in `assetsDir`, "" when there is none.
std::string firstScene(const std::string& assetsDir);

// What a run checks before it opens a window: the locale files, scene `scene` with everything it names
// (pictures' headers, the sound tables' files opened, animator controllers and their clips, action messages,
// skeletons), and every other scene of the content folder the same way without opening its sound files (they
// must be there). Pictures are decoded
// only by the full check (a run decodes each when it first draws it). Writes one line per finding to `out`;
// 0 when there is none, 1 otherwise.
int checkBeforeRun(const engine::ComponentRegistry& registry, const std::string& assetsDir,
                   const std::string& scene, std::ostream& out);

// Checks the built content in `assetsDir`, read with the component types of `registry` (the executable's full
// registry); writes one line per finding and a summary to `out`. Returns 0 when
// there is nothing to report, 1 otherwise (also when the folder has no scenes or a scene cannot be built).
int runContentCheck(const engine::ComponentRegistry& registry, const std::string& assetsDir,
                    std::ostream& out);

}  // namespace nail
