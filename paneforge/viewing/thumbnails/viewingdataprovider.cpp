/*
 * Answers the thumbnail index from the viewing manager's study information, its context stacks and
 * the viewports of the area. Series, images and selection are worked out anew on every question,
 * while the selected studies are remembered from a message and icons that had to be made or read
 * apart are cached by image UID. Incoming messages become short notices, after which an observer
 * asks again for what it needs. State is therefore always changed before a notice goes out.
 * Sorting travels the other way, as a command to the area's view command processor.
 */
#include "paneforge/viewing/thumbnails/viewingdataprovider.h"

#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/loadiod.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/thumbnails/pictorialsettings.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelops/pixelops.h"
#include "pixelvane/imagecontext.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr NDcm::CTag tagIconImageSequenceVP{0x0088, 0x0200};

// The tags of the sort keys, in the order of ESortSeries.
constexpr std::array<NDcm::CTag, 7> kSortKeyTags{
    CRisDataProvider::kPositionTag, NDcm::CTag(0x0020, 0x0013), NDcm::CTag(0x0020, 0x0012),
    NDcm::CTag(0x0008, 0x0022),     NDcm::CTag(0x0020, 0x1041), NDcm::CTag(0x0008, 0x2122),
    NDcm::CTag(0x0008, 0x2128)};

// A stored image that is neither read whole nor changed, and whose own
// icon is not in memory: a second image over its file can read and draw it,
// and what that reads goes with it, so the image keeps only what it held.
const CDLoadIODFromFile* FileToReadApart(const CDImage* image) {
    // A null image or one with another kind of loader ends as null here, which sends the caller
    // down the ordinary path that uses the image itself.
    const auto* file = image ? dynamic_cast<const CDLoadIODFromFile*>(image->GetLoader()) : nullptr;
    if (!file || image->IsLoaded() || image->HasChanged() || image->IsValueAtHand(tagIconImageSequenceVP))
        return nullptr;
    return file;
}

// Copies item by item, so that the result owns all its sets and can outlive the image the source
// sequence belongs to.
std::unique_ptr<NDcm::CSequence> CopyOf(const NDcm::CSequence& sequence) {
    auto copy = std::make_unique<NDcm::CSequence>();
    for (int i = 0; i < sequence.GetSize(); ++i) {
        auto item = std::make_unique<NDcm::CSet>();
        item->Copy(sequence.GetAt(i));
        copy->InsertSet(i, std::move(item));
    }
    return copy;
}

} // namespace

// Without a manager the provider still works, but its getters deliver nothing. The icon settings
// are read only here, so a changed setting reaches only providers built later.
CViewingDataProvider::CViewingDataProvider(CUIViewingArea* area) : m_area(area) {
    if (CUIViewingMgr* mgr = Mgr()) {
        mgr->TSubject<CUIMsgSelectStudy>::AttachObserver(this);
        mgr->TSubject<CUIMsgStudyChanged>::AttachObserver(this);
    }
    // This message does not come through the manager, so it is observed, and later released,
    // outside the test for one.
    TMsg<CVMsgActiveViewingContext>::AttachObserver(this);
    const CUIPictorialSettings::SIconSettings icons = CUIPictorialSettings::ReadIconSettings();
    m_ignoreStoredIcons = icons.ignoreThumbnails;
    m_iconWidth = m_iconHeight = icons.thumbnailSize;
}

// Mirrors the constructor. The manager is fetched through m_area again, so the area must still
// exist when the last reference to the provider goes.
CViewingDataProvider::~CViewingDataProvider() {
    if (CUIViewingMgr* mgr = Mgr()) {
        mgr->TSubject<CUIMsgSelectStudy>::DetachObserver(this);
        mgr->TSubject<CUIMsgStudyChanged>::DetachObserver(this);
    }
    TMsg<CVMsgActiveViewingContext>::DetachObserver(this);
}

CUIViewingMgr* CViewingDataProvider::Mgr() const { return m_area ? m_area->GetViewingMgr() : nullptr; }

