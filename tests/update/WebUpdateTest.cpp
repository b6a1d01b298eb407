// The update button without Ctrl, against real HTTP servers on 127.0.0.1: the maker's site
// (date tag and update file, behind an HTTP Basic login) and the distributor's (price
// information and price file, no login). What the user is asked and told, what lands in the
// program's folder, and what each server was sent.
#include <httplib.h>

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "UpdateHarness.h"
#include "frame/MDILookwise.h"
#include "lookup/frmPartsLookup.h"
#include "output/frmPrcnt.h"
#include "support/FixtureCatalogue.h"
#include "support/HttpTestServer.h"
#include "support/PriceFixture.h"
#include "support/ProgramSandbox.h"
#include "support/UpdateFixtures.h"
#include "update/ClassicDates.h"
#include "update/InternetTransfer.h"
#include "update/UpdateCommands.h"
#include "update/UpdateInstall.h"
#include "update/UpdateSites.h"
#include "update/frmAboutLW.h"

namespace lwtest {
namespace {

using lw::test::M;
using lw::test::P;
using lw::test::Price;

// The only Authorization header the maker's handlers accept: HTTP Basic built from the user name
// and password that SetUp saves. A request without exactly this value gets the 401 page instead of
// the route's body.
const std::string kLogin = "Basic " + QByteArray("shop42:s3cret").toBase64().toStdString();
const QString kReliable = QStringLiteral("Reliable Appliance Parts");
// The page sent with every 401. The refused-login case also serves this page from the update route
// itself, so both refusals carry the same body.
const std::string kAuthPage =
    "<html><head><title>401 Authorization Required</title></head><body><h1>Authorization Required</h1>"
    "<p>This server could not verify that you are authorized to access the document requested.  Either "
    "you supplied the wrong credentials (e.g., bad password), or your browser doesn't understand how to "
    "supply the credentials required.</p></body></html>\n";

// What the two sites serve; the handlers read it on the server threads.
struct SiteContent {
    // This one lock guards every field below. The handlers read them on the server threads while
    // the test body rewrites them between presses.
    std::mutex mutex;
    // The date tag has the form "date,size". Tag() rewrites it in the program's short date form;
    // the size is what a download is measured against.
    std::string tag = "1/1/2000,1000";
    std::string update = std::string(1000, 'U');
    // Any status other than 200 also changes the plain body's content type to text/html, as an
    // error page would have.
    int updateStatus = 200;
    // A value of -1 sends the whole body normally. With a 1000-byte body and cutAt 980, the
    // response announces 1000 bytes, writes 980 and then stops.
    std::int64_t cutAt = -1;  // the update's body stops here though its length says more
    // One line built by Nfo(): the price date, the price file's size and the date the prices
    // match, ending in CRLF.
    std::string nfo;
    std::string prices;
    int pricesStatus = 200;
    int slowMs = 0;           // a pause between pieces of the price file
};

// Each test gets a sandboxed program folder holding two parts records, a saved login, and live
// maker and distributor servers on 127.0.0.1. The install step is replaced by a recorder. Tests
// must call Load() before pressing Update.
class WebUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parts records: 1 P1, 2 P2, 3 the end record.
        ASSERT_TRUE(lw::test::WriteFixture(
            sandbox.ProgramDir(), {M("A100").Brand("GE").Type("Washer").Parts({"P1", "P2"})},
            {P("P1").Desc("PUMP").Brand("GE").Cost(21.5).List(39.95),
             P("P2").Desc("BELT").Brand("GE").Cost(3).List(6.5)},
            {"GE"}, {"Washer"}));
        // The name matches the user part of kLogin, so the maker accepts the saved login as it
        // stands.
        lw::settings::SaveMain(lw::settings::UserName, QStringLiteral("shop42"));
        // An older installation's clear password: no keyring is needed to use it.
        lw::settings::SaveMain(lw::settings::Password, QStringLiteral("s3cret"));
        // Timeouts of 1.5 s keep the silent-server case short. TearDown puts back 30000 and 60000.
        lw::InternetTransfer::SetTimeouts(1500, 1500);
        // The step that would start the downloaded update only records its three arguments. Tests
        // can then check what would be handed over without anything being run.
        lw::SetInstallHandOver([this](QString& target, const QString& to, const QString& def) {
            handOvers.push_back({target, to, def});
        });
        Serve(maker, true);
        Serve(distributor, false);
    }
    // Every global setting the tests change is put back here, so each test starts from the
    // program's normal state.
    void TearDown() override {
        lw::SetInstallHandOver(nullptr);
        lw::ResetSites();
        lw::InternetTransfer::SetTimeouts(30000, 60000);
        lw::InternetTransfer::SetExtraCaCertificates({});
        lw::UnloadPrcnt();
    }

