// Program-wide values that the lookup window reads but does not own: the start-up context
// that the frame fills (paths, frame size) and the folders that decide what Esc does. One
// instance, reached through LookupValuesOf(), so a test can reset it. The update values
// (hide flags, price source, ...) are shared/UpdateValues.h.
#pragma once

#include <QString>

namespace lw {

struct LookupValues {
    // Start-up context, set by the frame.
    QString OprtvAppPath;
    QString BrandsPath;
    QString TypesPath;
    QString DstrbtrPrcPath;
    double FrameWdth = 12000;  // twips
    double FrameHght = 9000;

    // The folder the program was started from (set by the frame) and the development folder
    // of the build: started from there, Esc with nothing open ends the program instead of
    // minimising it. Compared exactly, letter case included.
    QString ProgramFolder;
    QString DevelopmentFolder;
};

LookupValues& LookupValuesOf();

}  // namespace lw
