// The wire ↔ French date conversion on a table of inputs: valid dates in both
// directions, impossible dates, short years, blanks and empty texts. A text
// either becomes the same calendar day or comes back unchanged: never another date.

#include "ViewModels/FrenchDates.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

using namespace FrenchDateFormat;

TEST(FrenchDates, ConvertsOnlyRealDatesWrittenInFull)
{
    struct Case {
        const char* french;
        const char* iso; // what toIso gives
    };
    const Case cases[] {
        {"07/03/2024", "2024-03-07"},
        {"7/3/2024", "2024-03-07"},
        {"29/02/2024", "2024-02-29"}, // leap year
        {"31/12/1999", "1999-12-31"},
        {"01/01/0024", "0024-01-01"}, // the year as typed, never 2024
        {"29/02/2023", "29/02/2023"}, // no 29 February in 2023
        {"31/02/2024", "31/02/2024"}, // never rolled into March
        {"31/04/2024", "31/04/2024"},
        {"00/01/2024", "00/01/2024"},
        {"12/13/2024", "12/13/2024"},
        {"07/03/24", "07/03/24"},     // two-digit year: not a date
        {"07/03/224", "07/03/224"},
        {"07/03/20245", "07/03/20245"},
        {" 07/03/2024", " 07/03/2024"},
        {"07/03/2024 ", "07/03/2024 "},
        {"07-03-2024", "07-03-2024"},
        {"2024-03-07", "2024-03-07"}, // already ISO: unchanged
        {"mars 2024", "mars 2024"},
        {"٠٧/٠٣/٢٠٢٤", "٠٧/٠٣/٢٠٢٤"}, // non-ASCII digits
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.french);
        EXPECT_EQ(toIso(QString::fromUtf8(c.french)), QString::fromUtf8(c.iso));
        EXPECT_EQ(bindingWrite(QString::fromUtf8(c.french)), QString::fromUtf8(c.iso));
    }
}

TEST(FrenchDates, ShowsOnlyRealIsoDates)
{
    struct Case {
        const char* iso;
        const char* shown;
    };
    const Case cases[] {
        {"2024-03-07", "07/03/2024"},
        {"2025-06-18", "18/06/2025"},
        {"2023-02-29", "2023-02-29"},
        {"2024-02-30", "2024-02-30"},
        {"2024-3-7", "2024-3-7"},
        {"24-03-07", "24-03-07"},
        {"2024-03-07T10:00:00", "2024-03-07T10:00:00"},
        {"07/03/2024", "07/03/2024"},
        {"mars 2024", "mars 2024"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(toDisplay(QString::fromUtf8(c.iso)), QString::fromUtf8(c.shown));
        EXPECT_EQ(bindingRead(QString::fromUtf8(c.iso)), QString::fromUtf8(c.shown));
    }
}

TEST(FrenchDates, EveryDayOfFourYearsSurvivesTheRoundTrip)
{
    for (QDate day(2023, 1, 1); day <= QDate(2026, 12, 31); day = day.addDays(1)) {
        const QString iso = isoText(day);
        ASSERT_EQ(toIso(toDisplay(iso)), iso);
        ASSERT_EQ(parseIso(iso), day);
    }
}

TEST(FrenchDates, TypingIntoABoundFieldStoresIsoOnlyOnceTheTextIsADate)
{
    QString stored = QStringLiteral("2024-03-07");
    EXPECT_EQ(bindingRead(stored), QStringLiteral("07/03/2024"));
    // The user retypes the field one keystroke at a time.
    for (const QString& typed : {QStringLiteral("1"), QStringLiteral("1/0"), QStringLiteral("1/04/2"),
                                QStringLiteral("1/04/202")}) {
        stored = bindingWrite(typed);
        EXPECT_EQ(stored, typed);
        EXPECT_EQ(bindingRead(stored), typed);
    }
    stored = bindingWrite(QStringLiteral("1/04/2025"));
    EXPECT_EQ(stored, QStringLiteral("2025-04-01"));
    EXPECT_EQ(bindingRead(stored), QStringLiteral("01/04/2025"));
    stored = bindingWrite(QStringLiteral("2024-03-07")); // ISO typed as is
    EXPECT_EQ(stored, QStringLiteral("2024-03-07"));
    EXPECT_EQ(bindingRead(stored), QStringLiteral("07/03/2024"));
    EXPECT_EQ(bindingWrite(QString()), QString());
}

TEST(FrenchDates, PickerShowsTodayForAnUnusableTextAndStoresIso)
{
    const QDate today(2025, 6, 20);
    EXPECT_EQ(pickerDate(QString(), today), today);
    EXPECT_EQ(pickerDate(QStringLiteral("31/02/2024"), today), today);
    EXPECT_EQ(pickerDate(QStringLiteral("2024-03-07"), today), QDate(2024, 3, 7));
    EXPECT_EQ(pickerWrite(QDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
    EXPECT_EQ(pickerWrite(QDate()), QString());
}

} // namespace
} // namespace vermix
