// lwbench_window: the lookup window on a demo catalogue, offscreen, fitted for 38 rows as the
// frame fits it on a 1280 x 960 screen. Each sample is one typed character: the key press
// through QLineEdit, the search, the rows drawn into the models pane and the window repainted
// (the posted paint handled), measured until the event loop is idle again.
//
//   lwbench_window --data DIR --size L [--words N]
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "BenchSupport.h"
#include "catalogue/Records.h"
#include "catalogue/modLwInTl.h"
#include "lookup/LookupParent.h"
#include "lookup/LookupValues.h"
#include "lookup/frmPartsLookup.h"
#include "reverse/ReverseLookup.h"
#include "platform/Settings.h"
#include "platform/SystemFolders.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"

using namespace lwbench;

namespace {

class QuietFrame : public lw::LookupParent {
public:
    void ShowTip(const QString&) override {}
    void FrameKeyHook(int, int, bool) override {}
    QWidget* FrameWindow() override { return &window; }
    QWidget window;
};

// Counts paints of one widget, so a sample is known to have reached the screen's buffer.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

int DistinctLines(const lw::PictureBox* box) {
    std::set<long> ys;
    for (const auto& t : box->Printed()) ys.insert(std::lround(t.y));
    return static_cast<int>(ys.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> opt;
    for (int i = 1; i + 1 < argc; i += 2) opt[std::string(argv[i]).substr(2)] = argv[i + 1];
    const std::string dir = opt["data"], size = opt["size"];
    const int words = opt.count("words") ? std::stoi(opt["words"]) : 120;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    lw::SetSettingsFolder(home.path() + "/settings");
    lw::SetComponentsFolder(home.path() + "/components");

    auto& v = lw::LookupValuesOf();
    v.OprtvAppPath = QString::fromStdString(dir);
    v.BrandsPath = QString::fromStdString(dir + "/Brands");
    v.TypesPath = QString::fromStdString(dir + "/Types");
    v.FrameWdth = 1280 * 15;
    v.FrameHght = 960 * 15;
    lw::CloseCatalogue();
    lw::SetCataloguePaths(dir + "/Models", dir + "/Parts");
    if (!lw::OpenPartsLookupFiles()) {
        std::fprintf(stderr, "lwbench_window: cannot open the catalogue in %s\n", dir.c_str());
        return 1;
    }

    QuietFrame frame;
    auto w = std::make_unique<lw::frmPartsLookup>();
    w->Hooks.EndProgram = [] {};
    if (!w->Form_Load()) {
        std::fprintf(stderr, "lwbench_window: the lookup window did not load\n");
        return 1;
    }
    // The frame's fitting: 38 rows of the pane font, panes 38 and a fraction rows high.
    w->ParentForm = &frame;
    w->RowQty = RowQty;
    w->LnHght = static_cast<int>(w->pctModels->TextHeight("HEY"));
    const double paneH = w->LnHght / 2.5 + static_cast<double>(w->LnHght) * RowQty;
    lw::SetTwipsHeight(w->pctModels, paneH);
    lw::SetTwipsHeight(w->pctParts, paneH);
    lw::SetTwipsWidth(w->pctShowModel, lw::TwipsWidth(w->pctModels));
    lw::SetTwipsWidth(w->pctShowPart, lw::TwipsWidth(w->pctParts));
    w->SetTabPositions();
    w->Form_Activate();
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowExposed(w.get())) {
        std::fprintf(stderr, "lwbench_window: the window was never exposed\n");
        return 1;
    }
    w->txtModel->setFocus();
    QApplication::processEvents();

    PaintCounter painted;
    w->pctModels->installEventFilter(&painted);

    // The words typed: keys of randomly drawn models, up to 8 characters each.
    Rng rng{23};
    std::vector<std::string> typed;
    const std::int32_t listed = lw::ModelCount() - 1;
    lw::ModelRecord rec;
    for (int i = 0; i < words; ++i) {
        lw::PeekModel(static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(listed))) + 1, rec);
        const std::string_view key = lw::Trimmed(rec.MdlNmbr);
        typed.emplace_back(key.substr(0, std::min<std::size_t>(8, key.size())));
    }

    Samples samples;
    int wrongRows = 0, unpainted = 0, checked = 0;
    for (int round = -1; round < static_cast<int>(typed.size()); ++round) {  // -1 warms up
        const std::string& word = typed[static_cast<std::size_t>(std::max(round, 0))];
        w->txtModel->clear();
        QApplication::processEvents();
        for (std::size_t i = 0; i < word.size(); ++i) {
            const int paintsBefore = painted.paints;
            const auto t0 = Clock::now();
            QTest::keyClick(w->txtModel, word[i]);
            QApplication::processEvents();
            const auto t1 = Clock::now();
            if (round < 0) continue;
            samples.Add(ElapsedNs(t0, t1));

            // What the user sees: as many rows as match, up to RowQty + 1.
            std::int32_t Last = 0, First = 0, Count = 0;
            lw::FindModels(word.substr(0, i + 1), Last, First, Count);
            const int expected = Count > RowQty ? RowQty + 1 : Count;
            ++checked;
            if (DistinctLines(w->pctModels) != expected) ++wrongRows;
            if (painted.paints == paintsBefore) ++unpainted;
        }
    }
    EmitSamples("pix.window", size, samples, "Lookwise window: typed character -> rows drawn");
    EmitCheck("pix.rows", size, wrongRows == 0 && unpainted == 0,
              "window: every keystroke drew as many rows as match (up to 39) and repainted the "
              "pane (" + std::to_string(checked - wrongRows) + " of " + std::to_string(checked) +
                  " right, " + std::to_string(unpainted) + " without a paint)");

    // The reverse lookup through its window: the results window opened in an MDI area, the
    // scan run on its time slices with events in between, until "search complete".
    {
        QMdiArea area;
        area.resize(1280, 960);
        area.show();
        lw::WireReverseLookup(*w, [&area](QWidget* form) {
            QMdiSubWindow* sub = area.addSubWindow(form);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            return sub;
        });
        Samples scans;
        lw::PartRecord part;
        const std::int32_t parts = lw::PartCount() - 1;
        for (int round = -1; round < 5; ++round) {  // -1 warms up
            lw::PeekPart(static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(parts))) + 1, part);
            const auto t0 = Clock::now();
            w->DoReverseLookup(QString::fromLatin1(part.PrtNmbr, 16), QString::fromLatin1(part.PrtDesc, 20));
            lw::WaitForReverseLookup(*w);
            const auto t1 = Clock::now();
            if (round >= 0) scans.Add(ElapsedNs(t0, t1));
        }
        EmitSamples("scan.window", size, scans,
                    "Lookwise window: reverse lookup, results listed");
    }
    w.reset();
    lw::CloseCatalogue();
    return 0;
}