// The table has seven entries, so key 1 gives (0020,0013), while -1 or 7 falls back to the
// position tag.
NDcm::CTag CViewingDataProvider::SortKeyTag(int sortKey) {
    if (sortKey < 0 || sortKey >= static_cast<int>(kSortKeyTags.size())) return kPositionTag;
    return kSortKeyTags[static_cast<std::size_t>(sortKey)];
}

// Index 0 is also the entry of the position tag, so an unknown tag means sorting by position. A
// key outside the table does not survive the round trip: 7 becomes the position tag and comes back
// as 0.
int CViewingDataProvider::SortKeyOfTag(NDcm::CTag tag) {
    for (std::size_t i = 0; i < kSortKeyTags.size(); ++i)
        if (kSortKeyTags[i] == tag) return static_cast<int>(i);
    return 0;
}

// Appends to the list without emptying it, unlike the other list getters here, so the caller
// decides what is in it beforehand.
bool CViewingDataProvider::GetStudySelection(RG<CRisItem>* studies) const {
    for (CDStudy* study : m_selectedStudies) studies->Add(CRisItem(study));
    return true;
}

void CViewingDataProvider::GetOrderedSeries(RG<CRisItem>* series, const CRisItem& study) const {
    series->RemoveAll();
    const CDStudy* loaded = study.AsStudy();
    CUIViewingMgr* mgr = Mgr();
    if (!loaded || !mgr) return;
    const CStudyInfo& info = mgr->GetStudyInfo(*loaded);
    // In key image mode the virtual series of the active key note stands in for the whole study.
    // If the note has no such series the list stays empty and does not fall back to the study's
    // own series.
    if (info.IsKeyImagesOnly() && info.GetActiveKeyNote()) {
        if (CDSeries* keySeries = info.GetActiveKeyNote()->GetVirtualSeries()) series->Add(CRisItem(keySeries));
        return;
    }
    for (int i = 0; i < loaded->GetSeriesCount(); ++i)
        series->Add(CRisItem(const_cast<CDSeries*>(loaded->GetSeries(i))));
}

// The order belongs to the stack, not to the series, so it is read from the stack that holds frame
// 0 of the first image. With sort key 1 and ascending off the answer is (0020,0013) and false.
// Wherever a link of the chain is missing, the answer is position, ascending.
std::pair<NDcm::CTag, bool> CViewingDataProvider::GetPrimarySortTagForSeries(const CRisItem& series) {
    const CDSeries* loaded = series.AsSeries();
    CUIViewingMgr* mgr = Mgr();
    if (!loaded || !mgr || loaded->GetImageCount() == 0 || !loaded->GetStudy()) return {kPositionTag, true};
    const CStudyInfo* info = mgr->FindStudyInfo(loaded->GetStudy()->GetInstanceUID());
    if (!info) return {kPositionTag, true};
    const ref_ptr<CUIContextStack> stack = info->FindStack(loaded->GetImage(0), 0);
    if (!stack) return {kPositionTag, true};
    const CSortOrder& order = stack->GetSortOrder();
    return {SortKeyTag(order.sortKey), order.ascending};
}