    // The maker's routes want the login; the distributor's want none.
    void Serve(HttpTestServer& server, bool makers) {
        auto& r = server.Routes();
        // This wraps a handler body. For the maker, a request whose Authorization header differs
        // from kLogin gets 401, a Basic challenge and kAuthPage, and the body never runs. For the
        // distributor the body always runs.
        auto guarded = [this, makers](auto body) {
            return [this, makers, body](const httplib::Request& req, httplib::Response& res) {
                if (makers && req.get_header_value("Authorization") != kLogin) {
                    res.status = 401;
                    res.set_header("WWW-Authenticate", "Basic realm=\"KelBrook\"");
                    res.set_content(kAuthPage, "text/html");
                    return;
                }
                body(req, res);
            };
        };
        if (makers) {
            r.Get("/DateTagForLwUpdate.htm", guarded([this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard<std::mutex> lock(site.mutex);
                res.set_content(site.tag, "text/html");
            }));
            // The update route takes its status and body from site, and takes one of two paths
            // depending on cutAt.
            r.Get("/downloads/LW/LwUpdate.exe", guarded([this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard<std::mutex> lock(site.mutex);
                res.status = site.updateStatus;
                if (site.cutAt < 0) {
                    res.set_content(site.update, site.updateStatus == 200 ? "application/octet-stream" : "text/html");
                    return;
                }
                // The body and cut point are copied out because the provider runs later, after the
                // lock has been released.
                const std::string body = site.update;
                const auto cut = static_cast<std::size_t>(site.cutAt);
                // The announced length is the full body size, but only cut bytes are written.
                // Returning false then ends the connection, so the client receives fewer bytes
                // than its Content-Length promised.
                res.set_content_provider(body.size(), "application/octet-stream",
                                         [body, cut](std::size_t, std::size_t, httplib::DataSink& sink) {
                                             sink.write(body.data(), cut);
                                             return false;  // the connection is cut
                                         });
            }));
        } else {
            r.Get("/usprice/Dstrbtr.Nfo", [this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard<std::mutex> lock(site.mutex);
                res.set_content(site.nfo, "text/plain");
            });
            // The distributor's price file is served with no login check, using pricesStatus and
            // slowMs.
            r.Get("/usprice/Dstrbtr.Prc", [this](const httplib::Request&, httplib::Response& res) {
                std::lock_guard<std::mutex> lock(site.mutex);
                res.status = site.pricesStatus;
                const std::string body = site.prices;
                const int slow = site.slowMs;
                // httplib calls the provider again at each new offset until the announced length
                // has been sent.
                res.set_content_provider(body.size(), "application/octet-stream",
                                         [body, slow](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             // Pieces are at most 8 bytes. With slowMs at 60, a
                                             // 64-byte file would come as 8 pieces over about 480
                                             // ms. With slowMs at 0, the rest of the file is
                                             // written in one call.
                                             const std::size_t n = std::min<std::size_t>(body.size() - offset, 8);
                                             if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(slow));
                                             sink.write(body.data() + offset, slow ? n : body.size() - offset);
                                             return true;
                                         });
            });
        }
        ASSERT_TRUE(server.Start());
    }

    // The sites are pointed at the local servers after Form_Load. today is the loaded data's date,
    // and every offer is compared against it.
    void Load() {
        ASSERT_TRUE(frame.Form_Load());
        lookup = frame.PartsLookup();
        lw::SetSites({maker.Base(), distributor.Base()});
        today = lw::Ctx().DataDate;
    }
    // The size part is what the 95 % rule is measured against. For example, a size of 1000 with a
    // 950-byte download still counts.
    void Tag(const QDate& date, std::int64_t size) {
        std::lock_guard<std::mutex> lock(site.mutex);
        site.tag = (lw::ShortDate(date) + QStringLiteral(",%1").arg(size)).toStdString();
    }
    void Nfo(const QDate& priceDate, std::int64_t size, const QDate& matchDate) {
        std::lock_guard<std::mutex> lock(site.mutex);
        site.nfo = (lw::ShortDate(priceDate) + QStringLiteral(",%1,").arg(size) + lw::ShortDate(matchDate) + "\r\n")
                       .toStdString();
    }
    // The source is saved both in the settings and in the live update values, so the next check
    // sees it without a reload.
    void Source(const QString& source) {
        lw::settings::SaveMain(lw::settings::DstrbtrPriceSource, source);
        lw::UpdateValuesOf().PriceSourceName = source;
    }
    // The update button pressed without Ctrl.
    void PressUpdate() { frame.cmdBarBttn[5]->click(); }
    bool AboutOpen() { return lw::AboutWindow() != nullptr; }
    // Takes the About window away without its close (which would save the login and so move
    // the old clear password to a keyring these tests do not run).
    void DismissAbout() {
        // When the form sits in an MDI sub-window, the sub-window is deleted so no empty frame is
        // left behind.
        if (lw::frmAboutLW* about = lw::AboutWindow()) {
            QWidget* sub = about->parentWidget();
            delete (sub ? sub : about);
        }
    }
    std::string Folder(const QString& name) const { return sandbox.ProgramFile(name).toStdString(); }
    // Hidden files are listed too, so leftover temporary files show up in the checks.
    QStringList FolderEntries() const {
        return QDir(sandbox.Program()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Members are destroyed in reverse order. The frame therefore goes before the servers, and
    // site outlives the servers whose handlers capture this and read it.
    UpdateSlate slate;
    ProgramSandbox sandbox;
    PromptScript script;
    SiteContent site;
    HttpTestServer maker, distributor;
    lw::MDILookwise frame;
    lw::frmPartsLookup* lookup = nullptr;
    QDate today;
    // The three arguments given to the install hook: the target it received by reference, the
    // folder to unpack into, and the default folder to name.
    struct HandOver {
        QString target, to, def;
    };
    std::vector<HandOver> handOvers;
};

const QString kNoConnection = QStringLiteral(
    "No connection to the internet appears to be present.  Please provide some means of connection, then try again.");
const QString kTimedOut = QStringLiteral(
    "The system timed out while trying to connect to the internet.  Please check your connection setup, then try again.");
const QString kNothingNew = QStringLiteral(
    "The download as currently available on the KelBrook website is not newer than what you currently have installed.");
const QString kPerhapsLogin = QStringLiteral(
    "It appears the download failed.  Perhaps your user name and password were not accepted.  Please check on their "
    "accuracy in the 'About Tasklane' form, then try again.");

// A closed port and an empty date tag both produce the no-connection message and leave Timer1
// stopped. A server that accepts but never answers produces the time-out message, and the timer
// stays on.
TEST_F(WebUpdateTest, NoServerAnEmptyTagOrASilentServerEachGetTheirMessage) {
    Load();
    SilentListener silent;
    ASSERT_GT(silent.Port(), 0);
    struct Case {
        const char* what;
        QUrl maker;
        std::string tag;
        QString told;
        bool timerOn;  // after the check
    };
    // Each of the three cases points only the maker at a different address. The distributor stays
    // the local one.
    const Case cases[] = {
        {"no server", QUrl(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort())), "x", kNoConnection, false},
        {"an empty date tag", maker.Base(), "", kNoConnection, false},
        {"a server that never answers", QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.Port())), "x", kTimedOut, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lw::SetSites({c.maker, distributor.Base()});
        {
            std::lock_guard<std::mutex> lock(site.mutex);
            site.tag = c.tag;
        }
        script->shown.clear();
        // The timer is started before every press, so timerOn shows whether the check itself
        // stopped it or restarted it.
        lookup->Timer1->start();
        PressUpdate();
        EXPECT_EQ(script.Texts(), QStringList{c.told});
        EXPECT_EQ(lookup->Timer1->isActive(), c.timerOn);
    }
    // None of these failures led the program on to the distributor.
    EXPECT_TRUE(distributor.Requests().empty());
}

