/*
 * Keeps the list of context stacks a study is shown as, and rebuilds it when series, images, the
 * key-images mode or the note shown in it change. Edits change the study first and then call
 * CreateStacks, which works out a descriptor per stack, takes over old stacks that show the same
 * unit, makes the rest and tells the viewing manager last. The series stacks stay in m_stacks
 * while key-images mode shows m_keyImageStack, so methods that go through GetStacks depend on the
 * mode and those that read m_stacks do not. A changed loader list reaches the stacks only with the
 * next rebuild.
 */
#include "paneforge/viewing/studyinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "paneforge/viewing/annotclipboard.h"
#include "paneforge/viewing/contextpool.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/localpsgroup.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagedata.h"
#include "pixelvane/psgroup.h"
#include "platform/regreadscope.h"
#include "tagwidgets/username.h"

#include <algorithm>

namespace {

// The first stack of the list that shows the same unit, taken out of it.
ref_ptr<CUIContextStack> TakeSameUnit(std::vector<ref_ptr<CUIContextStack>>* stacks,
                                      const CUIStackDescriptor& descriptor) {
    for (auto it = stacks->begin(); it != stacks->end(); ++it)
        if ((*it)->GetStackDescriptor().IsSameUnit(descriptor)) {
            // Copied before the erase, which drops the list's reference and makes the iterator
            // unusable. Since the stack leaves the list, no two descriptors can share it, and what
            // remains at the end is what CreateStacks marks as removed.
            ref_ptr<CUIContextStack> found = *it;
            stacks->erase(it);
            return found;
        }
    return {};
}

// The images of a series ordered by their keys under the order.
std::vector<CDImage*> OrderedImages(CDSeries* series, const CSortOrder& order) {
    std::vector<CImageSortKey> keys;
    for (int i = 0; i < series->GetImageCount(); ++i) keys.emplace_back(series->GetImage(i), order, i);
    SortByKey(&keys);
    // SortByKey is not told the direction, so a descending order is the ascending result turned
    // round: keys 1, 2, 3 give the images of 3, 2, 1.
    if (!order.ascending) std::reverse(keys.begin(), keys.end());
    std::vector<CDImage*> images;
    for (const CImageSortKey& key : keys) images.push_back(const_cast<CDImage*>(key.m_image));
    return images;
}

} // namespace

// Must be called through new, as the study puts this object into a unique_ptr. m_frameCounts is
// the last member declared and so the first destroyed: its callback never outlives the stacks and
// loaders that a rebuild uses.
CStudyInfo::CStudyInfo(CDStudy* study, const CUIViewingMgr* mgr)
    : m_mgr(const_cast<CUIViewingMgr*>(mgr)), m_study(study), m_studyUID(study->GetInstanceUID()),
      m_frameCounts(study, [this] { CreateStacks(); }) {
    study->SetUserData(std::unique_ptr<CDStudy::IUserData>(this));
}

CStudyInfo::~CStudyInfo() {
    // Null once ForgetViewingMgr has been called; a study that outlives its manager has nowhere to
    // sign off.
    if (m_mgr) m_mgr->RemoveStudyInfo(this);
}

// ---- stacks -------------------------------------------------------------------------

bool CStudyInfo::IsPerImageSeries(const CDSeries& series, const CString& reformattedModalities,
                                  std::vector<CFrameCountReader::SImage>* unread) const {
    const int count = series.GetImageCount();
    if (count == 0) return false;
    const CString modality = series.GetModality();
    // A series without a modality follows the rule of the listed ones.
    const bool listed = modality.IsEmpty() || reformattedModalities.Find(modality) >= 0;
    std::vector<CFrameCountReader::SImage> unknown;
    for (int i = 0; i < count; ++i) {
        const CDImage* image = series.GetImage(i);
        int frames = 1;
        if (!image->GetFrameCountAtHand(&frames)) {
            unknown.push_back({series.GetInstanceUID(), image->GetInstanceUID(), i});
            continue;
        }
        // A count of 0 shows the difference: it cuts a series of an unlisted modality (0 != 1) but
        // not one of a listed modality (0 > 1 is false). The first such image decides, and the
        // early return leaves unread untouched, because no later count could undo the cut.
        if (listed ? frames > 1 : frames != 1) return true;
    }
    unread->insert(unread->end(), unknown.begin(), unknown.end());
    return false;
}

