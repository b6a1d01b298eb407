// The lookup window: models on the left, parts on the right, each searched as the user
// types, with the parts list of a picked model, the detail of a picked part and the window's
// commands. The frame fits it (moves and sizes the public controls, sets RowQty and LnHght)
// and presses its command buttons from the toolbar.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lookup/LookupParent.h"
#include "lookup/LookupValues.h"
#include "shared/PictureBox.h"
#include "shared/Twips.h"

namespace lw {

inline constexpr int MaxRows = 50;  // row tables hold slots 0..MaxRows
inline const QString PlainCaption = QStringLiteral("Instant Lookup for Models and Parts");

// What the window calls out to for the work of other parts of the program. Each is optional;
// an unset hook does nothing (the window stays as it was).
struct LookupHooks {
    // Reverse lookup of a part: number as stored (16 characters), description as stored (20).
    std::function<void(const QString& TrgtPrtNmbr, const QString& TrgtDesc)> DoReverseLookup;
    // Printout of a model's parts list (0 = the model under the band).
    std::function<void(std::int32_t RcrdNmbrPrvded)> PrintPartsForModel;
    // The reverse-lookup window: whether it is showing; the Models record number carried by
    // its selected entry (nullopt when none is selected); bring it to the front.
    std::function<bool()> ReverseLookupVisible;
    std::function<std::optional<std::int32_t>()> ReverseLookupSelectedModel;
    std::function<void()> RaiseReverseLookup;
    // Commands 0..6 of the hidden buttons. Command 2 (tip sheet) is built in; setting its
    // entry replaces it. An unset command does nothing.
    std::array<std::function<void()>, 7> Commands;
    // Ends the program at once (a missing name list, Esc in the development folder).
    std::function<void()> EndProgram;
    // Whether both web-site credentials are stored (drives the update reminder timer).
    std::function<bool()> UpdateCredentialsStored;
    // Hands one mail to the user's mail program (recipient, subject, text, whether the user
    // sees it before it goes). Command 6 sends its feedback through it.
    std::function<bool(QString& SendTo, const QString& Subject, const QString& MessageText,
                       bool WhthrToShwBfrSnd)>
        TakeEmailRequest;
    // The update reminder's tick (Timer1) and the refresh of the price file's date.
    std::function<void()> Timer1_Timer;
    std::function<void()> SetPriceRevisionDate;
};

// A feedback mail as command 6 composes it from the window's state.
struct FeedbackMail {
    QString Subject;
    QString MessageText;
};

// The window's own state, readable by the frame, other windows and tests.
struct LookupState {
    std::vector<std::string> BrandNames;  // as stored (Windows-1252), slot 0 blank
    std::vector<std::string> TypeNames;
    std::array<std::int32_t, MaxRows + 1> ModelRowRecord{};
    std::array<std::int32_t, MaxRows + 1> PartRowRecord{};
    double BrandTab = 0, TypeTab = 0, FicheTab = 0;
    double PrtNmbrTab = 0, DescTab = 0, ListTab = 0, CostTab = 0, ThirdTab = 0, MakeTab = 0;
    std::string MdlsShowMode;  // "", "ItemTyped", "FullList"
    QString TypedModel;
    std::string PrtsShowMode;  // "", "ItemTyped", "FullList" or a model's 26-character MdlNmbr
    QString TypedPart;
    int SelectedModelRow = 0;
    bool IgnoreTextChange = false;
    bool CtrlHeld = false;
    std::array<QString, 10> DetailLinePrtNmbr;  // stored part numbers behind the detail lines
    bool JumpedFromDetail = false;
};

class frmPartsLookup : public QWidget {
    Q_OBJECT
public:
    explicit frmPartsLookup(QWidget* parent = nullptr);
    ~frmPartsLookup() override;

    // --- controls (the frame's fitting moves and sizes them; geometry is kept in twips) ---
    QLineEdit* txtModel = nullptr;
    QLineEdit* txtPart = nullptr;
    QWidget* pctShowWhere[2] = {};
    QLabel* lblShowWhere[2] = {};
    QLabel* lblShowResults[2] = {};
    QLabel* imgPointer[2] = {};
    PictureBox* pctModels = nullptr;
    PictureBox* pctParts = nullptr;
    PictureBox* pctShowModel = nullptr;  // the selected-model band, inside pctModels
    PictureBox* pctShowPart = nullptr;   // the part detail box, inside pctParts
    QPushButton* cmdBarBttn[7] = {};     // never shown; carry the commands
    QTimer* Timer1 = nullptr;            // update reminders, 60 s
    QTabWidget* tbsInstrctn = nullptr;   // the tip sheet, hidden at first
    QLabel* lblTips[11] = {};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

