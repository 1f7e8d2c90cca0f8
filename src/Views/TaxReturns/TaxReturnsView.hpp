#pragma once

// The tax-returns screen, hosted by the shell's ScreenHost (which owns the view
// model and starts its first load). `TaxReturnsView` draws it: header, the
// notice that nothing is transmitted, busy and error lines, the tab picker,
// the configuration panel, the selected tab and the declaration history.
// Redraws follow the view model's changed() signal, one per event-loop turn.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"
#include "Views/TaxReturns/TaxReturnsViewSupport.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace vermix {

class CorporateTaxTab;
class SubmissionList;
class VatTab;

// The module's domain in the notice.
inline constexpr const char* kTaxAdministrationSite = "impots.gouv.fr";

class TaxReturnsView : public QWidget {
    Q_OBJECT

public:
    using ClipboardWriter = TaxReturnsViewModel::ClipboardWriter;

    explicit TaxReturnsView(TaxReturnsViewModel& vm, QWidget* parent = nullptr);

    TaxReturnsViewModel& viewModel() const { return *m_vm; }
    void refresh();

    // The system clipboard, unless a test put its own writer in place.
    static ClipboardWriter clipboardWriter();
    static void setClipboardWriterForTesting(ClipboardWriter writer);

    QLabel* titleLabel() const { return m_title; }
    QLabel* noticeLabel() const { return m_notice; }
    QWidget* busyRow() const { return m_busyRow; }
    QLabel* errorLabel() const { return m_errorText; }
    QWidget* errorRow() const { return m_error; }
    SegmentedPicker* tabPicker() const { return m_tabs; }
    QToolButton* configToggle() const { return m_configToggle; }
    QWidget* configBody() const { return m_configBody; }
    SegmentedPicker* regimePicker() const { return m_regime; }
    SegmentedPicker* environmentPicker() const { return m_environment; }
    QLineEdit* partnerField() const { return m_partner; }
    QLineEdit* notesField() const { return m_notes; }
    BusyButton* configSaveButton() const { return m_saveConfig; }
    VatTab* vatTab() const { return m_vat; }
    CorporateTaxTab* corporateTaxTab() const { return m_is; }
    SubmissionList* history() const { return m_history; }
    QWidget* historyBusy() const { return m_historyBusy; }
    QLabel* historyEmpty() const { return m_historyEmpty; }

private:
    void scheduleRefresh();

    QPointer<TaxReturnsViewModel> m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QLabel* m_title = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_busyRow = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    SegmentedPicker* m_tabs = nullptr;
    QToolButton* m_configToggle = nullptr;
    QWidget* m_configBody = nullptr;
    SegmentedPicker* m_regime = nullptr;
    SegmentedPicker* m_environment = nullptr;
    QLineEdit* m_partner = nullptr;
    QLineEdit* m_notes = nullptr;
    BusyButton* m_saveConfig = nullptr;
    VatTab* m_vat = nullptr;
    CorporateTaxTab* m_is = nullptr;
    QWidget* m_historyBusy = nullptr;
    QLabel* m_historyEmpty = nullptr;
    QWidget* m_historyPanel = nullptr;
    SubmissionList* m_history = nullptr;
};

} // namespace vermix
