// Visual scenes: a picture laid over a rectangle of a page's keys, blended by its transparency,
// with the keys still active over it. A page keeps its scene as a 32-byte definition; the one
// current VisualScene object holds it while the page is on screen, with the picture decoded
// into an RGB565 bitmap at its drawn size. The pictures are JPEG files in
// "\Storage Card\SCENES\" (NAME.ZYN), each with a 74 x 62 thumbnail (NAME.THB) made on first use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi.h"

class PicDispatchDecoder;
class PicMemImage;

namespace vocabfiles {

// ---------------------------------------------------------------- the definition record

// The 32-byte definition, little-endian: version (16 bits, 1), name (8 bytes, NUL-padded), two
// zero bytes, top row, left column, bottom row, right column, transparency (signed 32 bits each).
constexpr int SCENE_DEF_SIZE = 32;
constexpr int SCENE_DEF_VERSION = 1;
constexpr int SCENE_NAME_LEN = 8;
constexpr int SCENE_DEFAULT_TRANSPARENCY = 30;

// Scene rotations: a quarter turn clockwise, a half turn, three quarters, none.
enum SceneRotation : int32_t { SCENE_ROTATE_90 = 0, SCENE_ROTATE_180 = 1, SCENE_ROTATE_270 = 2, SCENE_ROTATE_0 = 3 };

// Thumbnails, and the box a source picture is fitted into (turned for a quarter turn).
constexpr int SCENE_THUMB_WIDTH = 74, SCENE_THUMB_HEIGHT = 62;
constexpr int SCENE_BOX_WIDTH = 800, SCENE_BOX_HEIGHT = 454;
// A picture loaded without a size comes at this size.
constexpr int SCENE_DEFAULT_WIDTH = 800, SCENE_DEFAULT_HEIGHT = 600;
// Scene files are written as JPEG of this quality, optimised coding, no smoothing.
constexpr int SCENE_JPEG_QUALITY = 80;
// A device path must be shorter than this.
constexpr size_t SCENE_PATH_MAX = 261;

struct VisualScene {
    VisualScene();
    ~VisualScene();
    VisualScene(const VisualScene&) = delete;
    VisualScene& operator=(const VisualScene&) = delete;

