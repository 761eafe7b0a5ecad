// CVDesktop: the registry of the cutline sets of one desktop, and whether an
// image is shown on it; CLocalDesktop shows no images. The most recently
// constructed desktop is the process's current one.
#pragma once

#include "basecraft/guid.h"

#include <vector>

class CVAnnotCLS;

class CVDesktop {
public:
    CVDesktop();
    virtual ~CVDesktop();
    CVDesktop(const CVDesktop&) = delete;
    CVDesktop& operator=(const CVDesktop&) = delete;

    virtual bool IsImageShown(bool* active, const CGUID& image) const = 0;

    static CVDesktop* Get();
    // Once each; an unknown set is ignored on the way out.
    void Register(CVAnnotCLS* set);
    void Unregister(CVAnnotCLS* set);
    void InvalidateAnnots();
    const std::vector<CVAnnotCLS*>& GetRegistered() const { return m_sets; }

private:
    std::vector<CVAnnotCLS*> m_sets;
};

class CLocalDesktop : public CVDesktop {
public:
    bool IsImageShown(bool* active, const CGUID& image) const override;
};
