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

namespace {

bool TagBelow(const CElement& e, CTag tag) { return e.GetTag() < tag; }

} // namespace

CSet::const_iterator CSet::FindTag(CTag tag, const CSet* resolve) const {
    if (tag.IsUndefined()) return end();
    if (tag.IsPrivate() && !tag.IsPrivateCreator() && resolve != this) {
        tag = FindPrivate(tag, resolve);
        if (tag.IsUndefined()) return end();
    }
    auto it = std::lower_bound(begin(), end(), tag, TagBelow);
    return it != end() && it->GetTag() == tag ? it : end();
}

const CValue* CSet::FindValue(CTag tag, const CSet* resolve) const {
    auto it = FindTag(tag, resolve);
    return it == end() ? nullptr : &it->GetValue();
}

CString CSet::GetBlockIDForPrivateTag(CTag tag) const {
    const CValue* creator = FindValue(tag.GetCreatorTag(), this);
    return creator && creator->GetVR() == EVR_LO ? creator->GetString() : CString();
}

// The creator comes from the resolving set or from the dictionary; this
// set's block of that creator holds the element.
CTag CSet::FindPrivate(CTag tag, const CSet* resolve) const {
    const CString creator = resolve ? resolve->GetBlockIDForPrivateTag(tag) : NDcm::GetBlockIDForPrivateTag(tag);
    if (creator.IsEmpty()) return CTag();
    for (unsigned short block = 0x10; block <= 0xFF; ++block) {
        const CValue* v = FindValue(CTag(tag.GetGroup(), block), this);
        if (v && v->GetVR() == EVR_LO && v->GetString() == creator)
            return CTag(tag.GetGroup(), static_cast<unsigned short>(block << 8 | (tag.GetElem() & 0xFF)));
    }
    return CTag();
}

CTag CSet::ResolvePrivate(CTag tag, const CSet* resolve, bool allocate) {
    const CTag found = FindPrivate(tag, resolve);
    if (!found.IsUndefined() || !allocate) return found;
    const CString creator = resolve ? resolve->GetBlockIDForPrivateTag(tag) : NDcm::GetBlockIDForPrivateTag(tag);
    if (creator.IsEmpty()) return CTag();
    for (unsigned short block = 0x10; block <= 0xFF; ++block) {
        const CTag creatorTag(tag.GetGroup(), block);
        if (FindTag(creatorTag, this) != end()) continue;
        CValue value(EVR_LO);
        value.Set(creator);
        Insert(creatorTag, &value);
        return CTag(tag.GetGroup(), static_cast<unsigned short>(block << 8 | (tag.GetElem() & 0xFF)));
    }
    return CTag();
}

void CSet::Insert(CTag tag, CValue* value, iterator hint) {
    CElement element(tag, value);
    if (element.GetVR() == EVR_SQ)
        if (CSequence* sequence = element.GetValue().GetSequence()) sequence->SetParent(this);
    if (m_elements.empty() || m_elements.back().GetTag() < tag) {
        m_elements.push_back(element);
        return;
    }
    auto it = std::lower_bound(hint, end(), tag, TagBelow);
    if (it != end() && it->GetTag() == tag)
        it->GetValue().SwapContent(&element.GetValue());
    else
        m_elements.insert(it, element);
}

void CSet::InsertValueImpl(CTag tag, CValue* value, const CSet* resolve) {
    if (tag.IsPrivate() && !tag.IsPrivateCreator() && resolve != this) {
        const CTag own = ResolvePrivate(tag, resolve, true);
        if (own.IsUndefined()) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 10379,
                                NGEventLog::CMessage(L"%1: Private Creator ID not found") << tag.GetCreatorTag().ToString());
            return;
        }
        Insert(own, value);
        return;
    }
    if (tag == tagPixelRepresentation) {
        m_pixelRepresentation = 0;
        value->Get(&m_pixelRepresentation);
    } else if (tag == tagBitsAllocated) {
        m_bitsAllocated = 0;
        value->Get(&m_bitsAllocated);
    } else if (tag == tagSpecificCharacterSet) {
        m_charset.FromString(value->GetUnformattedString());
        if (value->IsEmpty()) {
            RemoveValue(tag, nullptr);
            return;
        }
    }
    Insert(tag, value);
}

void CSet::InsertEmptyValue(CTag tag, const CSet* other) {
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
    for (auto it = other.begin(); it != other.end(); ++it) InsertValueFromSet(it, other);
    SetCharsetInfo(merged);
}

void CSet::AddEmptyElements(const CSet& other) {
    for (const CElement& element : other) {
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
        Insert(element.GetTag(), &copy);
    }
    m_charset.Merge(other.m_charset);
    m_pixelRepresentation = other.m_pixelRepresentation;
    m_bitsAllocated = other.m_bitsAllocated;
}

template <class T>
bool CSet::InsertTyped(CTag tag, T value) {
    CValue v(NDcm::GetVR(tag, true, this), tag == tagPixelData);
    if (!v.Set(std::move(value))) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10394, NGEventLog::CMessage(L"%1: failed to set value") << tag.ToString());
        return false;
    }
    InsertValueImpl(tag, &v, nullptr);
    return true;
}

