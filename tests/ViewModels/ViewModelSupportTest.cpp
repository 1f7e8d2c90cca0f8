/*
 * Checks small helpers shared by the view models: telling whether a load is still the newest,
 * cleaning text, converting dates and making file names. Most checks pass a literal in and compare
 * the exact result, with escapes for the characters that can't be seen. The date test changes the
 * process-wide default locale and puts it back.
 */
#include "ViewModels/ViewModelSupport.hpp"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vermix;

TEST(LoadGuard, OnlyTheNewestLoadOfAKindIsCurrent)
{
    LoadGuard guard;
    const auto first = guard.begin(1);
    // A second load of kind 1 outdates the first, while kind 2 is counted apart. Invalidating then
    // outdates even the newest of both.
    const auto second = guard.begin(1);
    const auto other = guard.begin(2);
    EXPECT_FALSE(guard.isCurrent(first, 1));
    EXPECT_TRUE(guard.isCurrent(second, 1));
    EXPECT_TRUE(guard.isCurrent(other, 2));
    guard.invalidateAll();
    EXPECT_FALSE(guard.isCurrent(second, 1));
    EXPECT_FALSE(guard.isCurrent(other, 2));
}

TEST(TrimSpacesAndTabs, TakesSpaceSeparatorsAndTabsButKeepsLineBreaks)
{
    EXPECT_EQ(trimSpacesAndTabs(QString::fromUtf8(" \t\u00a0512 000\u202f\t")), QString::fromUtf8("512 000"));
    // The trim stops at a line break: nothing goes on the left, and on the right only the space
    // after the last break.
    EXPECT_EQ(trimSpacesAndTabs(QString::fromUtf8("\nLéa Petit\n ")), QString::fromUtf8("\nLéa Petit\n"));
    EXPECT_TRUE(trimSpacesAndTabs(QStringLiteral(" \t ")).isEmpty());
}

TEST(TextTrim, OutsideTextsLoseHiddenCharactersButKeepLines)
{
    EXPECT_EQ(visibleText(QString::fromUtf8("Facture\u202E fdp.exe\u200B\u2066x\u2069\u061C\uFEFF")),
              QString::fromUtf8("Facture fdp.exex"));
    // Only the control characters go, not the whole terminal sequence, so "[31m" stays as visible
    // text.
    EXPECT_EQ(visibleText(QString::fromUtf8("ligne 1\nligne\t2\a\x1B[31m")), QString::fromUtf8("ligne 1\nligne\t2[31m"));
    EXPECT_EQ(visibleText(QString::fromUtf8("Léa Fontaine — 1 250,50 €")), QString::fromUtf8("Léa Fontaine — 1 250,50 €"));
}

TEST(DatesOnTheWire, GregorianAsciiWhateverTheLocale)
{
    const QLocale saved;
    // This locale writes its own digits, which must not reach the server.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(wireDate(QDate(2025, 3, 7)), "2025-03-07");
    // Restored before the other checks, since the default locale would also affect later tests.
    QLocale::setDefault(saved);
    EXPECT_EQ(displayDate(QDate(2025, 3, 7)), "07/03/2025");
    EXPECT_EQ(parseWireDate("2025-12-31"), QDate(2025, 12, 31));
    EXPECT_EQ(parseWireDate("2025-12-31T10:00:00Z"), QDate(2025, 12, 31));
    EXPECT_FALSE(parseWireDate("31/12/2025"));
    EXPECT_EQ(displayWireDate("2025-02-01"), "01/02/2025");
    EXPECT_EQ(displayWireDate("bientôt"), "bientôt");
    EXPECT_TRUE(wireDate(QDate()).isEmpty());
}

TEST(SafeFileName, KeepsOnlyASafeBaseName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"facture-2025-001.pdf", "facture-2025-001.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\win.ini", "win.ini"},
        {"rapport\n\tfinal.csv", "rapportfinal.csv"},
        {"...", "document.pdf"},
        {"", "document.pdf"},
        {"Relevé « mars ».pdf", "Relevé « mars ».pdf"},
        {". .bashrc", "bashrc"},
        {" \u00a0. . .profile", "profile"},
        {"devis\u202Efdp.exe", "devisfdp.exe"},
        {"fac\u200Bture\u2066.pdf\u2069", "facture.pdf"},
        {"\u200B.env", "env"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(safeFileName(QString::fromUtf8(in), "document.pdf"), QString::fromUtf8(out)) << in;
}

TEST(SafeFileName, ALongNameIsCutToWhatAFileSystemTakesKeepingItsType)
{
    const auto repeated = [](const char* piece, int times) {
        QString out;
        for (int i = 0; i < times; ++i)
            out += QString::fromUtf8(piece);
        return out;
    };
    struct Case {
        const char* what;
        QString in;
        QString expected;
    };
    // The limit is 255 bytes of UTF-8. ".csv" leaves 251, so 125 "é" of two bytes fit (254 in
    // total) and 126 would make 256. An "e" with its combining accent takes three: 83 pairs make
    // 249, and a bare "e" that would still fit is dropped. The 300 letters after "notes." are too
    // long to be kept as a type, so the cut falls among them.
    const Case cases[] = {
        {"10 000 ASCII characters", repeated("a", 10000) + QStringLiteral(".pdf"), repeated("a", 251) + QStringLiteral(".pdf")},
        {"two-byte characters", repeated("é", 10000) + QStringLiteral(".csv"), repeated("é", 125) + QStringLiteral(".csv")},
        {"an accent stays on its letter", repeated("e\u0301", 200) + QStringLiteral(".pdf"),
         repeated("e\u0301", 83) + QStringLiteral(".pdf")},
        {"four-byte characters", repeated("😀", 100) + QStringLiteral(".png"), repeated("😀", 62) + QStringLiteral(".png")},
        {"no type to keep", QStringLiteral("notes.") + repeated("x", 300), QStringLiteral("notes.") + repeated("x", 249)},
        {"blanks before the cut go", repeated("b", 248) + QStringLiteral("   ") + repeated("c", 100) + QStringLiteral(".txt"),
         repeated("b", 248) + QStringLiteral(".txt")},
        {"255 bytes stay whole", repeated("z", 251) + QStringLiteral(".pdf"), repeated("z", 251) + QStringLiteral(".pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = safeFileName(c.in, QStringLiteral("document.pdf"));
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.toUtf8().size(), 255);
        // Cleaning a cleaned name changes nothing.
        EXPECT_EQ(safeFileName(name, QStringLiteral("document.pdf")), name);
    }
}

