/*
 * Decides whether two patients are the same person and builds a text key by the same two flags.
 * Both IsSamePatient members fetch ID and name and leave the decision to IsSame; name comparison
 * and key share NormalizeName. The free functions use one comparer for the process, which takes
 * its flags from the registry on first use.
 */
#include "modelcore/patientcomparer.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "modelcore/patient.h"
#include "platform/collator.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

namespace {

constexpr const wchar_t* kCompareName = L"ComparePatientName";
constexpr const wchar_t* kCompareId = L"ComparePatientId";

bool SameName(const CString& a, const CString& b) {
    return NPlat::CollateIgnoringCase(CPatientComparer::NormalizeName(a), CPatientComparer::NormalizeName(b)) == 0;
}

// The process's comparer, configured once; safe to reach first from two threads.
const CPatientComparer& ProcessComparer() {
    static const CPatientComparer comparer = [] {
        CPatientComparer configured;
        configured.ReadFromRegistry();
        return configured;
    }();
    return comparer;
}

} // namespace

void CPatientComparer::ReadFromRegistry() {
    CGKey key;
    // Created when missing, so that the defaults are stored for the administrator to see.
    if (!key.OpenVestral(CString(), true)) return;
    m_comparePatientName = key.GetTagBool(kCompareName, true, true);
    m_comparePatientId = key.GetTagBool(kCompareId, true, true);
    // At least one flag must be set: with both off, IsSame would skip both tests and take any two
    // patients for the same. The fallback below changes only this object, not the stored values.
    if (m_comparePatientName || m_comparePatientId) return;
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10218,
                        NGEventLog::CMessage(L"%1: invalid patient compare configuration - reverting to 'name and ID'")
                            << key.GetName());
    m_comparePatientName = true;
    m_comparePatientId = true;
}

void CPatientComparer::WriteToRegistry() const {
    CGKey key;
    if (!key.OpenVestral(CString(), true)) return;
    key.SetTagBool(kCompareName, m_comparePatientName);
    key.SetTagBool(kCompareId, m_comparePatientId);
}

CString CPatientComparer::NormalizeName(const CString& name) {
    CString normal = name;
    // The comma with a space has to go first; otherwise "Doe, John" would become "Doe^ John" and
    // no longer match "DOE^JOHN".
    normal.Replace(L", ", L"^");
    normal.Replace(L",", L"^");
    normal.TrimRight(L'^');
    normal.TrimRight();
    return normal;
}

// A differing ID settles the matter before names are looked at. Two empty IDs count as equal,
// which leaves the decision to the name if names are compared.
bool CPatientComparer::IsSame(const CString& idA, const CString& idB, const CString& nameA, const CString& nameB,
                              const NDcm::CSet* setA, const NDcm::CSet* setB) const {
    if (m_comparePatientId && idA != idB) {
        // Different patients in a scheme whose IDs tell case apart, and a
        // likely duplicate in one that does not: worth a look, so logged by
        // the studies, the IDs themselves staying out of the log.
        if (setA && setB && idA.CompareNoCase(idB.GetString()) == 0 &&
            NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 10235,
                            NGEventLog::CMessage(L"patient IDs differ only in letter case, taken as different "
                                                 L"patients (studies %1 and %2)")
                                << setA->GetString(NDcm::tagStudyInstanceUID)
                                << setB->GetString(NDcm::tagStudyInstanceUID));
        return false;
    }
    return !m_comparePatientName || SameName(nameA, nameB);
}

bool CPatientComparer::IsSamePatient(const NDcm::CSet& a, const NDcm::CSet& b) const {
    return IsSame(a.GetString(NDcm::tagPatientID), b.GetString(NDcm::tagPatientID), a.GetString(NDcm::tagPatientName),
                  b.GetString(NDcm::tagPatientName), &a, &b);
}

bool CPatientComparer::IsSamePatient(const CDPatient& a, const CDPatient& b) const {
    return IsSame(a.GetPatientID(), b.GetPatientID(), a.GetPatientName(), b.GetPatientName(), nullptr, nullptr);
}

// "Doe, John" with ID 42 gives "DOE^JOHN\42". The ID keeps its letter case, as IsSame tells case
// apart there too.
CString CPatientComparer::GetPatientInstanceID(const NDcm::CSet& set) const {
    CString id;
    if (m_comparePatientName) {
        CString name = set.GetString(NDcm::tagPatientName);
        id = NormalizeName(name.MakeUpper());
    }
    if (m_comparePatientId) {
        // With an empty name the separator is left out and the key is the ID alone.
        if (!id.IsEmpty()) id += L"\\";
        id += set.GetString(NDcm::tagPatientID);
    }
    return id;
}

bool IsSamePatient(const NDcm::CSet& a, const NDcm::CSet& b) { return ProcessComparer().IsSamePatient(a, b); }

// Equal means the same person under the configured rule; the studies and other contents are not
// compared.
bool operator==(const CDPatient& a, const CDPatient& b) { return ProcessComparer().IsSamePatient(a, b); }

CString GetPatientInstanceID(const NDcm::CSet& set) { return ProcessComparer().GetPatientInstanceID(set); }
