#pragma once

// The company screen's view model: the company record as editable texts with
// who may edit it, edit mode with a snapshot for cancelling, the save, the
// company-register check of the SIRET or SIREN and the copy of its answer into
// the form; then the shareholders: the list, the new-shareholder form, the
// inline edit of one shareholder, removal, and the members a shareholder can
// be linked to (by the member's sign-in account).
//
// Reads are latest-wins per kind. Writes go through runWrite(): the same
// write started again while it is being sent is ignored. Company failures
// show in the banner text (errorMessage), the register's in its own line, the
// shareholders' as toasts. Typed numbers go through the one French reader: a
// capital or head count that does not read refuses the save instead of being
// left out. A refusal asks for the keyboard in the field at fault: form
// "company" with a Field's fieldKey(), "newShareholder" and "editShareholder"
// with "name" or "shares".

// The base class's inline api() needs the whole client type.
#include "Services/APIService.hpp"
#include "Models/AdminModels.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QCoro/QCoroTask>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vermix {

class CompanyViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    // The form's texts, in the record's order.
    enum class Field {
        companyName,
        legalForm,
        siret,
        siren,
        vatNumber,
        rcs,
        address,
        postalCode,
        city,
        country,
        phone,
        companyEmail,
        website,
        capital,
        employeeCount,
    };
    static constexpr std::size_t kFieldCount = 15;

    CompanyViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~CompanyViewModel() override;

    // --- Company record -------------------------------------------------------
    bool isBusy() const;
    bool isSaving() const;
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isEditing() const { return m_isEditing; }
    const QString& field(Field which) const { return m_fields[std::size_t(which)]; }
    void setField(Field which, const QString& text);
    const QString& userRole() const { return m_userRole; }
    // "owner" or "admin" exactly; anything else reads only.
    bool canEdit() const;

    bool isVerifyingSiret() const { return m_isVerifyingSiret; }
    const std::optional<SiretVerificationDto>& siretVerificationResult() const { return m_siretResult; }
    const std::optional<QString>& siretVerificationError() const { return m_siretError; }

    // Reads the record, then the shareholders.
    QCoro::Task<> load();
    void startEdit();
    void cancelEdit();
    QCoro::Task<> save();
    QCoro::Task<> verifySiret();
    void applyVerifiedSiretInfo();

    // --- Shareholders ---------------------------------------------------------
    const std::vector<ShareholderDto>& shareholders() const { return m_shareholders; }
    std::uint64_t shareholdersRevision() const { return m_shareholdersRevision; }
    bool isLoadingShareholders() const { return m_isLoadingShareholders; }
    bool isAddShareholderOpen() const { return m_isAddShareholderOpen; }
    // An add or an edit is being sent (until its reload ends).
    bool isSavingShareholder() const;
    bool isDeletingShareholder(std::int64_t id) const;

    const QString& newShareholderName() const { return m_newShareholderName; }
    void setNewShareholderName(const QString& text);
    const QString& newShareholderShares() const { return m_newShareholderShares; }
    void setNewShareholderShares(const QString& text);
    const std::optional<std::int64_t>& newShareholderLinkedUserId() const { return m_newShareholderLinkedUserId; }
    void setNewShareholderLinkedUserId(std::optional<std::int64_t> authUserId);

    const std::optional<std::int64_t>& editingShareholderId() const { return m_editingShareholderId; }
    const QString& editShareholderName() const { return m_editShareholderName; }
    void setEditShareholderName(const QString& text);
    const QString& editShareholderShares() const { return m_editShareholderShares; }
    void setEditShareholderShares(const QString& text);
    const std::optional<std::int64_t>& editShareholderLinkedUserId() const { return m_editShareholderLinkedUserId; }
    void setEditShareholderLinkedUserId(std::optional<std::int64_t> authUserId);

    // Members with a sign-in account, in the server's order.
    const std::vector<UserItemDto>& teamMembersForLinking() const { return m_teamMembersForLinking; }

    QCoro::Task<> loadShareholders();
    QCoro::Task<> loadTeamMembersForLinking();
    void toggleAddShareholderPanel();
    QCoro::Task<> addShareholder();
    void startEditShareholder(const ShareholderDto& shareholder);
    void cancelEditShareholder();
    QCoro::Task<> saveEditShareholder();
    QCoro::Task<> deleteShareholder(ShareholderDto shareholder);

signals:
    // The server accepted the record; `name` is the company's name it answered.
    void companySaved(const QString& name);

private:
    // The form as a record, or the refusal of a number that does not read.
    struct Form {
        CompanyDto dto;
        std::optional<QString> refusal;
        Field refused = Field::companyName;
    };
    void apply(const CompanyDto& dto);
    Form makeDto() const;
    // The shares typed, or the refusal already shown.
    // `form` names the form in the request for the keyboard.
    std::optional<std::int64_t> checkShareholderForm(const QString& form, const QString& name, const QString& shares);

    bool m_isLoadingCompany = false;
    std::optional<QString> m_errorMessage;
    bool m_isEditing = false;
    std::array<QString, kFieldCount> m_fields;
    QString m_userRole;
    bool m_isVerifyingSiret = false;
    std::optional<SiretVerificationDto> m_siretResult;
    std::optional<QString> m_siretError;
    std::optional<CompanyDto> m_snapshot;

    std::vector<ShareholderDto> m_shareholders;
    std::uint64_t m_shareholdersRevision = 0;
    bool m_isLoadingShareholders = false;
    bool m_isAddShareholderOpen = false;
    QString m_newShareholderName;
    QString m_newShareholderShares;
    std::optional<std::int64_t> m_newShareholderLinkedUserId;
    std::optional<std::int64_t> m_editingShareholderId;
    QString m_editShareholderName;
    QString m_editShareholderShares;
    std::optional<std::int64_t> m_editShareholderLinkedUserId;
    std::vector<UserItemDto> m_teamMembersForLinking;
};

} // namespace vermix
