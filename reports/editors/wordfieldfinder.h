// CFindFormField: finds the form fields of a word-processor document by
// name, ignoring case. Each field's name is read from the document at most
// once, and the next unread field is tried first, so that fields asked for
// in document order cost one read each.
#pragma once

#include "platform/cstring.h"

#include <memory>
#include <vector>

namespace NPlat {
class IWriterDocument;
class IWriterField;
} // namespace NPlat

class CFindFormField {
public:
    explicit CFindFormField(std::shared_ptr<NPlat::IWriterDocument> document) : m_document(std::move(document)) {}

    // Counts the document's fields; false (logged) without a document.
    bool Init();
    // The field of that name; false, logged, when there is none.
    bool Find(std::shared_ptr<NPlat::IWriterField>* found, const CString& name);

private:
    struct SEntry {
        std::shared_ptr<NPlat::IWriterField> field;
        CString name;
    };
    bool ReadNext(const CString& name, std::shared_ptr<NPlat::IWriterField>* found);

    std::vector<SEntry> m_cache;
    std::shared_ptr<NPlat::IWriterDocument> m_document;
    int m_next = 1;
    int m_count = 0;
    bool m_initialised = false;
};
