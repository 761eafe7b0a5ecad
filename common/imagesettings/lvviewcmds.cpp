/*
 * Each command holds its filter or loader by counted reference and works on the image context it
 * is bound to; Clone makes the same command for another context.
 */
#include "common/imagesettings/lvviewcmds.h"

#include "pixelvane/contextloader.h"
#include "pixelvane/filter.h"
#include "pixelvane/imagecontext.h"

#include <utility>

// ---- CLVViewCmdFilter ------------------------------------------------------------------

CLVViewCmdFilter::CLVViewCmdFilter(CVImageContext* context, ref_ptr<const CVFilter> filter)
    : CUIViewContextCmdBase(1, false, context), m_filter(std::move(filter)) {}

// The filter goes before the context: the base still holds the context here.
CLVViewCmdFilter::~CLVViewCmdFilter() { m_filter = nullptr; }

bool CLVViewCmdFilter::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    // The context's filter is held here before SetFilter replaces it. With A in the context and B
    // in the command, one run leaves B in the context and A here, and the next run puts A back.
    ref_ptr<const CVFilter> previous = context->GetFilter();
    context->SetFilter(m_filter);
    m_filter = std::move(previous);
    return true;
}

bool CLVViewCmdFilter::Undo() { return Execute(); }

std::unique_ptr<CUIViewContextCmdBase> CLVViewCmdFilter::Clone(CVImageContext* context) const {
    // The clone takes the filter held at this moment: the new one before Execute, the replaced one
    // after it.
    return std::make_unique<CLVViewCmdFilter>(context, m_filter);
}

// ---- CLVViewCmdContextLoader -----------------------------------------------------------

CLVViewCmdContextLoader::CLVViewCmdContextLoader(IVContextLoader* loader)
    : CUIViewContextCmdBase(2, false, nullptr), m_loader(loader) {}

CLVViewCmdContextLoader::~CLVViewCmdContextLoader() { m_loader = nullptr; }

bool CLVViewCmdContextLoader::Execute() {
    CVImageContext* context = GetContext();
    if (!context || !m_loader) return false;
    context->SetContextLoader(m_loader.get());
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CLVViewCmdContextLoader::Clone(CVImageContext* context) const {
    auto clone = std::make_unique<CLVViewCmdContextLoader>(m_loader.get());
    // The constructor leaves the context null, and Execute fails until Bind has supplied one.
    clone->Bind(context);
    return clone;
}
