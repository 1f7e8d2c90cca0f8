#pragma once

// The company screen ("Mon entreprise"): the header with the company's
// initial and, for owners and administrators, "Modifier" or "Annuler" and
// "Enregistrer"; the progress row and the red banner; the four field groups
// (text, or fields in edit mode) with the register check under "Identité" in
// edit mode; then the shareholders.

#include "Views/Support/CoalescedRefresh.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vermix {

class AppState;
class CompanyFieldsSection;
class CompanyViewModel;
class GlassPrimaryButton;
class InitialDisc;
class ShareholdersSection;
class SiretVerificationCard;

class CompanyView : public QWidget {
    Q_OBJECT

public:
    explicit CompanyView(CompanyViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    InitialDisc* disc() const { return m_disc; }
    QLabel* subtitle() const { return m_subtitle; }
    GlassPrimaryButton* editButton() const { return m_edit; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* saveButton() const { return m_save; }
    QWidget* progressRow() const { return m_progress; }
    QWidget* banner() const { return m_banner; }
    QLabel* bannerText() const { return m_bannerText; }
    SiretVerificationCard* siretCard() const { return m_siretCard; }
    ShareholdersSection* shareholders() const { return m_shareholders; }
    // The groups in screen order: Identité, Adresse, Contact, Informations complémentaires.
    CompanyFieldsSection* group(int index) const { return m_groups[index]; }

private:
    CompanyViewModel& m_vm;
    FieldFocusFollower m_focus;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    InitialDisc* m_disc = nullptr;
    QLabel* m_subtitle = nullptr;
    GlassPrimaryButton* m_edit = nullptr;
    QWidget* m_editing = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_save = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    CompanyFieldsSection* m_groups[4] = {};
    SiretVerificationCard* m_siretCard = nullptr;
    ShareholdersSection* m_shareholders = nullptr;
};

// The shell's maker of the screen: a saved record also tells the application
// state, so that the sidebar shows the company's new name.
QWidget* hostCompanyScreen(AppState& state, QWidget* parent);

} // namespace vermix
