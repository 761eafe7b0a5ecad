// The selector's idle steps: population of studies and series, the queue
// of thumbnail requests, images made from icon image sequences and their
// rendering into bitmaps for the control.
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/thumbnails/pictorialctrl.h"
#include "paneforge/viewing/thumbnails/thumbsheetcmds.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/viewport.h"
#include "platform/comauto.h"
#include "platform/tick.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/net/command.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "widgetry/digo.h"

#include <cstdint>

namespace {

constexpr NDcm::CTag tagInstanceAvailability{0x0008, 0x0056};
constexpr NDcm::CTag tagSopClassUid{0x0008, 0x0016};
constexpr NDcm::CTag tagSopInstanceUid{0x0008, 0x0018};
constexpr NDcm::CTag tagSeriesInstanceUid{0x0020, 0x000E};
constexpr NDcm::CTag tagIconSequence{0x0088, 0x0200};

// Bounds only the taking of requests from the queue in one step; the provider query and the
// rendering that follow are not timed.
constexpr int kSliceMilliseconds = 200;
// One slice asks the provider for at most this many images plus one.
constexpr int kMaxMissing = 64;

constexpr int kLogCopyFailed = 11527;
constexpr int kLogSetThumbnailFalse = 11528;
constexpr int kLogSeveralIcons = 13380;

// The tick count with the one value that reads as "no time" folded back.
std::int32_t Now() {
    const DWORD tick = NPlat::GetTickCount();
    return static_cast<std::int32_t>(tick == 0xFFFFFFFFu ? 0x7FFFFFFFu : tick);
}

// A series' images go to the control in batches of 128 UIDs with their labels.
class CImageBatch {
public:
    // The batch does not flush when it is destroyed: the caller has to call Flush after the last
    // Add, or the images of an incomplete batch never reach the control. The control pointer is
    // borrowed and must outlive the batch.
    CImageBatch(CUIPictorialControl* control, const CGUID& seriesUID, bool labels)
        : m_control(control), m_seriesUID(seriesUID), m_labels(labels) {
        m_uids.Vector().reserve(CUIThumbSheetSelector::kImageBatch);
        m_texts.Vector().reserve(CUIThumbSheetSelector::kImageBatch);
    }
    void Add(const CRisItem& image) {
        m_uids.Add(image.GetInstanceUID());
        // An empty text is added even when labels are off, so that both lists keep the same length
        // and each label stays at the position of its UID after joining.
        m_texts.Add(m_labels ? image.GetLabel(CString()) : CString());
        if (m_uids.GetSize() == CUIThumbSheetSelector::kImageBatch) Flush();
    }
    void Flush() {
        // With batches of 128, a series of 300 images sends 128 and 128 from Add and the remaining
        // 44 from the closing call. A series of 256 leaves nothing for that call, which ends here
        // instead of adding an empty batch.
        if (m_uids.IsEmpty()) return;
        m_control->AddImages(m_seriesUID.ToString(), CGUID::Join(m_uids, L"\\"), 1, CString(),
                             NGStrUtil::Join(m_texts, L"\\"));
        m_uids.RemoveAll();
        m_texts.RemoveAll();
    }

private:
    CUIPictorialControl* m_control;
    CGUID m_seriesUID;
    bool m_labels;
    RG<CGUID> m_uids;
    RG<CString> m_texts;
};

} // namespace

// ---- population ------------------------------------------------------------------------------

void CUIThumbSheetSelector::QueryForSeries(CRisItem* study) {
    if (!study) return;
    const CString availability = study->GetString(tagInstanceAvailability);
    // A study without an availability value is treated like one that is online; only a value that
    // says something else stops the step.
    if (!availability.IsEmpty() && availability != NDcm::STR_AVAILABLE_ONLINE) return;
    if (m_provider) m_provider->QueryForSeries(study);
    const int count = study->GetChildCount();
    // Counted after the provider has been asked, since the query may be what gives the study its
    // series. A study that still has none queues nothing, so its header stays without series.
    if (count == 0) return;
    for (int i = 0; i < count; ++i) Queue(new CCmdQueryForImages(this, study->GetChild(i)));
    // Queued behind the image queries of all the series, because IsImageSeries and PopulateSeries
    // work on the images those queries bring.
    Queue(new CCmdPopulate(this, study->GetInstanceUID()));
}

void CUIThumbSheetSelector::QueryForImages(CRisItem* series) {
    if (m_provider) m_provider->QueryForImages(series);
}

