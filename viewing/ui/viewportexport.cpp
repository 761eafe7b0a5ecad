// Image and AVI export of the viewer's viewport: into a chosen file or a
// unique name of the export folder, through the CD/DVD burner when the path
// lies on its drive, with a thumbnail beside it and an audit entry.
#include "viewing/ui/viewport.h"

#include "authority/audittrail.h"
#include "basecraft/filestore.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/viewing/seriesarea.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/secondarycapture.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/vlutils.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/ui/filedialog.h"
#include "tagstream/tags.h"
#include "viewing/core/cdburner.h"
#include "viewing/core/cineaviexport.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/burnprogress.h"
#include "viewing/ui/dlgsmall.h"
#include "viewing/ui/exportnames.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

using namespace NViewExport;

namespace {

constexpr UINT kTextExportFailed = 15152, kCaptionExportImage = 15153, kCaptionExportAvi = 15161,
               kTextAviFileName = 15611, kTextAviFilter = 15612;
constexpr unsigned int kBoxError = 0x10; // MB_ICONERROR

struct SImageSettings {
    CString path;
    int type = typeTIFF;
    int thumbnail = typeJPEG;
    int quality = 70;
    bool annotations = true;
};

struct SAviSettings {
    CString path;
    bool annotations = true;
    CString fourCC = L"iv50";
    bool showUI = false;
    int quality = 80;
    int thumbnail = typeJPEG;
    int imageQuality = 70;
};

// The viewer's key with the user's own values over the machine's: a user's
// choice (the AVI compressor, the JPEG quality the dialog stores) is his.
CGKey& ModuleKey() { return CViewModuleInfo::Instance()->GetKeyUser(); }

SImageSettings ReadImageSettings() {
    CGKey& key = ModuleKey();
    SImageSettings s;
    s.path = key.GetValue(L"ExportImgPath", CString());
    s.type = key.GetValue(L"ExportImgType", 2, INT_MIN, INT_MAX);
    s.thumbnail = key.GetValue(L"ExportImgThumbnail", 1, INT_MIN, INT_MAX);
    s.quality = key.GetValue(L"ExportImgQuality", 70, 0, 100);
    s.annotations = key.GetValue(L"ExportImgViewportAnnotations", true);
    return s;
}

SAviSettings ReadAviSettings() {
    CGKey& key = ModuleKey();
    SAviSettings s;
    s.path = key.GetValue(L"ExportAviPath", CString());
    s.annotations = key.GetValue(L"ExportAviViewportAnnotations", true);
    s.fourCC = key.GetValue(L"ExportAviFourCC", CString(L"iv50"));
    s.showUI = key.GetValue(L"ExportAviShowUI", false);
    s.quality = key.GetValue(L"ExportAviQuality", 80, 0, 100);
    s.thumbnail = key.GetValue(L"ExportAviThumbnail", 1, INT_MIN, INT_MAX);
    s.imageQuality = key.GetValue(L"ExportImgQuality", 70, 0, 100);
    return s;
}

CGUID StudyUIDOf(const CVImageContext* context) {
    const CDImage* image = context ? context->GetImage() : nullptr;
    const CDStudy* study = image ? image->GetStudy() : nullptr;
    return study ? study->GetUID(NDcm::tagStudyInstanceUID) : CGUID();
}

void Audit(const CGUID& studyUID) {
    CAuditTrail::Instance()->Write(CAuditTrailMessage(AUDIT_STUDY_EXPORTED, L"Study exported", studyUID.ToString()));
}

void ShowError(UINT caption, CWnd* parent) { NUIWndUtils::MessageBoxW(kTextExportFailed, caption, kBoxError, parent); }

// The burner when the path lies on its drive; the path then moves into its
// staging folder. False when the staging folder cannot be used.
bool PrepareBurner(CString* path, std::unique_ptr<CCDBurner>* burner) {
    std::unique_ptr<CCDBurner> made = CCDBurner::Create();
    if (!made || !made->IsOnRecorderDrive(*path)) return true;
    if (!made->IsAvailable()) return false;
    made->AddFile(*path);
    *burner = std::move(made);
    return true;
}

// The attributes of the patient and of the study that a capture carries
// over from the study it was taken from.
constexpr NDcm::CTag kPatientTags[] = {NDcm::tagPatientName, NDcm::tagPatientID, {0x0010, 0x0021}, {0x0010, 0x0030},
                                       {0x0010, 0x0032},     {0x0010, 0x0040},   {0x0010, 0x1000}, {0x0010, 0x1001},
                                       {0x0010, 0x2160},     {0x0010, 0x4000}};
constexpr NDcm::CTag kStudyTags[] = {NDcm::tagStudyID, {0x0008, 0x0050}, {0x0008, 0x0090}, NDcm::tagStudyDescription,
                                     {0x0008, 0x1048}, {0x0008, 0x1060}, {0x0008, 0x1080}, {0x0010, 0x1010},
                                     {0x0010, 0x1020}, {0x0010, 0x1030}, {0x0010, 0x2180}, {0x0010, 0x21B0}};

// The study's values lie in its objects, not in the container: each one
// found is written into the copy, whose own objects (the capture) lack them.
template <std::size_t N>
void CopyValues(const CDStudy& source, CDContainerImpl* target, const NDcm::CTag (&tags)[N]) {
    for (const NDcm::CTag tag : tags)
        if (const NDcm::CValue* value = source.FindValue(tag)) target->InsertValueFromSet(tag, *value, nullptr);
}

// The attributes a capture must carry even when empty (type 2), given empty
// where the source had none, so that the object stays a valid capture.
void AddEmptyType2(CDContainerImpl* container, std::initializer_list<NDcm::CTag> tags) {
    for (const NDcm::CTag tag : tags)
        if (!container->FindValue(tag)) container->InsertValue(tag, CString());
}

bool WriteSurface(CVSurfaceGDI* surface, const CString& path, int type) {
    if (!surface) return false;
    return NVLUtils::WriteSurfaceToFile(surface, path, type == typeTIFF ? NVLUtils::FILE_FORMAT_TIFF
                                                                        : NVLUtils::FILE_FORMAT_BMP);
}

// The exporter removes what it could not finish; this catches a file left anyway.
void RemoveFailedFile(const CString& path) {
    if (!NGFileUtils::IsFile(path)) return;
    try {
        CFile::Remove(path);
    } catch (CFileException* e) {
        e->Delete();
    }
}

} // namespace

