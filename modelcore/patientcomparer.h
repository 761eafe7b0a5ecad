// CPatientComparer: whether two patients, or the patient data of two data
// sets, are one person, by name, by patient ID or by both, as the
// installation configures it under the library key ("ComparePatientName",
// "ComparePatientId"). The free functions use one comparer for the whole
// process, which reads the configuration on first use and never again.
#pragma once

#include "platform/cstring.h"

class CDPatient;

namespace NDcm {
class CSet;
}

class CPatientComparer {
public:
    // Compares names and IDs.
    CPatientComparer() = default;

    // Reads both flags, storing the default (true) of a missing one; both
    // false is not a rule (error 10218): names and IDs are then compared.
    void ReadFromRegistry();
    void WriteToRegistry() const;
    bool ComparesName() const { return m_comparePatientName; }
    bool ComparesId() const { return m_comparePatientId; }

    // Patient IDs are equal character for character; names equal after
    // normalisation, letter case ignored. IDs that differ only in letter
    // case are different patients, and the near match is logged with the
    // Study Instance UIDs of both sets (10235).
    bool IsSamePatient(const NDcm::CSet& a, const NDcm::CSet& b) const;
    // The same rule over the values the patients show, without the log.
    bool IsSamePatient(const CDPatient& a, const CDPatient& b) const;
    // The text that identifies the patient under the rule: the upper-case
    // normalised name, a backslash and the ID; one of them alone when only
    // it is compared.
    CString GetPatientInstanceID(const NDcm::CSet& set) const;

    // ", " and "," become "^", then trailing "^" and white space go, so
    // that "Doe, John" and "DOE^JOHN^" become one name but for letter case.
    static CString NormalizeName(const CString& name);

private:
    // A near match of IDs is logged when the data sets are given.
    bool IsSame(const CString& idA, const CString& idB, const CString& nameA, const CString& nameB,
                const NDcm::CSet* setA, const NDcm::CSet* setB) const;

    bool m_comparePatientName = true;
    bool m_comparePatientId = true;
};

// By the process's comparer.
bool IsSamePatient(const NDcm::CSet& a, const NDcm::CSet& b);
bool operator==(const CDPatient& a, const CDPatient& b);
CString GetPatientInstanceID(const NDcm::CSet& set);