void CUIThumbSheetSelector::Populate(CGUID studyUID) {
    // The step runs some time after it was queued, and the bar may have been hidden or the index
    // emptied since then.
    if (!IsBarVisible() || m_shownStudies.IsEmpty()) return;
    const CRisItem study = FindStudy(studyUID);
    // A study that has left the provider's selection in the meantime is not found and adds
    // nothing. A valid study also proves that there is a provider, which PopulateStudy uses
    // without a test of its own.
    if (study.IsValid()) PopulateStudy(study);
    m_control->Update();
    HighlightSelection();
    // Only now can the images of an earlier drop be found again, so a selection waiting for them
    // is tried after each population.
    SelectDroppedImages();
}

void CUIThumbSheetSelector::PopulateStudy(const CRisItem& study) {
    const CString caption = SeriesHeaderCaption();
    RG<CRisItem> series;
    m_provider->GetOrderedSeries(&series, study);
    const CString studyUID = study.GetInstanceUID().ToString();
    for (const CRisItem& one : series) {
        if (!IsImageSeries(one)) continue;
        m_control->AddSeries(studyUID, one.GetInstanceUID().ToString(), one.GetLabel(caption));
        PopulateSeries(one);
    }
}

bool CUIThumbSheetSelector::IsImageSeries(const CRisItem& series) const {
    // A series without images is left out of the index, even if its own SOP class would qualify.
    if (series.GetChildCount() == 0) return false;
    // The first image stands for the whole series. The series' own attribute is asked only when
    // that image names no class, and a series with neither is not shown.
    CGUID sopClass = series.GetChild(0).GetUID(tagSopClassUid);
    if (!sopClass.IsValid()) sopClass = series.GetUID(tagSopClassUid);
    if (!sopClass.IsValid()) return false;
    const NDcm::CDicomDirRecordType* type = NDcm::CDicomDirRecordType::FindInstanceFromUID(sopClass);
    return type && type->IsImage();
}

void CUIThumbSheetSelector::PopulateSeries(const CRisItem& series) {
    const CGUID seriesUID = series.GetInstanceUID();
    // Without a viewing area the index offers no sort menu, so the images are put in ascending
    // index order here, before GetOrderedImages reads them. With a viewing area the order is left
    // as the provider has it, which keeps a sort chosen from the menu.
    if (!m_sortingEnabled) {
        const CDStudy* study = series.GetParent().AsStudy();
        if (auto* info = study ? dynamic_cast<CStudyInfo*>(study->GetUserData()) : nullptr) {
            CSortOrder order;
            order.sortKey = sortIndexNumber;
            order.ascending = true;
            order.secondaryCapturesAtEnd = false;
            order.studyWide = true;
            order.setByUser = false;
            info->SortSeriesImages(seriesUID, order, false);
        }
    }
    RG<CRisItem> images;
    m_provider->GetOrderedImages(&images, series);
    if (images.IsEmpty()) return;
    CImageBatch batch(m_control.get(), seriesUID, ImageLabelFlag());
    for (const CRisItem& image : images) {
        batch.Add(image);
        // FindImage searches this list, so thumbnail requests, selections and drops work only for
        // images entered here.
        m_shownImages.Add(image);
    }
    batch.Flush();
    // Modes recorded by OnSetSeriesDisplayMode survive Clear, so a series that is filled in again
    // gets back its last mode; other series start with the one from the settings. The mode is set
    // after the flush, when the control has the series' images.
    const auto remembered = m_seriesDisplayModes.find(seriesUID);
    const int mode = remembered != m_seriesDisplayModes.end() ? remembered->second : m_initialSeriesDisplayMode;
    m_control->SetSeriesDisplayMode(seriesUID.ToString(), mode);
}

// ---- thumbnail requests --------------------------------------------------------------------------

void CUIThumbSheetSelector::OnRequestThumbnail(const wchar_t* uids, long, long, long, long requestType) {
    RG<CString> parts;
    NGStrUtil::Split(&parts, uids, L";");
    const CRisItem image = FindImage(parts.GetSize() > 2 ? CGUID(parts[2]) : CGUID());
    // An image that is not shown has no series to render with: nothing to queue.
    if (!image.IsValid()) return;
    // A list that is not empty already has a step queued for it, so only the first request queues
    // one. That step carries the request type of this first request to the later ones it serves.
    // Clear empties the list and the processor together, which keeps this rule true.
    if (m_pending.empty()) Queue(new CCmdPictorialQueryForIconImageSequences(this, static_cast<ERequest>(requestType)));
    m_pending.push_back(image);
}