bool CStudyInfo::HasUnreadFrameCounts() const { return m_frameCounts.HasUnread(); }

void CStudyInfo::ReadFrameCounts() { m_frameCounts.ReadAll(); }

// The order of the steps matters: the pool and the study-wide order are taken from m_stacks before
// it is cleared, leftover stacks are marked before the shown ones are unmarked, and observers are
// told at the end.
void CStudyInfo::CreateStacks() {
    // Each series asks the settings for its modality's sort order: in one
    // read transaction of each layer, each is a look-up, not a transaction.
    NPlat::CRegReadScope userLayer(HKEY_CURRENT_USER), machineLayer(HKEY_LOCAL_MACHINE);
    NUIAnnotClipboard::Clear();
    const ref_ptr<IVContextLoader> loader = GetDefaultContextLoader();
    CImageContextPool pool(loader.get());
    // Filled from m_stacks in both modes, so the contexts of the present stacks are on offer to
    // each stack made below.
    for (const ref_ptr<CUIContextStack>& stack : m_stacks) pool.AddContexts(stack->GetImageContexts());

    // The front stack alone tells whether a study-wide order is in force; if so, it goes to each
    // series, and neither the modality's order nor one set by the user is looked up.
    const bool hasStudyWide = !m_stacks.empty() && m_stacks.front()->GetSortOrder().studyWide;
    const CSortOrder studyWide = hasStudyWide ? m_stacks.front()->GetSortOrder() : CSortOrder();

    // The counts left to read once the screen shows the study.
    std::vector<CFrameCountReader::SImage> unread;
    std::vector<ref_ptr<CUIContextStack>> reusable;
    // Stacks made here have just ordered their images; only those taken
    // over from before need their order worked out again.
    std::vector<const CUIContextStack*> made;
    // An existing key-image stack is the only candidate for reuse; without one, the series stacks
    // are. The member is emptied here and set again only in key-images mode.
    if (m_keyImageStack) {
        reusable.push_back(m_keyImageStack);
        m_keyImageStack = nullptr;
    } else {
        reusable = m_stacks;
    }

    if (m_keyImagesOnly) {
        const CUIStackDescriptor descriptor(m_activeKeyNote);
        m_keyImageStack = TakeSameUnit(&reusable, descriptor);
        if (!m_keyImageStack) {
            m_keyImageStack = new CUIContextStack(descriptor, &pool);
            made.push_back(m_keyImageStack.get());
        }
    } else {
        // The default is stored for the configuration pages to show.
        CGKey root, common;
        root.OpenUser(CString(), false);
        common.Open(root, L"Modules\\Common", true);
        const CString reformatted = common.GetTagCString(L"ReformattedModalities", L"XA,US,NM,PT,SC", false, true);
        std::vector<CUIStackDescriptor> descriptors;
        for (int s = 0; s < m_study->GetSeriesCount(); ++s) {
            CDSeries* series = m_study->GetSeries(s);
            CSortOrder order = studyWide;
            if (!hasStudyWide) {
                order = GetModalitySortOrder(series->GetModality());
                const CGUID uid = series->GetInstanceUID();
                // A reusable stack of this series whose order the user set passes that order on,
                // ahead of the modality's.
                for (const ref_ptr<CUIContextStack>& stack : reusable)
                    if (stack->GetSortOrder().setByUser && stack->GetSeriesUID() == uid) {
                        order = stack->GetSortOrder();
                        break;
                    }
            }
            // An uncut series gives one descriptor, a cut one gives one per image in sorted order:
            // three images make one stack or three. An empty series counts as uncut and still gets
            // its stack.
            if (!IsPerImageSeries(*series, reformatted, &unread)) {
                descriptors.emplace_back(series, order);
                continue;
            }
            for (CDImage* image : OrderedImages(series, order)) descriptors.emplace_back(image, order);
        }
        // Stacks up for reuse survive the clear because reusable holds references of its own. The
        // list is then refilled in descriptor order, so a stack taken over may land in a new
        // place.
        m_stacks.clear();
        for (const CUIStackDescriptor& descriptor : descriptors) {
            ref_ptr<CUIContextStack> stack = TakeSameUnit(&reusable, descriptor);
            if (!stack) {
                stack = new CUIContextStack(descriptor, &pool);
                made.push_back(stack.get());
            }
            m_stacks.push_back(stack);
        }
    }

    // Replaces the list of the previous rebuild; in key-images mode it is empty, as no series is
    // examined.
    m_frameCounts.SetUnread(std::move(unread));
    // Whatever found no taker is marked. On entering key-images mode these are series stacks that
    // m_stacks still holds; the loop below lifts the mark from what is shown.
    for (const ref_ptr<CUIContextStack>& stack : reusable) stack->SetRemovedFromStudy(true);
    RGR<CUIContextStack> shown;
    GetStacks(&shown);
    for (const ref_ptr<CUIContextStack>& stack : shown) {
        stack->SetRemovedFromStudy(false);
        if (std::find(made.begin(), made.end(), stack.get()) == made.end()) stack->Invalidate();
    }
    // Comes last, so an observer that asks for the stacks gets the finished list.
    if (m_mgr) m_mgr->NotifyObservers(m_study, dataChangeStacks);
}

