// The lookup window over catalogue files that are not what they should be: replaced or cut
// short while the window is open, name lists with short lines, a link to the end record.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <thread>

#include "LookupHarness.h"
#include "catalogue/CatalogueWriter.h"
#include "frame/ProgramHooks.h"

namespace lwtest {
namespace {

std::string ReadRecordsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The catalogue looks at its files at most every 25 ms; a user's next keystroke comes later.
void NextKeystrokeLater() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

class CatalogueFilesTest : public LookupTest {
protected:
    void TearDown() override {
        lw::SetCatalogueHooks({});
        LookupTest::TearDown();
    }
    // Copies a new catalogue's file over the open one in place, as `cp` does.
    void CopyOver(const char* name, const lw::test::FixtureDir& from) {
        std::filesystem::copy_file(from.File(name), dir.File(name),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    QStringList ModelRowKeys() {
        QStringList keys;
        for (int r = 0; r < Rows; ++r) keys << RowTexts(w->pctModels, r).value(0);
        keys.removeAll(QString());
        return keys;
    }
};

TEST_F(CatalogueFilesTest, ModelsCopiedOverWhileTheWindowIsOpenGivesFreshRows) {
    Open();
    Type(w->txtModel, "AB");
    ASSERT_EQ(ModelRowKeys().value(0), "AB001");

    lw::test::FixtureDir fresh;
    ASSERT_TRUE(lw::test::WriteFixture(fresh.Path(),
                                       {M("0FIRST"), M("AB900").Parts({"P1"}), M("AB901"), M("ZZ1")},
                                       {P("P1")}));
    CopyOver("Models", fresh);
    CopyOver("Parts", fresh);
    NextKeystrokeLater();
    Key(Qt::Key_Backspace);
    Type(w->txtModel, "B");
    EXPECT_EQ(w->txtModel->text(), "AB");
    EXPECT_EQ(ModelRowKeys(), QStringList({"AB900", "AB901"}));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(CatalogueFilesTest, ModelsCutShortUnderTheWindowIsAReadErrorOrFreshRowsNeverACrash) {
    lw::InstallProgramHooks();  // catalogue errors go to the error reporter, as in the program
    Open();
    Type(w->txtModel, "A");
    ASSERT_FALSE(ModelRowKeys().isEmpty());

    // Cut to its first four records at once: whether the window looks at the file before this
    // keystroke (fresh rows) or reads a page that has gone (a read error) depends on the clock.
    ASSERT_EQ(::truncate(dir.File("Models").c_str(), 4 * 192), 0);
    Type(w->txtModel, "B");
    const QStringList boxes = unexpectedPrompts.Texts();
    unexpectedPrompts->shown.clear();
    if (!boxes.isEmpty()) {
        ASSERT_EQ(boxes.size(), 1) << boxes.join("\n|").toStdString();
        EXPECT_TRUE(boxes[0].contains("Type 62 (Input past end of file: '" +
                                      QString::fromStdString(dir.File("Models")) +
                                      "' was cut short or replaced while it was being read)"))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains("modLwInTl.FindModels"));
    }
    // The next keystroke reads the file as it is now: 0FIRST, AB001, AB002 and AB003, the last
    // now in the end record's place.
    NextKeystrokeLater();
    Key(Qt::Key_Backspace);
    Type(w->txtModel, "B");
    EXPECT_EQ(ModelRowKeys(), QStringList({"AB001", "AB002"}));
    EXPECT_TRUE(unexpectedPrompts->shown.empty());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(CatalogueFilesTest, HugeSparseModelsIsSaidToBeTooLargeForACatalogue) {
    lw::InstallProgramHooks();
    ASSERT_TRUE(WriteStandardCatalogue(dir.Path()));
    ASSERT_EQ(::truncate(dir.File("Models").c_str(), 500LL * 1000 * 1000 * 1000), 0);
    Open(false);
    Type(w->txtModel, "A");
    const QStringList boxes = unexpectedPrompts.Texts();
    unexpectedPrompts->shown.clear();
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n|").toStdString();
    EXPECT_TRUE(boxes[0].contains("Type 6 (The file '" + QString::fromStdString(dir.File("Models")) +
                                  "' is too large for a catalogue: it holds more records than a "
                                  "record number can hold)"))
        << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains("permission", Qt::CaseInsensitive));
    EXPECT_TRUE(w->pctModels->Printed().empty());
}

TEST_F(CatalogueFilesTest, BrandsWithShortLinesDrawEachPartOnItsOwnRow) {
    ASSERT_TRUE(WriteStandardCatalogue(dir.Path()));
    // Lines cut short: each 24-byte slot takes a line end and part of the next name with it.
    ASSERT_TRUE(lw::WriteBytes(dir.File("Brands"), "Whirlpool\r\nGE\r\nFrigidaire\r\nBosch\r\n"));
    Open(false);
    Type(w->txtModel, "K");
    Key(Qt::Key_Down);
    EXPECT_EQ(LineCount(w->pctParts), 4);
    for (const auto& t : w->pctParts->Printed()) {
        EXPECT_FALSE(t.text.contains('\r') || t.text.contains('\n')) << t.text.toStdString();
        for (const QChar c : t.text) EXPECT_GE(c.unicode(), 0x20) << t.text.toStdString();
    }
    const QStringList drawn = {"WP100", "WP200", "WP300", "WP500"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(RowTexts(w->pctParts, r).value(0), drawn[r]);
        ClickRow(w->pctParts, r);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), drawn[r]);  // the row drawn there
        Key(Qt::Key_Escape);
    }
}

TEST_F(CatalogueFilesTest, LinkToTheEndRecordOfPartsShowsNoPart) {
    ASSERT_TRUE(lw::test::WriteFixture(dir.Path(), {M("0FIRST"), M("KDT1").Parts({"P1", "P2"}), M("ZZ")},
                                       {P("P0"), P("P1").Desc("PUMP"), P("P2").Desc("BELT")}));
    // Point KDT1's second link at the end record (record 4 of Parts).
    lw::ModelRecord m{};
    const std::string models = ReadRecordsFile(dir.File("Models"));
    std::memcpy(&m, models.data() + sizeof m, sizeof m);
    ASSERT_EQ(m.PrtRcrdNmbr[1], 3);
    m.PrtRcrdNmbr[1] = 4;
    std::string patched = models;
    std::memcpy(patched.data() + sizeof m, &m, sizeof m);
    ASSERT_TRUE(lw::WriteBytes(dir.File("Models"), patched));
    Open(false);
    Type(w->txtModel, "KDT");
    Key(Qt::Key_Return);
    EXPECT_EQ(RowTexts(w->pctParts, 0).value(0), "P1");
    for (const auto& t : w->pctParts->Printed())
        EXPECT_FALSE(t.text.contains(QChar(0xFF))) << t.text.toStdString();
    ClickRow(w->pctParts, 1);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QChar(0xFF)));
}

}  // namespace
}  // namespace lwtest