// Each case answers No to the single message shown. This case table alone decides its title and
// text, and whether the distributor was asked at all.
TEST_F(WebUpdateTest, WhatIsOfferedDependsOnTheDatesAndThePriceSource) {
    Load();
    const QString dated = QStringLiteral("A new Lookwise download is available from the KelBrook website (dated %1, "
                                         "compared to your current data date of %2).")
                              .arg(lw::ShortDate(today.addDays(1)), lw::ShortDate(today));
    struct Case {
        const char* what;
        QDate web;
        QString source;
        QDate match;  // the price file's catalogue date in Dstrbtr.Nfo
        QString title;
        QString text;
        bool distributorAsked;
    };
    const QString notYet = "New KelBrook data, but not yet new from Reliable Appliance Parts";
    // On the same date nothing is offered. A day later the main update is offered. With a named
    // price source the distributor is asked, and a match date older than the new data adds the
    // warning about default prices.
    const Case cases[] = {
        {"same date, no source", today, "None", {}, "No new data available", kNothingNew, false},
        {"same date, a typed source", today, "Bob's Parts", {}, "No new data available",
         kNothingNew + "  Nor is any more recent price-data available from Bob's Parts, as compared to what's "
                       "currently on-site locally.", false},
        {"a day later, no source", today.addDays(1), "None", {}, "Main System Update Ready",
         dated + "  Do you wish to update now?", false},
        {"a day later, prices for it", today.addDays(1), kReliable, today.addDays(1), "Main System Update Ready",
         dated + "  Do you wish to update now?", true},
        {"a day later, prices not yet", today.addDays(1), kReliable, today, notYet,
         dated + "  However, at present there is no matching price information, with which to customize your "
                 "displayed prices, as available from Reliable Appliance Parts.  Do you wish to update regardless to "
                 "the more current KelBrook data regardless?\n\nNote:  this will leave you with the default Lookwise "
                 "prices for the time being -- until Reliable Appliance Parts posts an up-to-date price "
                 "customization file to their website.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source(c.source);
        Tag(c.web, 1000);
        // A price file no newer than none at all: only the main update is in question.
        Nfo(QDate(2000, 1, 1), 100, c.match.isValid() ? c.match : today);
        // The request count is taken before the press, so the comparison covers only this case's
        // requests.
        const auto asked = distributor.Requests().size();
        script->shown.clear();
        script->answers = {lw::vbNo};
        PressUpdate();
        ASSERT_EQ(script->shown.size(), 1u);
        EXPECT_EQ(script->shown[0].title, c.title);
        EXPECT_EQ(script->shown[0].text, c.text);
        EXPECT_EQ(distributor.Requests().size() > asked, c.distributorAsked);
        EXPECT_TRUE(lookup->Timer1->isActive());
    }
    // Every answer was No, so nothing was handed over or downloaded.
    EXPECT_TRUE(handOvers.empty());
    EXPECT_FALSE(QFile::exists(sandbox.ProgramFile("LwUpdate.Exe")));
    // The login went to the maker only, in its header, never in an address.
    for (const auto& r : distributor.Requests()) EXPECT_EQ(r.authorization, "") << r.target;
    // Every maker request must carry the Basic header, and the password must never appear in the
    // request target.
    for (const auto& r : maker.Requests()) {
        EXPECT_EQ(r.authorization, kLogin) << r.target;
        EXPECT_EQ(r.target.find("s3cret"), std::string::npos);
    }
}

// The tag announces 1000 bytes. 950 bytes, exactly 95 %, is accepted and 949 is refused. A body
// that stops at 980 of its own 1000-byte Content-Length is also refused although it passes 95 %.
TEST_F(WebUpdateTest, ADownloadCountsWhenItReaches95PercentAndIsWhole) {
    Load();
    Tag(today.addDays(1), 1000);
    struct Case {
        const char* what;
        std::string body;
        std::int64_t cutAt;
        bool ok;
    };
    const Case cases[] = {
        {"all of it", std::string(1000, 'U'), -1, true},
        {"exactly 95 %", std::string(950, 'U'), -1, true},
        {"one byte fewer", std::string(949, 'U'), -1, false},
        {"past 95 % but short of its Content-Length", std::string(1000, 'U'), 980, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(site.mutex);
            site.update = c.body;
            site.cutAt = c.cutAt;
        }
        // An older LwUpdate.Exe is put in place first. The failing cases then show that the old
        // file is removed along with any partial download.
        QFile::remove(sandbox.ProgramFile("LwUpdate.Exe"));
        lw::test::WriteBytesOrFail(Folder("LwUpdate.Exe"), "an older update");
        handOvers.clear();
        script->shown.clear();
        script->answers = {lw::vbYes};
        PressUpdate();
        if (c.ok) {
            ASSERT_EQ(handOvers.size(), 1u);
            // A good download is handed over to the program's folder, with the build's default
            // unpack folder as the one to name.
            EXPECT_EQ(handOvers[0].to, lw::Ctx().OprtvAppPath);
            EXPECT_EQ(handOvers[0].def, lw::DefaultUnzipFolder());
            EXPECT_EQ(QString::fromStdString(lw::test::ReadBytes(Folder("LwUpdate.Exe"))), QString::fromStdString(c.body));
            EXPECT_EQ(script->shown.size(), 1u) << "nothing but the offer";
        } else {
            EXPECT_TRUE(handOvers.empty());
            // After a failed download the second message is kPerhapsLogin, and the About form is
            // opened for checking the login.
            ASSERT_EQ(script->shown.size(), 2u);
            EXPECT_EQ(script->shown[1].text, kPerhapsLogin);
            EXPECT_TRUE(AboutOpen());
            DismissAbout();
            EXPECT_FALSE(QFile::exists(sandbox.ProgramFile("LwUpdate.Exe"))) << "no partial, and the old one is gone";
        }
        // In no case may a temporary file named after the update stay in the folder.
        for (const QString& name : FolderEntries()) EXPECT_FALSE(name.startsWith("LwUpdate.Exe.")) << name.toStdString();
        // The percent window is hidden again after every download, whether it succeeded or failed.
        EXPECT_FALSE(lw::Prcnt().isVisible());
        EXPECT_TRUE(lookup->Timer1->isActive());
    }
}

// A downloaded self-extractor hands over the folder its own "Unzip To" box will show, whatever
// the build's default, so the instruction names what the user sees there.
TEST_F(WebUpdateTest, AMainDownloadNamesTheFolderTheUpdateItselfOffers) {
    // Minisign and the development secret key are both needed to build a signed self-extractor.
    // Without either, the test is skipped.
    if (!HaveProgram("minisign")) GTEST_SKIP() << "minisign is not installed";
    if (DevSecretKey().isEmpty()) GTEST_SKIP() << kNoDevKey;
    QTemporaryDir made;
    const QString sfx = made.filePath("LwUpdate.Exe");
    // The self-extractor's own unpack box defaults to "~/Counter Desk". The hand-over must name
    // that folder with ~ expanded to the home path, not the build's default.
    ASSERT_TRUE(MakeSfx(MakeTar({{"Models", TarEntry::File, "m"}}), "~/Counter Desk", DevSecretKey(), sfx));
    Load();
    // The tag carries the real file size, so the whole download meets the 95 % rule.
    Tag(today.addDays(1), QFileInfo(sfx).size());
    {
        std::lock_guard<std::mutex> lock(site.mutex);
        site.update = ReadAll(sfx).toStdString();
    }
    script->answers = {lw::vbYes};
    PressUpdate();
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].to, lw::Ctx().OprtvAppPath);
    EXPECT_EQ(handOvers[0].def, QDir::homePath() + "/Counter Desk");
}

