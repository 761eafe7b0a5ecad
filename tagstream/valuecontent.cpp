/*
 * Supplies the default behaviour of a value's content, which is to refuse. Each typed setter and
 * getter here ends in Mismatch, which logs a warning and reports failure, so a concrete content
 * overrides just the types it can hold. Dates are the exception: range and parsing are worked out
 * here from the VR and from the content's own text and date setter.
 */
#include "tagstream/valuecontent.h"

#include "basecraft/eventlog.h"
#include "platform/oledatetime.h"
#include "tagstream/datetimetext.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"

namespace NDcm {

// CValue deletes contents through a pointer to this base, so the destructor has to be virtual for
// the derived members to be released.
CValue::CContent::~CContent() = default;

// Returns false in every case, so that a refusing method can log and fail in one statement. The
// warning names the VR of the content, not the type that was asked for.
bool CValue::CContent::Mismatch() const {
    // Tested first so that no message is built when warnings are not logged.
    if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
        NGEventLog::Log(NGEventLog::Warning, 10306, NGEventLog::CMessage(L"VR mismatch: %1") << EVR__ToString(m_vr));
    return false;
}

// The refusing setters touch nothing, so the old value survives. A derived class that overrides
// one overload hides the others by name, but calls through a CContent pointer, as CValue makes
// them, still reach them all.
bool CValue::CContent::Set(const RG<COleDateTime>&) { return Mismatch(); }
bool CValue::CContent::Set(const RG<CTag>&) { return Mismatch(); }
bool CValue::CContent::Set(const RG<double>&) { return Mismatch(); }
bool CValue::CContent::Set(const RG<int>&) { return Mismatch(); }
bool CValue::CContent::Set(const RG<unsigned int>&) { return Mismatch(); }
bool CValue::CContent::Set(const RG<long long>&) { return Mismatch(); }
bool CValue::CContent::Set(const RG<unsigned long long>&) { return Mismatch(); }
bool CValue::CContent::Set(const RG<CString>&) { return Mismatch(); }
bool CValue::CContent::Set(const COleDateTime&) { return Mismatch(); }
bool CValue::CContent::Set(CTag) { return Mismatch(); }
bool CValue::CContent::Set(double) { return Mismatch(); }
bool CValue::CContent::Set(int) { return Mismatch(); }
bool CValue::CContent::Set(unsigned int) { return Mismatch(); }
bool CValue::CContent::Set(long long) { return Mismatch(); }
bool CValue::CContent::Set(unsigned long long) { return Mismatch(); }
// The parameter owns the object and is destroyed with the call, which is how a refused object gets
// deleted.
bool CValue::CContent::Set(std::unique_ptr<COther>) { return Mismatch(); }
bool CValue::CContent::Set(std::unique_ptr<CPixelData>) { return Mismatch(); }
bool CValue::CContent::Set(std::unique_ptr<CSequence>) { return Mismatch(); }
bool CValue::CContent::Set(CString) { return Mismatch(); }
// The refusing getters do not write to out: a list is not cleared, and a single variable keeps
// what the caller had in it.
bool CValue::CContent::Get(RG<COleDateTime>*) const { return Mismatch(); }
bool CValue::CContent::Get(RG<CTag>*) const { return Mismatch(); }
bool CValue::CContent::Get(RG<double>*) const { return Mismatch(); }
bool CValue::CContent::Get(RG<int>*) const { return Mismatch(); }
bool CValue::CContent::Get(RG<unsigned int>*) const { return Mismatch(); }
bool CValue::CContent::Get(RG<long long>*) const { return Mismatch(); }
bool CValue::CContent::Get(RG<unsigned long long>*) const { return Mismatch(); }
bool CValue::CContent::Get(RG<CString>*) const { return Mismatch(); }
bool CValue::CContent::Get(COleDateTime*) const { return Mismatch(); }
bool CValue::CContent::Get(CTag*) const { return Mismatch(); }
bool CValue::CContent::Get(double*) const { return Mismatch(); }
bool CValue::CContent::Get(int*) const { return Mismatch(); }
bool CValue::CContent::Get(unsigned int*) const { return Mismatch(); }
bool CValue::CContent::Get(long long*) const { return Mismatch(); }
bool CValue::CContent::Get(unsigned long long*) const { return Mismatch(); }
// The result looks like that of an empty text; only the logged warning tells the two apart.
CString CValue::CContent::GetString() const {
    Mismatch();
    return CString();
}
// Asking is not a silent probe, since each refusal may log a warning. Callers that only want to
// know the kind check the VR first, as the character-set checks do.
CSequence* CValue::CContent::GetSequence() const {
    Mismatch();
    return nullptr;
}
CPixelData* CValue::CContent::GetPixelData() const {
    Mismatch();
    return nullptr;
}
COther* CValue::CContent::GetOther() const {
    Mismatch();
    return nullptr;
}
// Nothing is given up and the content stays as it is; CValue turns the null into an empty
// unique_ptr.
CSequence* CValue::CContent::RemoveSequence() {
    Mismatch();
    return nullptr;
}
COther* CValue::CContent::RemoveOther() {
    Mismatch();
    return nullptr;
}

bool CValue::CContent::GetDateTimeRange(COleDateTime* from, COleDateTime* to) const {
    // Other VRs fail without a warning, and from and to are left alone.
    if (m_vr != EVR_DA && m_vr != EVR_TM && m_vr != EVR_DT) return false;
    // Works on the unformatted text, so it does not matter in which form the content stores its
    // dates.
    return NDateTime::GetDateTimeRange(GetUnformattedString(), m_vr, from, to);
}

// Counts the whole content as one value; a content that can hold several has to override this.
int CValue::CContent::GetVM() const { return IsEmpty() ? 0 : 1; }

CValue::EType CValue::CContent::GetType() const { return typeNone; }

bool CValue::CContent::ParseFormattedString(CString text) {
    // The parsed date comes back through the content's own Set, so a content that takes no dates
    // refuses it there with the usual warning. The callback captures this and must not outlive the
    // content.
    return NDateTime::ParseFormattedString(text, m_vr, [this](const COleDateTime& date) { return Set(date); });
}

} // namespace NDcm
