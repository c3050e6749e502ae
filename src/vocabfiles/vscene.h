// Visual scenes: a picture laid over a page's keys. Placeholders: each routine leaves a
// "stub" line in the trace.
#pragma once
#include <cstdint>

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

}  // namespace vocabfiles
