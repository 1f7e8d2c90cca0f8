#pragma once

// The shareholders of the company screen: the title and "Ajouter un
// associé" (owners and administrators), the new-shareholder form when open,
// then a progress indicator while the list is read, the empty-state card, or
// one row per shareholder. Rows are kept per shareholder id, so a row's own
// removal confirmation survives the redraws of the same shareholder.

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
    CompanyViewModel& m_vm;
    GlassPrimaryButton* m_addButton = nullptr;
    AddShareholderPanel* m_panel = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::map<std::int64_t, ShareholderRow*> m_rows;
};

} // namespace vermix
