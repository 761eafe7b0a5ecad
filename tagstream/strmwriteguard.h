// Internal to the stream's source files: marks the stream's write as failed
// when an exception leaves the scope it guards, so that a file opened for
// writing is not given its path. The outermost guard of a write call hands
// the bytes gathered meanwhile to the file as the call returns.
#pragma once

#include "tagstream/strm.h"

#include <exception>

namespace NDcm {

class CStrm::CWriteGuard {
public:
    explicit CWriteGuard(CStrm* strm) : m_strm(strm), m_exceptions(std::uncaught_exceptions()) {
        ++m_strm->m_writeDepth;
    }
    // Throws what the file throws when it refuses the gathered bytes, as the
    // write call would have without gathering; never while unwinding.
    ~CWriteGuard() noexcept(false) {
        --m_strm->m_writeDepth;
        if (std::uncaught_exceptions() > m_exceptions) {
            m_strm->m_writeFailed = true;
            m_strm->m_pending.clear();
            return;
        }
        if (m_strm->m_writeDepth == 0 && !m_strm->m_pending.empty()) m_strm->FlushPendingX();
    }
    CWriteGuard(const CWriteGuard&) = delete;
    CWriteGuard& operator=(const CWriteGuard&) = delete;

private:
    CStrm* m_strm;
    int m_exceptions;
};

} // namespace NDcm
