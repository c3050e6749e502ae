#include "vscene.h"

#include "platform/trace.h"

namespace vocabfiles {

void ReadSceneDefHeader(const uint8_t*) { plat::trace_stub("ReadSceneDefHeader"); }

// Until scene pictures can be drawn, the keys under a scene are drawn as they are.
int SceneComputeRect(plat::DC*) {
    plat::trace_stub("SceneComputeRect");
    return 1;
}

void ScenePictureMissing() { plat::trace_stub("ScenePictureMissing"); }

bool SceneCoversKey(int) {
    plat::trace_stub_once("SceneCoversKey");
    return false;
}

void SceneDeleteFiles(int, const char* name) { plat::trace_stub("SceneDeleteFiles", "%s", name); }

void SceneFree() { plat::trace_stub("SceneFree"); }

}  // namespace vocabfiles