void CViewport::OnExportImage() {
    if (!CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::ExportToJPEG) || !IsStatic()) return;
    SImageSettings settings = ReadImageSettings();
    int thumbnail = typeNone;
    int type = typeNone;
    CString path;
    if (settings.path.IsEmpty()) {
        const CString filter = GetImageFilter();
        CFileDialog dialog(FALSE, L"jpg", L"image", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.GetString(), this);
        if (dialog.DoModal() != IDOK) return;
        path = dialog.GetPathName();
        type = GetTypeOfPath(path);
        if (type == typeJPEG) {
            CDlgQuality quality(this);
            quality.m_nQuality = settings.quality;
            if (quality.DoModal() != IDOK) return;
            settings.quality = quality.m_nQuality;
            ModuleKey().SetTagInt(L"ExportImgQuality", settings.quality);
        }
    } else {
        type = settings.type;
        thumbnail = settings.thumbnail;
        const CString extension = GetExportExtension(type);
        path = extension.IsEmpty() ? CString()
                                   : MakeExportFileName(settings.path, StudyUIDOf(GetImageContext()), extension);
        if (path.IsEmpty()) {
            ShowError(kCaptionExportImage, this);
            return;
        }
    }
    std::unique_ptr<CCDBurner> burner;
    if (!PrepareBurner(&path, &burner)) {
        ShowError(kCaptionExportImage, this);
        return;
    }
    const CGUID studyUID = StudyUIDOf(GetImageContext());
    bool done = WriteImage(path, type, settings.quality, settings.annotations, false);
    if (done && thumbnail != typeNone) done = WriteThumbnail(path, thumbnail, settings.quality);
    // A burn that failed leaves nothing exported: the user is told, nothing is audited.
    if (done && burner) done = BurnWithProgress(burner.get(), this);
    if (!done) {
        ShowError(kCaptionExportImage, this);
        return;
    }
    Audit(studyUID);
}

bool CViewport::WriteImage(const CString& path, int type, int quality, bool annotations, bool thumbnail) {
    switch (type) {
    case typeJPEG: return WriteFileStore(NVSecondaryCapture::CreateFileStoreJPEG(this, quality, annotations, thumbnail), path);
    case typeTIFF:
    case typeBitmap: {
        std::unique_ptr<CVSurfaceGDI> surface = NVSecondaryCapture::CreateColorSurface(this, annotations, thumbnail);
        return WriteSurface(surface.get(), path, type);
    }
    case typeDICOM: return WriteDicom(path);
    default: return false;
    }
}

bool CViewport::WriteThumbnail(const CString& path, int type, int quality) {
    return WriteImage(MakeThumbnailFileName(path, type), type, quality, false, true);
}

