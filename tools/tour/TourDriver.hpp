#pragma once

// The try-out's tour for machines without a display: starts Vermix against
// the server named by a settings file, signs in through the real sign-in
// screen (second step included when the account has one), visits every screen
// of this build and each of its tabs, then shows the states a user meets:
// accounting's merge sheet and line-move popover, a toast, the dashboard when
// the server cannot be reached, the sign-in screen with its saved account and
// the second factor's setup on an account without it, and the sign-in screen
// after a session whose renewal the server refused. One PNG per screen or state,
// "NN-<module>-<state>.png".
//
// The session may also end on its own during the tour (a renewal refused):
// the tour then follows the window to the sign-in screen, shoots it and stops
// with a message and kSessionEnded.
//
// It keeps nothing of the user's: the keychain is in memory, the cache and the
// preferences live in a temporary folder.

#include <QDate>
#include <QString>
#include <QTextStream>

#include <chrono>

namespace vermix::tour {

struct TourOptions {
    QString settingsFile; // the server's address, the channel's salt, the release feed
    QString folder;       // where the PNGs go
    QString email;
    QString password;
    QString code; // second factor, when the account asks for one
    // An account without a second factor: when the first has one, the tour
    // signs in again with this one at the end to show the second factor's
    // setup on a page that says it is off. Empty: that shot is left out.
    QString setupEmail;
    QString setupPassword;
    // How long each screen is given for its reads to answer and its layout to
    // settle before it is shot.
    std::chrono::milliseconds settle {1500};
    // The day the fake server's sample company lives on: the try-out's server
    // takes the machine's date, so today.
    QDate sampleDay = QDate::currentDate();
};

// What the tour program exits with.
inline constexpr int kTourCompleted = 0;
inline constexpr int kTourFailed = 1;
inline constexpr int kSessionEnded = 3;

// The file name of the sign-in screen shown after the session ended.
inline constexpr const char* kExpiredSignInShot = "connexion-session-expiree";
// The file name of the second factor's setup sheet.
inline constexpr const char* kTwoFactorSetupShot = "settings-two-factor-setup";

// Runs the tour in the running QApplication (offscreen or not) and writes its
// lines to `out`. Returns one of the codes above.
int runTour(const TourOptions& options, QTextStream& out);

} // namespace vermix::tour
