// What the updating tests share: a clean slate of settings, update values, login and links,
// the clock fixed where a test wants it, file dates set to a calendar day, and the settings
// file read back as it lies on disk.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QTest>
#include <ctime>

#include "lookup/LookupHarness.h"  // RowTexts, readable QStrings in failures
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "shared/StartupContext.h"
#include "shared/UpdateValues.h"
#include "update/UpdateLink.h"
#include "update/UpdateSettings.h"
#include "update/UpdateSites.h"
#include "update/WebLogin.h"
#include "update/frmInternetUpdater.h"


namespace lwtest {

// Types text into a widget key by key, as keyClicks does, letters beyond ASCII included.
inline void TypeText(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Sets a file's last change to noon (local) of a day.
inline void SetFileDay(const QString& path, const QDate& day) {
    const QDateTime noon(day, QTime(12, 0));
    const time_t when = static_cast<time_t>(noon.toSecsSinceEpoch());
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// The program's settings file as it lies on disk.
inline QString SettingsFileText() {
    QFile f(lw::SettingsFolder() + QStringLiteral("/Lookwise.ini"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

inline void ClearUpdateSettings() {
    for (const QString& key : {lw::settings::HideList, lw::settings::HideCost, lw::settings::UserName,
                               lw::settings::Password, lw::settings::PasswordInKeyring,
                               lw::settings::DstrbtrPriceSource, lw::settings::DateOfLastReminder,
                               lw::settings::DtOfPrcRvsnsFlLstInsrtd})
        lw::settings::DeleteMain(key);
}

// A clean slate for one test of updating, undone at its end.
class UpdateSlate {
public:
    UpdateSlate() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ClearUpdateSettings();
        lw::ResetUpdateValues();
        lw::ResetUpdateLink();
        lw::ResetWebLogin();
        lw::UnloadInternetUpdater();
    }
    ~UpdateSlate() {
        lw::SetFixedNow(std::nullopt);
        lw::ResetSites();
        lw::ResetUpdateLink();
        lw::ResetWebLogin();
        lw::UnloadInternetUpdater();
    }
};

}  // namespace lwtest
