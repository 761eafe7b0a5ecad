#include "pixelvane/desktop.h"

#include "pixelvane/annotcls.h"

#include <algorithm>

namespace {

CVDesktop* g_current = nullptr;

// Constructed before g_current is read by anyone else: the default desktop
// makes itself current.
CLocalDesktop g_default;

} // namespace

CVDesktop::CVDesktop() { g_current = this; }

CVDesktop::~CVDesktop() { g_current = this == &g_default ? nullptr : &g_default; }

CVDesktop* CVDesktop::Get() { return g_current; }

void CVDesktop::Register(CVAnnotCLS* set) {
    if (std::find(m_sets.begin(), m_sets.end(), set) == m_sets.end()) m_sets.push_back(set);
}

void CVDesktop::Unregister(CVAnnotCLS* set) { std::erase(m_sets, set); }

void CVDesktop::InvalidateAnnots() {
    for (CVAnnotCLS* set : std::vector<CVAnnotCLS*>(m_sets)) set->InvalidateSurface();
}

bool CLocalDesktop::IsImageShown(bool* active, const CGUID&) const {
    if (active) *active = false;
    return false;
}
