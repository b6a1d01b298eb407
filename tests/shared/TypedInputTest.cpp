// The typed input prompt: entries typed into the (scripted) input box, refusals explained,
// the box asked again with the original default until a good entry or an escape.
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/Clock.h"
#include "shared/TypedInput.h"
#include "support/ScriptedPrompt.h"

namespace {

const QString NotWhole =
    "The system expects a simple, whole-number value here (i.e., as in a QUANTITY of "
    "something).\n\nPlease enter that kind of value, or Esc from this sequence";
const QString NotMoney =
    "The system expects you to enter a monetary amount here.\n\nPlease either do so, or Esc "
    "from this sequence.";
const QString Sensible = ".\n\nPlease either enter a sensible figure, or Esc from this sequence.";
const QString NotDate =
    "The system expects a date.\n\nPlease either enter a valid date, or Esc from this sequence";
const QString NotTime =
    "The system expects a time-of-day entry.\n\nPlease provide one, or hit Esc to terminate "
    "the sequence";
const QString NotDateTime =
    "The system expects a date and then time-of-day.\n\nPlease provide one, or hit Esc to "
    "terminate the sequence";
const QString SeekingInput = "Please either answer, or hit Esc to abandon this process.";
const QString NotLength3 =
    "The system expects a string consisting of exactly 3 characters.\n\nPlease either enter "
    "such a string, or Esc from this sequence.";
const QString NotEmail = "Must enter a valid email address.";
const QString NotDrive =
    "Looking for just a single letter (as in 'c' or 's' or 'z') as used to designate your server.";
const QString NotFraction = "Must provide a decimal fraction.";

struct Case {
    const char* name;
    QString kind;
    QStringList typed;     // entries in order; an empty one stands for Esc / Cancel
    QStringList refusals;  // messages shown, in order
    bool accepted;
    QString answer;
    short exactLength = 0;
    std::optional<double> min = std::nullopt;
    std::optional<double> max = std::nullopt;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class TypedInput : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { lw::SetFixedNow(QDateTime(QDate(2024, 3, 7), QTime(10, 0))); }
    void TearDown() override { lw::SetFixedNow(std::nullopt); }
};

TEST_P(TypedInput, RefusesExplainsAndAsksAgainUntilAcceptedOrEscaped) {
    const Case& c = GetParam();
    lwtest::PromptScript script;
    for (const auto& t : c.typed) script->inputs.push_back(t);
    QVariant answer = "untouched";
    const bool ok = lw::AskTypedInput(answer, "Question?", c.kind, "The Title", "dflt",
                                      c.exactLength, c.min, c.max);
    EXPECT_EQ(ok, c.accepted);
    EXPECT_EQ(answer.toString(), c.accepted ? c.answer : QString("untouched"));

    QStringList refusals;
    int inputBoxes = 0;
    for (const auto& box : script->shown) {
        if (box.isInput) {
            ++inputBoxes;
            EXPECT_EQ(box.text, "Question?");
            EXPECT_EQ(box.title, "The Title");
            EXPECT_EQ(box.defaultText, "dflt");  // never the refused entry
        } else {
            refusals << box.text;
            EXPECT_EQ(box.style, lw::vbOKOnly);
            EXPECT_EQ(box.title, box.text == SeekingInput ? "Seeking Input" : "Lookwise");
        }
    }
    EXPECT_EQ(refusals, c.refusals);
    EXPECT_EQ(inputBoxes, c.typed.size()) << "every scripted entry was asked for";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TypedInput,
    ::testing::Values(
        Case{"TextQuestionMarkThenEsc", "8", {"?", ""}, {SeekingInput}, false, ""},
        Case{"TextQuestionMarkThenAnswer",
             "8",
             {"?", "  did a lookup "},
             {SeekingInput},
             true,
             "did a lookup"},
        Case{"TextExactLength", "8", {"abcd", " ab"}, {NotLength3}, true, "ab", 3},
        Case{"QuantityBounds",
             "2",
             {"2.5", "0", "11", "7"},
             {NotWhole, "You must enter a quantity of at least 1",
              "You must enter a quantity no greater than 10"},
             true,
             "7",
             0,
             1.0,
             10.0},
        Case{"QuantityKind3NoBounds", "3", {"abc", "-4"}, {NotWhole}, true, "-4"},
        Case{"MoneyMax",
             "6",
             {"12.345", "150", "99.99"},
             {NotMoney, "It's not logical in this context to enter more than $100.00" + Sensible},
             true,
             "99.99",
             0,
             std::nullopt,
             100.0},
        Case{"MoneyMinAndMaxBothHold",
             "6",
             {"4", "1500.5", "250"},
             {"It's not logical in this context to enter less than $5.00" + Sensible,
              "It's not logical in this context to enter more than $1,000.00" + Sensible},
             true,
             "250",
             0,
             5.0,
             1000.0},
        Case{"Fraction",
             "4",
             {"1", "0", "x", "-0.25"},
             {NotFraction, NotFraction, NotFraction},
             true,
             "-0.25"},
        Case{"Date", "7", {"13/45/2024", "tomorrow", "3/9/24"}, {NotDate, NotDate}, true, "3/9/24"},
        Case{"Time",
             "time",
             {"0:30", "7:5", "7:05pm", "13:45"},
             {NotTime, NotTime, NotTime},
             true,
             "13:45"},
        Case{"DateTime",
             "DateTime",
             {"9:15 9:15", "3/9/2024", "3/9/2024 9:15"},
             {NotDateTime, NotDateTime},
             true,
             "3/9/2024 9:15"},
        Case{"TimeOrDateTimeTimeAlone", "TimeOrDateTime", {"9:15"}, {}, true, "3/7/2024 9:15"},
        Case{"TimeOrDateTimeBoth",
             "timeordatetime",
             {"noon", "12/1/23 16:05"},
             {NotDateTime},
             true,
             "12/1/23 16:05"},
        Case{"Email",
             "EmailAddress",
             {"bob@", "a@b.c", "bob@shop.com"},
             {NotEmail, NotEmail},
             true,
             "bob@shop.com"},
        Case{"DriveSpec", "DriveSpec", {"cd", "1", "s"}, {NotDrive, NotDrive}, true, "s"},
        Case{"UnknownKindEndsAfterAnyEntry", "Colour", {"red"}, {}, false, ""},
        Case{"CancelEndsAtOnceWhateverTheKind", "2", {""}, {}, false, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TypedInputHelpers, ClassicDateReadingTellsDatesFromBareTimes) {
    struct {
        const char* text;
        bool isDate, hasDate;
    } cases[] = {
        {"3/9/2024", true, true},    {"12/30/99", true, true},     {"2024-03-09", true, true},
        {"Mar 9, 2024", true, true}, {"9 March 2024", true, true}, {"3/9/2024 9:15", true, true},
        {"9:15", true, false},       {"9:15 pm", true, false},     {"2/30/2024", false, false},
        {"13/1/2024", false, false}, {"25:00", false, false},      {"hello", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const auto r = lw::ReadClassicDate(c.text);
        EXPECT_EQ(r.isDate, c.isDate) << c.text;
        EXPECT_EQ(r.hasDatePart, c.hasDate) << c.text;
    }
    EXPECT_EQ(lw::FormatCurrencyText(1234.5), "$1,234.50");
    EXPECT_EQ(lw::FormatCurrencyText(-5), "($5.00)");
}

}  // namespace
