/*
 * Identifies messages by code and version, and gives the operations a derived message does not
 * override a default result of 0, false or no action.
 */
#include "fieldkit/module.h"

#include <cstring>

CDModule::CDModule(const char* code, unsigned long version) : m_code(), m_version(version) {
    // Up to 4 bytes: a shorter code is NUL-padded rather than read past its end.
    for (int i = 0; i < 4 && code[i]; ++i) m_code[i] = code[i];
}

int CDModule::Write(void*, unsigned long*) const { return 0; }
int CDModule::Write(OSTREL_ID**) const { return 0; }
int CDModule::Copy(CDModule*) { return 0; }
int CDModule::Read(const void*, unsigned long*, NDcm::CSet*) { return 0; }
void CDModule::Read(const void*, unsigned long*) {}
bool CDModule::ReadFromDICOM(const NDcm::CSet&, RG<NDcm::CTag>*) { return false; }

// The explicit length is needed because m_code has no terminator.
CString CDModule::GetIDTagForLogging() const { return CString::FromLatin1(std::string_view(m_code, 4)); }

int CDModule::HasID(const char* code) const { return code && std::memcmp(code, m_code, 4) == 0 ? 1 : 0; }

// Stops at a shared NUL, whereas HasID compares all 4 bytes: "AB", NUL, "X" passes here against
// the code "AB" but fails there.
int CDModule::CheckTag(const OSTREL_ID* head) const { return std::strncmp(head->code, m_code, 4) == 0 ? 1 : 0; }

int CDModule::CheckVersion(const OSTREL_ID* head) const { return head->GetVersion() == m_version ? 1 : 0; }
