#include "faultcodes/FaultCodeTable.h"

#include <QFile>
#include <QStringList>

// Resource initialisers of a static library must be referenced, or the linker drops them.
static void InitFaultCodeResource() {
    Q_INIT_RESOURCE(faultcodes);
}

namespace lw {

namespace {

const QString kBrandTag = QStringLiteral("BRAND ");
const QString kHeadingTag = QStringLiteral("HEADING ");

// Turns \n into CR LF and \\ into a backslash; any other escape is a mistake in the file.
QString Unescape(const QString& piece, int line) {
    QString out;
    out.reserve(piece.size() + 8);
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i + 1 >= piece.size())
            throw FaultCodeFormatError(line, QStringLiteral("a backslash ends the line"));
        const QChar next = piece[++i];
        if (next == QLatin1Char('n'))
            out += QStringLiteral("\r\n");
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            throw FaultCodeFormatError(
                line, QStringLiteral("unknown escape \\%1 (only \\n and \\\\)").arg(next));
    }
    return out;
}

}  // namespace

const std::vector<ExpectedFaultBrand>& ExpectedFaultCodeShape() {
    static const std::vector<ExpectedFaultBrand> shape = {
        {"ADMIRAL", {{"Range/Oven", 10}}},
        {"AMANA",
         {{"Range/Oven (glass link, Electronic Range Control [ERC])", 9},
          {"Range/Oven (Electronic Range Control III [ERC] / Relay board with separate board / "
           "push buttons)",
           7},
          {"Dual Convection Wall Oven", 7},
          {"'Big Oven' 5.1 cubic ft. (Sigma Touchmatic ERC)", 16}}},
        {"ASKO", {{"Dishwasher", 5}, {"Dryer", 5}, {"Washing Machine", 8}}},
        {"CALORIC",
         {{"Range/Oven (glass link, Electronic Range Control [ERC])", 9},
          {"Range/Oven (Electronic Range Control III [ERC] / Relay board with separate board / "
           "push buttons)",
           7},
          {"RST376 Gas Range", 8}}},
        {"DACOR", {{"Range/Oven", 7}}},
        {"FRIGIDAIRE",
         {{"Range/Oven Version 1", 7},
          {"Range/Oven Version 2", 6},
          {"Range/Oven Version 3", 5},
          {"Range/Oven Version 4", 7}}},
        {"GE",
         {{"Gas or Built-in Oven", 6},
          {"XL44 Self Clean Oven", 7},
          {"'New 99' Range/Oven", 6},
          {"Range/Oven", 7},
          {"Microwave", 7},
          {"WSL Model Washing Machine", 6},
          {"Dishwasher", 10}}},
        {"GIBSON", {{"Range/Oven", 4}}},
        {"HAMILTON", {{"Range/Oven", 10}}},
        {"HOTPOINT", {{"Range/Oven", 7}}},
        {"JENN AIR", {{"Range/Oven", 9}, {"'Newer Style' Range/Oven", 12}}},
        {"KITCHENAID", {{"Range/Oven (2-digit codes)", 8}, {"Range/Oven (4-digit codes)", 8}}},
        {"MAGIC CHEF", {{"Range/Oven", 9}}},
        {"MAYTAG",
         {{"Gemini Range/Oven", 26},
          {"Type 'C' and 'D' Range/Oven Clocks", 10},
          {"Range/Oven", 9},
          {"Stackable Washer/Dryer", 7}}},
        {"RCA", {{"Range/Oven", 7}}},
        {"ROPER",
         {{"Range/Oven (2-digit codes) [not valid for 'Y' lines; if there is a 'Y' near the end "
           "of the model, do not use this chart]",
           11},
          {"Range/Oven (4-digit codes) [not valid for 'Y' lines; if there is a 'Y' near the end "
           "of the model, do not use this chart]",
           8},
          {"Range/Oven (alternative 2-digit codes)", 4},
          {"Range/Oven (BES & BEP models)", 6},
          {"Range/Oven (24 inch built-in self-clean wall oven)", 7}}},
        {"SEARS/KENMORE", {{"Range/Oven", 1}}},
        {"TAPPAN", {{"Range/Oven", 6}}},
        {"THERMADOR",
         {{"Range/Oven (for Fault Codes starting with an 'E')", 15},
          {"Range/Oven (for Fault Codes starting with 'F')", 10}}},
        {"WESTINGHOUSE", {{"Range/Oven", 5}}},
        {"WHIRLPOOL",
         {{"Range/Oven (Non Y-Line, 2-digit codes)", 8},
          {"Range/Oven (Non Y-Line, 4-digit codes)", 8},
          {"Range/Oven (Common, 2-digit codes)", 8},
          {"Range/Oven (Common, 4-digit codes)", 7},
          {"Range/Oven (30 inch free-standing, Models SF3 . . . & 24 inch built-in)", 7},
          {"Calypso Washers", 10},
          {"Calypso Dryers", 3},
          {"Polara", 17},
          {"Duet and Duet HT", 14}}},
    };
    return shape;
}

FaultCodeFormatError::FaultCodeFormatError(int line, const QString& message)
    : std::runtime_error(
          (line > 0 ? QStringLiteral("Fault code data, line %1: %2").arg(line).arg(message)
                    : QStringLiteral("Fault code data: %1").arg(message))
              .toStdString()),
      line_(line),
      message_(message) {}

