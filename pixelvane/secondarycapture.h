// NVSecondaryCapture: what an image context or a viewport shows, as a new
// off-screen colour picture, as JPEG bytes, or as a new Secondary Capture
// series of one image. The shown context is never changed: the picture is
// rendered from a copy of it.
#pragma once

#include "basecraft/filestore.h"
#include "platform/cstring.h"

#include <memory>

class CCtlFontInfo;
class CDImage;
class CDSeries;
class CVImageContext;
class CVSurface;
class CVSurfaceGDI;
class CVViewport;
class CVViewportCtrl;

namespace NVSecondaryCapture {

// Null for a null context. With a font the corner texts are drawn on it.
std::unique_ptr<CVSurfaceGDI> CreateColorSurface(CVImageContext* context, const CCtlFontInfo* font, bool small);
// The viewport's picture, blended as it shows it; null without a context.
std::unique_ptr<CVSurfaceGDI> CreateColorSurface(CVViewport* viewport, bool withAnnots, bool small);
std::unique_ptr<CVSurfaceGDI> CreateColorSurface(CVViewportCtrl* viewport, bool withAnnots);

// JPEG bytes of the picture at a quality; an empty store on failure,
// including a picture whose drawing failed.
CFileStore CreateFileStoreJPEG(CVImageContext* context, int quality, const CCtlFontInfo* font, bool small);
CFileStore CreateFileStoreJPEG(CVSurface* surface, int quality);
CFileStore CreateFileStoreJPEG(CVViewport* viewport, int quality, bool withAnnots, bool small);
CFileStore CreateFileStoreJPEG(CVViewportCtrl* viewport, int quality, bool withAnnots, bool small);

// A new series "Secondary Capture" of one image holding the surface's
// picture; null when the surface has no picture or its drawing failed.
std::unique_ptr<CDSeries> CreateSeriesFromSurface(CVSurfaceGDI* surface, const CDImage* source);
// The same of the viewport's picture, marked derived from the shown image.
std::unique_ptr<CDSeries> CreateSeriesFromViewport(CVViewport* viewport, const CString& description);

} // namespace NVSecondaryCapture
