// Item classes that keep a register of their live objects, so that a test
// can tell a leak (an object left after every holder went) and a dangling
// link (one that names an object no longer alive).
#pragma once

#include "basecraft/refobject.h"

#include <set>

inline std::set<const CRefObject*>& LiveRisObjects() {
    static std::set<const CRefObject*> live;
    return live;
}

template <class Base>
class TCounted : public Base {
public:
    TCounted() { LiveRisObjects().insert(this); }
    ~TCounted() override { LiveRisObjects().erase(this); }
};

inline bool IsLive(const CRefObject* object) { return LiveRisObjects().count(object) != 0; }
