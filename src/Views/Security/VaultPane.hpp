#pragma once

// The vault pane: the upload form (title, type, retention date, the add
// button that asks for a file), then one row per stored document with its
// size, digest, end-to-end mark and download button (Entrée or the row menu
// from the keyboard: the download writes nothing to the server).

#include "Models/AdminModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vermix {

class SecurityCenterViewModel;

class VaultDocumentModel : public RecordListModel<SecureDocumentDto> {
public:
    using RecordListModel::RecordListModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

class VaultDocumentDelegate : public GlassRowDelegate {
public:
    explicit VaultDocumentDelegate(QObject* parent = nullptr);
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    // Entrée downloads the document (nothing is written to the server).
    QString openActionId(const QModelIndex&) const override { return QStringLiteral("download"); }

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;
};

class VaultPane : public QWidget {
    Q_OBJECT

public:
    explicit VaultPane(SecurityCenterViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    QLineEdit* titleField() const { return m_title; }
    QComboBox* typePicker() const { return m_type; }
    QLineEdit* retentionField() const { return m_retention; }
    QPushButton* addButton() const { return m_add; }
    GlassRowList* list() const { return m_list; }

private:
    SecurityCenterViewModel& m_vm;
    QLineEdit* m_title = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_retention = nullptr;
    QPushButton* m_add = nullptr;
    VaultDocumentModel* m_model = nullptr;
    GlassRowList* m_list = nullptr;
    std::vector<SecureDocumentDto> m_shown;
};

} // namespace vermix
