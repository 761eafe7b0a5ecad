// CGSettings: the base of settings objects. A derived class holds its
// settings as plain members, reads each from a tag of its configuration key
// with a default, and writes them back only when something changed (or a
// tag was missing, so that the first write fills the key with defaults).
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

class CGSettings {
public:
    CGSettings() = default;
    CGSettings(const CGSettings&) = default;
    CGSettings& operator=(const CGSettings&) = default;
    virtual ~CGSettings() = default;

    // Binds to a copy of the key and reads every member.
    bool Init(const CGKey& key);
    void Read(bool notify);
    // Stores the members when they changed or when forced; true when
    // nothing is left to store afterwards.
    bool Write(bool force);

    const CGKey& GetKey() const { return m_key; }
    bool IsChanged() const { return m_bChanged; }

protected:
    virtual void ReadValues() = 0;
    virtual void WriteValues() = 0;
    virtual void SendNotification() {}
    // The text that stands for an empty entry in a stored list.
    virtual CString GetEmptyLineTag() const { return CString(); }

    // Marks the object changed when the key has no such tag.
    void CheckTag(const wchar_t* tag);

    void ReadValue(bool* member, const wchar_t* tag, bool defaultValue);
    void ReadValue(int* member, const wchar_t* tag, int defaultValue);
    void ReadValue(int* member, const wchar_t* tag, int defaultValue, int min, int max);
    void ReadValue(unsigned int* member, const wchar_t* tag, unsigned int defaultValue);
    void ReadValue(unsigned int* member, const wchar_t* tag, unsigned int defaultValue, unsigned int min,
                   unsigned int max);
    void ReadValue(double* member, const wchar_t* tag, double defaultValue);
    void ReadValue(double* member, const wchar_t* tag, double defaultValue, double min, double max);
    void ReadValue(CString* member, const wchar_t* tag, const CString& defaultValue, bool expand = false);
    // A missing list is stored with its default at once.
    void ReadValue(RG<CString>* member, const wchar_t* tag, const CString& defaultValue);

    // A failed write marks the object changed, so that a later Write tries again.
    void WriteValue(const wchar_t* tag, bool value);
    void WriteValue(const wchar_t* tag, int value);
    void WriteValue(const wchar_t* tag, unsigned int value);
    void WriteValue(const wchar_t* tag, double value);
    void WriteValue(const wchar_t* tag, const CString& value);
    void WriteValue(const wchar_t* tag, const RG<CString>& value);

    // An equal value changes nothing; a different one marks the object
    // changed and notifies when asked.
    void SetMember(bool* member, bool value, bool notify);
    void SetMember(int* member, int value, bool notify);
    void SetMember(unsigned int* member, unsigned int value, bool notify);
    void SetMember(double* member, double value, bool notify);
    void SetMember(CString* member, const CString& value, bool notify, bool expand);
    void SetMember(RG<CString>* member, const RG<CString>& value, bool notify);

    bool RemoveValue(const wchar_t* tag);
    // For a derived writer whose store failed as a whole: the next Write
    // tries again.
    void MarkChanged() { m_bChanged = true; }

private:
    template <class T>
    void Assign(T* member, const T& value, bool notify);

    CGKey m_key;
    bool m_bChanged = false;
};