void CUIThumbSheetSelector::QueryForIconImageSequences(ERequest request) {
    // A request whose series is gone no longer has render settings: drop it
    // so that the requests behind it still get their thumbnails.
    while (!m_pending.empty() && !m_pending.front().GetParent().IsValid()) m_pending.pop_front();
    if (m_pending.empty()) return;
    CRisItem series = m_pending.front().GetParent();
    // One step serves a single series, because the provider query below takes one series and
    // SetIconBitmaps chooses its render context on that basis.
    const CGUID seriesUID = series.GetInstanceUID();
    RGQ<CDImage> ready;
    RG<CRisItem> missing;

    const std::int32_t deadline = Now() + kSliceMilliseconds;
    while (!m_pending.empty()) {
        // The difference is tested, not the two times. With a start at 1000 the deadline is 1200:
        // at 1200 the difference is 0 and one more request is taken, at 1201 it is -1 and the loop
        // ends.
        if (static_cast<std::int32_t>(deadline - Now()) < 0) break;
        // A request for another series stays at the front and is served by the next step.
        if (m_pending.front().GetParent().GetInstanceUID() != seriesUID) break;
        const CRisItem item = m_pending.front();
        m_pending.pop_front();
        if (std::unique_ptr<CDImage> image = ToCDImage(item))
            ready.Add(std::move(image));
        else
            missing.Add(item);
        // Tested after adding, so the loop ends when the 65th image without an icon has been
        // collected. Images that already have their icon do not count towards this limit.
        if (missing.GetSize() > kMaxMissing) break;
    }

    // The images without an icon are asked for in one query instead of one each. The keys name
    // their instance UIDs and an empty icon sequence, which in a DICOM query marks an attribute to
    // be returned.
    if (!missing.IsEmpty() && m_provider) {
        NDcm::CSet keys;
        RG<CString> missingUIDs;
        for (const CRisItem& item : missing) missingUIDs.Add(item.GetInstanceUID().ToString());
        keys.InsertValue(tagSopInstanceUid, missingUIDs);
        keys.InsertValue(tagIconSequence, std::make_unique<NDcm::CSequence>());
        m_provider->QueryImageEx(&series, keys);
        // Tried once more after the query. An image that still has no icon is dropped from the
        // queue and gets no thumbnail from this step.
        for (const CRisItem& item : missing)
            if (std::unique_ptr<CDImage> image = ToCDImage(item)) ready.Add(std::move(image));
    }

    SetIconBitmaps(ready, request);
    // The rest waits for another idle step, so that a long queue does not hold up the user
    // interface. This also keeps a step queued for as long as requests are pending.
    if (!m_pending.empty()) Queue(new CCmdPictorialQueryForIconImageSequences(this, request));
}

// Makes an image of its own from the first icon item and returns null if the provider holds none.
// It never queries, so callers can use the result to tell which images still have to be asked for.
std::unique_ptr<CDImage> CUIThumbSheetSelector::ToCDImage(const CRisItem& image) {
    const NDcm::CSequence* icons = m_provider ? m_provider->GetIconImageSequence(image) : nullptr;
    if (!icons || icons->GetSize() == 0) return nullptr;
    if (icons->GetSize() > 1)
        NGEventLog::LogIf(NGEventLog::Warning, kLogSeveralIcons, [&] {
            return NGEventLog::CMessage(L"%1: icon image sequence contains more than one icon image. DICOM violation")
                   << image.GetInstanceUID().ToString();
        });
    auto set = std::make_unique<NDcm::CSet>();
    // The item is copied because UIDs are written into the set next, and the provider's sequence
    // is const.
    set->Copy(icons->GetAt(0));
    // These UIDs tie the icon to the image it stands for: SetThumbnail addresses the control by
    // the instance UID, and the series UID finds the cached render context.
    set->InsertValue(tagSopInstanceUid, image.GetInstanceUID());
    set->InsertValue(tagSeriesInstanceUid, image.GetParent().GetInstanceUID());
    return std::make_unique<CDImage>(std::move(set));
}

// ---- rendering ---------------------------------------------------------------------------------

