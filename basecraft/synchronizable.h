// CSynchronizable: the base of objects that guard their operations with a
// lock of their own: a re-entrant mutex and the time-out its holders wait.
#pragma once

#include "basecraft/ostreltick.h"
#include "platform/syncobjects.h"

class CSynchronizable {
public:
    explicit CSynchronizable(COstrelTick timeout = COstrelTick(10000)) : m_timeout(timeout) {}
    CSynchronizable(const CSynchronizable&) = delete;
    CSynchronizable& operator=(const CSynchronizable&) = delete;

    // Unnamed and not initially owned; the owning thread may take it again.
    CMutex m_mutex;
    COstrelTick m_timeout;
};
