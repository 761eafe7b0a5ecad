// The idle-time steps of the thumbnail index selector: ask the provider for
// a study's series and a series' images, fill a study into the control,
// and deliver a slice of requested thumbnails. Each calls one operation of
// the selector, which drops them before it goes.
#pragma once

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/guid.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"

#include <type_traits>
#include <utility>

// One step: the selector's operation Step called with the value the command
// holds (by address where the operation takes a pointer).
template <class V, auto Step>
class TThumbSheetStepCmd : public CGCmd {
public:
    TThumbSheetStepCmd(CUIThumbSheetSelector* selector, V value)
        : CGCmd(nullptr), m_selector(selector), m_value(std::move(value)) {}

protected:
    ~TThumbSheetStepCmd() override = default;
    bool DoExecute() override {
        if constexpr (std::is_invocable_v<decltype(Step), CUIThumbSheetSelector*, V*>)
            (m_selector->*Step)(&m_value);
        else
            (m_selector->*Step)(m_value);
        return true;
    }

private:
    CUIThumbSheetSelector* m_selector;
    V m_value;
};

class CCmdQueryForSeries final : public TThumbSheetStepCmd<CRisItem, &CUIThumbSheetSelector::QueryForSeries> {
public:
    using TThumbSheetStepCmd::TThumbSheetStepCmd;
};

class CCmdQueryForImages final : public TThumbSheetStepCmd<CRisItem, &CUIThumbSheetSelector::QueryForImages> {
public:
    using TThumbSheetStepCmd::TThumbSheetStepCmd;
};

class CCmdPopulate final : public TThumbSheetStepCmd<CGUID, &CUIThumbSheetSelector::Populate> {
public:
    using TThumbSheetStepCmd::TThumbSheetStepCmd;
};

class CCmdPictorialQueryForIconImageSequences final
    : public TThumbSheetStepCmd<CUIThumbSheetSelector::ERequest, &CUIThumbSheetSelector::QueryForIconImageSequences> {
public:
    using TThumbSheetStepCmd::TThumbSheetStepCmd;
};
