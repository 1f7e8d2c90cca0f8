/*
 * Mirrors the filter texts held by the view model and forwards the user's actions to it. Typing
 * stores each text at once, but the filters are applied only by "Filtrer" or Return. In the other
 * direction, refresh() copies the model's texts, filter state and export state back into the
 * widgets, and has to be called after the model changes.
 */
#include "Views/Treasury/FilterBar.hpp"

#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace vermix {

namespace {

using theme::TextStyle;

// A field on a white capsule, padded 12 × 9.
class CapsuleField : public QWidget {
public:
    // The width is that of the whole capsule, margins included: 80 leaves 80 - 2 × 12 = 56 for the
    // field. The content takes the stretch, so widgets inserted beside it keep their own size.
    CapsuleField(QWidget* content, int width)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 9, 12, 9);
        layout->setSpacing(6);
        layout->addWidget(content, 1);
        setFixedWidth(width);
    }
    // The cast holds because the constructor installs a QHBoxLayout.
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel is taken off each side to keep the smoothed edge inside the widget. A
        // radius of half the height rounds the ends fully: a height of 35 gives 34 here, hence 17.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillPath(continuousRoundedRect(r, r.height() / 2), theme::white(0.6));
    }
};

QPushButton* textButton(const QString& text, const QFont& font, const QColor& colour)
{
    auto* button = new QPushButton(text);
    button->setAccessibleName(text);
    button->setFlat(true);
    // Return in a field already applies the filters through returnPressed; in a dialog, an
    // auto-default button could be pressed by the same key.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font);
    theme::setTextColor(button, colour);
    return button;
}

} // namespace

FilterBar::FilterBar(TreasuryViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("filters"))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_search = makePlainLineEdit(QStringLiteral("Rechercher un libellé…"));
    m_search->setAccessibleName(QStringLiteral("Rechercher un libellé"));
    auto* search = new CapsuleField(m_search, 220);
    // The field is already in the row, so index 0 places the symbol before it.
    search->row()->insertWidget(0, theme::makeSymbolLabel(QStringLiteral("magnifyingglass"), theme::black(0.4), 12));
    layout->addWidget(search);

    m_min = makePlainLineEdit(QStringLiteral("Min €"));
    m_min->setAccessibleName(QStringLiteral("Montant minimum"));
    layout->addWidget(new CapsuleField(m_min, 80));
    m_max = makePlainLineEdit(QStringLiteral("Max €"));
    m_max->setAccessibleName(QStringLiteral("Montant maximum"));
    layout->addWidget(new CapsuleField(m_max, 80));

    m_apply = textButton(QStringLiteral("Filtrer"), theme::font(TextStyle::Caption, QFont::Bold), theme::accent());
    layout->addWidget(m_apply);
    m_reset = textButton(QStringLiteral("Réinitialiser"), theme::font(TextStyle::Caption), theme::black(0.4));
    layout->addWidget(m_reset);
    layout->addStretch(1);
    m_export = plainButton(QStringLiteral("Exporter CSV"), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.6),
                           QStringLiteral("square.and.arrow.up"));
    m_export->setAutoDefault(false);
    layout->addWidget(m_export);
    // The box is what refresh() shows and hides, so the indicator inside needs no handling of its
    // own.
    m_exportProgress = new QWidget;
    m_exportProgress->setFixedWidth(90);
    auto* progress = new QHBoxLayout(m_exportProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(new ActivityIndicator(ActivityIndicator::Size::Small), 0, Qt::AlignCenter);
    m_exportProgress->setAccessibleName(QStringLiteral("Export en cours"));
    layout->addWidget(m_exportProgress);
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->exportCsv();
    });

    // textEdited ignores setText(), so the texts written by refresh() are not sent back to the
    // view model as edits.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { if (m_vm) m_vm->setSearchText(text); });
    connect(m_min, &QLineEdit::textEdited, this, [this](const QString& text) { if (m_vm) m_vm->setMinAmountText(text); });
    connect(m_max, &QLineEdit::textEdited, this, [this](const QString& text) { if (m_vm) m_vm->setMaxAmountText(text); });
    const auto apply = [this] {
        if (m_vm)
            m_vm->applyFilters();
    };
    // Return in the three fields and the "Filtrer" button share one handler.
    for (QLineEdit* field : {m_search, m_min, m_max})
        connect(field, &QLineEdit::returnPressed, this, apply);
    connect(m_apply, &QPushButton::clicked, this, apply);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->resetFilters();
    });
    // Must come before refresh(), which ends with follow(). The search field is not registered, so
    // only the amounts can be followed.
    m_focus.add({{QStringLiteral("minAmount"), m_min},
                 {QStringLiteral("maxAmount"), m_max}});
    refresh();
}

// Safe to repeat: it reads the view model and writes only to the widgets.
void FilterBar::refresh()
{
    if (!m_vm)
        return;
    // Texts written back only when they differ, so the caret stays where it is.
    if (m_search->text() != m_vm->searchText())
        m_search->setText(m_vm->searchText());
    if (m_min->text() != m_vm->minAmountText())
        m_min->setText(m_vm->minAmountText());
    if (m_max->text() != m_vm->maxAmountText())
        m_max->setText(m_vm->maxAmountText());
    m_reset->setVisible(m_vm->hasActiveFilters());
    // The export runs with its save panel; its button gives way to the indicator meanwhile.
    m_export->setVisible(!m_vm->isExporting());
    m_exportProgress->setVisible(m_vm->isExporting());
    m_focus.follow();
}

// isHidden() reads the box's own flag. isVisible() would also be false whenever a parent is not
// shown, even with an export running.
bool FilterBar::showsExportProgress() const
{
    return !m_exportProgress->isHidden();
}

} // namespace vermix
