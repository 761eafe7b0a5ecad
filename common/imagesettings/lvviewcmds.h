// View commands of the reading screen that the viewing layer spreads over a
// scope: swapping an image context's filter (undoable) and switching the
// context loader an image context starts from (not undoable).
#pragma once

#include "basecraft/refobject.h"
#include "paneforge/viewing/viewcmd.h"

#include <memory>

class CVFilter;
class IVContextLoader;

class CLVViewCmdFilter : public CUIViewContextCmdBase {
public:
    // A null filter removes the context's filter.
    CLVViewCmdFilter(CVImageContext* context, ref_ptr<const CVFilter> filter);
    ~CLVViewCmdFilter() override;
    CLVViewCmdFilter(const CLVViewCmdFilter&) = delete;
    CLVViewCmdFilter& operator=(const CLVViewCmdFilter&) = delete;

    // Swaps the held filter with the context's, so that running it again
    // undoes it; false without a context.
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

    const ref_ptr<const CVFilter>& GetHeldFilter() const { return m_filter; }

private:
    ref_ptr<const CVFilter> m_filter;
};

class CLVViewCmdContextLoader : public CUIViewContextCmdBase {
public:
    // Bound to no context; the viewing layer binds clones to its contexts.
    explicit CLVViewCmdContextLoader(IVContextLoader* loader);
    ~CLVViewCmdContextLoader() override;
    CLVViewCmdContextLoader(const CLVViewCmdContextLoader&) = delete;
    CLVViewCmdContextLoader& operator=(const CLVViewCmdContextLoader&) = delete;

    // False without a context or a loader.
    bool Execute() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

    IVContextLoader* GetLoader() const { return m_loader.get(); }

private:
    ref_ptr<IVContextLoader> m_loader;
};
