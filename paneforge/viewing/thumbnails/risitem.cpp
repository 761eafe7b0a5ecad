/*
 * Gives RIS objects and loaded objects one common interface: an item pairs a type with a pointer,
 * and its methods switch on the type to ask the right object. RIS items answer attributes from
 * their own data set, while loaded series and studies answer most of them through a representative
 * image. Moving through the tree yields new items by value, with an invalid item where there is
 * nothing, so calls can be chained without null tests. A loaded object is held by plain pointer,
 * so an item must not be used after the model has destroyed it. InsertChild is the one method here
 * that rearranges the tree.
 */
#include "paneforge/viewing/thumbnails/risitem.h"

#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/risitems.h"
#include "orderlink/rislutils.h"
#include "paneforge/framework/uiutils.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/taghandler.h"

#include <algorithm>
#include <memory>

// Out of line: the member's release needs the whole RIS interface.
CRisItem::CRisItem() = default;

CRisItem::CRisItem(IRisImage* image) : m_type(typeRisImage), m_ris(image) {}
CRisItem::CRisItem(IRisSeries* series) : m_type(typeRisSeries), m_ris(series) {}
CRisItem::CRisItem(IRisStudy* study) : m_type(typeRisStudy), m_ris(study) {}
// m_object is a void pointer, so the type stored here is the only record of its class; the As
// methods must cast back to exactly that class.
CRisItem::CRisItem(CDImage* image) : m_type(typeImage), m_object(image) {}
CRisItem::CRisItem(CDSeries* series) : m_type(typeSeries), m_object(series) {}
CRisItem::CRisItem(CDStudy* study) : m_type(typeStudy), m_object(study) {}
// A copy shares the object: it takes another reference to a RIS object, but only repeats the
// pointer of a loaded one.
CRisItem::CRisItem(const CRisItem& other) = default;
CRisItem& CRisItem::operator=(const CRisItem& other) = default;
CRisItem::~CRisItem() = default;

bool CRisItem::IsValid() const { return m_type != typeNone && (m_ris || m_object); }

// The type test is what makes the static downcast from IRisBase valid; an item of another type
// gives null.
IRisStudy* CRisItem::AsRisStudy() const {
    return m_type == typeRisStudy ? static_cast<IRisStudy*>(m_ris.get()) : nullptr;
}
IRisSeries* CRisItem::AsRisSeries() const {
    return m_type == typeRisSeries ? static_cast<IRisSeries*>(m_ris.get()) : nullptr;
}
IRisImage* CRisItem::AsRisImage() const {
    return m_type == typeRisImage ? static_cast<IRisImage*>(m_ris.get()) : nullptr;
}
CDStudy* CRisItem::AsStudy() const { return m_type == typeStudy ? static_cast<CDStudy*>(m_object) : nullptr; }
CDSeries* CRisItem::AsSeries() const { return m_type == typeSeries ? static_cast<CDSeries*>(m_object) : nullptr; }
const CDImage* CRisItem::AsImage() const {
    return m_type == typeImage ? static_cast<const CDImage*>(m_object) : nullptr;
}
CDImage* CRisItem::AsImage() { return m_type == typeImage ? static_cast<CDImage*>(m_object) : nullptr; }

const CDImage* CRisItem::Representative() const {
    if (const CDImage* image = AsImage()) return image;
    if (const CDSeries* series = AsSeries()) return series->GetImageCount() ? series->GetImage(0) : nullptr;
    if (const CDStudy* study = AsStudy()) {
        // Null and empty series are passed over: with image counts 0, 0 and 5 the first image of
        // the third series is taken.
        for (int i = 0; i < study->GetSeriesCount(); ++i) {
            const CDSeries* series = study->GetSeries(i);
            if (series && series->GetImageCount()) return series->GetImage(0);
        }
    }
    return nullptr;
}

CGUID CRisItem::GetInstanceUID() const {
    // This test covers the whole switch, whose cases use the pointers without checking them again.
    if (!IsValid()) return CGUID();
    switch (m_type) {
    case typeRisImage: return Ris()->GetDcmSet().GetUID(NDcm::tagSOPInstanceUID);
    case typeRisSeries: return Ris()->GetDcmSet().GetUID(NDcm::tagSeriesInstanceUID);
    case typeRisStudy: {
        CGUID key;
        NRLUtils::GetStudyPrimaryKey(&Ris()->GetDcmSet(), &key);
        return key;
    }
    case typeImage: return AsImage()->GetInstanceUID();
    case typeSeries: return AsSeries()->GetInstanceUID();
    case typeStudy: return AsStudy()->GetInstanceUID();
    default: return CGUID();
    }
}

