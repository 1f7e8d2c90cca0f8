#pragma once

// The shareholders of the company screen: the title and "Ajouter un
// associé" (owners and administrators), the new-shareholder form when open,
// then a progress indicator while the list is read, the empty-state card, or
// one row per shareholder. Rows are kept per shareholder id, so a row's own
// removal confirmation survives the redraws of the same shareholder. A reload
// keeps the page's height and scroll position; the row an add or an edit
// changed is brought into view.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>

class QLabel;
class QVBoxLayout;

namespace vermix {

class AddShareholderPanel;
class CompanyViewModel;
class GlassPrimaryButton;
class ShareholderRow;

class ShareholdersSection : public QWidget {
    Q_OBJECT

public:
    explicit ShareholdersSection(CompanyViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    GlassPrimaryButton* addButton() const { return m_addButton; }
    AddShareholderPanel* addPanel() const { return m_panel; }
    QWidget* emptyCard() const { return m_empty; }
    QWidget* progressRow() const { return m_progress; }
    ShareholderRow* row(std::int64_t shareholderId) const;
    int rowCount() const { return int(m_rows.size()); }

private:
    void bringIntoView(QWidget* row);

    CompanyViewModel& m_vm;
    GlassPrimaryButton* m_addButton = nullptr;
    AddShareholderPanel* m_panel = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::map<std::int64_t, ShareholderRow*> m_rows;
    bool m_rowsShown = false; // the first rows are no change to show
    QPointer<QWidget> m_focusInRows; // what had the keyboard when a reload hid the rows
};

} // namespace vermix