void CStudyInfo::GetStacks(RGR<CUIContextStack>* stacks) const {
    if (m_keyImagesOnly) {
        if (m_keyImageStack) stacks->Add(m_keyImageStack.get());
        return;
    }
    GetOriginalContextStacks(stacks);
}

void CStudyInfo::GetOriginalContextStacks(RGR<CUIContextStack>* stacks) const {
    stacks->RemoveAll();
    for (const ref_ptr<CUIContextStack>& stack : m_stacks) stacks->Add(stack.get());
}

// In key-images mode CreateStacks leaves exactly one stack, even when the active note is null.
int CStudyInfo::GetStackCount() const { return m_keyImagesOnly ? 1 : static_cast<int>(m_stacks.size()); }

// Searches only what the current mode shows; the first match wins, and null means no shown stack
// has the frame.
ref_ptr<CUIContextStack> CStudyInfo::FindStack(const CDImage* image, int frame) const {
    RGR<CUIContextStack> stacks;
    GetStacks(&stacks);
    for (const ref_ptr<CUIContextStack>& stack : stacks)
        if (stack->HasFrame(image, frame)) return stack;
    return {};
}

// Reads m_stacks in both modes, so the answer does not hang on whether key images are shown.
bool CStudyInfo::IsMultiFrameSeries(const CGUID& seriesUID) const {
    return std::any_of(m_stacks.begin(), m_stacks.end(), [&](const ref_ptr<CUIContextStack>& stack) {
        return stack->GetSeriesUID() == seriesUID && stack->IsMultiFrame();
    });
}

// The first stack speaks for the whole series; an unknown series gets a default-constructed order.
CSortOrder CStudyInfo::GetSeriesImageSortOrder(const CGUID& seriesUID) const {
    for (const ref_ptr<CUIContextStack>& stack : m_stacks)
        if (stack->GetSeriesUID() == seriesUID) return stack->GetSortOrder();
    return CSortOrder();
}

