/*
 * Every file read here goes through NDFileUtil::LoadFile, with a null set when only the header is
 * wanted. A failed read gives an empty header or a null set, while the in-memory loader has no
 * failure path.
 */
#include "modelcore/loadiod.h"

#include "modelcore/fileutil.h"
#include "tagstream/set.h"

CDLoadIOD::~CDLoadIOD() = default;

std::unique_ptr<NDcm::CSet> CDLoadIOD::Load(NDcm::PART10INFO* info) { return Load(info, NDcm::CTag()); }

CDLoadIODFromFile::CDLoadIODFromFile(const CString& path, const NDcm::CCharsetInfo* charsets, const CString& root)
    : CDLoadIOD(path), m_charsets(charsets), m_root(root) {}

CDLoadIODFromFile::~CDLoadIODFromFile() = default;

NDcm::PART10INFO CDLoadIODFromFile::LoadPart10Info() {
    // Only this method consults the kept header; Load still takes it from the file.
    if (m_header) return *m_header;
    NDcm::PART10INFO info;
    if (!NDFileUtil::LoadFile(&info, nullptr, GetURL(), NDcm::CTag(), m_root)) return NDcm::PART10INFO();
    return info;
}

void CDLoadIODFromFile::KeepHeader(const NDcm::PART10INFO& header) { m_header = header; }

// Copies the optional as it is: if other has kept none, a header kept here is dropped.
void CDLoadIODFromFile::KeepHeaderOf(const CDLoadIODFromFile& other) { m_header = other.m_header; }

std::unique_ptr<NDcm::CSet> CDLoadIODFromFile::Load(NDcm::PART10INFO* info, NDcm::CTag stop) {
    auto set = std::make_unique<NDcm::CSet>();
    // Must precede LoadFile, which fills the set.
    if (m_charsets) set->SetCharsetInfo(*m_charsets);
    if (!NDFileUtil::LoadFile(info, set.get(), GetURL(), stop, m_root)) return nullptr;
    return set;
}

// m_set is never null after this, so Load dereferences it unchecked.
CDLoadIODFromSet::CDLoadIODFromSet(const CString& url, const NDcm::PART10INFO& info, std::unique_ptr<NDcm::CSet> set)
    : CDLoadIOD(url), m_info(info), m_set(set ? std::move(set) : std::make_unique<NDcm::CSet>()) {}

CDLoadIODFromSet::~CDLoadIODFromSet() = default;

std::unique_ptr<NDcm::CSet> CDLoadIODFromSet::Load(NDcm::PART10INFO* info, NDcm::CTag) {
    if (info) *info = m_info;
    auto copy = std::make_unique<NDcm::CSet>();
    copy->Copy(*m_set);
    return copy;
}
