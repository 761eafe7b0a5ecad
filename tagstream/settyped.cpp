// Typed value access on a data set: values made in the dictionary's VR of
// their tag, and read back as the type the caller asks for.
#include "tagstream/set.h"

#include "basecraft/eventlog.h"
#include "platform/oledatetime.h"
#include "tagstream/dicomexception.h"
#include "tagstream/dictionary.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/tags.h"

namespace NDcm {

// Both member templates are declared in the header but defined here, so an overload for a further
// type belongs in this file, where the template can be instantiated. T is either a value type,
// which is moved on, or a const reference named by the caller, which std::forward passes on
// without a copy.
template <class T>
bool CSet::InsertTyped(CTag tag, T value) {
    // Creators are made with their blocks; a creator tag is not stored this way.
    if (tag.IsPrivateCreator()) return false;
    CValue v(NDcm::GetVR(tag, true, this), tag == tagPixelData);
    // The conversion works on a local value, so a refusal leaves the set as it was, and an object
    // handed over by unique_ptr is not kept by the set.
    if (!v.Set(std::forward<T>(value))) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10394,
                            NGEventLog::CMessage(L"%1: failed to set value") << tag.ToString());
        return false;
    }
    // The null resolve makes a private tag go through the dictionary's creator, so the element may
    // end up in another block than the tag names. This can still fail, when the creator is unknown
    // or no block is free.
    return InsertValueImpl(tag, &v, nullptr);
}

bool CSet::InsertValue(CTag tag, CString value) { return InsertTyped(tag, std::move(value)); }
bool CSet::InsertValue(CTag tag, CGUID uid) { return InsertTyped(tag, uid.ToString()); }
bool CSet::InsertValue(CTag tag, int value) { return InsertTyped(tag, value); }
bool CSet::InsertValue(CTag tag, unsigned int value) { return InsertTyped(tag, value); }
bool CSet::InsertValue(CTag tag, double value) { return InsertTyped(tag, value); }
bool CSet::InsertValue(CTag tag, CTag value) { return InsertTyped(tag, value); }
// The template argument is spelled out because deduction would give a plain COleDateTime and copy
// it; the list overloads do the same for their vectors.
bool CSet::InsertValue(CTag tag, const COleDateTime& value) { return InsertTyped<const COleDateTime&>(tag, value); }
bool CSet::InsertValue(CTag tag, const RG<CString>& values) { return InsertTyped<const RG<CString>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<int>& values) { return InsertTyped<const RG<int>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<unsigned int>& values) {
    return InsertTyped<const RG<unsigned int>&>(tag, values);
}
bool CSet::InsertValue(CTag tag, const RG<double>& values) { return InsertTyped<const RG<double>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<CTag>& values) { return InsertTyped<const RG<CTag>&>(tag, values); }
bool CSet::InsertValue(CTag tag, const RG<COleDateTime>& values) {
    return InsertTyped<const RG<COleDateTime>&>(tag, values);
}
// UIDs are stored as text, so the list is converted and sent through the CString overload, with
// the same refusals and logging.
bool CSet::InsertValue(CTag tag, const RG<CGUID>& values) {
    RG<CString> texts;
    CGUID::Convert(values, &texts);
    return InsertValue(tag, texts);
}
// The pointer is taken by value: once called, the caller has given the object up, even if the
// result is false.
bool CSet::InsertValue(CTag tag, std::unique_ptr<COther> value) { return InsertTyped(tag, std::move(value)); }
bool CSet::InsertValue(CTag tag, std::unique_ptr<CSequence> value) { return InsertTyped(tag, std::move(value)); }
bool CSet::InsertPixelData(std::unique_ptr<CPixelData> value) { return InsertTyped(tagPixelData, std::move(value)); }

template <class T>
bool CSet::GetTyped(CTag tag, T* out) const {
    const CValue* value = FindValue(tag, nullptr);
    // False covers both an absent element and a value that does not convert to T; a caller that
    // must tell them apart needs FindValue.
    return value && value->Get(out);
}

bool CSet::GetValue(CTag tag, unsigned int* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, int* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, double* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, CTag* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, COleDateTime* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, RG<CString>* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, RG<unsigned int>* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, RG<int>* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, RG<double>* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, RG<CTag>* out) const { return GetTyped(tag, out); }
bool CSet::GetValue(CTag tag, RG<COleDateTime>* out) const { return GetTyped(tag, out); }

bool CSet::GetValue(CTag tag, RG<CGUID>* out) const {
    // Reading into a local list first keeps the output untouched when the tag is absent or its
    // value cannot be read as texts.
    RG<CString> texts;
    if (!GetTyped(tag, &texts)) return false;
    CGUID::Convert(texts, out);
    return true;
}

bool CSet::GetValue(CTag dateTag, CTag timeTag, COleDateTime* out) const {
    COleDateTime date;
    // A successful read is not enough, the status must be valid too. Without a date the time is
    // not even looked at, and the output keeps its old content.
    if (!GetValue(dateTag, &date) || date.GetStatus() != COleDateTime::valid) return false;
    COleDateTime time;
    // An unusable time does not fail the call. Date 20240315 with time 143000 gives 2024-03-15
    // 14:30:00, and without the time 2024-03-15 00:00:00. Only year, month and day are used from
    // the first value and only hour, minute and second from the second.
    if (GetValue(timeTag, &time) && time.GetStatus() == COleDateTime::valid)
        *out = COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                            time.GetSecond());
    else
        *out = COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
    return true;
}

// An absent element and one with an empty text look the same to the caller.
CString CSet::GetString(CTag tag) const {
    const CValue* value = FindValue(tag, nullptr);
    return value ? value->GetString() : CString();
}

CGUID CSet::GetUID(CTag tag) const {
    const CValue* value = FindValue(tag, nullptr);
    return value ? value->GetUID() : CGUID(CString());
}

CGUID CSet::GetUIDX(CTag tag) const {
    const CGUID uid = GetUID(tag);
    // One test catches both an absent tag and a malformed value, since GetUID answers an absent
    // tag with an invalid UID instead of failing.
    if (!uid.IsValid()) throw CDicomException(L"Failed to retrieve valid UID for tag: " + tag.ToString());
    return uid;
}

const CSequence* CSet::GetSequence(CTag tag) const {
    const CValue* value = FindValue(tag, nullptr);
    // The VR is tested before the value is asked for its sequence, so a tag stored with another VR
    // gives null. The set keeps ownership, and the pointer must not be used after the element is
    // removed or replaced.
    return value && value->GetVR() == EVR_SQ ? value->GetSequence() : nullptr;
}

// Unlike GetSequence and GetOther, this makes no check of the VR; what a present element yields is
// left to the value.
const CPixelData* CSet::GetPixelData() const {
    const CValue* value = FindValue(tagPixelData, nullptr);
    return value ? value->GetPixelData() : nullptr;
}

const COther* CSet::GetOther(CTag tag) const {
    const CValue* value = FindValue(tag, nullptr);
    if (!value) return nullptr;
    const EVR vr = value->GetVR();
    // Only OB, OW and UN count here; an element of any other VR gives null just like an absent
    // one. The object still belongs to the set; RemoveOther is the call that hands it over.
    return vr == EVR_OB || vr == EVR_OW || vr == EVR_UN ? value->GetOther() : nullptr;
}

} // namespace NDcm
