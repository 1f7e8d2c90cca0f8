#pragma once

// The two instalments of the simplified annual regime: due date, suggested
// amount, the amount to book and its button, or "Versé" once booked. The
// section reloads the instalments each time it comes on screen; what the user
// types for a half is kept for as long as the section lives.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"
#include "Views/TaxReturns/TaxReturnsViewSupport.hpp"

#include <QLineEdit>
#include <QPointer>

#include <map>

namespace vermix {

class VatInstalmentsSection : public QWidget {
    Q_OBJECT

public:
    explicit VatInstalmentsSection(TaxReturnsViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    // For tests: the amount field and button of a half, when shown.
    QLineEdit* amountField(std::int64_t half) const;
    QPushButton* validateButton(std::int64_t half) const;
    QStringList rowTitles() const;
    QStringList rowSubtitles() const;
    bool showsPaidMark(std::int64_t half) const;

    // The text the row's field shows: what was typed, else the recorded amount.
    QString draftText(const TvaAcompteDto& acompte) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    QPointer<TaxReturnsViewModel> m_vm;
    FieldFocusFollower m_focus;
    std::map<std::int64_t, QString> m_amounts;
    ActivityIndicator* m_busy = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::optional<TvaAcomptesDto> m_shown;
    bool m_shownLoading = false;
    struct Row {
        std::int64_t half;
        QString title;
        QString subtitle;
        QLineEdit* field = nullptr;
        QPushButton* button = nullptr;
        bool paid = false;
    };
    std::vector<Row> m_rowWidgets;
};

} // namespace vermix
