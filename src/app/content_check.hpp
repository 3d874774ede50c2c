// The content check's driver (nailsalon --check, and the check before a run): it reads the content as a run
// would and asks each part to check itself.
//
// clang-format off
//   int status = nail::runContentCheck(nail::fullRegistry(), "build/assets", std::cout);   // 0: clean; 1: findings
// clang-format on
//
// It builds every scene of assetsDir/scenes (fragments whose names start with "_" only as parts of the scenes
// that include them), as a run builds them, so a picture that is missing or whose header is unfit and an
// authored value a field refuses are findings. Then it runs each component type's own check on each of its
// components (TypeBuilder::check, registered beside the type's fields): an Animator's controller must load
// and every event of its clips must call an operation of its object, whose own event check reads the argument
// (TypeBuilder::eventCheck: the salon's action messages on BaseObjectScript, the stage selection's on
// AniScript, a state for setPlayAni, a skeleton animation for setAnimation); sound tables and sound sources
// open their files; the salon checks its tray buttons' indices (the bead shapes against the stage catalogue). It also loads every skeleton file (and finds
// its pictures), checks the skeleton, skin and animation that each SkeletonView names and what the game's
// code asks of them, that every LocalizedImage's text has its picture in every locale, the locale files, the
// stage catalogue (stages.json) and the first scene. Every picture a scene or a skeleton names is decoded, and so is the text picture of each
// LocalizedImage in every locale and each picture the game's code names (the salon's trays in every stage,
// MainGameScript::trayPictures; the title's picture of every locale's picture code,
// TitleManagerScript::titlePicture; the guest's words, the language names, the transition's tiles, the
// splash's frames). A content path that cannot even be looked at (a link loop) is a finding naming it. Each
// finding is one line naming the file that holds the fault and the place that refers to it: for a message,
// the animation file, the clip, the event time, the object and scene, and the problem.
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

// What a run checks before it opens a window: the skeleton files (their pictures' headers), the locale files,
// scene `scene` with everything it names (pictures' headers, the sound files of its tables and sources
// opened, animator controllers and their clips, action messages, skeletons), every other scene of the content
// folder the same way without opening its sound files (they must be there), and the headers of the pictures
// the game's code names, so a run refuses what --check reports. Pictures are decoded only by the full check
// (a run decodes each when it first draws it). Writes one line per finding to `out`; 0 when there is none, 1
// otherwise.
int checkBeforeRun(const engine::ComponentRegistry& registry, const std::string& assetsDir,
                   const std::string& scene, std::ostream& out);

// Checks the built content in `assetsDir`, read with the component types of `registry` (the executable's full
// registry); writes one line per finding and a summary to `out`. Returns 0 when
// there is nothing to report, 1 otherwise (also when the folder has no scenes or a scene cannot be built).
int runContentCheck(const engine::ComponentRegistry& registry, const std::string& assetsDir,
                    std::ostream& out);

}  // namespace nail
