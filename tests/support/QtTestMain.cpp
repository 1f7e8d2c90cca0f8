// GoogleTest entry for suites that need a Qt application (event loop,
// networking, widgets under the offscreen platform). Qt's own texts are in
// French, as the application shows them.

#include "App/QtTranslation.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vermix::installQtFrenchTranslation();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
