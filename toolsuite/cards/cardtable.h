// The tool-tab cards ToolSuite lends the desktops: one table of the eight
// kinds in the order they are added, each with its bit of a desktop's card
// set, and the card set of each module origin.
#pragma once

#include "common/desktop/lvtabcard.h"

#include <array>
#include <memory>

class CLVTooltabs;

namespace NToolSuiteCards {

struct SCard {
    unsigned bit;
    ETabType kind;
    // Makes the card; null for a kind not built yet, which no desktop gets.
    std::unique_ptr<CLVTabCard> (*make)();
};

const std::array<SCard, 8>& GetCards();
// The bits of the cards a desktop of the module origin gets (none for the data selector).
unsigned GetCardSet(int moduleOrigin);
// Hands the module's cards, in table order, to the tool tabs, which own them.
void AddCards(int moduleOrigin, CLVTooltabs* tooltabs);

} // namespace NToolSuiteCards