    int32_t defined = 0;                 // nonzero while the current page has a scene to show
    int32_t top = 0, left = 0;           // the covered key rectangle, inclusive
    int32_t x_offset = 0, y_offset = 0;  // rendered offsets (0)
    int32_t bottom = 0, right = 0;
    int32_t rotation = SCENE_ROTATE_0;
    PicDispatchDecoder* decoder = nullptr;    // only while decoding
    std::unique_ptr<PicMemImage> source;      // the decoded source picture (import)
    std::unique_ptr<PicMemImage> rendered;    // the fitted and rotated picture (import)
    std::string source_path;
    plat::Bitmap bitmap;                      // the picture as RGB565 at its drawn size
    float matrix[25] = {};                    // colour matrix, identity by default
    float blend = 0;                          // (100 - transparency) / 100
    char name[SCENE_NAME_LEN + 1] = {};
    int32_t transparency = 0;
    int32_t width = -1, height = -1;          // rendered size; -1 while no picture is loaded
};

// The scene of the page on screen.
extern VisualScene CurrentScene;

void SceneReset(VisualScene& scene);
// Releases the images and the bitmap (at shutdown for the current scene).
void SceneFree(VisualScene& scene);
void SceneFree();
void SceneDeleteBitmap(VisualScene& scene);
// Deletes the source and rendered images; with reset also forgets the source path and rotation.
void SceneReleaseImages(VisualScene& scene, bool reset);

// Takes a definition into the object. A definition of another version gives the default scene
// (rows 1 on the 2 x 4 grid of layout 1, else 0; column 0; transparency 30; no name). Bounds are
// kept in the grid of the page's layout and ordered; a transparency outside 0..100 is clamped;
// a name that could leave the scene folder (separators, "..", control bytes) reads as none.
void ReadSceneDefHeader(VisualScene& scene, const uint8_t* header);
// The current scene from a page's definition (null: reported, nothing changes).
void ReadSceneDefHeader(const uint8_t* header);
// The current scene cleared: the page on screen has none.
void SceneReset();
// Writes the object's definition (version 1) into 32 bytes.
void WriteSceneDefHeader(const VisualScene& scene, uint8_t* header);
void SetSceneTransparency(VisualScene& scene, int transparency);

// Whether a key location (row << 4 | column) lies under the scene.
bool SceneCoversKey(const VisualScene& scene, int key);
bool SceneCoversKey(int key);
// Turns the picture by 0 (90 degrees), 1 (180) or 2 (270); 3 leaves it.
void SceneRotate(VisualScene& scene, int turn);
bool SceneIsRotated(const VisualScene& scene);

// The device paths of a scene's picture and thumbnail; a first character 0xF1 becomes "~".
// Empty (after a report) when the path would be 261 characters or longer.
constexpr const char* kSceneFolder = "\\Storage Card\\SCENES\\";
std::string ScenePicturePath(const std::string& name);
std::string SceneThumbnailPath(const std::string& name);
// Whether a file is at the scene's picture path (read-only or not: an import must not replace it).
bool SceneFileExists(const std::string& name);
// Deletes a scene's thumbnail and picture (1 when the picture was deleted); "*" deletes every
// file of the scene folder whose name does not begin with "." (0 when the folder cannot be listed).
int SceneDeleteFiles(const char* name);
// Whether the name is one of the default scenes not shown while the icon-sequence method is off.
bool SceneOnNoSequenceList(const char* name);

// Draws the current scene over the key grid of the page on screen (into target, else the
// screen); 0 when the picture cannot be shown.
int SceneComputeRect(VisualScene& scene, plat::DC* target);
int SceneComputeRect(plat::DC* target);
// A blended scene is laid over what lies under it: before the page's keys are drawn again, the
// grid under the current scene is cleared to the grid colour, so that the space between the keys
// is not blended a second time.
void SceneClearUnder(plat::DC* target);
// The page could not show its scene: the keys under it are drawn and pressed as usual.
void ScenePictureMissing();
// Loads a picture file as the RGB565 bitmap at width x height (-1: 800 x 600); 0 when the file
// is missing or cannot be decoded.
int SceneLoadFile(VisualScene& scene, const std::string& path, int width, int height);
int SceneDraw(VisualScene& scene, int x, int y, int width, int height);
// Draws a scene's picture (name, else the object's own) blended by the transparency into
// x, y, width x height of target (else the screen); 0 when there is nothing to draw.
int SceneDrawEx(VisualScene& scene, int x, int y, int width, int height, const char* name, plat::DC* target);
// Draws a scene's thumbnail at x, y, making the thumbnail file first when there is none. 0.
int SceneLoadPicture(VisualScene& scene, int x, int y, const char* name, plat::DC* target = nullptr);
// The drawn size of a source picture: fitted into the box (turned for rotations 0 and 2), scaled
// by one factor with keep_aspect (when larger in either side or smaller in both), else the box.
// Neither side is below 1.
void SceneFitSize(int source_width, int source_height, bool keep_aspect, int rotation, int* width, int* height);
// Decodes a picture (reused when it is the one held) and makes the rendered image: fitted,
// then turned by the rotation. 1 when done; 0 after telling the user why not.
int SceneLoadSource(VisualScene& scene, const std::string& path, bool keep_aspect);
// Writes the rendered image as the scene's picture file (through a temporary file); 1 when written.
int SceneSavePicture(VisualScene& scene, const char* name);
// Draws the rendered image into a rectangle of target (else the screen).
void SceneDrawPreview(VisualScene& scene, int x, int y, int width, int height, plat::DC* target = nullptr);
// A tool without a screen takes the scene messages through this sink instead of message boxes.
void SetSceneNoticeSink(void (*sink)(const char* text));

}  // namespace vocabfiles
