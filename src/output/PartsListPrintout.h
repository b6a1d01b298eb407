// The printed parts list of one model: a heading naming brand, type, model and microfiche
// reference, then one line per listed part in the columns the parts pane uses. The page is
// drawn through the panes' drawing interface, so it can be laid out on a surface that only
// records (to read what would go where) as well as on a printer page.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "lookup/ColumnStops.h"

namespace lw {

class DrawingSurface;
class frmPartsLookup;

// What a printout takes from the lookup window: its name lists, the parts pane's column
// stops and which prices are hidden.
struct PartsListLook {
    std::vector<std::string> BrandNames;  // as stored (Windows-1252), slot 0 blank
    std::vector<std::string> TypeNames;
    PartsColumnStops Stops;
    bool HideListFlag = false;
    bool HideCostFlag = false;
};
PartsListLook PartsListLookOf(const frmPartsLookup& lookup);

// The heading line of a model.
QString PartsListHeading(std::int32_t rec, const PartsListLook& look);

// Draws the parts list of Models record rec on page, reading the catalogue as it goes: it
// leaves CurModel holding the model and CurPart its last listed part.
void DrawPartsList(DrawingSurface& page, std::int32_t rec, const PartsListLook& look);

// Prints a model's parts list after asking for the destination: RcrdNmbrPrvded, or with 0 the
// model under the lookup window's band. Says "No model selected" when there is none to print.
// Errors go to the caller.
void PrintPartsForModel(frmPartsLookup& lookup, std::int32_t RcrdNmbrPrvded);

// Plugs printing into the lookup window: its command 0 (errors reported as the command's) and
// its printing on a right-click (errors reported as the printout's own).
void WirePrinting(frmPartsLookup& lookup);

}  // namespace lw
