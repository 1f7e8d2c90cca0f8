// GoogleTest entry for suites that need a Qt application (event loop,
// networking, widgets under the offscreen platform). Qt's own texts are in
// French, as the application shows them. The offscreen platform gets two
// screens: a large one, where windows open, and a 1280×720 laptop screen
// beside it (see offscreen-screens.json) for the checks of a small screen.

#include "App/QtTranslation.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VERMIX_TEST_SCREENS);
    QApplication app(argc, argv);
    vermix::installQtFrenchTranslation();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