CGUID CRisItem::GetUID(NDcm::CTag tag) const {
    if (!IsValid()) return CGUID();
    switch (m_type) {
    case typeRisImage:
    case typeRisSeries:
    case typeRisStudy: return Ris()->GetDcmSet().GetUID(tag);
    case typeImage:
    case typeSeries:
    case typeStudy: {
        // A study answers with its representative image, as a series does.
        const CDImage* image = Representative();
        // A loaded series or study without images has no attributes to show and gives an empty UID
        // here, although GetInstanceUID still answers for it.
        return image ? image->GetUID(tag) : CGUID();
    }
    default: return CGUID();
    }
}

CString CRisItem::GetString(NDcm::CTag tag) const {
    if (!IsValid()) return CString();
    switch (m_type) {
    case typeRisImage:
    case typeRisSeries:
    case typeRisStudy: return Ris()->GetDcmSet().GetString(tag);
    case typeImage:
    case typeSeries:
    case typeStudy: {
        // For a loaded series this is the first image's value, which is therefore what CheckSeries
        // compares as Modality.
        const CDImage* image = Representative();
        return image ? image->GetString(tag) : CString();
    }
    default: return CString();
    }
}

// Unlike GetString and GetUID, this does not fall back on a representative image: a loaded series
// or study gives null.
const NDcm::CSequence* CRisItem::GetSequence(NDcm::CTag tag) const {
    if (!IsValid()) return nullptr;
    switch (m_type) {
    case typeImage: return AsImage()->GetSequence(tag);
    case typeRisImage:
    case typeRisSeries:
    case typeRisStudy: return Ris()->GetDcmSet().GetSequence(tag);
    default: return nullptr;
    }
}

// Only loaded images are looked into; a RIS item gives false whatever its data set holds.
bool CRisItem::HasValue(NDcm::CTag tag) const {
    const CDImage* image = m_type == typeImage ? AsImage() : nullptr;
    return image && image->FindValue(tag) != nullptr;
}

CRisItem CRisItem::GetParent() const {
    if (!IsValid()) return CRisItem();
    switch (m_type) {
    case typeRisImage: {
        // The local reference keeps the series alive until the returned item has taken its own.
        ref_ptr<IRisSeries> series = AsRisImage()->GetSeries();
        return series ? CRisItem(series.get()) : CRisItem();
    }
    case typeRisSeries: {
        ref_ptr<IRisStudy> study = AsRisSeries()->GetStudy();
        return study ? CRisItem(study.get()) : CRisItem();
    }
    case typeImage: {
        CDSeries* series = AsImage()->GetSeries();
        return series ? CRisItem(series) : CRisItem();
    }
    case typeSeries: {
        CDStudy* study = AsSeries()->GetStudy();
        return study ? CRisItem(study) : CRisItem();
    }
    // Studies are the top of both trees, so their parent is an invalid item.
    default: return CRisItem();
    }
}

int CRisItem::GetChildCount() const {
    if (!IsValid()) return 0;
    switch (m_type) {
    // A negative size counts as no children, which keeps the loops and the index test in GetChild
    // simple.
    case typeRisSeries: return std::max(0, AsRisSeries()->ImageGetSize());
    case typeRisStudy: return std::max(0, AsRisStudy()->SeriesGetSize());
    case typeSeries: return AsSeries()->GetImageCount();
    case typeStudy: return AsStudy()->GetSeriesCount();
    default: return 0;
    }
}

CRisItem CRisItem::GetChild(int index) const {
    // The count is 0 for images and invalid items, so this test also protects the pointers used
    // below. With 3 children the indices 0 to 2 pass.
    if (index < 0 || index >= GetChildCount()) return CRisItem();
    switch (m_type) {
    case typeRisSeries: {
        ref_ptr<IRisImage> image = AsRisSeries()->ImageGetAt(index);
        return image ? CRisItem(image.get()) : CRisItem();
    }
    case typeRisStudy: {
        ref_ptr<IRisSeries> series = AsRisStudy()->SeriesGetAt(index);
        return series ? CRisItem(series.get()) : CRisItem();
    }
    // Should the model return null here, the item keeps its type and IsValid reports false.
    case typeSeries: return CRisItem(AsSeries()->GetImage(index));
    case typeStudy: return CRisItem(AsStudy()->GetSeries(index));
    default: return CRisItem();
    }
}