TEST_F(WebUpdateTest, RefusedLoginsAndErrorPagesAreToldApart) {
    Load();
    // The tag announces 100000 bytes, so every body below is far short of it and each download
    // fails. The cases differ only in what the user is told and whether the About form opens.
    Tag(today.addDays(1), 100000);
    const std::string errorPage = "<html><body>Service temporarily unavailable: the download area is being "
                                  "updated, please try again in an hour. " + std::string(380, '.') + "</body></html>";
    // The error page is held between 100 and 900 bytes for the error-page case. The tiny-answer
    // body of 4 bytes lies below this range and gets the login message instead.
    ASSERT_GT(errorPage.size(), 100u);
    ASSERT_LT(errorPage.size(), 900u);
    struct Case {
        const char* what;
        int status;
        std::string body;
        QString title;
        QString text;
        bool about;
    };
    const Case cases[] = {
        {"a refused login", 401, kAuthPage, "Update Authentication Failed",
         "It appears your username and/or password were rejected.\n\nPlease be sure they're accurate, then try again.",
         true},
        {"an error page", 503, errorPage, "Lookwise",
         "The download failed -- evidently owing to a fault in availability at Kelbrook's server.\n\nHere is the "
         "specific return text:\n\n" + QString::fromStdString(errorPage), false},
        {"a tiny answer", 404, "gone", "Lookwise", kPerhapsLogin, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(site.mutex);
            site.updateStatus = c.status;
            site.update = c.body;
        }
        script->shown.clear();
        script->answers = {lw::vbYes};
        PressUpdate();
        ASSERT_EQ(script->shown.size(), 2u);
        EXPECT_EQ(script->shown[1].title, c.title);
        EXPECT_EQ(script->shown[1].text, c.text);
        // A 401 and a tiny answer open the About form. A longer error page is quoted in full
        // instead, and the form stays closed.
        EXPECT_EQ(AboutOpen(), c.about);
        // The form is removed before the next case, so AboutOpen reflects that case alone.
        DismissAbout();
        EXPECT_FALSE(QFile::exists(sandbox.ProgramFile("LwUpdate.Exe")));
        EXPECT_TRUE(handOvers.empty());
    }

    // A wrong password is refused at the date tag already.
    lw::settings::SaveMain(lw::settings::Password, QStringLiteral("wrong"));
    // Resetting the web login makes the next check use the changed password rather than one held
    // from before.
    lw::ResetWebLogin();
    script->shown.clear();
    PressUpdate();
    // The date tag request is already refused, so no offer is ever shown. The single message is
    // the authentication failure.
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].title, "Update Authentication Failed");
    EXPECT_TRUE(AboutOpen());
}