bool CSet::InsertValue(CTag tag, CString value) { return InsertTyped(tag, std::move(value)); }
bool CSet::InsertValue(CTag tag, CGUID uid) { return InsertTyped(tag, uid.ToString()); }
bool CSet::InsertValue(CTag tag, int value) { return InsertTyped(tag, value); }
bool CSet::InsertValue(CTag tag, unsigned int value) { return InsertTyped(tag, value); }
bool CSet::InsertValue(CTag tag, double value) { return InsertTyped(tag, value); }
bool CSet::InsertValue(CTag tag, CTag value) { return InsertTyped(tag, value); }
bool CSet::InsertValue(CTag tag, const COleDateTime& value) { return InsertTyped<const COleDateTime&>(tag, value); }
bool CSet::InsertValue(CTag tag, const RG<CString>& values) { return InsertTyped<const RG<CString>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<int>& values) { return InsertTyped<const RG<int>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<unsigned int>& values) { return InsertTyped<const RG<unsigned int>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<double>& values) { return InsertTyped<const RG<double>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<CTag>& values) { return InsertTyped<const RG<CTag>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<COleDateTime>& values) { return InsertTyped<const RG<COleDateTime>&>(tag, values); }
bool CSet::InsertValue(CTag tag, std::unique_ptr<COther> value) { return InsertTyped(tag, std::move(value)); }
bool CSet::InsertValue(CTag tag, std::unique_ptr<CSequence> value) { return InsertTyped(tag, std::move(value)); }

CString CSet::GetString(CTag tag) const {
    const CValue* value = FindValue(tag, nullptr);
    return value ? value->GetString() : CString();
}

bool CSet::GetValue(CTag tag, int* out) const {
    const CValue* value = FindValue(tag, nullptr);
    return value && value->Get(out);
}

bool CSet::GetValue(CTag tag, unsigned int* out) const {
    const CValue* value = FindValue(tag, nullptr);
    return value && value->Get(out);
}

CSet::iterator CSet::erase(iterator position) {
    if (position == end()) return end();
    const CTag tag = position->GetTag();
    if (tag == tagPixelRepresentation) m_pixelRepresentation = 0;
    else if (tag == tagBitsAllocated) m_bitsAllocated = 0;
    else if (tag == tagSpecificCharacterSet) m_charset.RemoveAll();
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
    const CTag own = found->GetTag();
    erase(ToNonConst(found));
    if (!own.IsPrivate() || own.IsPrivateCreator()) return;
    // A block without elements gives its creator up.
    const unsigned int first = CTag(own.GetGroup(), static_cast<unsigned short>(own.GetElem() & 0xFF00));
    auto it = std::lower_bound(begin(), end(), CTag(first), TagBelow);
    if (it == end() || it->GetTag() > first + 0xFF) {
        auto creator = FindTag(own.GetCreatorTag(), this);
        if (creator != end()) erase(ToNonConst(creator));
    }
}

std::unique_ptr<COther> CSet::RemoveOther(CTag tag, const CSet* resolve) {
    auto found = FindTag(tag, resolve);
    if (found == end()) return nullptr;
    const CValue& value = found->GetValue();
    if (value.GetVR() != EVR_OB && value.GetVR() != EVR_OW && value.GetVR() != EVR_UN) return nullptr;
    return ToNonConst(found)->GetValue().RemoveOther();
}

std::unique_ptr<CSequence> CSet::RemoveSequence(CTag tag, const CSet* resolve) {
    auto found = FindTag(tag, resolve);
    if (found == end()) return nullptr;
    std::unique_ptr<CSequence> sequence;
    if (found->GetVR() == EVR_SQ) sequence = ToNonConst(found)->GetValue().RemoveSequence();
    RemoveValue(tag, resolve);
    if (!sequence) return nullptr;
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
            it = erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

const CCharsetInfo& CSet::GetCharsetInfo() const {
    for (const CSet* set = this; set; set = set->m_parent ? set->m_parent->GetParent() : nullptr)
        if (!set->m_charset.IsEmpty()) return set->m_charset;
    return m_charset;
}

void CSet::RemoveCharsetInfo() {
    RemoveValue(tagSpecificCharacterSet, nullptr);
    m_charset.RemoveAll();
    for (CElement& element : m_elements) {
        if (element.GetVR() != EVR_SQ) continue;
        CSequence* sequence = element.GetSequence();
        for (int i = 0; sequence && i < sequence->GetSize(); ++i) sequence->GetAt(i).RemoveCharsetInfo();
    }
}

void CSet::SetCharsetInfo(const CCharsetInfo& info) {
    const CCharsetInfo copy(info);  // info may be this set's own or an enclosing set's
    RemoveCharsetInfo();
    m_charset.Merge(copy);
    const CString text = m_charset.ToString();
    if (text.IsEmpty()) return;
    CValue value(EVR_CS);
    value.Set(text);
    Insert(tagSpecificCharacterSet, &value);
}

void CSet::Dump(CDump* dump) const {
    dump->WritePrefix();
    *dump << L"set with " << CDump::StrNumber(GetSize(), L"element") << L"\r\n";
    dump->WritePrefix();
    *dump << L"-------------------\r\n";
    int number = 0;
    for (const CElement& element : m_elements) {
        dump->WritePrefix();
        *dump << ++number << L": ";
        const unsigned long long length = element.GetValue().GetStrmLength(GetCharsetInfo());
        dump->WriteElementHead(element.GetTag(), element.GetVR(), static_cast<unsigned int>(std::min<unsigned long long>(length, 0xFFFFFFFF)));
        element.GetValue().Dump(dump);
        if (element.GetVR() != EVR_SQ || element.IsEmpty()) *dump << L"\r\n";
    }
}

void CSet::Dump() const { Dump(CDump::OnStandardError().get()); }

} // namespace NDcm