void CViewingDataProvider::GetOrderedImages(RG<CRisItem>* images, const CRisItem& series) const {
    images->RemoveAll();
    const CDSeries* loaded = series.AsSeries();
    if (!loaded) return;
    // A key series can gather images from several series, so it is ordered by numbers here and
    // does not consult the stacks.
    if (loaded->IsKeySeries()) {
        struct SKeyed {
            int series;
            int number;
            CDImage* image;
        };
        std::vector<SKeyed> keyed;
        for (int i = 0; i < loaded->GetImageCount(); ++i) {
            CDImage* image = const_cast<CDSeries*>(loaded)->GetImage(i);
            SKeyed k{0, 0, image};
            if (image->GetSeries()) image->GetSeries()->GetSeriesNumber(&k.series);
            image->GetImageNumber(&k.number);
            keyed.push_back(k);
        }
        // Series number decides first, then image number: (2,1), (1,5), (1,3) become (1,3), (1,5),
        // (2,1). The stable sort keeps images with equal numbers in the order of the key series.
        // An image without a series counts as series 0.
        std::stable_sort(keyed.begin(), keyed.end(), [](const SKeyed& a, const SKeyed& b) {
            return a.series != b.series ? a.series < b.series : a.number < b.number;
        });
        for (const SKeyed& k : keyed) images->Add(CRisItem(k.image));
        return;
    }
    CUIViewingMgr* mgr = Mgr();
    if (!mgr || !loaded->GetStudy()) return;
    const CStudyInfo* info = mgr->FindStudyInfo(loaded->GetStudy()->GetInstanceUID());
    if (!info) return;
    RGR<CUIContextStack> stacks;
    info->GetStacks(&stacks);
    const CGUID seriesUID = loaded->GetInstanceUID();
    // The study's stacks are walked in their own order and filtered by series UID, so a series
    // split over several stacks appears stack after stack.
    for (const ref_ptr<CUIContextStack>& stack : stacks) {
        if (!stack || stack->GetSeriesUID() != seriesUID) continue;
        // A multi-frame stack adds one item, its representative image, instead of one for each
        // context in it.
        if (stack->IsMultiFrame()) {
            if (CVImageContext* context = stack->GetRepresentativeImageContext())
                images->Add(CRisItem(context->GetImage()));
            continue;
        }
        for (const ref_ptr<CVImageContext>& context : *stack)
            if (context) images->Add(CRisItem(context->GetImage()));
    }
}

// Images of selected viewports go to the front, the others to the back. With viewports A, B, C, D
// and B and D selected, the result is D, B, A, C, because each selected one is put before those
// already there. An image shown in two viewports is listed twice.
void CViewingDataProvider::GetSelection(RG<CRisItem>* items) const {
    items->RemoveAll();
    if (!m_area) return;
    RG<CUIViewport*> viewports;
    m_area->GetViewports(&viewports, false);
    for (CUIViewport* viewport : viewports) {
        CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
        if (!context || !context->GetImage()) continue;
        if (viewport->IsSelected())
            items->InsertAt(0, CRisItem(context->GetImage()));
        else
            items->Add(CRisItem(context->GetImage()));
    }
}

// Stores nothing here: the choice is only announced to the manager's observers, and GetSelection
// goes on reading what the viewports show.
void CViewingDataProvider::SetSelection(const CRisItem& item, int frame, bool multiFrame) {
    const CDImage* image = item.AsImage();
    CUIViewingMgr* mgr = Mgr();
    if (!image || !mgr) return;
    mgr->TSubject<CUIMsgSelectImage>::NotifyObservers(CUIMsgSelectImage{image, frame, multiFrame, 0, false});
}

// The pointer returned stays owned by the icon cache or by the image, so the caller must not
// delete it. Images read apart look in the cache first to avoid reading the file again; the others
// prefer their stored icon.
const NDcm::CSequence* CViewingDataProvider::GetIconImageSequence(const CRisItem& image) {
    const CGUID uid = image.GetInstanceUID();
    const CDImage* loaded = image.AsImage();
    // The strip asks for every image of a study: each header and its pixels
    // are read apart, and only the icon stays.
    if (const CDLoadIODFromFile* file = FileToReadApart(loaded)) {
        if (const auto made = m_madeIcons.find(uid); made != m_madeIcons.end()) return made->second.get();
        // A file that gave no icon gives none the next time either: it is
        // not read (nor its failure logged) again for every request.
        if (m_noIcon.count(uid)) return nullptr;
        // The second image gets its own copy of the loader, so whatever is read through it leaves
        // the loaded image as it was.
        CDImage apart(std::make_unique<CDLoadIODFromFile>(*file));
        // What the series imposes on its images holds for the icon too.
        apart.SetParent(loaded->GetSeries());
        const NDcm::CSequence* stored = apart.GetSequence(tagIconImageSequenceVP);
        // The stored icon belongs to the temporary image, which ends with this block, so a copy
        // goes into the cache and the pointer returned is to that copy.
        if (stored && !m_ignoreStoredIcons) return (m_madeIcons[uid] = CopyOf(*stored)).get();
        const NDcm::CSequence* made = MakeIcon(uid, &apart);
        if (!made) m_noIcon.insert(uid);
        return made;
    }
    const NDcm::CSequence* stored = image.GetSequence(tagIconImageSequenceVP);
    if (stored && !m_ignoreStoredIcons) return stored;
    if (const auto made = m_madeIcons.find(uid); made != m_madeIcons.end()) return made->second.get();
    // A failure on this path is not noted in m_noIcon, so the next request tries again.
    return loaded ? MakeIcon(uid, loaded) : nullptr;
}

