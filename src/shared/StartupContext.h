// The start-up context: the program's folder, the full names of every data and support file,
// the frame's size and the catalogue's date. Written by start-up, read everywhere.
#pragma once

#include <QDate>
#include <QString>

namespace lw {

struct StartupContext {
    QString OprtvAppPath;    // operative folder, always ending in "/"
    QString PrgrmPath;       // OprtvAppPath + "Lookwise" (the program file)
    QString ModelsPath;
    QString PartsPath;
    QString TypesPath;
    QString BrandsPath;
    QString LwUpdatePath;
    QString DstrbtrPrcPath;
    QString ScrnMsgCntPath;  // the screen-reminder counter file
    QString WinSysPath;      // the components folder + "/"
    int FrameWdth = 0;       // twips
    int FrameHght = 0;       // twips
    QDate DataDate;
    short DlgBrdrHght = 0;   // twips
};

StartupContext& Ctx();
void ResetStartupContext();

}  // namespace lw
