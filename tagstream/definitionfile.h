// What the loaders of the toolkit's definition files share: the one
// process-wide table each builds on first use, and the document of a file
// with its namespace prefix bound for path queries. Internal to the toolkit.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace NDcm {

// The namespaces of "service.xml", "dcmiod.xml" and "dicomdir.xml".
inline constexpr const wchar_t* kServiceNamespace = L"http://www.lumivue.org/schemas/service";
inline constexpr const wchar_t* kDcmIodNamespace = L"http://www.lumivue.org/schemas/dcmiod";
inline constexpr const wchar_t* kDicomDirNamespace = L"http://www.lumivue.org/schemas/dicomdir";

// Loads the file with NGXml::CreateDocumentX and binds prefix to uri for
// its path queries, whatever else the schema cache binds. Throws _com_error.
IXMLDOMDocument2Ptr LoadDefinitionFile(const CString& path, bool validate, bool freeThreaded, const wchar_t* prefix,
                                       const wchar_t* uri);

// The lines of table (a file the generator writes beside the XML file xml,
// the same content in tab-separated lines) after its "source" line, each
// split at its tabs, when both files are there and that line names the
// hash of the XML file's bytes (FNV-1a over 64-bit words, as the generator's
// source_hash has it); false (logged 10323 when the table is
// there) otherwise, and the XML file is to be read. cut, when given, sees
// each line's fields before they become texts, and may drop some of them,
// or the whole line by answering false: a reader that wants a small part
// of the table pays for that part alone.
using CTableCut = std::function<bool(std::vector<std::string_view>* fields)>;
bool ReadDefinitionTable(const CString& table, const CString& xml, std::vector<std::vector<CString>>* lines,
                         const CTableCut& cut = nullptr);

// A table built once, on first use, under a lock and then only read. A
// build that throws leaves nothing behind, so the next use tries again.
template <class T>
class CProcessTable {
public:
    template <class Build>
    const T& Get(Build build) {
        if (const T* table = m_table.load(std::memory_order_acquire)) return *table;
        std::lock_guard<std::mutex> lock(m_mutex);
        const T* table = m_table.load(std::memory_order_relaxed);
        if (!table) {
            std::unique_ptr<const T> built = build();
            table = built.release();
            m_table.store(table, std::memory_order_release);
        }
        return *table;
    }
    // Drops the table; the next use builds it again. For tools and tests:
    // references handed out before become invalid.
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        delete m_table.exchange(nullptr);
    }

private:
    std::mutex m_mutex;
    std::atomic<const T*> m_table{nullptr};
};

} // namespace NDcm
