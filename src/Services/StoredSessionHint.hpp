#pragma once

// Whether the keychain holds a session token, noted in the application's
// preferences so that start-up can skip the keychain (the Secret Service's
// libraries and its D-Bus round trips) when it holds none: the sign-in screen
// is then painted at once. The note is a yes or a no, never the token nor the
// account.
//
// The authentication service keeps it: "yes" before it stores a token, "no"
// before it deletes the stored ones. A stale "no" (a token stored behind the
// application's back) only means the user signs in again; no note at all
// (first start, older preferences) and "yes" read the keychain.

class QSettings;

namespace vermix {

class StoredSessionHint {
public:
    // Null preferences keep no note: the keychain is always read.
    explicit StoredSessionHint(QSettings* preferences);

    // False only when the note says that no token is stored.
    bool mayHoldSession() const;
    // Notes that a token is now stored, or that none is.
    void record(bool sessionStored);

private:
    QSettings* m_preferences = nullptr;
};

} // namespace vermix
