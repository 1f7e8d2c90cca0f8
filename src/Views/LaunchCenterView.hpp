#pragma once

// The launch centre. `LaunchCenterView` is the entry view the shell shows: it
// owns the view model's holder, creates the view model the first time it is
// shown and starts its first load. `LaunchCenterScreen` draws a view model's
// state: header with the dossier export and reload buttons, the score band,
// notifications, checklist, quality signals and four counters.

#include "Models/LaunchModels.hpp"
#include "ViewModels/LaunchCenterViewModel.hpp"
#include "Views/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class AppState;

// The readiness score as a ring: a grey track and an arc of score/100 of the
// turn from twelve o'clock, clockwise, coloured by the score, with "72%" inside.
class ScoreRing : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 118;
    static constexpr qreal kLineWidth = 14;

    explicit ScoreRing(std::int64_t score, QWidget* parent = nullptr);

    std::int64_t score() const { return m_score; }
    QString scoreText() const;
    QColor arcColour() const;
    static QColor colourFor(std::int64_t score);
    // The drawn share of the turn: score/100 held to 0…1.
    qreal arcFraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_score = 0;
    PaintCache m_paintCache;
};

class LaunchCenterScreen : public QWidget {
    Q_OBJECT

public:
    explicit LaunchCenterScreen(LaunchCenterViewModel& vm, QWidget* parent = nullptr);

    LaunchCenterViewModel& viewModel() const { return *m_vm; }

    // The pieces, for tests.
    QPushButton* exportButton() const { return m_export; }
    QToolButton* reloadButton() const { return m_reload; }
    ActivityIndicator* progress() const { return m_progress; }
    // Whether the record's blocks are shown (a record has been loaded).
    bool showsBlocks() const { return !m_blockWidgets.empty(); }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void refresh();
    void rebuildBlocks();

    QPointer<LaunchCenterViewModel> m_vm;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_export = nullptr;
    QToolButton* m_reload = nullptr;
    ActivityIndicator* m_progress = nullptr;
    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_blocks = nullptr;
    std::vector<QWidget*> m_blockWidgets;
    std::optional<LaunchCenterDto> m_shown;
};

// The launch centre as the shell shows it. The view model is made the first
// time the screen is shown (a progress indicator stands in until then) and
// lives as long as this view; showing the view again starts no new load.
class LaunchCenterView : public QWidget {
    Q_OBJECT

public:
    explicit LaunchCenterView(AppState& state, QWidget* parent = nullptr);

    LaunchCenterViewModel* viewModel() const { return m_vm; }
    LaunchCenterScreen* screen() const { return m_screen; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppState& m_state;
    QPointer<LaunchCenterViewModel> m_vm;
    QWidget* m_waiting = nullptr;
    LaunchCenterScreen* m_screen = nullptr;
};

} // namespace vermix
