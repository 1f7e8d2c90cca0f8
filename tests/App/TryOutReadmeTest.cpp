// The README's "What to try" names every screen of the sidebar, as the sidebar
// names it and in its order: a newcomer finds each screen they can open.

#include "ViewModels/ShellViewModel.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace vermix {
namespace {

// The screens "What to try" describes: the "- Name:" items of its list.
QStringList screensToTry()
{
    QFile file(QStringLiteral(VERMIX_FIXTURES_DIR "/../../README.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("What to try"));
    EXPECT_GE(start, 0);
    // The list runs to the first paragraph after it.
    const qsizetype list = text.indexOf(QStringLiteral("\n\n- "), start);
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("\n\n[^- ]")), list + 2);
    QStringList names;
    const QRegularExpression item(QStringLiteral("^- ([^:\n]+):"), QRegularExpression::MultilineOption);
    for (auto match = item.globalMatch(text.mid(list, end - list)); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

TEST(TryOutReadme, WhatToTryNamesEverySidebarEntryInItsOrder)
{
    QStringList sidebar;
    for (const NavItem& entry : ShellViewModel::navigationTable())
        sidebar << QString::fromStdString(entry.label);
    ASSERT_EQ(sidebar.size(), 17);
    EXPECT_EQ(screensToTry(), sidebar);
}

} // namespace
} // namespace vermix