// Wraps the icon as the single item of a sequence, the same shape a stored icon has, so callers
// need not tell them apart. On failure the cache is left untouched.
const NDcm::CSequence* CViewingDataProvider::MakeIcon(const CGUID& uid, const CDImage* image) {
    std::unique_ptr<NDcm::CSet> icon = NPixelOps::CreateIconImageSet(image, CSize(m_iconWidth, m_iconHeight));
    if (!icon) return nullptr;
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(icon));
    return (m_madeIcons[uid] = std::move(sequence)).get();
}

void CViewingDataProvider::SortImages(CRisItem* series, NDcm::CTag tag, bool ascending) const {
    const CDSeries* loaded = series ? series->AsSeries() : nullptr;
    CUIViewingMgr* mgr = Mgr();
    if (!loaded || !mgr || !loaded->GetStudy()) return;
    CSortOrder order;
    order.sortKey = SortKeyOfTag(tag);
    order.ascending = ascending;
    order.secondaryCapturesAtEnd = false;
    order.studyWide = false;
    order.setByUser = false;
    const CDStudy* study = loaded->GetStudy();
    // A manager was found through m_area, so m_area is not null here. StoreCommand executes the
    // command at once, before the observers are told that the stacks changed.
    if (CUIViewCmdProcessor* processor = m_area->GetViewCmdProcessor())
        processor->StoreCommand(std::make_unique<CUIViewCmdSortSeries>(mgr, study->GetInstanceUID(),
                                                                       loaded->GetInstanceUID(), order));
    mgr->NotifyObservers(study, dataChangeStacks);
}

// The stacks must be recreated first, because GetOrderedImages reads them when observers react to
// the rebuild notice. A study without information is ignored and causes no notice.
void CViewingDataProvider::UpdateStudy(CGUID studyUID) {
    CUIViewingMgr* mgr = Mgr();
    CStudyInfo* info = mgr ? mgr->FindStudyInfo(studyUID) : nullptr;
    if (!info) return;
    info->CreateStacks();
    // Images moved between series (a drop): every view shows its stack
    // again, also one whose order did not change, since an image may now
    // belong to another series than its texts said.
    (new CUIMsgSeriesChanged(kSeriesImagesChanged))->Send();
    Notify(CRisDataProviderEvent::rebuild);
}

// The studies are stored before the notice, since an observer may call GetStudySelection while
// handling it.
void CViewingDataProvider::OnNotify(const CUIMsgSelectStudy& message) {
    m_selectedStudies = message.m_studies;
    Notify(CRisDataProviderEvent::selectionChanged);
}

void CViewingDataProvider::OnNotify(const CVMsgActiveViewingContext&) { Notify(CRisDataProviderEvent::selectionChanged); }

// Other kinds of study change are ignored; only changed stacks can alter the order that
// GetOrderedImages gives.
void CViewingDataProvider::OnNotify(const CUIMsgStudyChanged& message) {
    if (message.m_change == dataChangeStacks) Notify(CRisDataProviderEvent::imageOrderChanged);
}
