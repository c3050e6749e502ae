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
    int32_t source_width = 0, source_height = 0;  // the source picture's own size (a JPEG may be
                                                  // decoded smaller than this)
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
// Tells the user a scene message (a message box, or the sink).
void SceneNotify(const char* text);

// ---------------------------------------------------------------- names (vscene_import.cpp)

// The punctuation a scene name may hold besides letters and digits.
extern const char kSceneNamePunctuation[];
// Letters (ASCII and Latin-1), digits and the punctuation above.
bool SceneNameChar(unsigned char c);
// The scene name proposed for a picture file: its file name up to the first ".", leading
// characters that are neither letters nor digits skipped ("S" first when it starts with a
// digit), other characters dropped, at most 8, upper case, numbered 2, 3 ... while a picture
// of that name exists (a last digit after a letter is dropped first).
std::string SceneNameFromFile(const char* path);
// Whether a name may be given to a new scene; when not, the user is told why (prompts 1850 to
// 1853) and the result is false.
bool ValidateSceneName(const char* name);

// ---------------------------------------------------------------- the name list

// The default scenes not drawn while the icon-sequence method is off, read from
// "\Storage Card\VOC\DEFAULT\seqscenes_CODE.TXT" of the screen language.
struct SceneNameEntry {
    char16_t name[SCENE_NAME_LEN + 1];
};
struct SceneNameList {
    std::unique_ptr<SceneNameEntry[]> names;
    int count = 0;
    int needs_sort = 1;
};
extern SceneNameList SceneNames;
void SceneNameListInit(SceneNameList& list);
void SceneNameListClear(SceneNameList& list);
// The list file's language code of a screen language number: 1 "de", 2 "fr", 3 "sp", 4 "es",
// 5 "nl", any other "en".
const char* SceneListLanguageCode(int language);
std::string SceneNameListPath(int language);
// Takes the names of a list file's text: one a line, ended by LF or CR LF (or the end); blanks
// around a name are ignored; empty lines, lines over 8 characters and lines with control bytes
// are skipped. Sorted with SceneNameCompare.
void SceneNameListParse(SceneNameList& list, const std::string& text);
// Reads the screen language's list file; 0 (list empty) when there is none.
int SceneNameListLoad(SceneNameList& list);
// Names compared without regard to case, as the page list compares page names.
int SceneNameCompare(const char16_t* a, const char16_t* b);
// Whether the name is on the list (loaded first when it has to be).
bool SceneNameListContains(SceneNameList& list, const char16_t* name);
bool SceneNameListContains(SceneNameList& list, const char* name);

// ---------------------------------------------------------------- import

// The name of the last scene imported (read by the page's scene settings after an import).
extern char LastImportedScene[SCENE_NAME_LEN + 1];
// Imports one picture as a scene through the options menu (6 items).
void VSImport(const char* source_path, const char* file_name);
// Imports the pictures chosen in the file browser from the chosen storage; the number saved.
int VSImportAll();
// The options menu for a picture being imported into the import scene; 1 accepted (name holds
// the final name), 0 cancelled.
int AskSceneOptions(char name[SCENE_NAME_LEN + 1], int several, int single);
// The options menu's OK without the menu (tools, tests): the picture fitted (keep_aspect),
// turned by turn (SceneRotate's 0, 1, 2, or 3 for none) and saved under name (empty: the
// name from the file). 1 with the saved name in *made and the picture's size.
int SceneImportFile(const char* path, const char* name, int turn, bool keep_aspect, std::string* made,
                    int* width = nullptr, int* height = nullptr);

}  // namespace vocabfiles