    // --- public values, set by the frame ---
    int RowQty = 38;
    int LnHght = 241;
    LookupParent* ParentForm = nullptr;

    LookupHooks Hooks;

    const LookupState& State() const { return st_; }
    bool CtrlHeld() const { return st_.CtrlHeld; }
    // The window caption (also its windowTitle).
    QString Caption() const { return windowTitle(); }

    // --- life cycle ---
    // Loads name lists and settings. False when loading stopped (the user has been told; for
    // a missing name list the program is ended through Hooks.EndProgram).
    bool Form_Load();
    void Form_Activate();
    // Redisplays both panes from their modes (after the window was uncovered or re-fitted).
    void Form_Paint();
    void Form_Unload();

    // --- operations ---
    void SetTabPositions();
    void ShowModelsForTypedString();
    void ShowMdlsPage(std::int32_t StrtRcrd);
    void SlctApprprtMdlsPgForShow();
    void ShowPartsForTypedString();
    void ShowPrtsPage(std::int32_t StrtRcrd);
    void SlctApprprtPrtsPgForShow();
    void UnselectItem();
    void SelectListedModel(int ListNmbr, bool ToPrinter);
    void ShowPartsForModel(std::int32_t RcrdNmbrPrvded = 0);
    void PrintPartsText(DrawingSurface* Cntrl, bool WhthrToEndLn);
    QString PrtsTxtFrmRcrdNmbr(std::int32_t RcrdNmbr, std::int32_t OldRcrdNmbr);
    void SelectListedPart(int ListNmbr);
    // shift: classic bits 1 Shift, 2 Ctrl, 4 Alt.
    void ReactToRightMouseButton(std::int32_t RcrdNmbr, int Shift);
    void PrintModelText(DrawingSurface* Cntrl);
    void DoReverseLookup(const QString& TrgtPrtNmbr, const QString& TrgtDesc);
    void PrintPartsForModel(std::int32_t RcrdNmbrPrvded = 0);
    void SetPriceRevisionDate();
    void SetUserUpdateBasis();
    // Presses command button n (0..6).
    void RunCommand(int n);
    // Command 6: the feedback mail for what the window shows now.
    FeedbackMail ComposeFeedback() const;

signals:
    void CaptionChanged(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs the work of one event. A failure in it is reported as the event's own
    // ("frmPartsLookup." + name) and the window stays as it was; false then.
    bool Trap(const char* name, const std::function<void()>& work);
    void BuildControls();
    void BuildTipSheet();
    void SetCaption(const QString& caption);
    void Tip(const QString& text);
    bool Form_KeyDown(int key, Qt::KeyboardModifiers mods);
    void BackOut();
    bool Step(bool down);
    void HideTipSheet();
    int RowAt(double yTwips) const;
    // Top of the picked row's line in the detail box (the box may have opened upwards).
    double DetailRowTop() const;
    void PageKey(bool down);
    void txtModel_Change();
    void txtPart_Change();
    void txtModel_GotFocus();
    void txtPart_GotFocus();
    bool txtModel_KeyDown(int key);
    bool txtPart_KeyDown(int key);
    void pctModels_MouseDown(Qt::MouseButton button, double y);
    void pctParts_MouseDown(Qt::MouseButton button, int shift, double y);
    void pctShowModel_MouseDown(Qt::MouseButton button);
    void pctShowPart_MouseDown(Qt::MouseButton button, int shift, double y);
    void ShowTipSheet();
    void SendFeedback();
    void SetTextQuietly(QLineEdit* box, const QString& text);
    void FitResultsStrip(int i);
    QString BrandName(int index, bool* ok = nullptr) const;

    LookupState st_;
    bool loaded_ = false;
    bool forwardingKey_ = false;
    double detailUpShift_ = 0;  // how far the detail box was moved up to open upwards
    // The parts list a detail line was followed from (what was typed, the page shown), so
    // that backing out brings that list back rather than one built from the followed number.
    QString typedPartBeforeJump_;
    std::array<std::int32_t, MaxRows + 1> partRowsBeforeJump_{};
};

}  // namespace lw
