#pragma once

// "Règles de classification bancaire": the 620 × 520 sheet listing the rules
// the server learned, one painted card per rule (keyword, account · type, the
// active switch, the pencil and the bin) on a Qt list model. The pencil opens
// the card's editor (account number, third party, "Enregistrer"); one card
// at a time. On a focused card: Space flips the switch, Return opens or
// closes the editor, Delete removes the rule.

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RevisionListModel.hpp"

#include <QDialog>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class BankRulesViewModel;
class GlassPrimaryButton;
struct BankRuleDto;

class BankRulesListModel : public RevisionListModel {
    Q_OBJECT

public:
    explicit BankRulesListModel(BankRulesViewModel& vm, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    const BankRuleDto& ruleAt(int row) const;
    BankRulesViewModel& viewModel() const { return *m_vm; }
    std::optional<std::int64_t> editingId() const { return m_editing; }
    void setEditingId(std::optional<std::int64_t> id);
    bool sync();

private:
    QPointer<BankRulesViewModel> m_vm;
    std::optional<std::int64_t> m_editing;
};

// Action ids: "edit" (the pencil), "active" (the switch), "delete" (the bin).
class BankRuleDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    static constexpr int kCardHeight = 64;
    static constexpr int kEditorHeight = 56;
    static constexpr int kGap = 8;

    explicit BankRuleDelegate(BankRulesListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    // Entrée opens or closes the rule's editor.
    QString openActionId(const QModelIndex&) const override { return QStringLiteral("edit"); }
    QString deleteActionId(const QModelIndex& index) const override;
    // The pencil of a rule below an open editor: that editor closes, the rule
    // moves up and its own « Enregistrer » comes where the pencil was.
    QString spotChangingAct(const QModelIndex& index, const QString& id) const override;

    static QRect switchRect(const QRect& rowRect);
    static QRect pencilRect(const QRect& rowRect);
    static QRect trashRect(const QRect& rowRect);
    // Where the open card's editor lies.
    static QRect editorRect(const QRect& rowRect);

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {} // paint() draws the card and its editor room

private:
    BankRulesListModel& m_model;
};

class BankRulesSheet : public QDialog {
    Q_OBJECT

public:
    explicit BankRulesSheet(BankRulesViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    // "606100 · supplier", " · other".
    static QString captionText(const BankRuleDto& rule);

    bool showsProgress() const;
    bool showsEmptyState() const;
    GlassRowList* listView() const { return m_list; }
    BankRulesListModel* model() const { return m_model; }
    QPushButton* closeButton() const { return m_close; }
    QLineEdit* accountField() const { return m_account; }
    QLineEdit* partyField() const { return m_party; }
    GlassPrimaryButton* saveButton() const { return m_save; }
    bool isEditorOpen() const;

    void toggleActive(int row);
    void toggleEditor(int row);
    void deleteRow(int row);
    // The open editor's "Enregistrer".
    void saveEditor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeEditor();

    QPointer<BankRulesViewModel> m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    BankRulesListModel* m_model = nullptr;
    BankRuleDelegate* m_delegate = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_editor = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_party = nullptr;
    GlassPrimaryButton* m_save = nullptr;
};

} // namespace vermix
