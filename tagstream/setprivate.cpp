// Private creator blocks of a data set: finding and allocating the block of
// a creator ID, private tags found through their creator, private insertion
// with its warnings. The creators are ordinary elements of the sorted
// element vector; there is no separate block table.
#include "tagstream/set.h"

#include "basecraft/eventlog.h"
#include "tagstream/dictionary.h"

#include <algorithm>

namespace NDcm {

namespace {

// Strict ordering for std::lower_bound, which gives a usable answer only while m_elements stays
// sorted by ascending tag.
bool TagBelow(const CElement& e, CTag tag) { return e.GetTag() < tag; }

void Warn(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Warning)) NGEventLog::Log(NGEventLog::Warning, id, message);
}

// The tag in the block that the creator element reserves.
CTag InBlock(CTag tag, CTag creator) {
    // The creator's low byte becomes the block byte and the tag's own block byte is dropped: tag
    // (0029,1023) with creator (0029,0011) gives 0x11 << 8 | 0x23, so (0029,1123).
    return CTag(tag.GetGroup(), static_cast<unsigned short>((creator.GetElem() & 0xFF) << 8 | (tag.GetElem() & 0xFF)));
}

// The type is tested first, so a creator element that holds no string never matches. The VR is not
// looked at here, whereas GetBlockIDForPrivateTag insists on LO.
bool HoldsID(const CElement& creator, const CString& id) {
    return creator.GetValue().GetType() == CValue::typeString && creator.GetString() == id;
}

} // namespace

// lower_bound stops at the first element not below the tag, which may be a later tag, hence the
// equality test. A start behind the tag's place would miss an element that exists.
CSet::const_iterator CSet::FindExact(CTag tag, const_iterator from) const {
    auto it = std::lower_bound(from, end(), tag, TagBelow);
    return it != end() && it->GetTag() == tag ? it : end();
}

CString CSet::GetBlockIDForPrivateTag(CTag tag) const {
    auto creator = FindExact(tag.GetCreatorTag(), begin());
    return creator != end() && creator->GetVR() == EVR_LO ? creator->GetString() : CString();
}

// A linear scan of (gggg,0010) to (gggg,00FF). When two creators carry the same id, the lowest
// number wins, and the creating overload finds the same one.
CSet::const_iterator CSet::FindBlockID(unsigned short group, const CString& id) const {
    const CTag last(group, 0x00FF);
    for (auto it = std::lower_bound(begin(), end(), CTag(group, 0x0010), TagBelow); it != end() && it->GetTag() <= last;
         ++it)
        if (HoldsID(*it, id)) return it;
    return end();
}

CSet::iterator CSet::FindBlockID(unsigned short group, const CString& id, bool create) {
    // While searching, the candidate ends as the lowest creator number that
    // no element of the group uses (the tags are sorted and unique).
    unsigned int candidate = 0x0010;
    const CTag last(group, 0x00FF);
    auto it = std::lower_bound(begin(), end(), CTag(group, 0x0010), TagBelow);
    for (; it != end() && it->GetTag() <= last; ++it) {
        if (HoldsID(*it, id)) return it;
        // With creators at 0010, 0011 and 0013 the candidate climbs to 0012 and stays there,
        // because 0013 does not equal it; the gap is reused.
        if (it->GetElem() == candidate) ++candidate;
    }
    if (!create) return end();
    // The candidate reaches 0x0100 only when all numbers from 0x10 to 0xFF are taken. That number
    // would no longer be a creator element.
    if (candidate > 0x00FF) {
        Warn(12882, NGEventLog::CMessage(L"%1: no free private block for creator %2, tag will not be added")
                        << CTag(group, 0x00FF).ToString() << id);
        return end();
    }
    CValue creator(EVR_LO);
    creator.Set(id);
    const CTag tag(group, static_cast<unsigned short>(candidate));
    // The place is searched anew, since the loop left its iterator behind the last creator and not
    // at a gap. The insertion invalidates iterators held from before; only the returned one may be
    // used.
    const auto at = std::lower_bound(begin(), end(), tag, TagBelow);
    return m_elements.insert(at, CElement(tag, &creator));
}

