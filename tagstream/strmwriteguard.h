// Internal to the stream's source files: marks the stream's write as failed
// when an exception leaves the scope it guards, so that a file opened for
// writing is not given its path.
#pragma once

#include "tagstream/strm.h"

#include <exception>

namespace NDcm {

class CStrm::CWriteGuard {
public:
    explicit CWriteGuard(CStrm* strm) : m_strm(strm), m_exceptions(std::uncaught_exceptions()) {}
    ~CWriteGuard() {
        if (std::uncaught_exceptions() > m_exceptions) m_strm->m_writeFailed = true;
    }
    CWriteGuard(const CWriteGuard&) = delete;
    CWriteGuard& operator=(const CWriteGuard&) = delete;

private:
    CStrm* m_strm;
    int m_exceptions;
};

} // namespace NDcm
