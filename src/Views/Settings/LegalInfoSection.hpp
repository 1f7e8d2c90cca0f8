#pragma once

// The legal group of the settings: where the data are hosted and the three
// legal documents, each opened in a fixed-size sheet with its scrolling text.

#include "Views/Settings/LegalDocuments.hpp"
#include "Views/Settings/SettingsSection.hpp"

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace vermix {

class LegalDocSheet : public QDialog {
    Q_OBJECT

public:
    explicit LegalDocSheet(LegalDoc doc, QWidget* parent = nullptr);
    LegalDoc doc() const { return m_doc; }
    QPushButton* closeButton() const { return m_close; }

private:
    LegalDoc m_doc;
    QPushButton* m_close = nullptr;
};

class LegalInfoSection : public SettingsSection {
    Q_OBJECT

public:
    explicit LegalInfoSection(QWidget* parent = nullptr);

    QPushButton* linkRow(LegalDoc doc) const;
    // The open document's sheet, if any.
    LegalDocSheet* openSheet() const { return m_sheet; }
    void open(LegalDoc doc);

private:
    std::vector<QPushButton*> m_links;
    QPointer<LegalDocSheet> m_sheet;
};

} // namespace vermix