std::unique_ptr<FaultCodeTable> ParseFaultCodeTable(const QString& text) {
    const auto& shape = ExpectedFaultCodeShape();
    auto table = std::make_unique<FaultCodeTable>();

    int brand = -1;    // index of the current brand
    int heading = -1;  // index of the current heading within it
    int entry = 0;     // codes read under the current heading
    int headingLine = 0;

    // Called whenever a heading ends: it must have exactly its expected number of codes.
    auto closeHeading = [&](int line) {
        if (heading < 0) return;
        const auto& expected = shape[brand].headings[heading];
        if (entry != expected.count)
            throw FaultCodeFormatError(
                headingLine,
                QStringLiteral("%1, %2 has %3 codes, expected %4 (heading ends at "
                               "line %5)")
                    .arg(QLatin1String(shape[brand].name), QLatin1String(expected.text))
                    .arg(entry)
                    .arg(expected.count)
                    .arg(line));
    };
    // Called whenever a brand ends: all its headings must have been given.
    auto closeBrand = [&](int line) {
        if (brand < 0) return;
        closeHeading(line);
        const int expectedHeadings = static_cast<int>(shape[brand].headings.size());
        if (heading + 1 != expectedHeadings)
            throw FaultCodeFormatError(line, QStringLiteral("%1 has %2 headings, expected %3")
                                                 .arg(QLatin1String(shape[brand].name))
                                                 .arg(heading + 1)
                                                 .arg(expectedHeadings));
    };

    const QStringList lines = text.split(QLatin1Char('\n'));
    int lineNo = 0;
    for (QString line : lines) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);  // files saved with CR LF
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;

        if (line.startsWith(kBrandTag)) {
            closeBrand(lineNo);
            const QString name = line.mid(kBrandTag.size());
            ++brand;
            if (brand >= static_cast<int>(shape.size()))
                throw FaultCodeFormatError(
                    lineNo, QStringLiteral("brand \"%1\" is one brand too many").arg(name));
            if (name != QLatin1String(shape[brand].name))
                throw FaultCodeFormatError(lineNo,
                                           QStringLiteral("brand %1 is \"%2\", expected \"%3\"")
                                               .arg(brand + 1)
                                               .arg(name, QLatin1String(shape[brand].name)));
            table->brands[brand] = name;
            heading = -1;
            entry = 0;
            continue;
        }

        if (line.startsWith(kHeadingTag)) {
            if (brand < 0)
                throw FaultCodeFormatError(lineNo,
                                           QStringLiteral("a heading comes before any brand"));
            closeHeading(lineNo);
            const QString textOfHeading = line.mid(kHeadingTag.size());
            ++heading;
            const auto& expected = shape[brand].headings;
            if (heading >= static_cast<int>(expected.size()))
                throw FaultCodeFormatError(lineNo,
                                           QStringLiteral("%1 has more than %2 headings (\"%3\")")
                                               .arg(QLatin1String(shape[brand].name))
                                               .arg(expected.size())
                                               .arg(textOfHeading));
            if (textOfHeading != QLatin1String(expected[heading].text))
                throw FaultCodeFormatError(
                    lineNo, QStringLiteral("%1 heading %2 is \"%3\", expected \"%4\"")
                                .arg(QLatin1String(shape[brand].name))
                                .arg(heading + 1)
                                .arg(textOfHeading, QLatin1String(expected[heading].text)));
            table->headings[brand][heading] = textOfHeading;
            entry = 0;
            headingLine = lineNo;
            continue;
        }

        if (heading < 0)
            throw FaultCodeFormatError(lineNo, QStringLiteral("a code comes before any heading"));
        const QStringList pieces = line.split(QLatin1Char('|'));
        if (pieces.size() != 3)
            throw FaultCodeFormatError(
                lineNo, QStringLiteral("a code needs exactly three pieces (code|meaning|action), "
                                       "found %1")
                            .arg(pieces.size()));
        if (pieces[0].trimmed().isEmpty())
            throw FaultCodeFormatError(lineNo, QStringLiteral("the code piece is empty"));
        if (entry >= shape[brand].headings[heading].count)
            throw FaultCodeFormatError(lineNo,
                                       QStringLiteral("%1, %2 has more than %3 codes")
                                           .arg(QLatin1String(shape[brand].name),
                                                QLatin1String(shape[brand].headings[heading].text))
                                           .arg(shape[brand].headings[heading].count));
        table->entries[brand][heading][entry] = Unescape(pieces[0], lineNo) + QLatin1Char('|') +
                                                Unescape(pieces[1], lineNo) + QLatin1Char('|') +
                                                Unescape(pieces[2], lineNo);
        ++entry;
    }

    closeBrand(lineNo);
    if (brand + 1 != static_cast<int>(shape.size()))
        throw FaultCodeFormatError(
            0, QStringLiteral("%1 brands found, expected %2").arg(brand + 1).arg(shape.size()));
    return table;
}

std::unique_ptr<FaultCodeTable> LoadFaultCodeTable() {
    InitFaultCodeResource();
    QFile file(QStringLiteral(":/faultcodes/FaultCodes.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw FaultCodeFormatError(0, QStringLiteral("the compiled-in data is missing"));
    return ParseFaultCodeTable(QString::fromUtf8(file.readAll()));
}

}  // namespace lw
