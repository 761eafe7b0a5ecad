/*
 * Turns a selection of list items into at most two N-EVENT-REPORT requests, or into one for the
 * whole study. Delete first makes sure of the association, then sorts the items into series and
 * image UIDs, wraps each group with Items into a sequence and sends one request per group. The
 * association stays in the object between calls, so only the first successful call pays for the
 * connection.
 */
#include "tasklane/sources/archive/studydeleterarcheon.h"

#include "orderlink/risbase.h"
#include "orderlink/rislist.h"
#include "tagstream/net/assoc.h"
#include "tagstream/net/command.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/sources/archive/archeonassociation.h"
#include "tasklane/sources/archive/clientarcheon.h"

namespace {

constexpr NDcm::CTag kDeletionLevel{0x0008, 0x0052};
constexpr NDcm::CTag kReferencedSeriesSequence{0x0008, 0x1115};
constexpr NDcm::CTag kEventTypeID{0x0000, 0x1002};
// The event that asks the archive to delete what the data set names.
constexpr int kDeleteEvent = 8;

// A sequence of one item per UID, each holding the UID under the tag.
std::unique_ptr<NDcm::CSequence> Items(const RG<CGUID>& uids, NDcm::CTag tag) {
    auto sequence = std::make_unique<NDcm::CSequence>();
    for (const CGUID& uid : uids) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(tag, uid.ToString());
        // Inserting at the current size appends, so three UIDs land at positions 0, 1 and 2 in
        // their given order. The sequence takes over the item.
        sequence->InsertSet(sequence->GetSize(), std::move(item));
    }
    return sequence;
}

} // namespace

CStudyDeleterArcheon::CStudyDeleterArcheon(CClientArcheon* client) : m_client(client) {}

// The complete type of IDcmAssocRQ, which the header only declares, is needed here to delete the
// association.
CStudyDeleterArcheon::~CStudyDeleterArcheon() = default;

bool CStudyDeleterArcheon::CreateAssociation() {
    if (m_association) return true;
    std::unique_ptr<IDcmAssocRQ> association = NArcheonAssociation::Connect(m_client->GetSource(), false);
    if (!association) return false;
    RG<NDcm::CPresCtxt> proposals;
    proposals.Add(NArcheonAssociation::Context(CGUID(kDeletionClass)));
    // The association stays in a local variable until the request has succeeded. A failure
    // therefore leaves m_association empty, and the next Delete connects anew instead of using a
    // half-opened one.
    if (!NArcheonAssociation::Request(association.get(), m_client->GetSource(), proposals)) return false;
    m_association = std::move(association);
    return true;
}

// Null items and items of other types are passed over. Two series and three images give two
// requests, the first with a sequence of two items, the second with one of three.
bool CStudyDeleterArcheon::Delete(const CGUID& study, const RGR<IRisBase>& items) {
    if (!CreateAssociation()) return false;
    RG<CGUID> series;
    RG<CGUID> images;
    for (const ref_ptr<IRisBase>& item : items) {
        if (!item) continue;
        if (item->GetItemType() == RIS_ITEM_SERIES)
            series.Add(item->GetDcmSet().GetUID(NDcm::tagSeriesInstanceUID));
        else if (item->GetItemType() == RIS_ITEM_IMAGE)
            images.Add(item->GetDcmSet().GetUID(NDcm::tagSOPInstanceUID));
    }
    // The study is the SOP instance of each request; the data set alone says which part of it is
    // meant.
    const auto send = [&](const NDcm::CSet& data) {
        NDcm::CCommandRQ request(NDcm::msgNEventReport, CGUID(kDeletionClass), study);
        request.GetSet().InsertValue(kEventTypeID, kDeleteEvent);
        return m_association->PerformRequest(nullptr, nullptr, &request, &data);
    };
    bool result = true;
    // Both lists are also empty when the items held nothing but nulls or other types, and the
    // request then names the whole study.
    if (series.IsEmpty() && images.IsEmpty()) {
        NDcm::CSet whole;
        whole.InsertValue(kDeletionLevel, L"STUDY");
        result = send(whole);
    }
    // A failed series request does not keep the images from being asked for.
    if (!series.IsEmpty()) {
        NDcm::CSet data;
        data.InsertValue(kReferencedSeriesSequence, Items(series, NDcm::tagSeriesInstanceUID));
        data.InsertValue(kDeletionLevel, L"SERIES");
        result = send(data) && result;
    }
    if (!images.IsEmpty()) {
        NDcm::CSet data;
        data.InsertValue(NDcm::tagReferencedImageSequence, Items(images, NDcm::tagReferencedSOPInstanceUID));
        data.InsertValue(kDeletionLevel, L"IMAGE");
        // send stands to the left of && so that it runs even when result is already false; the
        // reverse order would skip the request.
        result = send(data) && result;
    }
    // The list reads the archive again, whatever part of the deletion went through.
    NDcm::CSet event;
    m_client->NotifyListChanged(&event);
    return result;
}
