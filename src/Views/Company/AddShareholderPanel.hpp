#pragma once

// The new-shareholder form: name, number of shares, the member to link (only
// once members with a sign-in account are known), "Annuler" and "Ajouter"
// (which stops responding while a shareholder is being sent).

#include "Views/Support/FieldFocusFollower.hpp"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace vermix {

class CompanyViewModel;
class GlassPrimaryButton;
class MemberLinkPicker;

class AddShareholderPanel : public QWidget {
    Q_OBJECT

public:
    explicit AddShareholderPanel(CompanyViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* sharesField() const { return m_shares; }
    QWidget* linkBlock() const { return m_linkBlock; }
    MemberLinkPicker* picker() const { return m_picker; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* addButton() const { return m_add; }

private:
    CompanyViewModel& m_vm;
    FieldFocusFollower m_focus;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_shares = nullptr;
    QWidget* m_linkBlock = nullptr;
    MemberLinkPicker* m_picker = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_add = nullptr;
};

} // namespace vermix
