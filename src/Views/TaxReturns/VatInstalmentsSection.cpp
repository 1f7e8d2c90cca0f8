/*
 * Shows the VAT instalments as rows that are either marked as paid or offer an amount to validate.
 * Showing the section asks the view model to load them; refresh() then compares the result with
 * the copy last drawn and rebuilds the rows when something shown has changed. Typed text is kept
 * by half, outside the widgets, so it survives a rebuild. A click on the button hands that row's
 * text to the view model, which does the validation.
 */
#include "Views/TaxReturns/VatInstalmentsSection.hpp"

#include "Models/NumberText.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/TaxReturns/TaxFormWidgets.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QVBoxLayout>

namespace vermix {

using namespace taxui;

namespace {

// Decides whether the rows on screen are still right. Two absent values are equal, and an absent
// one differs from a present one, even from an empty list. The fields compared are those rebuild()
// uses, so a field newly shown in a row has to be added here or its changes won't appear. Order
// counts, as the rows are drawn in list order.
bool sameInstalments(const std::optional<TvaAcomptesDto>& a, const std::optional<TvaAcomptesDto>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->acomptes.size() != b->acomptes.size())
        return false;
    for (std::size_t i = 0; i < a->acomptes.size(); ++i) {
        const auto& x = a->acomptes[i];
        const auto& y = b->acomptes[i];
        if (x.half != y.half || x.status != y.status || x.amount != y.amount || x.dueDate != y.dueDate
            || x.suggestedAmount != y.suggestedAmount)
            return false;
    }
    return true;
}

} // namespace

VatInstalmentsSection::VatInstalmentsSection(TaxReturnsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("instalments"))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(declarationSectionTitle(QStringLiteral("Acomptes de TVA (régime réel simplifié)")));
    m_busy = new ActivityIndicator(ActivityIndicator::Size::Regular);
    auto* busyRow = new QHBoxLayout;
    busyRow->setContentsMargins(0, 12, 0, 12);
    busyRow->addWidget(m_busy, 0, Qt::AlignCenter);
    column->addLayout(busyRow);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(10);
    column->addWidget(m_rows);
    // A half's amount field is named by the half ("1", "2").
    m_focus.setLookup([this](const QString& key) -> QWidget* { return amountField(key.toLongLong()); });
    // Comes last because refresh() uses the indicator, the rows' container and the focus lookup
    // set up above.
    refresh();
}

// This can run in the middle of VatTab::refresh(), which shows the section or the form around it.
void VatInstalmentsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_vm)
        m_vm->loadAcomptes();
}

// Text counts as typed once the half has an entry, even an empty one: a cleared field stays empty
// instead of going back to the recorded amount. Without an entry, a recorded 500 is shown with two
// decimals.
QString VatInstalmentsSection::draftText(const TvaAcompteDto& acompte) const
{
    const auto it = m_amounts.find(acompte.half);
    return it != m_amounts.end() ? it->second : QString::fromStdString(numtext::twoDecimals(acompte.amount));
}

// Brings the section in line with the view model, and may be called at any time. Rows that are
// still right are left alone, since replacing a field would drop the cursor and selection of
// someone typing in it.
void VatInstalmentsSection::refresh()
{
    if (!m_vm)
        return;
    const bool loading = m_vm->isLoadingAcomptes();
    m_busy->setVisible(loading);
    m_busy->parentWidget();
    m_rows->setVisible(!loading);
    if (loading != m_shownLoading || !sameInstalments(m_shown, m_vm->acomptes()) || (!m_shown && !m_rowWidgets.empty())) {
        m_shownLoading = loading;
        m_shown = m_vm->acomptes();
        rebuild();
    }
    // "Valider" stays enabled while its validation runs; the keyboard goes back to the amount.
    for (const Row& r : m_rowWidgets)
        if (r.button && m_vm->isWriting(TaxReturnsViewModel::acompteOperation(r.half)))
            focus::leaveButton(*r.button);
    // Must follow the rebuild, so that the lookup finds the new fields and not the ones just
    // removed.
    m_focus.follow();
}

