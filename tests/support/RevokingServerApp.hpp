#pragma once

// The application's options for a test against a revoking slow server: its
// settings file written in `dir`, the update feed at a port nobody listens on
// (the check stays out of the server's log), its data in `dir`, the keychain
// `store` and the preferences `settings` given, the encrypted channel off.

#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"
#include "support/RevokingSlowServer.hpp"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vermix::testing {

inline AppState::Options revokingServerApp(const RevokingSlowServer& server, const QTemporaryDir& dir,
                                           QSettings& settings, std::shared_ptr<SecretStore> store)
{
    QFile file(dir.filePath(QStringLiteral("appsettings.json")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(R"({"Api": {"baseUrl": ")" + server.baseUrl()
                                         + R"(", "timeoutSeconds": 30}, "Updates": {"feedUrl": )"
                                           R"("http://127.0.0.1:1/desktop-mac/appcast.xml"}})"));
    file.close();
    AppState::Options options;
    options.settingsResource = file.fileName();
    options.dataFolder = dir.filePath(QStringLiteral("data"));
    options.secretStore = std::move(store);
    options.settings = &settings;
    options.e2eEnabled = false;
    return options;
}

} // namespace vermix::testing