TEST_F(WebUpdateTest, APriceDownloadIsAppliedAndTheListShowsItsPrices) {
    Source(kReliable);
    Load();
    // The price file gives record 2, which is P2, a price of 7.50 and 4.25. The list later shows
    // those for P2, while P1 keeps "call".
    const std::string prc = lw::test::PriceFileFor(Folder("Parts"), {Price(2, 7.5, 4.25)});
    {
        std::lock_guard<std::mutex> lock(site.mutex);
        site.prices = prc;
    }
    // The date tag matches today, so no main update is offered. The Nfo is one day newer, so only
    // the price file is offered.
    Tag(today, 1000);
    Nfo(today.addDays(1), static_cast<std::int64_t>(prc.size()), today);
    // Yes accepts the price offer and OK answers the "now ready to insert" message. The third
    // message is the count of converted listings.
    script->answers = {lw::vbYes, lw::vbOK};
    PressUpdate();
    const QStringList texts = script.Texts();
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_EQ(script->shown[0].title, "Price-Revisions Update Ready");
    EXPECT_EQ(texts[0], "A new specific-to-distributor price file is available from Reliable Appliance Parts (dated " +
                            lw::ShortDate(today.addDays(1)) +
                            ", compared to your existing price-revisions date of [no file present]).  Do you wish to "
                            "update now?");
    EXPECT_EQ(texts[1], "Now ready to insert prices from Reliable Appliance Parts into your Lookwise Parts list");
    EXPECT_EQ(texts[2], "Converted 1 part listings to Reliable Appliance Parts prices.");
    EXPECT_EQ(lw::test::ReadBytes(Folder("Dstrbtr.Prc")), prc);
    // The stored revision date must be in the program's classic date form and match the saved
    // setting of when prices were last inserted.
    EXPECT_TRUE(lw::IsClassicDate(lw::UpdateValuesOf().PriceRevisionDate));
    EXPECT_EQ(lw::settings::Main(lw::settings::DtOfPrcRvsnsFlLstInsrtd), lw::UpdateValuesOf().PriceRevisionDate);
    EXPECT_TRUE(lookup->Timer1->isActive());

    // Looking up model A100 fills the parts list, so the new prices can be read from its rows.
    lookup->txtModel->setFocus();
    QTest::keyClicks(lookup->txtModel, "A100");
    QTest::keyClick(lookup->txtModel, Qt::Key_Return);
    EXPECT_EQ(RowTexts(lookup->pctParts, 0), QStringList({"P1", "PUMP", "call", "call", "GE"}));
    EXPECT_EQ(RowTexts(lookup->pctParts, 1), QStringList({"P2", "BELT", "$7.50", "$4.25", "GE"}));
    for (const auto& r : distributor.Requests()) EXPECT_EQ(r.authorization, "") << r.target;
}

