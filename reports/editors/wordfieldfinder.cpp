/*
 * Reads a document's fields one after another and remembers each with its name, so a later search
 * can use what an earlier one passed. Init must succeed before Find; it fixes the number of fields
 * that the searches run through. Errors are logged and become false.
 */
#include "reports/editors/wordfieldfinder.h"

#include "basecraft/eventlog.h"
#include "platform/writer.h"

namespace {
void LogFinderError(int id, const NGEventLog::CMessage& message) { NGEventLog::Log(NGEventLog::Error, id, message); }
} // namespace

bool CFindFormField::Init() {
    try {
        if (!m_document) throw NPlat::CWriterError(L"Invalid pointer");
        m_count = m_document->FieldCount();
        m_initialised = true;
        return true;
    } catch (const NPlat::CWriterError& error) {
        LogFinderError(31776, NGEventLog::CMessage(L"Word 8.0 Find Form Field Init caused error: %1")
                            << CString::FromUtf8(error.what()));
    } catch (...) {
        LogFinderError(31777, NGEventLog::CMessage(L"Word 8.0 Find Form Field Init caused unknown error"));
    }
    return false;
}

bool CFindFormField::ReadNext(const CString& name, std::shared_ptr<NPlat::IWriterField>* found) {
    // Field positions count from 1 up to and including m_count.
    std::shared_ptr<NPlat::IWriterField> field = m_document->Field(m_next);
    ++m_next;
    SEntry entry{field, field->Name()};
    // Cached before the comparison, so a field that does not match now can be found later.
    m_cache.push_back(entry);
    if (entry.name.CompareNoCase(name) != 0) return false;
    *found = field;
    return true;
}

bool CFindFormField::Find(std::shared_ptr<NPlat::IWriterField>* found, const CString& name) {
    if (!m_initialised) {
        LogFinderError(31778, NGEventLog::CMessage(L"Word 8.0 Find Form Field was not correctly initialized"));
        return false;
    }
    try {
        // With fields A, B and C, asking for them in that order reads one field each time. Asking
        // for C first reads all three, and B then comes from the cache.
        if (m_next <= m_count && ReadNext(name, found)) return true;
        // Searched from the newest entry back, so of several cached fields with one name the last
        // read wins.
        for (auto it = m_cache.rbegin(); it != m_cache.rend(); ++it) {
            if (it->name.CompareNoCase(name) == 0) {
                *found = it->field;
                return true;
            }
        }
        while (m_next <= m_count)
            if (ReadNext(name, found)) return true;
    } catch (const NPlat::CWriterError& error) {
        LogFinderError(31779, NGEventLog::CMessage(L"Word 8.0 Find Form Field command caused error: %1")
                            << CString::FromUtf8(error.what()));
        return false;
    } catch (...) {
        LogFinderError(31780, NGEventLog::CMessage(L"Word 8.0 Find Form Field command caused unknown error"));
        return false;
    }
    LogFinderError(31781, NGEventLog::CMessage(L"%1: Word 8.0 Find Form Field Command could not find field") << name);
    return false;
}
