/*
 * Keeps a data set's elements in one vector sorted by tag, and caches the pixel representation,
 * bits allocated and character set beside it. InsertValueImpl and erase keep these caches in step
 * with the elements; Insert does not, so its callers must. Private blocks are numbered per set, so
 * many methods take a resolve set, in whose numbering the tag is given. Character sets are
 * inherited from enclosing sets, so code that merges or detaches sets carries them over.
 */
#include "tagstream/set.h"

#include "basecraft/eventlog.h"
#include "platform/oledatetime.h"
#include "tagstream/dictionary.h"
#include "tagstream/dump.h"
#include "tagstream/other.h"
#include "tagstream/sequence.h"
#include "tagstream/tags.h"

#include <algorithm>

namespace NDcm {

// A private tag such as (0029,1001) has a meaning only with the creator that owns block 10 in
// resolve. That creator's ID finds the element here, perhaps as (0029,1101), so the tag found can
// differ from the one asked for. When resolve is this set, the tag is taken as it stands.
CSet::const_iterator CSet::FindTag(CTag tag, const CSet* resolve) const {
    if (tag.IsUndefined()) return end();
    // A creator tag has no creator of its own: it is looked up as it is.
    if (tag.IsPrivate() && !tag.IsPrivateCreator() && resolve != this) {
        const CString id = resolve ? resolve->GetBlockIDForPrivateTag(tag) : NDcm::GetBlockIDForPrivateTag(tag);
        return FindPrivateTag(tag, id);
    }
    return FindExact(tag, begin());
}

const CValue* CSet::FindValue(CTag tag, const CSet* resolve) const {
    auto it = FindTag(tag, resolve);
    return it == end() ? nullptr : &it->GetValue();
}

void CSet::Insert(CTag tag, CValue* value, iterator hint) {
    CElement element(tag, value);
    if (element.GetVR() == EVR_SQ)
        if (CSequence* sequence = element.GetValue().GetSequence()) sequence->SetParent(this);
    if (m_elements.empty() || m_elements.back().GetTag() < tag) {
        // A set read from a stream grows element by element: it starts with
        // room for a few dozen, not with one.
        if (m_elements.capacity() == 0) m_elements.reserve(16);
        m_elements.push_back(element);
        return;
    }
    // The search begins at hint, which must not lie past the tag's place. With tags 10, 20 and 30
    // present, 20 swaps in the new value and 25 goes in before 30; 40 was already appended above
    // without a search.
    auto it = std::lower_bound(hint, end(), tag, [](const CElement& e, CTag t) { return e.GetTag() < t; });
    if (it != end() && it->GetTag() == tag)
        it->GetValue().SwapContent(&element.GetValue());
    else
        m_elements.insert(it, element);
}

bool CSet::InsertValueImpl(CTag tag, CValue* value, const CSet* resolve) {
    if (tag.IsPrivate()) return InsertPrivateValueImpl(tag, value, resolve);
    if (tag == tagPixelRepresentation) {
        // Cleared first, so that the old number cannot outlast a value that yields none.
        m_pixelRepresentation = 0;
        value->Get(&m_pixelRepresentation);
    } else if (tag == tagBitsAllocated) {
        m_bitsAllocated = 0;
        value->Get(&m_bitsAllocated);
    } else if (tag == tagSpecificCharacterSet) {
        m_charset.FromString(value->GetUnformattedString());
        // An empty value is not stored but takes the element away, so that the set inherits its
        // character sets again.
        if (value->IsEmpty()) {
            RemoveValue(tag, nullptr);
            return true;
        }
    }
    Insert(tag, value);
    return true;
}

void CSet::InsertEmptyValue(CTag tag, const CSet* other) {
    // UN stands when other is given but lacks the tag; the dictionary is asked only without other.
    EVR vr = EVR_UN;
    if (other) {
        if (const CValue* v = other->FindValue(tag, other)) vr = v->GetVR();
    } else {
        vr = NDcm::GetVR(tag, true, nullptr);
    }
    CValue value(vr, tag == tagPixelData);
    InsertValueImpl(tag, &value, other);
}

void CSet::InsertValueFromSet(const_iterator element, const CSet& other) {
    if (element->GetTag().IsPrivateCreator()) return;
    CValue copy(element->GetValue());
    InsertValueImpl(element->GetTag(), &copy, &other);
}

void CSet::InsertValueFromSet(CTag tag, const CValue& value, const CSet* resolve) {
    CValue copy(value);
    InsertValueImpl(tag, &copy, resolve);
}

void CSet::InsertValues(const CSet& other, const RG<CTag>& tags, const CSet* resolve) {
    for (CTag tag : tags) {
        if (tag.IsPrivateCreator()) continue;
        const CValue* value = other.FindValue(tag, resolve);
        if (!value) continue;
        if (tag == tagSpecificCharacterSet) {
            // Text from both sets will stand side by side here, so their character sets are joined
            // rather than replaced.
            CCharsetInfo merged;
            merged.Merge(GetCharsetInfo());
            merged.Merge(other.GetCharsetInfo());
            SetCharsetInfo(merged);
        } else {
            CValue copy(*value);
            InsertValueImpl(tag, &copy, resolve);
        }
    }
}

void CSet::InsertSet(const CSet& other) {
    CCharsetInfo merged;
    merged.Merge(GetCharsetInfo());
    merged.Merge(other.GetCharsetInfo());
    // The union is formed before this loop, which can overwrite m_charset with the element of
    // other, and is written back after it.
    for (auto it = other.begin(); it != other.end(); ++it) InsertValueFromSet(it, other);
    SetCharsetInfo(merged);
}

void CSet::AddEmptyElements(const CSet& other) {
    for (const CElement& element : other) {
        // A creator keeps its text, since an empty one would leave its block without an owner. As
        // tags ascend, it is in place before the elements of its block.
        if (element.GetTag().IsPrivateCreator()) {
            CValue copy(element.GetValue());
            Insert(element.GetTag(), &copy);
        } else {
            InsertEmptyValue(element.GetTag(), &other);
        }
    }
}

void CSet::Copy(const CSet& other) {
    if (&other == this) return;
    m_elements.clear();
    m_elements.reserve(other.m_elements.size());
    for (const CElement& element : other) {
        CValue copy(element.GetValue());
        // The source is sorted, so each Insert appends into the reserved room. It bypasses the
        // cached fields, which are therefore brought over below.
        Insert(element.GetTag(), &copy);
    }
    m_charset.Merge(other.m_charset);
    m_pixelRepresentation = other.m_pixelRepresentation;
    m_bitsAllocated = other.m_bitsAllocated;
}

void CSet::Copy(CSet&& other) {
    if (&other == this) return;
    m_elements = std::move(other.m_elements);
    other.m_elements.clear();
    // A sequence names the set that holds it.
    for (CElement& element : m_elements)
        if (element.GetVR() == EVR_SQ)
            if (CSequence* sequence = element.GetValue().GetSequence()) sequence->SetParent(this);
    m_charset.Merge(other.m_charset);
    m_pixelRepresentation = other.m_pixelRepresentation;
    m_bitsAllocated = other.m_bitsAllocated;
}

CSet::iterator CSet::erase(iterator position) {
    if (position == end()) return end();
    const CTag tag = position->GetTag();
    if (tag == tagPixelRepresentation)
        m_pixelRepresentation = 0;
    else if (tag == tagBitsAllocated)
        m_bitsAllocated = 0;
    else if (tag == tagSpecificCharacterSet)
        m_charset.RemoveAll();
    return m_elements.erase(position);
}

void CSet::RemoveAll() {
    m_elements.clear();
    m_pixelRepresentation = 0;
    m_bitsAllocated = 0;
    m_charset.RemoveAll();
}

void CSet::RemoveValue(CTag tag, const CSet* resolve) {
    auto found = FindTag(tag, resolve);
    if (found == end()) return;
    // Read before the erase, which invalidates found. This is the tag in this set's own numbering:
    // when (0029,1101) was the last element of its block, the creator at (0029,0011) goes too.
    const CTag own = found->GetTag();
    erase(ToNonConst(found));
    // A block without elements gives its creator up.
    if (!own.IsPrivate() || own.IsPrivateCreator() || !IsPrivateBlockEmpty(own)) return;
    const auto creator = FindExact(own.GetCreatorTag(), begin());
    if (creator != end()) erase(ToNonConst(creator));
}

std::unique_ptr<COther> CSet::RemoveOther(CTag tag, const CSet* resolve) {
    auto found = FindTag(tag, resolve);
    if (found == end()) return nullptr;
    const CValue& value = found->GetValue();
    if (value.GetVR() != EVR_OB && value.GetVR() != EVR_OW && value.GetVR() != EVR_UN) return nullptr;
    // Only the content is handed over; the element stays in the set, unlike in RemoveSequence.
    return ToNonConst(found)->GetValue().RemoveOther();
}

std::unique_ptr<CSequence> CSet::RemoveSequence(CTag tag, const CSet* resolve) {
    auto found = FindTag(tag, resolve);
    if (found == end()) return nullptr;
    std::unique_ptr<CSequence> sequence;
    // The sequence must be taken out before RemoveValue destroys its element. An element of
    // another VR is removed as well, and the caller gets null.
    if (found->GetVR() == EVR_SQ) sequence = ToNonConst(found)->GetValue().RemoveSequence();
    RemoveValue(tag, resolve);
    if (!sequence) return nullptr;
    // With this link cut, an item reports only the character sets it holds itself, so the loop can
    // tell which items need the inherited ones.
    sequence->SetParent(nullptr);
    const CCharsetInfo& charset = GetCharsetInfo();
    if (!charset.IsEmpty()) {
        for (int i = 0; i < sequence->GetSize(); ++i)
            if (sequence->GetAt(i).GetCharsetInfo().IsEmpty()) sequence->GetAt(i).SetCharsetInfo(charset);
    }
    return sequence;
}

bool CSet::RemoveFileRefValues() {
    bool removed = false;
    for (auto it = begin(); it != end();) {
        if (it->HasFileReference()) {
            // erase returns the position after the removed element, so the loop must not advance
            // again. Unlike RemoveValue, it does not look after the creator of a private block.
            it = erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

const CCharsetInfo& CSet::GetCharsetInfo() const {
    // Climbs from an item through its sequence to the set around it, so the nearest character sets
    // win. The reference returned may belong to an enclosing set.
    for (const CSet* set = this; set; set = set->m_parent ? set->m_parent->GetParent() : nullptr)
        if (!set->m_charset.IsEmpty()) return set->m_charset;
    return m_charset;
}

void CSet::RemoveCharsetInfo() {
    RemoveValue(tagSpecificCharacterSet, nullptr);
    // Needed on its own because RemoveValue leaves m_charset alone when the element is not there.
    m_charset.RemoveAll();
    for (CElement& element : m_elements) {
        if (element.GetVR() != EVR_SQ) continue;
        CSequence* sequence = element.GetSequence();
        for (int i = 0; sequence && i < sequence->GetSize(); ++i) sequence->GetAt(i).RemoveCharsetInfo();
    }
}

void CSet::SetCharsetInfo(const CCharsetInfo& info) {
    const CCharsetInfo copy(info); // info may be this set's own or an enclosing set's
    RemoveCharsetInfo();
    m_charset.Merge(copy);
    const CString text = m_charset.ToString();
    if (text.IsEmpty()) return;
    CValue value(EVR_CS);
    value.Set(text);
    Insert(tagSpecificCharacterSet, &value);
}

void CSet::InsertCharsetKey() {
    if (FindExact(tagSpecificCharacterSet, begin()) != end()) return;
    CValue value(EVR_CS);
    if (!m_charset.IsEmpty()) value.Set(m_charset.ToString());
    // Stored through Insert because InsertValueImpl would remove the element for an empty value.
    Insert(tagSpecificCharacterSet, &value);
}

void CSet::Dump(CDump* dump) const {
    // Lengths and private descriptions come from this set, also for an item
    // of the set that the dump was made for.
    const CSet* context = dump->GetSet();
    dump->SetSet(this);
    dump->WritePrefix();
    *dump << L"set with " << CDump::StrNumber(GetSize(), L"element") << L"\r\n";
    dump->WritePrefix();
    *dump << L"-------------------\r\n";
    int number = 0;
    for (const CElement& element : m_elements) {
        dump->WritePrefix();
        *dump << ++number << L": " << element << L"\r\n";
    }
    // Items dumped above made themselves the current set in turn; each puts the earlier one back
    // for the remaining elements of the set around it.
    dump->SetSet(context);
}

void CSet::Dump() const { Dump(CDump::OnStandardError().get()); }

} // namespace NDcm