TEST_F(WebUpdateTest, AFailedPriceDownloadLeavesNoPriceFile) {
    Source(kReliable);
    Load();
    // An earlier price file and its revision date are put in place first. The failed download must
    // leave even this older file gone.
    lw::test::WriteBytesOrFail(Folder("Dstrbtr.Prc"), lw::test::PriceFileFor(Folder("Parts"), {}));
    lw::SetPriceRevisionDate();
    Tag(today, 1000);
    const std::string prc = lw::test::PriceFileFor(Folder("Parts"), {Price(1, 1, 1)});
    Nfo(today.addDays(1), 100000, today);  // announces far more than comes
    {
        std::lock_guard<std::mutex> lock(site.mutex);
        site.prices = prc;
    }
    script->answers = {lw::vbYes};
    PressUpdate();
    // Only the offer is shown. The failed download adds no message of its own.
    EXPECT_EQ(script->shown.size(), 1u) << "a failed price download says nothing more";
    EXPECT_FALSE(QFile::exists(sandbox.ProgramFile("Dstrbtr.Prc")));
    // Besides the price file, no temporary file starting with its name may be left in the folder.
    for (const QString& name : FolderEntries()) EXPECT_FALSE(name.startsWith("Dstrbtr.Prc")) << name.toStdString();
    EXPECT_TRUE(lookup->Timer1->isActive());
}