// Finds the unbroken run of stacks that belong to the series and sorts within it, so other series
// keep their places. In a series cut per image the stacks themselves change places; otherwise each
// stack sorts its own images.
void CStudyInfo::SortSeriesImages(const CGUID& seriesUID, CSortOrder order, bool setByUser) {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(m_stacks.size()); ++i) {
        if (m_stacks[static_cast<std::size_t>(i)]->GetSeriesUID() != seriesUID) continue;
        // With stacks of series A, A, B, A, index 3 meets last = 1 instead of 2: the run ends
        // there and only indexes 0 and 1 are sorted.
        if (first >= 0 && last != i - 1) {
            NGEventLog::LogIf(NGEventLog::Error, -1,
                              L"PI Sorting: Gap in Series detected, sorting limited to first images of series");
            break;
        }
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return;

    const CUIContextStack& head = *m_stacks[static_cast<std::size_t>(first)];
    // A descriptor without a series stands for a single image.
    const bool perImage = head.GetStackDescriptor().m_series == nullptr;
    // A study-wide order already in force replaces the one asked for, or this series would drift
    // from the rest. Otherwise an order for one series keeps the present placing of secondary
    // captures.
    if (head.GetSortOrder().studyWide)
        order = head.GetSortOrder();
    else if (!order.studyWide)
        order.secondaryCapturesAtEnd = head.GetSortOrder().secondaryCapturesAtEnd;

    const auto begin = m_stacks.begin() + first, end = m_stacks.begin() + last + 1;
    if (perImage) {
        struct CRecord {
            ref_ptr<CUIContextStack> stack;
            CImageSortKey key;
        };
        // The records hold references, so no stack is released while the slots of m_stacks are
        // overwritten below. Each key is worked out once, not at every comparison.
        std::vector<CRecord> records;
        for (auto it = begin; it != end; ++it) records.push_back({*it, CImageSortKey((*it)->GetImage(), order)});
        std::sort(records.begin(), records.end(), [&](const CRecord& a, const CRecord& b) {
            const int c = a.key.m_key.Compare(b.key.m_key);
            return order.ascending ? c < 0 : c > 0;
        });
        for (std::size_t i = 0; i < records.size(); ++i) m_stacks[static_cast<std::size_t>(first) + i] = records[i].stack;
        // Owners are told only after all slots are filled, so none of them sees a half-sorted
        // list.
        for (const CRecord& record : records) {
            record.stack->SetSortOrder(order);
            record.stack->NotifyOwner();
            if (setByUser) record.stack->SetOrderIsSetByUser();
        }
        return;
    }
    for (auto it = begin; it != end; ++it) {
        CSortOrder own = order;
        // Each stack keeps its own placing of secondary captures, which may differ from the first
        // stack's.
        if (!order.studyWide) own.secondaryCapturesAtEnd = (*it)->GetSortOrder().secondaryCapturesAtEnd;
        (*it)->SortImages(own);
        if (setByUser) (*it)->SetOrderIsSetByUser();
    }
}

void CStudyInfo::InvalidateDemographics() {
    for (const ref_ptr<CUIContextStack>& stack : m_stacks)
        for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts()) {
            // An image may have no image data yet; its context's surface is invalidated all the
            // same.
            if (CVImageData* data = CVImageData::Get(context->GetImage())) data->Invalidate();
            context->InvalidateSurface();
        }
    if (m_mgr) m_mgr->NotifyRefreshStudy(m_study);
}

// ---- study editing -----------------------------------------------------------------------

void CStudyInfo::AddSeries(std::unique_ptr<CDSeries> series) {
    m_study->AddSeries(std::move(series));
    CreateStacks();
}

// The series stays alive in removed during the rebuild, while old stacks may still point to its
// images. The caller then owns it.
std::unique_ptr<CDSeries> CStudyInfo::RemoveSeries(CDSeries* series) {
    std::unique_ptr<CDSeries> removed = m_study->RemoveSeries(series->GetInstanceUID());
    CreateStacks();
    return removed;
}

bool CStudyInfo::InsertImages(CDSeries* series, RGQ<CDImage>* images) {
    for (std::unique_ptr<CDImage>& image : images->Items()) series->AddImageAtEnd(std::move(image), CGUID());
    // The moves have left null pointers in the queue; clearing it hands the caller back an empty
    // one.
    images->Items().clear();
    CreateStacks();
    return true;
}

std::unique_ptr<CDImage> CStudyInfo::RemoveImage(CDImage* image) {
    // The notes let go of the image while it is still part of its series. An image without a
    // series is not removed, and the result is null.
    for (int i = 0; i < m_study->GetKeyNoteCount(); ++i) RemoveKeyFrame(m_study->GetKeyNote(i), image, -1);
    std::unique_ptr<CDImage> removed;
    if (CDSeries* series = image->GetSeries()) removed = series->RemoveImage(image->GetInstanceUID());
    CreateStacks();
    return removed;
}

// ---- key-image notes -------------------------------------------------------------------------

void CStudyInfo::AddKeyNote(std::unique_ptr<CDKeyNote> note) { m_study->AddKeyNote(std::move(note)); }

// The note is not owned here; the study holds it. Outside key-images mode only the pointer
// changes, and the next switch to that mode picks it up.
void CStudyInfo::SetActiveKeyNote(CDKeyNote* note) {
    m_activeKeyNote = note;
    if (m_keyImagesOnly) CreateStacks();
}

