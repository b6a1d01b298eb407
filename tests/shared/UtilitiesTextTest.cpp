// The text routines of the shared module, case by case.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "shared/LwError.h"
#include "shared/ModSharedItems.h"

using namespace lw;

namespace {

struct FieldCase {
    QString text, sep;
    int n;
    QString nth;
    int count;
};

TEST(UtilitiesText, FieldsSplitAtSeparatorIgnoringCase) {
    const FieldCase cases[] = {
        {"a|b|c", "|", 2, "b", 3},
        {"a|b|c", "|", 4, "", 3},
        {"a|b|c", "|", 1, "a", 3},
        {"a|b|c", "|", 0, "", 3},
        {"", "|", 1, "", 1},
        {"oneXtwoxthree", "x", 3, "three", 3},   // letters match in any case
        {"a--b--", "--", 3, "", 3},              // a trailing separator makes an empty field
        {"aaa", "aa", 2, "a", 3},                // every position tested: overlaps count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NthField(c.text, c.sep, c.n), c.nth) << c.text.toStdString() << " n=" << c.n;
        EXPECT_EQ(FieldCount(c.text, c.sep), c.count) << c.text.toStdString();
    }
}

TEST(UtilitiesText, CmmaItmTrimsItemsAndTheTextInPlace) {
    struct {
        QString text;
        int n;
        QString item;
    } const cases[] = {
        {" x , y ,z", 2, "y"}, {" x , y ,z", 5, ""}, {" x , y ,z", 1, "x"},
        {" x , y ,z", 3, "z"}, {"", 1, ""},          {"a,,b", 2, ""},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        EXPECT_EQ(CmmaItm(text, c.n), c.item) << c.text.toStdString() << " n=" << c.n;
        EXPECT_FALSE(text.startsWith(' ') || text.endsWith(' '));
    }
}

TEST(UtilitiesText, ReplaceAllIgnoresCaseAndKeepsTextForEmptyFind) {
    EXPECT_EQ(ReplaceAll("Abc abc ABC", "abc", "x"), "x x x");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll(QString(), "a", "b"), "");
    EXPECT_FALSE(ReplaceAll(QString(), "a", "b").isNull());
    EXPECT_EQ(ReplaceAll("a|b", "|", "\r\n"), "a\r\nb");
}

TEST(UtilitiesText, AppendTextRules) {
    struct {
        QString text, addition;
        bool replace;
        QString sep, result;
    } const cases[] = {
        {"", "new", false, "", "new"},
        {"   ", "new", false, ", ", "new"},
        {"old", "new", true, ", ", "new"},
        {"old", "  ", false, ", ", "old"},
        {"old", "new", false, ", ", "old, new"},
        {"old   ", "new", false, "", "old\r\nnew"},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        AppendText(text, c.addition, c.replace, c.sep);
        EXPECT_EQ(text, c.result) << c.text.toStdString() << "+" << c.addition.toStdString();
    }
}

TEST(UtilitiesText, WordsOfTrimmedText) {
    EXPECT_EQ(WordCount(""), 0);
    EXPECT_EQ(WordCount("   "), 0);
    EXPECT_EQ(WordCount("  one   two three "), 3);
    EXPECT_EQ(WordCount("one\r\ntwo"), 1);  // only blanks separate words here
    EXPECT_EQ(NthWord("  one   two three ", 2), "two");
    EXPECT_EQ(NthWord("one\r\ntwo", 2), "two");
    EXPECT_EQ(NthWord("one two", 3), "");
    EXPECT_EQ(NthWord("one two", 0), "");
}

TEST(UtilitiesText, Brackets) {
    EXPECT_EQ(TextBeforeBracket("  HP LaserJet [on cups]  "), "HP LaserJet");
    EXPECT_EQ(TextBeforeBracket("[ab] cd"), "[ab] cd");  // a "[" before the fifth character is text
    EXPECT_EQ(TextBeforeBracket("Plain name "), "Plain name");
    EXPECT_EQ(TextInBrackets("HP [LPT1] x"), "LPT1");
    EXPECT_EQ(TextInBrackets("HP ]x[ y"), "");
    EXPECT_EQ(TextInBrackets("no brackets"), "");
    EXPECT_EQ(TextInBrackets("[first]"), "");  // searched from the second character on
}

TEST(UtilitiesText, FixedWidthTextPadsAndCuts) {
    struct {
        QString text;
        int width;
        bool right;
        QString result;
    } const cases[] = {
        {"abc", 5, false, "abc  "}, {"abc", 5, true, "  abc"},   {"abcdef", 4, false, "abcd"},
        {"abcdef", 4, true, "cdef"}, {" a\r\nb ", 4, false, "ab  "}, {"abc", 0, false, ""},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        EXPECT_EQ(FixedWidthText(text, c.width, c.right), c.result) << c.text.toStdString();
        EXPECT_FALSE(text.contains('\r') || text.contains('\n'));
    }
}