void CUIThumbSheetSelector::SetIconBitmaps(const RGQ<CDImage>& images, ERequest request) {
    CVRenderContext* render = nullptr;
    CGUID previousClass;
    bool first = true;
    for (int i = 0; i < images.GetSize(); ++i) {
        CDImage* image = images[i];
        const CGUID sopClass = image->GetUID(tagSopClassUid);
        if (first || sopClass != previousClass) {
            render = nullptr;
            // A context of this series and class draws the series' images, so
            // that a window/level change on it shows in every redrawn one.
            for (const SRenderEntry& cached : m_renderContexts) {
                const CDImage* shown = cached.image.get();
                if (shown->GetUID(tagSopClassUid) == sopClass &&
                    shown->GetUID(tagSeriesInstanceUid) == image->GetUID(tagSeriesInstanceUid)) {
                    render = cached.context->GetRenderContext();
                    break;
                }
            }
            if (!render) {
                // The cache outlives this call but the caller's images do not, so the entry gets a
                // copy of the data to build its context on.
                auto copy = std::make_unique<NDcm::CSet>();
                copy->Copy(*image->GetSet());
                SRenderEntry entry{std::make_unique<CDImage>(std::move(copy)), {}};
                entry.context = ref_ptr<CVImageContext>(
                    new CVImageContext(entry.image.get(), 0, static_cast<IVContextLoader*>(nullptr)));
                render = entry.context->GetRenderContext();
                // Moving the entry leaves the image and the context where they are on the heap, so
                // both the context's pointer to its image and the render pointer stay valid.
                m_renderContexts.push_back(std::move(entry));
            }
            previousClass = sopClass;
            first = false;
        }
        // Guarded for each image separately, so that a failure costs one thumbnail and the loop
        // goes on with the next.
        try {
            const EVDisplayMode mode = CVSurface::DetermineDisplayMode(m_control.get(), image->IsColor(), true);
            CVSurfaceGDI surface(m_control.get(), mode);
            surface.SetShowPermanentAnnot(false);
            ref_ptr<CVImageContext> context;
            if (CVDIBComputer::IsImageFormatSupported(image)) {
                context = ref_ptr<CVImageContext>(new CVImageContext(image, 0, render));
                surface.DrawImage(context.get(), image->GetSize(), 1.0);
            } else {
                // An icon in a format that cannot be drawn still gets a bitmap, a black square of
                // 2 by 2 pixels, so its request is answered.
                surface.PrepareOffScreenDCX(CSize(2, 2));
                surface.FillSolidRect(CRect(0, 0, 2, 2), NCtlDigo::COLOR_BLACK);
            }
            CVCopyBitmap copy(&surface, true);
            const int length = copy.GetDibLength();
            SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
            if (!bytes || !copy.WriteDib(bytes->pvData)) {
                // The array is not yet owned by the variant here and has to be destroyed by hand.
                // The exception ends in the handler below, which logs it.
                if (bytes) SafeArrayDestroy(bytes);
                throw std::runtime_error("no bitmap");
            }
            VARIANT bitmap;
            VariantInit(&bitmap);
            bitmap.vt = VT_ARRAY | VT_UI1;
            // From here the variant owns the array, and VariantClear frees it; a separate
            // SafeArrayDestroy would free it twice.
            bitmap.parray = bytes;
            const bool set = m_control->SetThumbnail(image->GetInstanceUID().ToString(), 0, bitmap, request);
            VariantClear(&bitmap);
            surface.ReleaseImageContext();
            if (!set)
                NGEventLog::LogIf(NGEventLog::Error, kLogSetThumbnailFalse,
                                  [] { return NGEventLog::CMessage(L"pictorial: SetThumbnail returned FALSE"); });
        } catch (...) {
            NGEventLog::LogIf(NGEventLog::Error, kLogCopyFailed, [] {
                return NGEventLog::CMessage(L"pictorial: unknown exception while copying thumbnail bitmap into OleSafeArray");
            });
        }
    }
}

void CUIThumbSheetSelector::OnWindowSeries(const wchar_t* seriesUID, long dx, long dy) {
    const CRisItem series = FindSeries(CGUID(seriesUID));
    if (!series.IsValid()) return;
    // The cached copy kept its instance UID, which shows whether it belongs to this series. The
    // first entry that does is adjusted and the search ends there. A series that has not been
    // rendered yet has no entry, and the event then does nothing.
    for (const SRenderEntry& cached : m_renderContexts) {
        CVImageContext* context = cached.context.get();
        if (!series.FindChild(cached.image->GetInstanceUID()).IsValid()) continue;
        const CDWindowLevel level =
            CVViewportT<CWnd>::GetNewWindowLevel(context, static_cast<int>(dx), static_cast<int>(dy));
        if (level.IsValid()) {
            context->SetWindowLevel(level);
            // All the series' icons are drawn again, not only the visible ones. ToCDImage takes
            // what the provider already holds, so images without an icon are passed over.
            RGQ<CDImage> images;
            for (int i = 0; i < series.GetChildCount(); ++i)
                if (std::unique_ptr<CDImage> made = ToCDImage(series.GetChild(i))) images.Add(std::move(made));
            SetIconBitmaps(images, 0);
        }
        // The loop must end here in any case: SetIconBitmaps may have added to the list being
        // walked, which can invalidate the iteration.
        return;
    }
}
