// Where the columns of the two panes stand, as fractions of the pane's width. The window's
// rows and the printed parts list both take their stops from here, so a printed column stands
// where it stands on the screen.
#pragma once

#include <cmath>

namespace lw {

struct ModelsColumnStops {
    double BrandTab = 0, TypeTab = 0, FicheTab = 0;
};

struct PartsColumnStops {
    double PrtNmbrTab = 0, DescTab = 0, ListTab = 0, CostTab = 0, ThirdTab = 0, MakeTab = 0;
};

// Whole twips, halves to even, as the classic conversion rounds.
inline ModelsColumnStops ModelsColumnStopsFor(double paneWidthTwips) {
    const auto at = [&](double f) { return std::nearbyint(paneWidthTwips * f); };
    return {at(0.4), at(0.6), at(0.8)};
}

inline PartsColumnStops PartsColumnStopsFor(double paneWidthTwips) {
    const auto at = [&](double f) { return std::nearbyint(paneWidthTwips * f); };
    return {at(0.21), at(0.23), at(0.62), at(0.74), at(0.87), at(0.99)};
}

}  // namespace lw
