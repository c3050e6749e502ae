// Icon import and picture-file icons: pictures from the removable storage are decoded, fitted
// (aspect kept and letter-boxed, or stretched) and rotated to the large icon size, named, and
// written as PNG icon files under "\Storage Card\ICONS\", listed in the import list's ".tmp"
// companion; icons whose file is a picture are drawn in the key's icon size.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace plat {
class DC;
}
class PicMemImage;
class PicPixelImage;

namespace vocab {

// Icon sizes: 0 = 53 x 44, 1 = 74 x 62, 2 = 148 x 124.
struct IconDims {
    int width;
    int height;
};
IconDims IconSizeDims(int icon_size);
// The icon size for a key-size code: 1 and 3 give 1, 5 and 7 give 0, every other code 2.
int IconSizeForKey(int key_size);

// Rotation codes: 0 = 90 degrees, 1 = 180, 2 = 270, 3 = none.
inline constexpr int IMG_ROTATE_90 = 0, IMG_ROTATE_180 = 1, IMG_ROTATE_270 = 2, IMG_ROTATE_0 = 3;

// Where a fitted picture sits in its target size.
struct IconFit {
    int x_offset = 0, y_offset = 0;
    int width = 0, height = 0;
};
// Fits a source size into a target size (keep_aspect: scaled by one factor and centred; else
// stretched to the target). 1 when the picture must be resized.
int FitImage(IconFit* fit, int source_width, int source_height, bool keep_aspect, int target_width,
             int target_height);
// The rotation after adding angle (0 to 3) to rotation (0 to 3); a bad angle is reported and
// leaves the rotation.
int RotateImageBy(int rotation, int angle);

// The base letter of an accented vowel (Latin-1), else 0.
char AccentBase(unsigned char c);
// The characters allowed after an icon name's first letter besides letters and digits.
extern const char kIconNameChars[];
// A tool without a screen takes the import's messages (why a picture or name was refused, in
// Latin-1) through this sink instead of message boxes; null restores the boxes.
void SetImportNoticeSink(void (*sink)(const char* text));
// The icon name a picture file gives (1 to 8 characters, upper case, not yet used by an icon
// file or the icon index): "12cats.jpg" gives "I12CATS", a second "dog1.bmp" "DOG2".
void MakeIconName(const char* path, char name[9]);
// 1 when an edited name is a valid, unused icon name; else tells the user why and gives 0.
int CheckIconName(const char* name);
// The device path of an icon's file: "\Storage Card\ICONS\D\OS\DOG1.ZYN".
std::string IconFilePath(const char* name);
// True when an icon file or an icon set entry has that name.
bool IconNameTaken(const char* name);

// The import list and its companion of new names.
inline constexpr const char* kImportList = "\\Storage Card\\ICONS\\CATS\\IMPORTS";
std::string ImportListTmpPath();
// The icon names of an import list's text (a tab ends a name; empty lines skipped); at most
// max_names names of at most 8 characters are taken, longer ones are skipped.
void ParseImportList(const std::string& text, std::string* names, int max_names, int* count);
// Adds the name to the companion file unless the list already holds it. 1.
int AddToImportList(const char* name);
// Works off the companion list: each waiting name is appended to the import list with a
// category the user picks (ChooseIconFromCats; one for all or one each when several wait, none
// in the no-icon-sequence mode or after Cancel), then the companion is deleted and the count
// reset. The number of names merged; the companion stays when the list cannot be written.
int MergeIconImports();

// The import of one host or device picture file as the import menu's OK does it: decode,
// fit into 148 x 124 (keep_aspect), rotate (0 to 3, 3 none), name (name null: derived from
// the file), write the PNG icon file and add it to the import list. 1 and *made the name, or 0
// after telling the user why (a picture over the size limit gets the megapixel message, any
// other failure names the file).
int IconImportFile(const char* path, const char* name, int rotate, bool keep_aspect, std::string* made);
// The same for a picture already read into memory; file_name names it (its base name gives the
// icon name when name is null).
int IconImportData(const std::string& bytes, const char* file_name, const char* name, int rotate, bool keep_aspect,
                   std::string* made);

// One picture file imported through the import menu in its single-file form (6 items), its
// icon name made from name_source (the path when null), then merged into the import list. 1
// and *made the name when imported, 0 when skipped or refused.
int ImportIconFile(const char* path, const char* name_source, std::string* made = nullptr);

// Decodes, fits (into the icon size of the key size; keep_aspect letter-boxes) and rotates a
// picture held in memory; 0 after telling the user why it cannot (file_name names it).
int PrepareImportImage(const std::string& bytes, const char* file_name, bool keep_aspect, int key_size, int rotation,
                       PicMemImage* out);
// Writes a prepared picture as the PNG icon file of the name and adds it to the import list.
int SaveImportedIcon(const PicPixelImage& picture, const char* name, const char* file_name);
// The import menu for one picture (name: the proposed name, edited in place; several: more
// than one file was chosen; single: one file given by a caller): 1 to import the prepared
// picture under the name, 0 to skip the file. Shows 6 items for a single file, 7 for one
// chosen file, 8 when several were chosen.
int AskImportIcon(const std::string& bytes, const char* file_name, char name[9], int several, int single,
                  PicMemImage* picture);

// The icon import's state.
struct IconImportState {
    // How many icons were added to the import list since the count was reset.
    int ImportedIconCount = 0;
    // Set by "Import all icons without asking about each one": the next files are imported as
    // they are.
    bool ImportDontAsk = false;
    int ImportRotation = IMG_ROTATE_0;
};
extern IconImportState iconImport;

// Colour levels of the device's display.
int SnapColorLevel(int v);
int SnapColorLevelB(int v);
int SnapColorLevelC(int v);
void ColorComponentOrder(uint32_t rgb, int* first, int* second, int* third);

// Rewrites an icon file in the device's own format as a picture icon (PNG of the middle
// size); 0 when it cannot.
int ZyIconToBmp(const char* name);

// Draws the icon picture file of that name at x, y in the icon size of the key type (on the
// colour when use_colour is set), caching it in the slot when one is given; 0 when it cannot.
int LoadIconFile(int x, int y, const char* name, int keytype, int use_colour, uint32_t colour, int cache_slot,
                 plat::DC* dc);
// Deletes the icons the user imported.
void DeleteImportedIcons();

}  // namespace vocab
