// Visual scenes: a picture laid over a page's keys. The drawing is not built yet: those routines
// leave a "stub" line in the trace. The picture files are in place, for the transfers.
#pragma once
#include <cstdint>
#include <string>

namespace plat {
class DC;
}

namespace vocabfiles {

// The scene of the page made current (its 32-byte definition).
void ReadSceneDefHeader(const uint8_t* scene);
// Places the scene picture over the grid (0 when the picture is not available); tells the user
// that it is not.
int SceneComputeRect(plat::DC* target);
void ScenePictureMissing();
// Whether a key location lies under the current scene picture (every key pressed or drawn).
bool SceneCoversKey(int key);
// Deletes a scene's picture and thumbnail ("*": every scene file); releases the scene
// pictures at shutdown.
void SceneDeleteFiles(int scene, const char* name);
void SceneFree();

// The folder of the scene pictures and the picture of a scene name ("\Storage Card\SCENES\"
// + name + ".ZYN"; a first character 0xF1 becomes "~").
constexpr const char* kSceneFolder = "\\Storage Card\\SCENES\\";
std::string ScenePicturePath(const std::string& name);
// Whether the picture of the scene exists and can be written.
bool SceneFileExists(const std::string& name);

}  // namespace vocabfiles
