// The update values of the settings: which price columns are hidden, the price source, the
// date of the distributor's price file and whether update reminders run. Read from the
// settings when the lookup window loads; the About window and the updating code set them;
// the lookup window and the printout read them. One instance, so a test can reset it.
#pragma once

#include <QString>

namespace lw {

struct UpdateValues {
    bool HideListFlag = false;
    bool HideCostFlag = false;
    QString PriceSourceName = QStringLiteral("None");
    QString PriceRevisionDate;
    bool UserUpdateBasis = false;
};

UpdateValues& UpdateValuesOf();
void ResetUpdateValues();

}  // namespace lw
