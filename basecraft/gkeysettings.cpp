#include "basecraft/gkeysettings.h"

bool CGSettings::Init(const CGKey& key) {
    m_key = key;
    m_bChanged = false;
    ReadValues();
    return true;
}

void CGSettings::Read(bool notify) {
    m_bChanged = false;
    ReadValues();
    if (notify) SendNotification();
}

bool CGSettings::Write(bool force) {
    if (m_bChanged || force) {
        // Cleared first: a write that fails inside marks the object again.
        m_bChanged = false;
        WriteValues();
    }
    return !m_bChanged;
}

void CGSettings::CheckTag(const wchar_t* tag) {
    if (!m_key.ExistsTag(tag)) m_bChanged = true;
}

void CGSettings::ReadValue(bool* member, const wchar_t* tag, bool defaultValue) {
    CheckTag(tag);
    *member = m_key.GetTagBool(tag, defaultValue, false);
}

void CGSettings::ReadValue(int* member, const wchar_t* tag, int defaultValue) {
    ReadValue(member, tag, defaultValue, 0, 0);
}

void CGSettings::ReadValue(int* member, const wchar_t* tag, int defaultValue, int min, int max) {
    CheckTag(tag);
    *member = m_key.GetTagInt(tag, defaultValue, min, max, false);
}

void CGSettings::ReadValue(unsigned int* member, const wchar_t* tag, unsigned int defaultValue) {
    ReadValue(member, tag, defaultValue, 0u, 0u);
}

void CGSettings::ReadValue(unsigned int* member, const wchar_t* tag, unsigned int defaultValue, unsigned int min,
                           unsigned int max) {
    CheckTag(tag);
    *member = m_key.GetTagDWORD(tag, defaultValue, min, max, false);
}

void CGSettings::ReadValue(double* member, const wchar_t* tag, double defaultValue) {
    ReadValue(member, tag, defaultValue, 0.0, 0.0);
}

void CGSettings::ReadValue(double* member, const wchar_t* tag, double defaultValue, double min, double max) {
    CheckTag(tag);
    *member = m_key.GetValue(tag, defaultValue, min, max);
}

void CGSettings::ReadValue(CString* member, const wchar_t* tag, const CString& defaultValue, bool expand) {
    CheckTag(tag);
    *member = m_key.GetTagCString(tag, defaultValue, expand, false);
}

void CGSettings::ReadValue(RG<CString>* member, const wchar_t* tag, const CString& defaultValue) {
    CheckTag(tag);
    m_key.GetTagRGCString(member, tag, defaultValue, false, CString(), true);
}

void CGSettings::WriteValue(const wchar_t* tag, bool value) {
    if (!m_key.SetTagBool(tag, value, false)) m_bChanged = true;
}

void CGSettings::WriteValue(const wchar_t* tag, int value) {
    if (!m_key.SetTagInt(tag, value, false)) m_bChanged = true;
}

void CGSettings::WriteValue(const wchar_t* tag, unsigned int value) {
    if (!m_key.SetTagInt(tag, static_cast<int>(value), false)) m_bChanged = true;
}

void CGSettings::WriteValue(const wchar_t* tag, double value) {
    if (!m_key.SetTagDouble(tag, value, false)) m_bChanged = true;
}

void CGSettings::WriteValue(const wchar_t* tag, const CString& value) {
    if (!m_key.SetString(tag, value, 0)) m_bChanged = true;
}

void CGSettings::WriteValue(const wchar_t* tag, const RG<CString>& value) {
    if (!m_key.SetTagRGCString(tag, value, false, CString())) m_bChanged = true;
}

template <class T>
void CGSettings::Assign(T* member, const T& value, bool notify) {
    if (*member == value) return;
    m_bChanged = true;
    *member = value;
    if (notify) SendNotification();
}

void CGSettings::SetMember(bool* member, bool value, bool notify) { Assign(member, value, notify); }
void CGSettings::SetMember(int* member, int value, bool notify) { Assign(member, value, notify); }
void CGSettings::SetMember(unsigned int* member, unsigned int value, bool notify) { Assign(member, value, notify); }
void CGSettings::SetMember(double* member, double value, bool notify) { Assign(member, value, notify); }

void CGSettings::SetMember(CString* member, const CString& value, bool notify, bool expand) {
    CString v = value;
    if (expand) CGKey::ExpandString(&v);
    Assign(member, v, notify);
}

void CGSettings::SetMember(RG<CString>* member, const RG<CString>& value, bool notify) {
    Assign(member, value, notify);
}

bool CGSettings::RemoveValue(const wchar_t* tag) { return m_key.DeleteTag(tag); }
