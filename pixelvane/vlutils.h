// NVLUtils: what the display engine and the user interfaces share: keyword
// conversions (zoom kind, quality, window/level text), the window/level
// presets users keep per modality and body part, the default cutline
// display, the Adler-32 checksum, the X-ray plane tests, pictures of a
// surface as files, configuration copies, thumbnail copies of images and
// ROI statistics burnt into their annotations.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>

class CDDicomIOD;
class CDImage;
class CGKey;
class CVImageContext;
class CVSurface;
namespace NPlat {
class CFolderHandle;
}

namespace NVLUtils {

CString ToString(CVZoom::EType type);
// Exactly "TRUE SIZE" or "ABSOLUTE"; anything else is relative.
CVZoom::EType ToZoomType(const CString& text);
CString ToString(EVQuality quality);
// Exactly "REPLICATION"; anything else is interpolation.
EVQuality ToQuality(const CString& text);
// "AUTO", "FULLRANGE", "centre width" or "centre width FUNCTION slope
// parameter"; empty for an invalid window/level. Numbers always with a
// decimal point, whatever the user's locale.
CString ToString(const CDWindowLevel& window);
// The text form read back with the given type; unresolved (type 0) when
// it is none of the forms. Read with a decimal point in any locale.
CDWindowLevel ToWindowLevel(const CString& text, EDWindowType type);
bool IsTamrixImage(const CDImage* image);

// Which view of a monoplane or biplane X-ray system an image shows.
enum EBiplaneType : int {
    BIPLANE_UNKNOWN = 0,
    MONOPLANE_FRONTAL = 1,
    MONOPLANE_LATERAL = 2,
    BIPLANE_FRONTAL = 3,
    BIPLANE_LATERAL = 4,
    BIPLANE_A = 5,
    BIPLANE_B = 6,
};
// From the maker's private plane attribute, else the third value of Image
// Type; unknown for a null object.
EBiplaneType GetBiplaneType(const CDDicomIOD* iod);

// The default cutline display from "ShowCutlines" and
// "ShowFirstAndLastCutline" of the key; GetCutlineDefault gives it (none
// before the first reading).
void InitCutlineDefaults(CGKey& key);
EVCutlinesShow GetCutlineDefault();

// The presets offered for a context: its loader's window, the image's own,
// the user's for the image's modality and body part (one per display name,
// a user's replacing an image's in place), then automatic, full range and
// the image's plain mapping.
void GetWindowLevelPresets(const CVImageContext& context, RGQ<CDWindowLevel>* out);
// The index of the first preset with exactly that display name; -1 for none.
int FindWindowLevelByDisplayName(const RGQ<CDWindowLevel>& presets, const CString& name);
// The user's presets under "Window Levels", per modality and, with a body
// part, per body part. Deleting a body part's last preset removes its key,
// so that the modality's presets apply again.
void AddWindowLevelPreset(const CDWindowLevel& window, const CString& modality, const CString& bodyPart);
void DeleteWindowLevelPreset(const CDWindowLevel& window, const CString& modality, const CString& bodyPart);
bool IsBodyPartSpecific(const CString& modality, const CString& bodyPart);
// The modality's preset values into the body part's key (made when missing).
bool CopyModalityPresetsToBodyPart(const CString& modality, const CString& bodyPart);

// RFC 1950 Adler-32 of the bytes, continuing from running (1 to start); a
// null pointer gives 1.
unsigned long ComputeAdlerChecksum(unsigned long running, const BYTE* data, unsigned long length);

enum EFileFormat : int { FILE_FORMAT_TIFF = 0, FILE_FORMAT_BMP = 1 };
// The surface's picture as a TIFF (format 0) or BMP file (any other).
bool WriteSurfaceToFile(CVSurface* surface, const CString& path, EFileFormat format);
// The same file at relative inside the open folder, never through a link.
bool WriteSurfaceToFolder(CVSurface* surface, const NPlat::CFolderHandle& folder, const CString& relative,
                          EFileFormat format);

// Every value below the key's sub-keys is written back through them, which
// puts the machine-wide values into the user's own layer.
void CopyAdministratorSettings(const CGKey& key);
// Opens the path made of the components (trailing blanks cut, up to the
// first empty one). With create the whole path, made where missing; else
// the deepest existing key. The count of components opened.
int OpenKeyFromPath(const CGKey& root, const RG<CString>& components, CGKey* out, bool create);

// A frameless copy of the image for thumbnails: the values they need, one
// empty frame store per frame in Explicit VR Little Endian, the first
// window/level.
std::unique_ptr<CDImage> CopyImageForThumbnail(const CDImage* image);
// Each ROI annotation of the context shows its statistics as its text.
void BurnRoiStatistics(CVImageContext* context);

} // namespace NVLUtils