CRisItem CRisItem::FindChild(const CGUID& uid) const {
    if (!IsValid()) return CRisItem();
    switch (m_type) {
    case typeRisStudy:
        for (int i = 0; i < GetChildCount(); ++i) {
            ref_ptr<IRisSeries> series = AsRisStudy()->SeriesGetAt(i);
            if (series && series->GetDcmSet().GetUID(NDcm::tagSeriesInstanceUID) == uid)
                return CRisItem(series.get());
        }
        return CRisItem();
    case typeRisSeries:
        for (int i = 0; i < GetChildCount(); ++i) {
            ref_ptr<IRisImage> image = AsRisSeries()->ImageGetAt(i);
            if (image && image->GetDcmSet().GetUID(NDcm::tagSOPInstanceUID) == uid) return CRisItem(image.get());
        }
        return CRisItem();
    case typeStudy: {
        CDStudy* study = AsStudy();
        // Ordinary series are searched before the virtual ones of the key notes, so an ordinary
        // series wins if both carry the UID.
        if (CDSeries* series = study->FindSeries(uid)) return CRisItem(series);
        for (int i = 0; i < study->GetKeyNoteCount(); ++i) {
            CDKeyNote* note = study->GetKeyNote(i);
            CDSeries* virtualSeries = note ? note->GetVirtualSeries() : nullptr;
            if (virtualSeries && virtualSeries->GetInstanceUID() == uid) return CRisItem(virtualSeries);
        }
        return CRisItem();
    }
    case typeSeries: {
        CDSeries* series = AsSeries();
        // The first match is returned, so a later image with the same UID cannot be reached this
        // way.
        for (int i = 0; i < series->GetImageCount(); ++i)
            if (series->GetImage(i)->GetInstanceUID() == uid) return CRisItem(series->GetImage(i));
        return CRisItem();
    }
    default: return CRisItem();
    }
}

void CRisItem::InsertChild(const CRisItem& child, const CGUID& before) {
    CDSeries* target = AsSeries();
    // The member is read directly because AsImage on a const item gives only a const image, and
    // the move needs a changeable one.
    CDImage* image = child.m_type == typeImage ? static_cast<CDImage*>(child.m_object) : nullptr;
    CDSeries* source = image ? image->GetSeries() : nullptr;
    // RIS items on either side, and images that belong to no series, end here without any change.
    if (!target || !source) return;
    const CGUID uid = image->GetInstanceUID();
    // An image placed before itself is already in position. Without this return it would be
    // removed first, before would no longer be found, and the image would land at the end.
    if (source == target && uid == before) return;
    // Removal goes by UID: when another image of that UID comes first, the
    // held image cannot be taken out alone, and nothing moves.
    if (source->FindImage(uid, false) != image) return;
    std::unique_ptr<CDImage> taken = source->RemoveImage(uid);
    // Ownership passes from the source through taken to the target, so the two series never own
    // the image together. If the removal gives nothing, the target stays as it was.
    if (taken) target->AddImageAtEnd(std::move(taken), before);
}

CString CRisItem::GetLabel(const CString& format) const {
    switch (m_type) {
    // Images use their configured label, and format is ignored for them.
    case typeRisImage: return NLVUilUtils::GetImageLabel(AsRisImage());
    case typeImage: return NLVUilUtils::GetImageLabel(AsImage());
    default: break;
    }
    NVevavAzo::CTagHandler handler(true);
    // A copy of the RIS set, so that formatting sees it as it is now.
    std::unique_ptr<NDcm::CSet> copy;
    // The copy is declared outside this block so that the set given to the handler still exists
    // when Format runs.
    if ((m_type == typeRisSeries || m_type == typeRisStudy) && Ris()) {
        copy = std::make_unique<NDcm::CSet>();
        copy->Copy(Ris()->GetDcmSet());
        handler.AddSet(*copy);
    } else if (const CDImage* image = Representative()) {
        // A loaded series or study is described by its representative image; when there is none,
        // Format runs with no attributes added.
        handler.AddIOD(image);
    }
    return handler.Format(format);
}
