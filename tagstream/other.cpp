#include "tagstream/other.h"

#include "basecraft/eventlog.h"
#include "platform/exception.h"
#include "tagstream/dump.h"
#include "tagstream/strm.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace NDcm {

namespace {

void SwapBytePairs(BYTE* bytes, unsigned int length) {
    for (unsigned int i = 0; i + 1 < length; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

void LogError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

} // namespace

COther::COther(unsigned int length, const BYTE* bytes)
    : m_store(bytes ? CFileStore::CreateMemoryForOverwrite(length) : CFileStore::CreateMemory(length)) {
    if (bytes && length) std::memcpy(m_store.GetData(), bytes, length);
}

void COther::Empty() {
    m_store = CFileStore();
    m_swap = false;
}

bool COther::Read(CStrm* strm, int length, bool swap) {
    if (length < 0) return false;
    const auto count = static_cast<unsigned int>(length);
    CFileStore store;
    const ULONGLONG remaining = strm->GetRemaining();
    if (remaining != std::numeric_limits<ULONGLONG>::max()) {
        // The stream holds the bytes: they are read where they stay.
        if (count > remaining) return false;
        store = CFileStore::CreateMemoryForOverwrite(count);
        if (count && !strm->Read(store.GetData(), count)) return false;
    } else {
        std::vector<char> bytes;
        if (!strm->ReadBytes(&bytes, count)) return false;
        store = CFileStore::CreateMemoryForOverwrite(count);
        if (count) std::memcpy(store.GetData(), bytes.data(), bytes.size());
    }
    m_store = store;
    m_swap = swap;
    return true;
}

void COther::SetFileStore(const CFileStore& store, bool swap) {
    m_store = store;
    m_swap = swap;
}

CFileStore COther::GetLittleEndianFileStore(bool keep) const {
    if (!m_store.HasFile()) return CFileStore();
    if (m_store.IsMemory()) {
        if (m_swap) {
            // Copies of a value share its bytes: each swaps its own.
            if (m_store.IsShared()) {
                CFileStore own = CFileStore::CreateMemoryForOverwrite(m_store.GetLength());
                std::memcpy(own.GetData(), m_store.GetData(), m_store.GetLength());
                m_store = own;
            }
            SwapBytePairs(m_store.GetData(), m_store.GetLength());
            m_swap = false;
        }
        return m_store;
    }
    const unsigned int length = m_store.GetLength();
    try {
        // A length that the file cannot hold is refused before any memory is taken for it.
        const unsigned int available = m_store.GetAvailableLength();
        unsigned int read = available;
        CFileStore copy;
        if (available == length) {
            copy = CFileStore::CreateMemoryForOverwrite(length);
            read = m_store.Read(copy.GetData());
        }
        if (read < length) {
            LogError(13617,
                     NGEventLog::CMessage(L"%1: failed to read %2 bytes from OB/OW data from file, stopped at %3 bytes")
                         << m_store.GetFilePath() << length << read);
            return CFileStore();
        }
        if (m_swap) SwapBytePairs(copy.GetData(), length);
        if (keep) {
            m_store = copy;
            m_swap = false;
        }
        return copy;
    } catch (CFileException* e) {
        wchar_t text[512] = {};
        e->GetErrorMessage(text, 512);
        e->Delete();
        LogError(13618, NGEventLog::CMessage(L"Reading of OB/OW data failed: %1") << text);
        return CFileStore();
    }
}

void COther::Dump(CDump* dump) const {
    const CFileStore bytes = GetLittleEndianFileStore(false);
    const unsigned int shown = std::min(bytes.GetLength(), 16u);
    if (shown) dump->DumpBytes(static_cast<int>(shown), bytes.GetData());
    if (GetLength() > shown) {
        dump->SetWidth(0);
        *dump << L"...";
    }
}

} // namespace NDcm
