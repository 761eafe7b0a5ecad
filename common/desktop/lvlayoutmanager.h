// CLVLayoutManager: lets code in other libraries ask the registered layout
// handlers to lay out a set of studies before the viewer applies an
// automated hanging protocol.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgr.h"

#include <vector>

class CDStudy;
class IRisBase;

class ILVLayoutHandler {
public:
    // True when the handler laid the studies out itself.
    virtual bool UpdateLayout(const RG<CDStudy*>& studies, const RGR<IRisBase>& items) const = 0;

protected:
    ~ILVLayoutHandler() = default;
};

class CLVLayoutManager {
public:
    static CLVLayoutManager* Instance();
    ~CLVLayoutManager();
    CLVLayoutManager(const CLVLayoutManager&) = delete;
    CLVLayoutManager& operator=(const CLVLayoutManager&) = delete;

    // Handlers are not owned and must unregister before they go; one
    // registered twice is asked twice.
    void Register(const ILVLayoutHandler* handler);
    // The first entry of that handler; an unknown one changes nothing.
    void Unregister(const ILVLayoutHandler* handler);
    // The first handler (in registration order) that answers true ends the walk.
    bool UpdateLayout(const RG<CDStudy*>& studies, const RGR<IRisBase>& items) const;

private:
    CLVLayoutManager();

    std::vector<const ILVLayoutHandler*> m_handlers;
};
