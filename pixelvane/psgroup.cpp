/*
 * Keeps presentation states of one study under a shared label, series and creator, and moves
 * display settings between them and image contexts. For loading, FindPresentationState picks the
 * state that refers to an image and frame, and two maps built on demand find its displayed area
 * and VOI LUT items; without a state, several loaders fall back to the image or the display
 * settings. For saving, SaveImageContexts sorts contexts into groups that fit one state each and
 * appends new states for them. The group's shared attributes are stored apart from the states and
 * copied into each new one.
 */
#include "pixelvane/psgroup.h"

#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/annot.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/graphiclayer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/rendercontext.h"
#include "platform/wintime.h"
#include "tagstream/sequence.h"
#include "tagstream/tags.h"

#include <cmath>

namespace {

using NDcm::CTag;
const CTag kStudyUID{0x0020, 0x000D};
const CTag kSeriesUID{0x0020, 0x000E};
const CTag kSeriesNumber{0x0020, 0x0011};
const CTag kInstanceNumber{0x0020, 0x0013};
const CTag kSeriesDescription{0x0008, 0x103E};
const CTag kLabel{0x0070, 0x0080};
const CTag kDescription{0x0070, 0x0081};
const CTag kCreationDate{0x0070, 0x0082};
const CTag kCreationTime{0x0070, 0x0083};
const CTag kCreator{0x0070, 0x0084};
const CTag kReferencedSeries{0x0008, 0x1115};
const CTag kReferencedImages{0x0008, 0x1140};
const CTag kReferencedSOP{0x0008, 0x1155};
const CTag kReferencedFrames{0x0008, 0x1160};
const CTag kVOILUT{0x0028, 0x3110};
const CTag kDisplayedArea{0x0070, 0x005A};
const CTag kPixelSpacing{0x0070, 0x0101};
const CTag kAspectRatio{0x0070, 0x0102};
const CTag kGraphicAnnotations{0x0070, 0x0001};
const CTag kGraphicLayer{0x0070, 0x0002};
const CTag kTextObjects{0x0070, 0x0008};
const CTag kGraphicObjects{0x0070, 0x0009};
const CTag kGraphicLayers{0x0070, 0x0060};
const CTag kCutlinesShow{0x4113, 0x1011};
const CTag kModalityLUTOff{0x0029, 0x1360};

COleDateTime Now() {
    SYSTEMTIME local;
    NPlat::GetLocalTime(&local);
    return COleDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

// Follows the series pointer without a test, so callers make sure first that the image has a
// series.
CGUID SeriesOf(const CDImage* image) { return image->GetSeries()->GetInstanceUID(); }

bool IsMonochrome1(const CDImage* image) { return image->GetEncodedMetaPixelData().m_ePhotoInterp == PI_MONOCHROME1; }

// A window/level in the form a presentation state keeps it.
CDWindowLevel StoredForm(const CDWindowLevel& window) {
    // Just windows made from a lookup table need work. Without its table, such a window is reduced
    // to a linear one over the same range. If the table's own range is the window's, the window
    // stays as it is; otherwise the table is rescaled to the window's range, because a window
    // built from the unscaled table would have the table's range again. If rescaling fails, the
    // window is returned unchanged.
    if (window.GetWindowFunction() != WF_VOILUT) return window;
    const CDLookupTable* table = window.GetTable();
    if (!table) return CDWindowLevel(window.GetRange(), WF_LINEAR, 1, 0, WT_DERIVED, CString());
    const CDWindowLevel own(table);
    if (own.GetMin() == window.GetMin() && own.GetMaxPrime() == window.GetMaxPrime()) return window;
    const ref_ptr<const CDLookupTable> rescaled = table->CreateRescaledCopy(window.GetRange());
    return rescaled ? CDWindowLevel(rescaled.get()) : window;
}

// The tolerance is a millionth of the smaller magnitude: 100 and 100.00005 are equal, since
// 0.00005 is below 0.0001. At zero it shrinks to nothing, so 0 equals just 0.
bool ValuesEqual(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::min(std::fabs(a), std::fabs(b)); }

bool IsUnset(const CDWindowLevel& w) {
    return w.GetType() == WT_NONE || w.GetType() == WT_AUTO || !(w.GetMin() < w.GetMaxPrime());
}

bool WindowsEqual(const CDWindowLevel& a, const CDWindowLevel& b) {
    // Two windows without a usable range are equal to each other whatever their types, and differ
    // from any window that is set.
    if (IsUnset(a) || IsUnset(b)) return IsUnset(a) && IsUnset(b);
    const bool values = ValuesEqual(a.GetCenter(), b.GetCenter()) && ValuesEqual(a.GetWidth(), b.GetWidth());
    if (a.IsLinear() && b.IsLinear()) return values;
    const bool pa = a.IsPersistable(), pb = b.IsPersistable();
    // A non-linear window that can be stored differs from one that cannot, even when center and
    // width agree.
    if (pa != pb && ((pa && !a.IsLinear()) || (pb && !b.IsLinear()))) return false;
    if (pa && pb && a.GetWindowFunction() != b.GetWindowFunction()) return false;
    if (!values) return false;
    // Tables are compared by identity: equal contents in two objects count as different, and the
    // windows are then stored separately.
    if (a.GetWindowFunction() == WF_VOILUT) return a.GetTable() == b.GetTable();
    if (a.GetWindowFunction() == WF_PALETTE) return a.GetPaletteColorLUT() == b.GetPaletteColorLUT();
    return true;
}

bool AreasEqual(const CVImageContext& a, const CVImageContext& b) {
    const CVZoom za = a.GetZoom(), zb = b.GetZoom();
    if (!(za == zb)) return false;
    const NVTransform::CSizeImg oa = a.GetImageOffset(), ob = b.GetImageOffset();
    if (!(oa == ob)) return false;
    const CSize sa = a.GetImage()->GetSize(), sb = b.GetImage()->GetSize();
    if (sa.cx != sb.cx || sa.cy != sb.cy) return false;
    double ax = 0, ay = 0, bx = 0, by = 0;
    const bool hasA = a.GetPixelSpacing(&ax, &ay), hasB = b.GetPixelSpacing(&bx, &by);
    // Spacing decides when either side has it, and having it on one side alone means different.
    // Otherwise ratios are compared by cross product, so 1:1 equals 2:2, and a missing ratio
    // counts as 1:1.
    if (hasA || hasB) return hasA && hasB && ax == bx && ay == by;
    CSize ra(1, 1), rb(1, 1);
    if (!a.GetPixelAspectRatio(&ra)) ra = CSize(1, 1);
    if (!b.GetPixelAspectRatio(&rb)) rb = CSize(1, 1);
    return ra.cx * rb.cy == rb.cx * ra.cy;
}

std::unique_ptr<NDcm::CSet> AreaItem(const CVImageContext& context) {
    auto item = std::make_unique<NDcm::CSet>();
    CVDisplayedArea area;
    area.ReadFrom(context);
    area.WriteTo(item.get());
    double x = 0, y = 0;
    if (context.GetPixelSpacing(&x, &y)) {
        // DICOM stores the vertical value before the horizontal one, for spacing and ratio alike;
        // GetUserPixelSpacing and GetPixelAspectRatio swap them back when reading. Just one of the
        // two attributes is written.
        item->InsertValue(kPixelSpacing, RG<double>{y, x});
    } else {
        CSize ratio(1, 1);
        if (!context.GetPixelAspectRatio(&ratio)) ratio = CSize(1, 1);
        item->InsertValue(kAspectRatio, RG<int>{static_cast<int>(ratio.cy), static_cast<int>(ratio.cx)});
    }
    return item;
}

// Every (image, frame) a reference sequence names: frame -1 without frame numbers.
void EnterReferences(std::map<std::pair<CGUID, int>, const NDcm::CSet*>* map, const NDcm::CSequence& references,
                     const NDcm::CSet* item) {
    for (int i = 0; i < references.GetSize(); ++i) {
        const NDcm::CSet& reference = references.GetAt(i);
        const CGUID sop = reference.GetUID(kReferencedSOP);
        RG<int> frames;
        if (reference.GetValue(kReferencedFrames, &frames) && !frames.IsEmpty()) {
            // Frame numbers in DICOM start at 1, the frame index here at 0: a reference to frames
            // 1 and 3 enters the keys 0 and 2. A later item for the same key replaces an earlier
            // one.
            for (int f : frames) (*map)[{sop, f - 1}] = item;
        } else {
            (*map)[{sop, -1}] = item;
        }
    }
}

} // namespace

CVPresentationStateGroup::CVPresentationStateGroup(const CGUID& studyUID, const CString& label,
                                                   const CString& description, const CString& creatorName) {
    m_attributes.InsertValue(kStudyUID, studyUID);
    m_attributes.InsertValue(kCreator, creatorName.IsEmpty() ? NGUserInfo::GetUserNameW() : creatorName);
    SetLabel(label);
    SetDescription(description);
    SetCreationDateTime(Now());
}

CVPresentationStateGroup::CVPresentationStateGroup(const CDPresentationState* state) {
    const NDcm::CSet& set = *state->GetSet();
    // Takes over what identifies the group, including the series, but not the state itself: that
    // has to be added with AddPresentationState.
    m_attributes.InsertValue(kStudyUID, set.GetUID(kStudyUID));
    m_attributes.InsertValue(kCreator, state->GetCreatorName());
    SetLabel(state->GetPresentationLabel());
    SetDescription(state->GetDescription());
    SetCreationDateTime(state->GetCreationDateTime());
    m_seriesUID = set.GetUID(kSeriesUID);
    set.GetValue(kSeriesNumber, &m_seriesNumber);
    m_seriesDescription = set.GetString(kSeriesDescription);
    m_unchanged = state->GetDataStatus() == NDcm::dataUnchanged;
}

CVPresentationStateGroup::~CVPresentationStateGroup() = default;

CVPresentationStateGroupDefault::CVPresentationStateGroupDefault()
    : CVPresentationStateGroup(CGUID(CString(L"0.0")), NVLanguageTable::GetString(static_cast<ELanguageEntry>(50)),
                               L"Default PSG", CString()) {
    m_unchanged = true;
}

bool CVPresentationStateGroup::IsValid() const {
    return CGUID::IsValidDicomUID(GetStudyUID()) && !GetLabel().IsEmpty();
}

CString CVPresentationStateGroup::GetLabel() const { return m_attributes.GetString(kLabel); }
CGUID CVPresentationStateGroup::GetStudyUID() const { return m_attributes.GetUID(kStudyUID); }
CString CVPresentationStateGroup::GetDescription() const { return m_attributes.GetString(kDescription); }
CString CVPresentationStateGroup::GetCreatorName() const { return m_attributes.GetString(kCreator); }

COleDateTime CVPresentationStateGroup::GetCreationDateTime() const {
    COleDateTime when;
    if (!m_attributes.GetValue(kCreationDate, kCreationTime, &when)) return COleDateTime();
    return when;
}

// The held states take the new texts too: they are what is saved, and a
// state whose label differs is no longer a member of its group.
void CVPresentationStateGroup::SetLabel(const CString& label) {
    m_attributes.InsertValue(kLabel, label);
    for (const auto& state : m_states) state->SetPresentationLabel(label);
}

void CVPresentationStateGroup::SetDescription(const CString& text) {
    m_attributes.InsertValue(kDescription, text);
    for (const auto& state : m_states) state->SetDescription(text);
}

void CVPresentationStateGroup::SetCreationDateTime(const COleDateTime& when) {
    m_attributes.InsertValue(kCreationDate, when);
    m_attributes.InsertValue(kCreationTime, when);
}

void CVPresentationStateGroup::SetSeriesInfo(const CGUID& uid, int number, const CString& description) {
    m_seriesUID = uid;
    m_seriesNumber = number;
    m_seriesDescription = description;
    // IsMemberOfGroup compares the series UID, so the held states have to change with the group or
    // they would no longer belong to it.
    for (const auto& state : m_states) {
        state->InsertValue(kSeriesUID, uid);
        state->InsertValue(kSeriesNumber, number);
        state->InsertValue(kSeriesDescription, description);
    }
}

CString CVPresentationStateGroup::CreateAutoLabel() {
    const COleDateTime now = Now();
    CString label;
    label.Format(L"%04d%02d%02d %02dH%02dM", now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(),
                 now.GetMinute());
    return label;
}

void CVPresentationStateGroup::AddPresentationState(const CDPresentationState* state) {
    // A second state with the same instance UID is ignored. The group holds its own copy, not the
    // caller's object, and forgets the last lookup once the list has changed.
    if (FindPresentationState(state->GetInstanceUID())) return;
    m_states.push_back(state->CreateCopy());
    m_lastState = nullptr;
    m_lastFrame = -1;
    m_lastSeries = m_lastSop = CGUID();
}

const CDPresentationState* CVPresentationStateGroup::GetPresentationState(int index) const {
    return m_states[static_cast<std::size_t>(index)].get();
}

const CDPresentationState* CVPresentationStateGroup::FindPresentationState(const CGUID& sopInstanceUID) const {
    for (const auto& state : m_states)
        if (state->GetInstanceUID() == sopInstanceUID) return state.get();
    return nullptr;
}

const CDPresentationState* CVPresentationStateGroup::FindPresentationState(const CDImage* image, int frame) const {
    if (m_states.empty() || !image || !image->GetSeries()) return nullptr;
    const CGUID series = SeriesOf(image);
    // The image's own UID is tried first and then, within the same series, its source image UID,
    // so that an image without a state of its own can use the one that refers to its source.
    if (const CDPresentationState* state = FindPresentationState(series, image->GetInstanceUID(), frame)) return state;
    const CGUID source = image->GetSourceImageUID();
    return source.IsValid() ? FindPresentationState(series, source, frame) : nullptr;
}

const CDPresentationState* CVPresentationStateGroup::FindPresentationState(const CGUID& series, const CGUID& sop,
                                                                            int frame) const {
    // The last hit is remembered, also by const calls; misses are not, so they search the whole
    // list again. Of several states that refer to the image, the first in the list wins. The
    // pointer stays valid while the list grows, since the vector moves the owning pointers and not
    // the states.
    if (m_lastState && m_lastFrame == frame && m_lastSeries == series && m_lastSop == sop) return m_lastState;
    for (const auto& state : m_states)
        if (state->RefersImage(series, sop, frame)) {
            m_lastSeries = series;
            m_lastSop = sop;
            m_lastFrame = frame;
            m_lastState = state.get();
            return m_lastState;
        }
    return nullptr;
}

bool CVPresentationStateGroup::IsMemberOfGroup(const CDPresentationState* state) const {
    const NDcm::CSet& set = *state->GetSet();
    return GetStudyUID() == set.GetUID(kStudyUID) && m_seriesUID == set.GetUID(kSeriesUID) &&
           GetLabel() == state->GetPresentationLabel() && GetCreatorName() == state->GetCreatorName() &&
           GetCreationDateTime() == state->GetCreationDateTime();
}

void CVPresentationStateGroup::BuildMap(CItemMap* map, NDcm::CTag sequence) const {
    for (const auto& state : m_states) {
        if (sequence == kDisplayedArea) state->Load();
        const NDcm::CSet& set = *state->GetSet();
        const NDcm::CSequence* items = set.GetSequence(sequence);
        if (!items) continue;
        const NDcm::CSequence* series = set.GetSequence(kReferencedSeries);
        if (!series)
            NGEventLog::LogIf(NGEventLog::Error, 13549, NGEventLog::CMessage(
                                                             L"Invalid presentation state. Referenced Series Sequence is not present."));
        for (int i = 0; i < items->GetSize(); ++i) {
            const NDcm::CSet& item = items->GetAt(i);
            // An item with its own Referenced Image Sequence applies to those images; one without
            // applies to whatever the state's Referenced Series Sequence names. If that is absent
            // too, the item enters no key.
            if (const NDcm::CSequence* own = item.GetSequence(kReferencedImages)) {
                EnterReferences(map, *own, &item);
                continue;
            }
            for (int s = 0; series && s < series->GetSize(); ++s) {
                const NDcm::CSet& seriesItem = series->GetAt(s);
                const NDcm::CSequence* images = seriesItem.GetSequence(kReferencedImages);
                if (CGUID::IsValidDicomUID(seriesItem.GetUID(kSeriesUID)) && images)
                    EnterReferences(map, *images, &item);
            }
        }
    }
}

const NDcm::CSet* CVPresentationStateGroup::FindItem(std::unique_ptr<CItemMap>* map, NDcm::CTag sequence,
                                                     const CDImage* image, int frame) const {
    // The map is built at the first request and then kept, even when it came out empty, until
    // InvalidateCache drops it.
    if (!*map) {
        *map = std::make_unique<CItemMap>();
        BuildMap(map->get(), sequence);
    }
    if (!image) return nullptr;
    const CGUID sop = image->GetInstanceUID();
    auto it = (*map)->find({sop, frame});
    // An entry for the exact frame wins over one for the whole image, which is filed under -1:
    // with the keys 2 and -1, frame 2 gets the first and frame 5 the second.
    if (it == (*map)->end()) it = (*map)->find({sop, -1});
    return it == (*map)->end() ? nullptr : it->second;
}

const NDcm::CSet* CVPresentationStateGroup::GetDisplayedAreaForImage(const CDImage* image, int frame) const {
    return FindItem(&m_areaMap, kDisplayedArea, image, frame);
}

const NDcm::CSet* CVPresentationStateGroup::GetVOILUTForImage(const CDImage* image, int frame) const {
    return FindItem(&m_voiMap, kVOILUT, image, frame);
}

void CVPresentationStateGroup::InvalidateCache() {
    // The maps hold bare pointers to items inside the held states, so they must be dropped when
    // such items are removed or replaced. The next lookup builds them again.
    m_voiMap.reset();
    m_areaMap.reset();
}

void CVPresentationStateGroup::AddItemToSequence(NDcm::CTag sequence, std::unique_ptr<NDcm::CSet> item,
                                                 const CDImage* image, int frame) {
    if (!image || !image->GetSeries()) return;
    for (const auto& state : m_states)
        if (state->RefersImage(SeriesOf(image), image->GetInstanceUID(), frame)) {
            // The item and its ownership go to the first state that refers to the image, so the
            // loop has to end here. If no state refers to it, the item is discarded.
            state->AddItemToSequence(sequence, std::move(item));
            return;
        }
}

int CVPresentationStateGroup::GetOrderNew() const {
    int order = 0;
    for (const auto& state : m_states) order = std::max(order, state->GetGraphicLayerOrderMac());
    return order;
}

ref_ptr<CVGraphicLayer> CVPresentationStateGroup::CreateGraphicLayer(int order) {
    ref_ptr<CVGraphicLayer> layer(new CVGraphicLayer);
    CString number;
    // The order is part of the name, so equal orders give equal names; SaveAnnotations relies on
    // that to recognise a layer it has already described.
    number.Format(L"%d", order);
    layer->Init(L"OSTREL_" + number, order, L"Ostrel Annotations - Order level: " + number);
    return layer;
}

std::unique_ptr<CDPresentationState> CVPresentationStateGroup::CreatePresentationState() const {
    // The prototype is created at the first call and kept for the life of the process; if that
    // failed, every later call returns null as well. New states start from a copy of its values,
    // so the prototype itself does not change.
    static const std::unique_ptr<CDPresentationState> s_proto = CDPresentationState::CreateInstance(1, 1, L"proto");
    if (!s_proto) return nullptr;
    auto set = std::make_unique<NDcm::CSet>();
    s_proto->CopyValuesTo(set.get());
    auto state = std::make_unique<CDPresentationState>(std::move(set));
    state->CreateInstanceUID();
    // The group's attributes are laid over the copied values, which gives the new state the study,
    // label, creator and creation time that IsMemberOfGroup compares.
    state->InsertSet(m_attributes);
    state->InsertValue(kSeriesUID, m_seriesUID);
    state->InsertValue(kSeriesNumber, m_seriesNumber);
    state->InsertValue(kSeriesDescription, m_seriesDescription);
    // Numbers follow the list: with two states held, the new one gets 3.
    state->InsertValue(kInstanceNumber, GetPresentationStateCount() + 1);
    return state;
}

bool CVPresentationStateGroup::WriteTo(CDStudy* study) const {
    bool all = true;
    for (const auto& state : m_states) {
        auto set = std::make_unique<NDcm::CSet>();
        state->CopyValuesTo(set.get());
        // The call stands left of && so that a state is still added after an earlier one failed;
        // the result is true when all were accepted. The study gets copies, and the group keeps
        // its own states.
        all = study->AddPresentationState(std::make_unique<CDPresentationState>(std::move(set))) && all;
    }
    return all;
}

bool CVPresentationStateGroup::LoadRenderContext(CVRenderContext* context, CVDisplayedArea* area,
                                                 const CDImage* image, int frame) {
    const CVDisplaySettings& settings = CVDisplaySettingsMgr::Instance()->GetSettings(image);
    context->SetQuality(settings.GetQuality());
    if (const CDPresentationState* state = FindPresentationState(image, frame)) {
        unsigned rotation = 0;
        bool flip = false;
        state->GetSpatialTransformation(&rotation, &flip);
        const CVOrient orient(static_cast<int>((rotation / 90) % 4), flip);
        context->SetOrient(orient);
        // The item is read with the orientation just set, as the area depends on it. Without an
        // item, area stays as the caller passed it.
        if (const NDcm::CSet* item = GetDisplayedAreaForImage(image, frame)) {
            if (!area->ReadFrom(*item, orient, image->GetSize())) {
                NGEventLog::LogIf(NGEventLog::Error, 12969,
                                  NGEventLog::CMessage(L"failed to read Displayed Area from presentation state"));
                return false;
            }
            area->WriteTo(context);
        }
        int cutlines = 0;
        if (state->GetSet()->GetValue(kCutlinesShow, &cutlines))
            context->SetCutlinesShow(static_cast<EVCutlinesShow>(cutlines));
        // The shape is relative to P-values, the flag to the image's own
        // polarity: a MONOCHROME1 image under INVERSE shows as stored.
        context->SetInverted(state->GetInverted() != IsMonochrome1(image));
        return true;
    }
    // No state refers to the image, so zoom and window come from the display settings and the
    // image is not turned. A palette takes over the window's range.
    area->ReadFrom(image, settings.GetZoom(), CVOrient());
    area->WriteTo(context);
    CDWindowLevel window = settings.GetWindowLevel();
    if (settings.GetPaletteColorLUT())
        window = CDWindowLevel(window.GetRange(), settings.GetPaletteColorLUT().get());
    context->SetWindowLevel(window);
    return true;
}

const CDModalityLUT* CVPresentationStateGroup::LoadModalityLUT(const CDImage* image, int frame) {
    const CDPresentationState* state = FindPresentationState(image, frame);
    // A Y in this attribute switches off the state's modality LUT, and the image's own is used in
    // its place.
    if (state && state->GetSet()->GetString(kModalityLUTOff) != L"Y") return &state->GetModalityLUT(image);
    return image ? &image->GetModalityLUT() : nullptr;
}

CDWindowLevel CVPresentationStateGroup::LoadWindowLevel(const CDImage* image, int frame) {
    if (const NDcm::CSet* item = GetVOILUTForImage(image, frame))
        return CDWindowLevel::ReadFrom(*item, image->GetModalityLUT().IsOutputSigned());
    // A state that has no window for this image means automatic windowing, not the image's first
    // stored window; that one applies just when no state refers to the image.
    if (FindPresentationState(image, frame) || !image || image->GetWindowLevelCount() == 0)
        return CDWindowLevel(WT_AUTO);
    return image->GetWindowLevel(0);
}

ref_ptr<const CDLookupTable> CVPresentationStateGroup::LoadPresentationTable(const CDImage* image, int frame) {
    const CDPresentationState* state = FindPresentationState(image, frame);
    return state ? state->GetPresentationTable() : ref_ptr<const CDLookupTable>();
}

// The objects are made by the annotation factories that the annotation
// library registers; without one there are none.
void CVPresentationStateGroup::LoadImageAnnots(ref_ptr<CVAnnot>* mask, RGR<CVAnnot>* annots,
                                               RGR<CVAnnotCLS>* cutlineSets, const CDImage* image, int frame,
                                               const CVDisplayedArea& area) {
    // The lists are emptied before the lookup, so an image without a state does not keep
    // annotations from an earlier load.
    annots->RemoveAll();
    cutlineSets->RemoveAll();
    const CDPresentationState* state = FindPresentationState(image, frame);
    if (!state) return;
    RG<const NDcm::CSet*> items;
    state->FindAllImageItems(&items, kGraphicAnnotations, image, frame);
    for (const NDcm::CSet* item : items) {
        for (const CTag tag : {kTextObjects, kGraphicObjects}) {
            const NDcm::CSequence* objects = item->GetSequence(tag);
            for (int i = 0; objects && i < objects->GetSize(); ++i) {
                const ref_ptr<CVAnnot> annot = CVAnnot::CreateAnnotFrom(objects->GetAt(i), area);
                if (!annot) continue;
                // A cutline set is drawn and saved as one: in the annotations
                // too it would be drawn twice and stored twice at every save.
                // (Every concrete annotation derives from CVAnnotCLS.)
                if (annot->GetType() == NVAnnot::TYPE_CUTLINESET) {
                    cutlineSets->Add(static_cast<CVAnnotCLS*>(annot.get()));
                } else if (annot->GetROIType() == NVAnnot::ROI_INV_WINDOW) {
                    *mask = annot;
                } else {
                    annots->Add(annot.get());
                }
            }
        }
    }
}

ref_ptr<CVAnnot> CVPresentationStateGroup::LoadDisplayShutter(const CDImage* image, int frame) {
    if (!image) return {};
    // A state's shutter replaces the image's own, also by having none.
    const CDPresentationState* state = FindPresentationState(image, frame);
    const ref_ptr<CVAnnot> shutter =
        CVAnnot::CreateShutterFrom(state ? static_cast<const CDDicomIOD*>(state) : image);
    if (!shutter) return {};
    const CSize size = image->GetSize();
    CRect common;
    // A shutter that does not overlap the image is ignored: on a 512 x 512 image, one from 600 to
    // 700 has no area in common with it.
    if (!common.IntersectRect(shutter->GetRectImgROI(), CRect(0, 0, size.cx, size.cy))) return {};
    return shutter;
}

NVTransform::CSizeImg CVPresentationStateGroup::GetPixelSpacing(const CDImage* image, int) {
    double x = 0, y = 0;
    if (image && image->GetPixelSpacing(&x, &y) && x >= 0 && y >= 0) return {x, y};
    return {};
}

NVTransform::CSizeImg CVPresentationStateGroup::GetUserPixelSpacing(const CDImage* image, int frame) {
    const CDPresentationState* state = FindPresentationState(image, frame);
    const NDcm::CSet* item = state ? state->FindImageItem(kDisplayedArea, image, frame) : nullptr;
    RG<double> spacing;
    // The stored order is vertical, horizontal: 0.5 and 0.25 come back as x = 0.25 and y = 0.5. A
    // wrong count or a negative value counts as no spacing.
    if (item && item->GetValue(kPixelSpacing, &spacing) && spacing.GetSize() == 2 && spacing[0] >= 0 &&
        spacing[1] >= 0)
        return {spacing[1], spacing[0]};
    return {};
}

CSize CVPresentationStateGroup::GetPixelAspectRatio(const CDImage* image, int frame) {
    if (const CDPresentationState* state = FindPresentationState(image, frame)) {
        const NDcm::CSet* item = state->FindImageItem(kDisplayedArea, image, frame);
        RG<int> ratio;
        if (item && item->GetValue(kAspectRatio, &ratio) && ratio.GetSize() == 2 && ratio[0] >= 0 && ratio[1] >= 0)
            return CSize(ratio[1], ratio[0]);
        // A state without a ratio gives 0 by 0 and does not fall back to the image's; the image is
        // asked just when no state refers to it.
        return CSize(0, 0);
    }
    CSize ratio(0, 0);
    if (image && image->GetPixelAspectRatio(&ratio) && ratio.cx >= 0 && ratio.cy >= 0) return ratio;
    return CSize(0, 0);
}

bool CVPresentationStateGroup::IsDicomCompatible(const CVImageContext* a, const CVImageContext* b) {
    // Compares what a saved state holds once for all its images: modality LUT, presentation LUT
    // with inversion, orientation and shutter. Window and displayed area are left out, as they can
    // be stored per image.
    if (!(a->GetImage()->GetString(NDcm::tagSOPClassUID) == b->GetImage()->GetString(NDcm::tagSOPClassUID)))
        return false;
    if (!(a->GetModalityLUT() == b->GetModalityLUT())) return false;
    if (a->GetInverted() != b->GetInverted() || a->GetPresentationTable() != b->GetPresentationTable()) return false;
    if (!(a->GetOrient() == b->GetOrient())) return false;
    const CVAnnot *sa = a->GetShutter(), *sb = b->GetShutter();
    return sa == sb || (sa && sb && sa->Equals(sb));
}

bool CVPresentationStateGroup::SaveImageContexts(const RGR<CVImageContext>& contexts, bool withCutlines) {
    return SaveImageContexts(contexts, withCutlines, false);
}

bool CVPresentationStateGroup::ForceSaveAllImageContexts(const RGR<CVImageContext>& contexts, bool withCutlines) {
    return SaveImageContexts(contexts, withCutlines, true);
}

void CVPresentationStateGroup::SaveAnnotations(CDPresentationState* state, const CVImageContext& context, int frame,
                                               bool withCutlines) const {
    RGR<CVAnnot> annots = context.GetImageAnnots();
    if (context.GetShutterState() > NVAnnot::SHUTTER_NONE) {
        if (CVAnnot* shutter = context.GetShutter()) {
            // A region of shutter type goes into the state's own shutter attributes; any other
            // region serving as shutter is saved with the annotations.
            if (shutter->GetROIType() == NVAnnot::ROI_SHUTTER)
                shutter->WriteShutterTo(state);
            else
                annots.Add(shutter);
        }
    }
    if (withCutlines)
        for (const ref_ptr<CVAnnotCLS>& set : context.GetCutlineSets()) annots.Add(set.get());
    // A shutter alone ends here: it is already written and needs no annotation item.
    if (annots.IsEmpty()) return;

    auto texts = std::make_unique<NDcm::CSequence>();
    auto graphics = std::make_unique<NDcm::CSequence>();
    for (const ref_ptr<CVAnnot>& annot : annots) {
        if (!annot->IsPersistable()) continue;
        auto object = std::make_unique<NDcm::CSet>();
        annot->WriteTo(object.get(), context.GetOrient(), true);
        // What has nothing to show (a cutline set without lines) writes
        // nothing, rather than an object without points.
        if (object->IsEmpty()) continue;
        // The split rests on the order of the enumeration: types up to TYPE_PROBE are stored as
        // text objects, later ones as graphic objects. Where a new type is inserted decides how it
        // is saved.
        NDcm::CSequence* to = annot->GetType() <= NVAnnot::TYPE_PROBE ? texts.get() : graphics.get();
        to->InsertSet(to->GetSize(), std::move(object));
    }
    // Stops when nothing storable was left, so neither an empty annotation item nor an unused
    // layer is written.
    if (texts->GetSize() == 0 && graphics->GetSize() == 0) return;

    // The state being filled is not in the list yet, so the contexts saved into it get the same
    // order and thus the same layer.
    const ref_ptr<CVGraphicLayer> layer = CreateGraphicLayer(GetOrderNew());
    auto item = std::make_unique<NDcm::CSet>();
    // The reference ties the item to this image and frame; in DICOM an item without one holds for
    // all images of the state.
    context.GetImage()->WriteImageFrameReferenceTo(item.get(), frame);
    item->InsertValue(kGraphicLayer, layer->GetName());
    if (texts->GetSize()) item->InsertValue(kTextObjects, std::move(texts));
    if (graphics->GetSize()) item->InsertValue(kGraphicObjects, std::move(graphics));
    state->AddItemToSequence(kGraphicAnnotations, std::move(item));

    // The contexts of one save share the layer; it is described once.
    if (const NDcm::CSequence* layers = state->GetSequence(kGraphicLayers))
        for (int i = 0; i < layers->GetSize(); ++i)
            if (layers->GetAt(i).GetString(kGraphicLayer) == layer->GetName()) return;
    auto layerItem = std::make_unique<NDcm::CSet>();
    layer->WriteTo(layerItem.get());
    state->AddItemToSequence(kGraphicLayers, std::move(layerItem));
}

bool CVPresentationStateGroup::SaveImageContexts(const RGR<CVImageContext>& contexts, bool withCutlines, bool force) {
    // The contexts of one future state. series and sop are those of the first context. sameWindow
    // and sameArea start true and, once a member differs from the first, stay false; that value is
    // then stored per image.
    struct CSaveGroup {
        std::vector<CVImageContext*> contexts;
        CGUID series, sop;
        bool sameWindow = true, sameArea = true;
    };
    std::vector<CSaveGroup> groups;
    int previous = -1;
    // Comparing with the first member is enough, as it supplies the values stored once for the
    // group. Members share a series, and a group begun with a multi-frame image takes contexts of
    // that image alone.
    auto fits = [&](const CSaveGroup& g, const CVImageContext* c) {
        const CDImage* first = g.contexts.front()->GetImage();
        const CDImage* image = c->GetImage();
        if (!image->GetSeries() || !(SeriesOf(image) == g.series)) return false;
        if (first->IsMultiFrame() && !(image->GetInstanceUID() == g.sop)) return false;
        return IsDicomCompatible(c, g.contexts.front());
    };
    for (int i = 0; i < contexts.GetSize(); ++i) {
        CVImageContext* c = contexts[i];
        if (!c || !c->GetImage()->GetSeries() || !(force || c->IsModified())) continue;
        // The group used last is tried before the others, so a run of similar images skips the
        // search. Otherwise the first fitting group is taken: contexts of the kinds A, B, A give
        // two groups, the first with two members.
        int chosen = previous >= 0 && fits(groups[static_cast<std::size_t>(previous)], c) ? previous : -1;
        for (std::size_t g = 0; chosen < 0 && g < groups.size(); ++g)
            if (fits(groups[g], c)) chosen = static_cast<int>(g);
        if (chosen < 0) {
            groups.push_back({{c}, SeriesOf(c->GetImage()), c->GetImage()->GetInstanceUID()});
            previous = static_cast<int>(groups.size()) - 1;
            continue;
        }
        CSaveGroup& g = groups[static_cast<std::size_t>(chosen)];
        const CVImageContext* first = g.contexts.front();
        g.sameWindow = g.sameWindow && WindowsEqual(c->GetWindowLevel(false), first->GetWindowLevel(false));
        g.sameArea = g.sameArea && AreasEqual(*c, *first);
        g.contexts.push_back(c);
        previous = chosen;
    }

    for (const CSaveGroup& g : groups) {
        std::unique_ptr<CDPresentationState> state = CreatePresentationState();
        if (!state) continue;
        const CVImageContext* first = g.contexts.front();
        state->InsertModalityLUT(first->GetModalityLUT());
        // Turns the shown polarity back into the stored shape. A MONOCHROME1 image that is not
        // inverted gives true, and LoadRenderContext then computes true != true, which is again
        // not inverted.
        state->InsertPresentationLUT(IsMonochrome1(first->GetImage()) != first->GetInverted(),
                                     first->GetPresentationTable());
        const CVOrient orient = first->GetOrient();
        if (orient.GetTurns() != 0 || orient.GetMirror())
            state->SetSpatialTransformation(static_cast<unsigned>(orient.GetTurns() * 90), orient.GetMirror());
        // With no image and frame -1 the window is stored once for the whole state; differing
        // windows are stored per image in the loop below.
        if (g.sameWindow) state->InsertWindowLevel(StoredForm(first->GetWindowLevel(false)), nullptr, -1);
        if (g.sameArea) state->AddItemToSequence(kDisplayedArea, AreaItem(*first));
        RG<CDImageFrame> frames;
        for (const CVImageContext* c : g.contexts) {
            const CDImage* image = c->GetImage();
            // For a single-frame image, -1 stands for the image as a whole, as it does in the item
            // maps.
            const int frame = image->IsMultiFrame() ? c->GetFrameIndex() : -1;
            if (!g.sameWindow) state->InsertWindowLevel(StoredForm(c->GetWindowLevel(false)), image, frame);
            if (!g.sameArea) {
                // Differing areas each carry a reference sequence with this one image, under which
                // BuildMap files them at loading.
                std::unique_ptr<NDcm::CSet> item = AreaItem(*c);
                auto reference = std::make_unique<NDcm::CSet>();
                image->WriteImageFrameReferenceTo(reference.get(), frame);
                auto references = std::make_unique<NDcm::CSequence>();
                references->InsertSet(0, std::move(reference));
                item->InsertValue(kReferencedImages, std::move(references));
                state->AddItemToSequence(kDisplayedArea, std::move(item));
            }
            if (withCutlines) state->InsertValue(kCutlinesShow, static_cast<int>(c->GetCutlinesShow()));
            SaveAnnotations(state.get(), *c, frame, withCutlines);
            frames.Add(CDImageFrame(image, frame));
        }
        // The references are inserted once all frames are collected. The call can return further
        // states, which join the list after the first.
        std::vector<std::unique_ptr<CDPresentationState>> others = state->InsertImageReferences(frames);
        m_states.push_back(std::move(state));
        for (auto& other : others) m_states.push_back(std::move(other));
    }
    m_lastState = nullptr;
    m_lastFrame = -1;
    m_lastSeries = m_lastSop = CGUID();
    return true;
}
