/*
 * Holds the bank rules in m_rules and keeps them in step with the server's bank-rules endpoint.
 * load() replaces the whole list and uses a token from loads() to drop an answer that a newer load
 * has overtaken. updateRule() and deleteRule() pass runWrite a request and a success step, and the
 * list is edited only in that step. m_revision rises with list and loading changes, but not when
 * the sheet is shown or hidden.
 */
#include "ViewModels/Treasury/BankRulesViewModel.hpp"

#include "Models/ApiModels.hpp"
#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"

namespace vermix {

namespace {

const QString kRulesPath = QStringLiteral("/api/v1/accounting/bank-rules");

QString rulePath(std::int64_t id)
{
    return kRulesPath + QLatin1Char('/') + qstr(numtext::integer(id));
}

// Rule 7 gives "rule-update:7". updateRule() writes under this key and isUpdating() asks about it,
// so both must build it here.
QString updateKey(std::int64_t id)
{
    return QStringLiteral("rule-update:") + qstr(numtext::integer(id));
}

} // namespace

BankRulesViewModel::BankRulesViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

// The counter moves before the notification, so a listener that reads revision() in response finds
// the new number.
void BankRulesViewModel::touch()
{
    ++m_revision;
    notify();
}

void BankRulesViewModel::setSheetShown(bool shown)
{
    // An unchanged value returns early, so setting it twice notifies once.
    if (m_sheetShown == shown)
        return;
    m_sheetShown = shown;
    notify();
}

bool BankRulesViewModel::isUpdating(std::int64_t ruleId) const
{
    return isWriting(updateKey(ruleId));
}

QCoro::Task<> BankRulesViewModel::load()
{
    // The object may be destroyed while the coroutine is suspended. This pointer then turns null,
    // which is the only thing that may be tested after the wait.
    QPointer<BankRulesViewModel> self(this);
    const auto token = loads().begin();
    m_isLoading = true;
    touch();
    auto list = co_await attempt(api().get<std::optional<BankRulesListDto>>(kRulesPath));
    // self comes first because loads() is itself reached through the object. An overtaken load
    // leaves both the list and m_isLoading to the newer one.
    if (!self || !loads().isCurrent(token))
        co_return;
    // The order matters: list.value is read only after ok(), and the inner optional only once it
    // holds an object. An object without a rules array also gives an empty list.
    m_rules = list.ok() && *list.value ? (*list.value)->rules.value_or(std::vector<BankRuleDto> {})
                                       : std::vector<BankRuleDto> {};
    m_isLoading = false;
    touch();
}

QCoro::Task<> BankRulesViewModel::updateRule(BankRuleDto rule)
{
    BankRuleUpdateBody body;
    body.accountNumber = rule.accountNumber;
    body.thirdPartyName = rule.thirdPartyName;
    body.thirdPartyType = rule.thirdPartyType;
    body.isActive = rule.isActive;
    const QString path = rulePath(rule.id);

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Modification impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Règle mise à jour."); };
    // The rule is captured by value because this runs after the answer. If a load has since
    // dropped that id, no element is replaced.
    steps.onSuccess = [this, rule](const EmptyResponse&) {
        for (auto& held : m_rules)
            if (held.id == rule.id) {
                held = rule;
                break;
            }
        ++m_revision;
    };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] {
        return api().put<EmptyResponse>(path, body);
    };
    auto write = runWrite<EmptyResponse>(updateKey(rule.id), std::move(request), std::move(steps));
    co_await std::move(write);
}

QCoro::Task<> BankRulesViewModel::deleteRule(BankRuleDto rule)
{
    const std::int64_t id = rule.id;
    const QString path = rulePath(id);
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Règle supprimée."); };
    steps.onSuccess = [this, id](const EmptyResponse&) {
        std::erase_if(m_rules, [id](const BankRuleDto& held) { return held.id == id; });
        ++m_revision;
    };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path] { return api().del<EmptyResponse>(path); };
    // The prefix differs from the one in updateKey(), so a running deletion does not show up in
    // isUpdating().
    auto write = runWrite<EmptyResponse>(QStringLiteral("rule-delete:") + qstr(numtext::integer(id)), std::move(request),
                                         std::move(steps));
    co_await std::move(write);
}

} // namespace vermix
