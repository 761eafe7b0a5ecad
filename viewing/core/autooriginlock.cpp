#include "viewing/core/autooriginlock.h"

#include <utility>

CAutoOriginLock::CAutoOriginLock(CString aeTitle, CString hostName)
    : m_aeTitle(std::move(aeTitle)), m_hostName(std::move(hostName)) {}

CAutoOriginLock::~CAutoOriginLock() = default;
