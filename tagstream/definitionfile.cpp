#include "tagstream/definitionfile.h"

#include "basecraft/eventlog.h"
#include "basecraft/xmlutil.h"
#include "platform/ospath.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace NDcm {

namespace {

// The hash a table's "source" line gives for its XML file: FNV-1a of 64
// bits over the bytes taken eight at a time as little-endian words (the last
// padded with zeros), then over their count. A study's first image waits for
// the check; over single bytes it took most of the time of reading a table.
// The file is read in blocks: a buffer of its size would cost a mapping of
// fresh pages each time.
bool HashFile(const CString& path, std::uint64_t* hash) {
    constexpr std::uint64_t kPrime = 0x100000001B3ULL;
    constexpr std::size_t kBlock = 64 * 1024; // whole words: only the last block ends inside one
    std::ifstream in(NPlat::OsPath(path), std::ios::binary);
    if (!in) return false;
    // (Below the allocator's threshold for a mapping of its own.)
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
    unsigned char* const block = buffer.get();
    std::uint64_t h = 0xCBF29CE484222325ULL;
    std::uint64_t size = 0;
    for (;;) {
        in.read(reinterpret_cast<char*>(block), kBlock);
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t at = 0; at < got; at += 8) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < 8 && at + i < got; ++i) word |= std::uint64_t(block[at + i]) << (8 * i);
            h = (h ^ word) * kPrime;
        }
        size += got;
        if (got < kBlock) break;
    }
    if (in.bad()) return false;
    *hash = (h ^ size) * kPrime;
    return true;
}

bool ReadBytes(const CString& path, std::string* bytes) {
    std::ifstream in(NPlat::OsPath(path), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    bytes->resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(bytes->data(), size));
}

} // namespace

bool ReadDefinitionTable(const CString& table, const CString& xml, std::vector<std::vector<CString>>* lines,
                         const CTableCut& cut) {
    std::string text;
    std::uint64_t source = 0;
    if (!ReadBytes(table, &text) || !HashFile(xml, &source)) return false;
    char hash[32];
    std::snprintf(hash, sizeof hash, "source\t%016llx", static_cast<unsigned long long>(source));
    bool matched = false;
    std::vector<std::string_view> views;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (!matched) {
            if (line != hash) break;
            matched = true;
            continue;
        }
        views.clear();
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            views.push_back(line.substr(from, tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        if (cut && !cut(&views)) continue;
        std::vector<CString>& fields = lines->emplace_back();
        fields.reserve(views.size());
        for (const std::string_view field : views) fields.push_back(CString::FromUtf8(field));
    }
    if (!matched) {
        lines->clear();
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 10323,
                            NGEventLog::CMessage(L"%1 was not written from %2: reading the latter") << table << xml);
    }
    return matched;
}

IXMLDOMDocument2Ptr LoadDefinitionFile(const CString& path, bool validate, bool freeThreaded, const wchar_t* prefix,
                                       const wchar_t* uri) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(path, validate, freeThreaded, true);
    // The file's own binding, not one a schema of the data folder may have
    // given the same prefix.
    document->setProperty(L"SelectionNamespaces", CString(L"xmlns:") + prefix + L"='" + uri + L"'");
    return document;
}

} // namespace NDcm