void CStudyInfo::SetKeyImagesOnly(bool on) {
    if (m_keyImagesOnly == on) return;
    m_keyImagesOnly = on;
    CreateStacks();
}

void CStudyInfo::AddKeyFrame(CDKeyNote* note, CDImage* image, int frame) {
    // A frame already in the note is not added twice and causes no rebuild.
    if (!note || note->IsFrameReferenced(image, frame)) return;
    note->InsertFrameRef(image, frame);
    if (m_keyImagesOnly && note == m_activeKeyNote) CreateStacks();
}

void CStudyInfo::RemoveKeyFrame(CDKeyNote* note, const CDImage* image, int frame) {
    if (!note) return;
    bool referenced = note->IsFrameReferenced(image, frame);
    if (frame < 0 && !referenced) {
        // The whole image goes: single frames of it count too, or the note
        // would keep references to an image that is no longer there.
        RG<CDImageFrame> frames;
        note->GetReferencedFrames(&frames);
        referenced = std::any_of(frames.begin(), frames.end(),
                                 [&](const CDImageFrame& entry) { return entry.m_image == image; });
    }
    // Nothing in the note refers to the image, so the shown stack stands and no rebuild is spent
    // on it.
    if (!referenced) return;
    note->RemoveFrameRef(image, frame);
    if (m_keyImagesOnly && note == m_activeKeyNote) CreateStacks();
}

// Goes through RemoveKeyFrame, so in key-images mode each image found in the active note rebuilds
// the stacks.
void CStudyInfo::RemoveKeyImages(CDSeries* series) {
    for (int n = 0; n < m_study->GetKeyNoteCount(); ++n)
        for (int i = 0; i < series->GetImageCount(); ++i) RemoveKeyFrame(m_study->GetKeyNote(n), series->GetImage(i), -1);
}

std::unique_ptr<CDKeyNote> CStudyInfo::RemoveKeyNote(const CGUID& uid) {
    int index = -1;
    for (int i = 0; i < m_study->GetKeyNoteCount() && index < 0; ++i)
        if (m_study->GetKeyNote(i)->GetInstanceUID() == uid) index = i;
    if (index < 0) return nullptr;
    std::unique_ptr<CDKeyNote> removed = m_study->RemoveKeyNote(uid);
    // After the removal the old index - 1 is still the note before it: removing index 2 activates
    // note 1. Removing index 0 activates the new note 0, the former second one. The removed note
    // stays alive in removed until the active pointer has moved on.
    CDKeyNote* next = m_study->GetKeyNoteCount() > 0 ? m_study->GetKeyNote(std::max(index - 1, 0))
                                                     : CreateKeyNoteFromPrototype(m_study);
    SetActiveKeyNote(next);
    return removed;
}

CDKeyNote* CreateKeyNoteFromPrototype(CDStudy* study) {
    const CString path = NGUserInfo::GetApplicationDataURL() + L"/KeyNotePrototype.xml";
    std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(path, 0, 0);
    // Without a usable prototype the note is made without a file.
    if (!note) note = CDKeyNote::CreateInstance(0, 0);
    if (note->GetCreator().IsEmpty()) note->SetCreator(NVevavAzo::GetUserNameW());
    // The pointer and the UID are taken now, because the move below empties note.
    CDKeyNote* made = note.get();
    const CGUID uid = made->GetInstanceUID();
    // A refused note is destroyed: only a note the study now holds is answered.
    return study->AddKeyNote(std::move(note)) && study->FindKeyNote(uid) == made ? made : nullptr;
}

// ---- context loaders -------------------------------------------------------------------------

void CStudyInfo::AddContextLoader(const ref_ptr<IVContextLoader>& loader) {
    // Placed in front, where GetDefaultContextLoader looks. The place is not fixed: the next new
    // presentation-state group sorts the list again, and a loader that is no group then goes
    // behind the groups.
    if (loader) m_loaders.insert(m_loaders.begin(), loader);
}

void CStudyInfo::RemoveContextLoader(const ref_ptr<IVContextLoader>& loader) {
    const auto found = std::find(m_loaders.begin(), m_loaders.end(), loader);
    if (found != m_loaders.end()) m_loaders.erase(found);
}

