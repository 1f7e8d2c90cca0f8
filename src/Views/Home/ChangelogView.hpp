#pragma once

// The updates screen: the installed version with the button that looks for a
// newer one, the date of the last check, where new versions are announced
// from, and the history of every release. It has no view model: it redraws
// from the update service.

#include "Models/ChangelogEntry.hpp"
#include "Services/UpdateService.hpp"

#include <QDateTime>
#include <QPointer>
#include <QScrollArea>

#include <vector>

class QLabel;

namespace vermix {

class AppState;
class GlassPrimaryButton;

class ChangelogView : public QScrollArea {
    Q_OBJECT

public:
    // The screen of the application: the update service of `state`, and the
    // host of its configured release feed.
    explicit ChangelogView(AppState& state, QWidget* parent = nullptr);
    ChangelogView(UpdateService& updater, const QString& updateHost, QWidget* parent = nullptr);

    // "Les nouvelles versions sont signalées automatiquement depuis <host>."
    static QString updateNote(const QString& updateHost);
    // The last check as shown: "Dernière vérification : 12 mars 2025 à 14:05".
    static QString lastCheckText(const QDateTime& when);
    // The host part of a feed address; empty when it has none.
    static QString hostOf(const std::string& feedUrl);

    // The pieces, for tests.
    GlassPrimaryButton* checkButton() const { return m_check; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* lastCheckLabel() const { return m_lastCheck; }
    QLabel* noteLabel() const { return m_note; }
    // One card per release, in table order.
    const std::vector<QWidget*>& historyCards() const { return m_cards; }

private:
    void build(const QString& updateHost);
    void refresh();

    QPointer<UpdateService> m_updater;
    GlassPrimaryButton* m_check = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_lastCheck = nullptr;
    QLabel* m_note = nullptr;
    std::vector<QWidget*> m_cards;
};

// The shell's screen-table entry of the updates screen.
QWidget* makeChangelogView(AppState& state, QWidget* parent);

} // namespace vermix