TEST_F(WebUpdateTest, AnotherCheckWhileADownloadRunsIsTurnedAway) {
    Source(kReliable);
    Load();
    const std::string prc = lw::test::PriceFileFor(Folder("Parts"), {Price(1, 1, 1)});
    {
        std::lock_guard<std::mutex> lock(site.mutex);
        site.prices = prc;
        site.slowMs = 60;  // about half a second for the whole file
    }
    Tag(today, 1000);
    Nfo(today.addDays(1), static_cast<std::int64_t>(prc.size()), today);
    // The answers are used in the order the messages appear. Yes accepts the price offer.
    script->answers = {lw::vbYes, lw::vbCancel};
    // The user presses Update again while the price file comes in.
    QTimer::singleShot(150, [this] { PressUpdate(); });
    PressUpdate();
    const QStringList texts = script.Texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[1], "Your internet connection is still attempting to execute a previous request.  Please try "
                        "again when it's had sufficient time to do so.");
    // The turned-away press must not disturb the running download, which still delivers the whole
    // file.
    EXPECT_EQ(lw::test::ReadBytes(Folder("Dstrbtr.Prc")), prc) << "the first download went on to the end";
}

TEST_F(WebUpdateTest, TheLoginTravelsOverVerifiedHttpsAndNeverOverPlainHttpElsewhere) {
    QTemporaryDir certs;
    std::string cert, key, why;
    // When no throwaway certificate can be made, the reason is reported and the test skipped.
    if (!MakeThrowawayCertificate(certs.path().toStdString(), cert, key, why)) GTEST_SKIP() << why;
    HttpTestServer secure(cert, key);
    Serve(secure, true);
    Load();
    // The throwaway certificate is trusted as an extra CA, so the https connection to the secure
    // server is verified rather than waved through.
    lw::InternetTransfer::SetExtraCaCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
    lw::SetSites({secure.Base(), distributor.Base()});
    Tag(today.addDays(1), 1000);
    script->answers = {lw::vbYes};
    PressUpdate();
    EXPECT_EQ(script->shown.size(), 1u) << script.Texts().join(" | ").toStdString();
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(lw::test::ReadBytes(Folder("LwUpdate.Exe")), std::string(1000, 'U'));
    // Two requests, the date tag and the update, both reached the secure server with the Basic
    // header.
    ASSERT_EQ(secure.Requests().size(), 2u);
    for (const auto& r : secure.Requests()) EXPECT_EQ(r.authorization, kLogin);

    // Plain http to anything but this machine: the login is not sent, nothing is asked of it.
    lw::SetSites({QUrl("http://updates.kelbrook.invalid"), distributor.Base()});
    script->shown.clear();
    PressUpdate();
    ASSERT_EQ(script->shown.size(), 1u);
    EXPECT_EQ(script->shown[0].text, "Lookwise will not send your web-site login to updates.kelbrook.invalid, because "
                                     "that address does not use a secure (https) connection.  Please contact Kelbrook.");
}

}  // namespace
}  // namespace lwtest

namespace lwtest {
namespace {

TEST(UpdateSitesTest, OnlyServersOnThisMachineCanStandInForTheSites) {
    struct Case {
        const char* sites;
        bool taken;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080|https://localhost:8443/base", true},
        {"https://updates.example.com|http://127.0.0.1:1", false},
        {"http://127.0.0.1:1|http://10.0.0.5", false},
        {"ftp://127.0.0.1|http://127.0.0.1", false},
        {"http://127.0.0.1:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sites);
        qputenv("LW_UPDATE_SITES", c.sites);
        // The sites are reset after each change, so Sites() reads the variable anew.
        lw::ResetSites();
        const QStringList parts = QString::fromLatin1(c.sites).split('|');
        EXPECT_EQ(lw::Sites().Maker == QUrl(parts[0]), c.taken);
        if (!c.taken) {
            EXPECT_EQ(lw::Sites().Maker.scheme(), "https") << "the build's own site";
        }
    }
    // The variable is cleared and the sites reset, so later tests see the build's own sites.
    qunsetenv("LW_UPDATE_SITES");
    lw::ResetSites();
}

}  // namespace
}  // namespace lwtest