void CStudyInfo::GetContextLoaders(RGR<IVContextLoader>* loaders) const {
    loaders->RemoveAll();
    for (const ref_ptr<IVContextLoader>& loader : m_loaders) loaders->Add(loader.get());
    loaders->Add(IVContextLoader::GetDefault().get());
}

// The shared default loader is never stored in m_loaders by this fallback; it only steps in for an
// empty list.
ref_ptr<IVContextLoader> CStudyInfo::GetDefaultContextLoader() const {
    return m_loaders.empty() ? IVContextLoader::GetDefault() : m_loaders.front();
}

void CStudyInfo::AddPresentationState(const CDPresentationState* state) {
    if (!state) return;
    // The first group that accepts the state takes it, and the loaders keep their order. Only a
    // new group causes a sort, as only then does the list grow.
    for (const ref_ptr<IVContextLoader>& loader : m_loaders)
        if (auto* group = dynamic_cast<CVPresentationStateGroup*>(loader.get()); group && group->IsMemberOfGroup(state)) {
            group->AddPresentationState(state);
            return;
        }
    ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(state));
    group->AddPresentationState(state);
    m_loaders.emplace_back(group.get());
    SortLoadersByCreation();
}

// Newest group first, undated groups after the dated ones; loaders that
// are no presentation-state groups keep their order after all groups.
void CStudyInfo::SortLoadersByCreation() {
    auto rank = [](const ref_ptr<IVContextLoader>& loader) {
        const auto* group = dynamic_cast<const CVPresentationStateGroup*>(loader.get());
        if (!group) return 2;
        return group->GetCreationDateTime().GetStatus() == COleDateTime::valid ? 0 : 1;
    };
    std::stable_sort(m_loaders.begin(), m_loaders.end(),
                     [&](const ref_ptr<IVContextLoader>& a, const ref_ptr<IVContextLoader>& b) {
                         // Ranks decide first, and equal ranks other than 0 compare as equal, so
                         // the stable sort leaves them in place. Rank 0 proves both are groups,
                         // which the static casts below rely on. Loaders ranked 2, 1, 0 (m_dt
                         // 45000.5), 0 (m_dt 45001.0) end as 45001.0, 45000.5, the undated group,
                         // the other loader.
                         const int ra = rank(a), rb = rank(b);
                         if (ra != rb) return ra < rb;
                         if (ra != 0) return false;
                         return static_cast<const CVPresentationStateGroup*>(a.get())->GetCreationDateTime().m_dt >
                                static_cast<const CVPresentationStateGroup*>(b.get())->GetCreationDateTime().m_dt;
                     });
}

void CStudyInfo::UpdatePresentationStateGroups(const CDStudy& study) {
    const ref_ptr<CLocalPresentationStateGroupOstrel> local = CLocalPresentationStateGroupOstrel::GetInstance();
    // The local group is one shared instance, so comparing pointers is enough to keep it from
    // being listed twice when this runs again.
    const bool held = std::any_of(m_loaders.begin(), m_loaders.end(),
                                  [&](const ref_ptr<IVContextLoader>& loader) { return loader.get() == local.get(); });
    // The first image of the first series speaks for the study; the counts are checked first
    // because either may be zero. The group joins at the back and moves only if a state below
    // makes a new group.
    if (!held && study.GetSeriesCount() > 0 && study.GetSeries(0)->GetImageCount() > 0 &&
        study.GetSeries(0)->GetImage(0)->HasOstrel51PrivateTags())
        m_loaders.emplace_back(local.get());
    for (int i = 0; i < study.GetPresentationStateCount(); ++i) AddPresentationState(study.GetPresentationState(i));
}

void CStudyInfo::GetChangedPresentationStateGroups(RGR<CVPresentationStateGroup>* groups) const {
    groups->RemoveAll();
    // Loaders that are no presentation-state groups fail the cast and are passed over.
    for (const ref_ptr<IVContextLoader>& loader : m_loaders)
        if (auto* group = dynamic_cast<CVPresentationStateGroup*>(loader.get()); group && group->HasChanged())
            groups->Add(group);
}
