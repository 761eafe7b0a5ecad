// The DICOM attributes that the selection scripts of automated hanging
// protocols may look at, configured per modality below "DICOMTags", and
// the data-selection array that loaded studies are turned into for them.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class CDStudy;
class CGKey;
struct VARIANT;

// One configured attribute: the modality it applies to ("Default" for all),
// the name scripts know it by, and its tag (group in the high half).
class CVDICOMInfo {
public:
    // The modality is upper-cased unless it is exactly "Default".
    CVDICOMInfo(const CString& modality, const CString& description, unsigned long tag);

    CString GetModality() const { return m_modality; }
    CString GetDICOMTagDescr() const { return m_description; }
    unsigned long GetDICOMTag() const { return m_tag; }

private:
    CString m_modality;
    CString m_description;
    unsigned long m_tag;
};

class CVHPsDICOMInfo {
public:
    // Reads "DICOMTags" below the key at once; a missing or broken set
    // leaves fewer (or no) attributes.
    explicit CVHPsDICOMInfo(const CGKey& key);
    ~CVHPsDICOMInfo();
    CVHPsDICOMInfo(const CVHPsDICOMInfo&) = delete;
    CVHPsDICOMInfo& operator=(const CVHPsDICOMInfo&) = delete;

    // In reading order; still owned here.
    void GetDICOMInfo(RG<CVDICOMInfo*>* infos) const;
    void GetUniqueTagDescrs(RG<CString>* descriptions) const;
    CString GetKeyName() const { return m_keyName; }

    // Replaces `array` by data_selection(study, series, entry, field): field
    // 0 the description, 1 the value, 2 the count. Numbers above 32,767 are
    // passed as 4-byte integers, smaller ones as 2-byte integers.
    bool Convert(const RG<CDStudy*>& studies, VARIANT* array) const;

private:
    bool RestoreFromRegistry(const CGKey& key);
    bool RestoreModalityFromRegistry(const CGKey& tags, const CString& modality);
    void AssignLevels();

    RG<CVDICOMInfo*> m_all;
    RG<CVDICOMInfo*> m_study;
    RG<CVDICOMInfo*> m_series;
    RG<CVDICOMInfo*> m_image;
    RG<CString> m_uniqueDescriptions;
    CString m_keyName;
};