bool CViewport::WriteContextThumbnail(CVImageContext* context, const CString& path, int type, int quality) {
    if (!context) return false;
    const CString thumbnail = MakeThumbnailFileName(path, type);
    switch (type) {
    case typeJPEG:
        return WriteFileStore(NVSecondaryCapture::CreateFileStoreJPEG(context, quality, nullptr, true), thumbnail);
    case typeTIFF:
    case typeBitmap: {
        std::unique_ptr<CVSurfaceGDI> surface = NVSecondaryCapture::CreateColorSurface(context, nullptr, true);
        return WriteSurface(surface.get(), thumbnail, type);
    }
    default: return false;
    }
}

bool CViewport::WriteDicom(const CString& path) {
    std::unique_ptr<CDSeries> series = NVSecondaryCapture::CreateSeriesFromViewport(this, L"Image Export");
    if (!series || series->GetImageCount() == 0) return false;
    CDImage* image = series->GetImage(0);
    CVImageContext* context = GetImageContext();
    CDStudy* study = context ? context->GetStudy() : nullptr;
    // The capture is a new study of its own, so that it never mixes with the
    // images it was taken from when it is imported again.
    std::unique_ptr<CDPatient> patient;
    if (study) {
        auto copy = std::make_unique<CDStudy>();
        copy->Init(*study);
        CopyValues(*study, copy.get(), kStudyTags);
        copy->InsertValue(NDcm::tagStudyInstanceUID, CDStudy::GenerateInstanceUID());
        copy->InsertValue(NDcm::tagStudyDate, series->GetString(NDcm::tagSeriesDate));
        copy->InsertValue(NDcm::tagStudyTime, series->GetString(NDcm::tagSeriesTime));
        series->SetSeriesNumber(copy->GetNewSeriesNumber());
        copy->AddSeries(std::move(series));
        AddEmptyType2(copy.get(), {NDcm::tagStudyID, NDcm::CTag(0x0008, 0x0090), NDcm::CTag(0x0008, 0x0050)});
        patient = std::make_unique<CDPatient>();
        if (const CDPatient* owner = study->GetPatient()) patient->Init(*owner);
        CopyValues(*study, patient.get(), kPatientTags);
        AddEmptyType2(patient.get(), {NDcm::tagPatientName, NDcm::tagPatientID, NDcm::CTag(0x0010, 0x0030),
                                      NDcm::CTag(0x0010, 0x0040)});
        patient->AddStudy(std::move(copy));
    }
    return image->Save(path, image->GetTransferSyntax());
}

void CViewport::OnExportAvi() {
    if (!GetCineContext()) {
        if (CUISeriesArea* area = GetSeriesArea()) area->StartCine(this);
    }
    CVCineContext* cine = GetCineContext();
    if (!cine) return;
    if (!cine->IsCinePaused()) cine->SetPaused(true);
    const SAviSettings settings = ReadAviSettings();
    int thumbnail = typeNone;
    const CGUID studyUID = StudyUIDOf(cine->GetImageContextViewport());
    CString path;
    if (settings.path.IsEmpty()) {
        const CString name = CUIMsgStr(kTextAviFileName, 0).ToString();
        const CString filter = CUIMsgStr(kTextAviFilter, 0).ToString();
        CFileDialog dialog(FALSE, L"avi", name.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.GetString(),
                           this);
        if (dialog.DoModal() != IDOK) return;
        path = dialog.GetPathName();
    } else {
        path = MakeExportFileName(settings.path, studyUID, L"avi");
        thumbnail = settings.thumbnail;
        if (path.IsEmpty()) {
            ShowError(kCaptionExportAvi, this);
            return;
        }
    }
    std::unique_ptr<CCDBurner> burner;
    if (!PrepareBurner(&path, &burner)) {
        ShowError(kCaptionExportAvi, this);
        return;
    }
    bool written = false, cancelled = false;
    {
        CCineAviExport exporter(this, settings.annotations);
        written = exporter.Export(path, settings.fourCC, settings.showUI, settings.quality);
        cancelled = exporter.WasCancelled();
    }
    // Cancelled options end the export without a word, as a cancelled file
    // choice does; the path keeps what it held.
    if (cancelled) return;
    if (!written) {
        RemoveFailedFile(path);
        ShowError(kCaptionExportAvi, this);
        return;
    }
    if (thumbnail != typeNone) {
        int index = cine->GetFrameCount() / 3;
        CVImageContext* first = cine->GetFrame(0);
        const CDImage* image = first ? first->GetImage() : nullptr;
        if (!cine->IsCineMultiSeries() && image && image->GetFrameCount() > 1) index = image->GetRepresentativeFrame();
        if (!WriteContextThumbnail(cine->GetFrame(index), path, thumbnail, settings.imageQuality)) {
            ShowError(kCaptionExportAvi, this);
            return;
        }
    }
    if (burner && !BurnWithProgress(burner.get(), this)) {
        ShowError(kCaptionExportAvi, this);
        return;
    }
    Audit(studyUID);
}
