/*
 * Decides which cards a desktop's tool tabs get. A module origin is turned into a set of bits,
 * then AddCards walks the table and makes a new card for each row whose bit is set. The tabs
 * therefore follow the order of the table, not that of the bits named in a set.
 */
#include "toolsuite/cards/cardtable.h"

#include "toolsuite/cards/lvtabannotation.h"
#include "toolsuite/cards/lvtabcine.h"
#include "toolsuite/cards/lvtabcutlines.h"
#include "toolsuite/cards/lvtabfilter.h"
#include "toolsuite/cards/lvtabfliprot.h"
#include "toolsuite/cards/lvtablayout.h"
#include "toolsuite/cards/lvtabmask.h"
#include "toolsuite/cards/lvtabwindow.h"

#include "common/desktop/lvtooltabs.h"
#include "paneforge/framework/permissiondb.h"

namespace NToolSuiteCards {

namespace {

// Gives each card class a function of the same type, returning the base pointer, so that the table
// can hold its address.
template <class TCard>
std::unique_ptr<CLVTabCard> Make() {
    return std::make_unique<TCard>();
}

// One bit per card. The eight together make 0xFF, the viewer's set, so a ninth bit would have to
// be added there too.
constexpr unsigned kWindow = 0x01;
constexpr unsigned kFlipRotate = 0x02;
constexpr unsigned kFilter = 0x04;
constexpr unsigned kCine = 0x08;
constexpr unsigned kAnnotation = 0x10;
constexpr unsigned kMask = 0x20;
constexpr unsigned kLayout = 0x40;
constexpr unsigned kCutlines = 0x80;

} // namespace

const std::array<SCard, 8>& GetCards() {
    static const std::array<SCard, 8> s_cards = {{
        {kWindow, TAB_WINDOW_LEVEL, &Make<CLVTabWindow>},
        {kFlipRotate, TAB_FLIP_ROTATE, &Make<CLVTabFlipRot>},
        {kFilter, TAB_FILTER, &Make<CLVTabFilter>},
        {kCine, TAB_CINE, &Make<CLVTabCine>},
        {kAnnotation, TAB_ANNOTATION, &Make<CLVTabAnnotation>},
        {kMask, TAB_MASK, &Make<CLVTabMask>},
        {kLayout, TAB_LAYOUT, &Make<CLVTabLayout>},
        {kCutlines, TAB_CUT_LINES, &Make<CLVTabCutlines>},
    }};
    return s_cards;
}

unsigned GetCardSet(int moduleOrigin) {
    switch (moduleOrigin) {
    case MODULE_ORIGIN_DATASELECTOR: return 0;
    case MODULE_ORIGIN_VIEWER: return 0xFF;
    case MODULE_ORIGIN_ACQUIRE: return kWindow | kFlipRotate | kAnnotation | kMask;
    case MODULE_ORIGIN_QC: return kWindow | kFlipRotate | kAnnotation | kMask | kLayout;
    case MODULE_ORIGIN_MPR: return kWindow | kFlipRotate | kCine | kAnnotation;
    // An origin not listed still gets the two basic cards.
    default: return kWindow | kFlipRotate;
    }
}

void AddCards(int moduleOrigin, CLVTooltabs* tooltabs) {
    if (!tooltabs) return;
    const unsigned set = GetCardSet(moduleOrigin);
    for (const SCard& card : GetCards())
        if ((set & card.bit) && card.make) tooltabs->AddTab(card.make(), nullptr);
}

} // namespace NToolSuiteCards