CSet::const_iterator CSet::FindPrivateTag(CTag tag, const CString& id) const {
    if (id.IsEmpty()) return FindExact(tag, begin());
    const auto creator = FindBlockID(tag.GetGroup(), id);
    if (creator == end()) return end();
    // Any creator tag of the group leads to the element that holds id, whatever number it has in
    // this set.
    if (tag.IsPrivateCreator()) return creator;
    // The search can start at the creator, because data elements of a block have numbers from
    // 0x1000 up and so sort behind every creator of the group.
    return FindExact(InBlock(tag, creator->GetTag()), creator);
}

const CValue* CSet::FindPrivateValue(CTag tag, const CString& id) const {
    const auto it = FindPrivateTag(tag, id);
    return it == end() ? nullptr : &it->GetValue();
}

bool CSet::IsPrivateBlockEmpty(CTag tag) const {
    const CTag first(tag.GetGroup(), static_cast<unsigned short>(tag.GetElem() & 0xFF00));
    const auto it = std::lower_bound(begin(), end(), first, TagBelow);
    // For (0029,1023) the range is (0029,1000) to (0029,10FF). The first element at or above its
    // start decides alone: if it lies beyond the end, nothing is inside.
    return it == end() || it->GetTag() > first + 0xFF;
}

CTag CSet::InsertPrivateValue(CTag tag, const CString& id, const CValue& value) {
    // The pointer overload takes over the content it is given, so it gets a copy and the caller's
    // value stays intact.
    CValue copy(value);
    return InsertPrivateValue(tag, id, &copy);
}

CTag CSet::InsertPrivateValue(CTag tag, const CString& id, CValue* value) {
    // Refused before FindBlockID runs, so that a rejected tag does not leave a new creator without
    // data in the set.
    if (id.IsEmpty() || !tag.IsPrivate() || tag.IsPrivateCreator()) return CTag();
    const auto creator = FindBlockID(tag.GetGroup(), id, true);
    if (creator == end()) return CTag();
    const CTag stored = InBlock(tag, creator->GetTag());
    // The hint is taken from the iterator FindBlockID returned after any insertion of its own, and
    // the element's place is always behind the creator.
    Insert(stored, value, creator + 1);
    return stored;
}

// Three cases by resolve: this set means the tag is already in its numbering, another set supplies
// the creator from its own elements, and null asks the dictionary.
bool CSet::InsertPrivateValueImpl(CTag tag, CValue* value, const CSet* resolve) {
    if (tag.IsPrivateCreator()) {
        if (value->GetVR() != EVR_LO)
            Warn(12880, NGEventLog::CMessage(L"%1: Private Creator ID's VR was %2, should have been LO")
                            << tag.ToString() << EVR__ToString(value->GetVR()));
        // A foreign creator number may already belong to a different creator here, so it is not
        // stored; the block is made when its first data element arrives.
        if (resolve != this) return false;
        if (value->IsEmpty())
            Warn(12881, NGEventLog::CMessage(L"%1: Unspecified Private Creator ID") << tag.ToString());
        Insert(tag, value);
        return true;
    }
    const CString id = resolve ? resolve->GetBlockIDForPrivateTag(tag) : NDcm::GetBlockIDForPrivateTag(tag);
    if (resolve == this) {
        if (id.IsEmpty())
            Warn(10395, NGEventLog::CMessage(L"%1: Private Creator ID not found or empty or has invalid VR: %2")
                            << tag.ToString() << EVR__ToString(value->GetVR()));
        // Stored under its own tag even when no creator was found; in this case the missing
        // creator costs only a warning.
        Insert(tag, value);
        return true;
    }
    if (id.IsEmpty()) {
        Warn(10396, NGEventLog::CMessage(L"%1: Private Creator ID not found, tag will not be added") << tag.ToString());
        return false;
    }
    // The block may change on the way: (0029,1023) from a set with the creator at 0010 lands at
    // (0029,1223) if this set has it at 0012. An undefined tag means no block was free.
    return !InsertPrivateValue(tag, id, value).IsUndefined();
}

} // namespace NDcm
