// NDcm::CElement: one data element of a data set, a tag and its value.
// Copying an element moves its value (the two elements exchange value
// contents), so a data set's element vector never duplicates values.
#pragma once

#include "tagstream/value.h"

namespace NDcm {

class CElement {
public:
    // The undefined tag and a value without VR.
    CElement() = default;
    // A value made for the VR; pixel-data content for (7FE0,0010).
    CElement(CTag tag, EVR vr);
    // Takes over the content of *value, which is left without VR.
    CElement(CTag tag, CValue* value);
    // Leaves other with a value without VR.
    CElement(const CElement& other);
    // Takes other's tag and exchanges the values: other is modified although const.
    CElement& operator=(const CElement& other);
    ~CElement() = default;

    CTag GetTag() const { return m_tag; }
    unsigned short GetGroup() const { return m_tag.GetGroup(); }
    unsigned short GetElem() const { return m_tag.GetElem(); }
    // Command elements (group 0000) and items and delimiters (group FFFE)
    // are always encoded with implicit VR.
    bool IsImplicitTag() const { return GetGroup() == 0x0000 || GetGroup() == 0xFFFE; }
    // The value may still point into a file: sequences, pixel data, OB/OW bytes not in memory.
    bool HasFileReference() const;

    EVR GetVR() const { return m_value.GetVR(); }
    CValue& GetValue() { return m_value; }
    const CValue& GetValue() const { return m_value; }
    bool IsEmpty() const { return m_value.IsEmpty(); }
    bool IsValid() const { return m_value.IsValid(); }
    CString GetString() const { return m_value.GetString(); }
    const CPixelData* GetPixelData() const { return m_value.GetPixelData(); }
    const COther* GetOther() const { return m_value.GetOther(); }
    CSequence* GetSequence() { return m_value.GetSequence(); }
    const CSequence* GetSequence() const { return m_value.GetSequence(); }

    template <class T>
    bool SetValue(const T& value) {
        return m_value.Set(value);
    }
    bool SetValue(const wchar_t* value) { return m_value.Set(CString(value)); }
    template <class T>
    bool GetValue(T* out) const {
        return m_value.Get(out);
    }

private:
    CTag m_tag;
    mutable CValue m_value;
};

} // namespace NDcm