// Recreates the rows from m_shown. The list of raw pointers is emptied together with the layout,
// so that the accessors can't return a widget that was removed. With no instalments loaded, the
// section stays without rows.
void VatInstalmentsSection::rebuild()
{
    clearLayout(m_rowsLayout);
    m_rowWidgets.clear();
    if (!m_shown)
        return;
    for (const TvaAcompteDto& a : m_shown->acomptes) {
        Row r;
        r.half = a.half;
        // Any half other than 1 gets the December title.
        r.title = a.half == 1 ? QStringLiteral("1er acompte (juillet)") : QStringLiteral("2ᵉ acompte (décembre)");
        r.subtitle = QStringLiteral("Échéance : ") + QString::fromStdString(a.dueDate) + QStringLiteral(" · suggéré : ")
            + figureText(a.suggestedAmount);
        // A paid row gets a pill and no inputs. Its field and button stay null, which refresh()
        // checks before using the button.
        r.paid = a.status == "validated";

        auto* box = new FilledBox(theme::black(0.03), 10);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(r.title, theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.85)));
        texts->addWidget(plainLabel(r.subtitle, theme::font(TextStyle::Caption2), theme::black(0.45)));
        row->addLayout(texts);
        row->addStretch(1);
        if (r.paid) {
            auto* paid = new Pill;
            paid->set(QStringLiteral("Versé"), QStringLiteral("checkmark.seal.fill"), green(), Qt::transparent);
            row->addWidget(paid);
        } else {
            r.field = makePlainLineEdit(QStringLiteral("Montant"));
            r.field->setText(draftText(a));
            r.field->setAccessibleName(r.title + QStringLiteral(" — montant"));
            GlassField* frame = glassFieldStyle(r.field, false);
            frame->setFixedWidth(110);
            row->addWidget(frame);
            // The handlers capture plain copies, because a refers into m_shown, which a later
            // refresh() replaces.
            const std::int64_t half = a.half;
            // textEdited fires for the user's typing and not for the setText() above, so a
            // recorded amount isn't stored as a draft by being displayed.
            connect(r.field, &QLineEdit::textEdited, this, [this, half](const QString& text) { m_amounts[half] = text; });
            auto* button = new BusyButton(QStringLiteral("Valider"), Qt::white, QString(), 90, true);
            button->setAccessibleName(QStringLiteral("Valider ") + r.title);
            r.button = button;
            row->addWidget(button);
            // Passed along with the text as the amount on record when the row was drawn. A change
            // of that amount rebuilds the row, and with it this handler.
            const double recorded = a.amount;
            QLineEdit* field = r.field;
            connect(button, &QPushButton::clicked, this, [this, half, recorded, field] {
                if (m_vm)
                    m_vm->validateAcompteText(half, field->text(), recorded);
            });
        }
        m_rowsLayout->addWidget(box);
        m_rowWidgets.push_back(r);
    }
}

// Null has two meanings here: there is no row for this half, or the row is paid and has no field.
// validateButton() behaves the same way.
QLineEdit* VatInstalmentsSection::amountField(std::int64_t half) const
{
    for (const Row& r : m_rowWidgets)
        if (r.half == half)
            return r.field;
    return nullptr;
}

QPushButton* VatInstalmentsSection::validateButton(std::int64_t half) const
{
    for (const Row& r : m_rowWidgets)
        if (r.half == half)
            return r.button;
    return nullptr;
}

QStringList VatInstalmentsSection::rowTitles() const
{
    QStringList out;
    for (const Row& r : m_rowWidgets)
        out << r.title;
    return out;
}

QStringList VatInstalmentsSection::rowSubtitles() const
{
    QStringList out;
    for (const Row& r : m_rowWidgets)
        out << r.subtitle;
    return out;
}

// Also false for a half without a row, so false alone doesn't show that an instalment is due.
bool VatInstalmentsSection::showsPaidMark(std::int64_t half) const
{
    for (const Row& r : m_rowWidgets)
        if (r.half == half)
            return r.paid;
    return false;
}

} // namespace vermix
