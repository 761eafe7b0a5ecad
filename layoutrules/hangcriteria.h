// CVHangCriteria: one condition on one DICOM attribute of an image (Modality
// is equal to CT or MR, Echo Time is larger than 50) that an image must meet
// to hang in an area of a layout.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class CDDicomIOD;
class CVTreeDefFormatOptions;

class CVHangCriteria {
public:
    enum EOperator : int {
        OP_UNSET = -1,
        IS_EQUAL_TO = 0,
        IS_NOT_EQUAL_TO = 1,
        CONTAINS = 2,
        CONTAINS_NOT = 3,
        LESS_THAN = 4,
        LARGER_THAN = 5,
    };

    CVHangCriteria() = default;
    // A value already in the list is not taken twice.
    CVHangCriteria(unsigned long tag, EOperator op, const RG<CString>& values);

    unsigned int GetDICOMTag() const { return m_tag; }
    EOperator GetOperator() const { return m_operator; }
    // The keyword, "InvalidOperator" for a value without one.
    void GetOperator(CString& keyword) const;
    void GetValues(RG<CString>& values) const { values = m_values; }

    // Text operators ignore case and surrounding white space; number
    // operators compare every number of the attribute with every number of
    // the criterion. An absent attribute satisfies no operator.
    bool IsSatisfied(const CDDicomIOD* iod) const;
    // False, with the localised reason of the last failing check in *error,
    // for an unset operator, no values, an empty value or a value with a
    // double quote (the layout text cannot carry one). Pass an empty text.
    bool IsValid(CString* error) const;
    CString GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const;

private:
    bool CacheValues(bool texts, bool numbers) const;

    unsigned int m_tag = 0;
    EOperator m_operator = OP_UNSET;
    RG<CString> m_values;
    // Derived from the values when a match first needs them.
    mutable RG<CString> m_upperValues;
    mutable RG<double> m_numberValues;
};
