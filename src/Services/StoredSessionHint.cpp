/*
 * Writes one flag to the preferences and reads it back, answering "may hold" whenever no flag can
 * be found.
 */
#include "Services/StoredSessionHint.hpp"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace vermix {

namespace {

const QString kKey = QStringLiteral("session/tokenStored");

} // namespace

StoredSessionHint::StoredSessionHint(QSettings* preferences)
    : m_preferences(preferences)
{
}

bool StoredSessionHint::mayHoldSession() const
{
    if (!m_preferences)
        return true;
    // Compared as text: a stored bool and the word "false" read from a settings file both give
    // "false".
    const QVariant noted = m_preferences->value(kKey);
    // Anything but a clear "no" reads the keychain.
    return !noted.isValid() || noted.toString() != QStringLiteral("false");
}

void StoredSessionHint::record(bool sessionStored)
{
    if (m_preferences)
        m_preferences->setValue(kKey, sessionStored);
}

} // namespace vermix
