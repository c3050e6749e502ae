// Visual scenes: the paths and presence of scene picture files; reading and drawing scenes
// are placeholders that leave a "stub" line in the trace.
#include "vscene.h"

#include "platform/files.h"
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

std::string ScenePicturePath(const std::string& name) {
    std::string file = name;
    if (!file.empty() && static_cast<unsigned char>(file[0]) == 0xF1) file[0] = '~';
    return std::string(kSceneFolder) + file + ".ZYN";
}

bool SceneFileExists(const std::string& name) {
    const uint32_t a = plat::get_attributes(ScenePicturePath(name));
    return a != plat::kInvalidAttributes && !(a & (plat::kAttrReadOnly | plat::kAttrDirectory));
}

}  // namespace vocabfiles
