#pragma once

// The launch centre: draws a view model's state (header with the dossier export
// and reload buttons, the score band, notifications, checklist, quality signals
// and four counters). The shell hosts it (ScreenHost).

#include "Models/LaunchModels.hpp"
#include "ViewModels/Home/LaunchCenterViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class AppState;

class LaunchCenterView : public QWidget {
    Q_OBJECT

public:
    // Installs the save panel of the dossier export on `vm`.
    explicit LaunchCenterView(LaunchCenterViewModel& vm, QWidget* parent = nullptr);

    LaunchCenterViewModel& viewModel() const { return *m_vm; }

    // The pieces, for tests.
    QPushButton* exportButton() const { return m_export; }
    QToolButton* reloadButton() const { return m_reload; }
    ActivityIndicator* progress() const { return m_progress; }
    // Whether the record's blocks are shown (a record has been loaded).
    bool showsBlocks() const { return !m_blockWidgets.empty(); }

private:
    void refresh();
    void rebuildBlocks();

    QPointer<LaunchCenterViewModel> m_vm;
    QPushButton* m_export = nullptr;
    QToolButton* m_reload = nullptr;
    ActivityIndicator* m_progress = nullptr;
    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_blocks = nullptr;
    std::vector<QWidget*> m_blockWidgets;
    std::optional<LaunchCenterDto> m_shown;
};

} // namespace vermix