TEST(UtilitiesText, ValueTests) {
    struct {
        QString value;
        bool letter, whole, money;
    } const cases[] = {
        {"12", false, true, true},     {"12.0", false, true, true},  {"2.5", false, false, true},
        {"12.345", false, false, false}, {"12.", false, true, true}, {" 7 ", false, true, true},
        {"-3", false, true, true},     {"abc", true, false, false},  {"", false, false, false},
        {"1e3", false, true, true},   {"inf", true, false, false},  {"[x", true, false, false},
        {"{x", false, false, false},   {"A", true, false, false},    {"1.2.3", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartsWithLetter(c.value), c.letter) << c.value.toStdString();
        EXPECT_EQ(IsWholeNumber(c.value), c.whole) << c.value.toStdString();
        EXPECT_EQ(IsMoneyAmount(c.value), c.money) << c.value.toStdString();
    }
}

TEST(UtilitiesText, EmailAddresses) {
    struct {
        QString text;
        bool valid;
    } const cases[] = {
        {"joe@example.com", true},      {"joe@example.com,bad", true}, {"joe@a.bc", true},
        {"@example.com", false},         {"joe@@example.com", false},   {"joe@ex.c", true},
        {"joe@abc", false},             {"joe@a.b", false},            {"joe@.example.com", false},
        {"joe@example.com.", false},    {"joe@example..com", false},   {"joe.example.com", false},
        {"a,joe@example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.text.toStdString();
}

TEST(UtilitiesText, TimesOfDay) {
    struct {
        QString text;
        bool valid;
    } const cases[] = {
        {"12:00", true}, {"7:05", true},   {"13:45", true}, {"7.05", true},  {"23:59", true},
        {"0:15", false}, {"7:5", false},   {"24:00", false}, {"7:60", false}, {"7:05pm", false},
        {"7:05 pm", false}, {"", false},  {"noon", false},  {"12", false},   {"12:00:00", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsTimeOfDay(c.text), c.valid) << c.text.toStdString();
}

TEST(UtilitiesText, DriveSpecs) {
    struct {
        QString text;
        bool valid;
    } const cases[] = {
        {"c:", true},   {"Z:", true}, {"1:", false}, {"c", false}, {"c:\\", false},
        {"\\\\server\\share", true}, {"\\\\server\\share\\", true}, {"\\\\server", false},
        {"\\\\1server\\share", false}, {"\\\\server\\share\\a\\b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDriveSpec(c.text), c.valid) << c.text.toStdString();
}

TEST(UtilitiesText, PageCounts) {
    EXPECT_EQ(PageCount(0, 18), 1);
    EXPECT_EQ(PageCount(38, 18), 3);
    EXPECT_EQ(PageCount(36, 18), 2);
    EXPECT_EQ(PageCount(1, 18), 1);
    try {
        PageCount(5, 0);
        FAIL() << "a page size of 0 must raise";
    } catch (const LwError& e) {
        EXPECT_EQ(e.Number(), 11);
    }
}

TEST(UtilitiesText, CsvLinesToBarLists) {
    struct {
        QString line, result;
    } const cases[] = {
        {"12,\"Smith, John\",5\r\n", "12|Smith, John|5"},
        {"\"Smith, John\",5", "Smith, John|5"},
        {"5,\"Smith, John\"", "5|Smith, John"},
        {"\"a,b\",\"c,d\"", "a,b|c,d"},
        {"a,\"\",b", "a||b"},
        {"  a,b\r\n", "a|b"},
        {"plain", "plain"},
        {"a^b,c", "a,b|c"},  // a "^" already there is not protected
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvLineToBarList(c.line, ","), c.result) << c.line.toStdString();
}

TEST(UtilitiesText, SplitLineToArrayFillsUpToTheArraySize) {
    QStringList values = {"x", "x", "x", "x"};
    SplitLineToArray(",", true, "12,\"Smith, John\",5\r\n", values);
    EXPECT_EQ(values, QStringList({"12", "Smith, John", "5", "x"}));  // the rest stays

    QStringList two = {"", ""};
    SplitLineToArray(";", false, " a ; \"b\" ; c", two);
    EXPECT_EQ(two, QStringList({"a", "b"}));

    QStringList tab = {"", "", ""};
    SplitLineToArray("X", false, "oneXtwoxthree", tab);  // separator matched in any case
    EXPECT_EQ(tab, QStringList({"one", "two", "three"}));
}

}  // namespace
