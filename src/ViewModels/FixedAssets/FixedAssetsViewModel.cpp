/*
 * Drives the fixed-assets screen: it reads the register, categories and summary, keeps the state
 * of the forms and of the one active sheet, and sends the writes. Reads take a token per kind of
 * load, and an answer whose token is no longer current is dropped. Writes validate typed text
 * first where there is any, then go through runWrite() under a key that the is…() queries test,
 * and reload what they changed. After an await, a QPointer tells whether the view model still
 * exists before its members are touched.
 */
#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/FixedAssets/FixedAssetPaths.hpp"
#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <QPointer>

#include <cmath>

namespace vermix {

using namespace fixedassetpaths;

namespace {

const QString kErrorPrefix = QStringLiteral("Erreur : ");
const QString kNameRequired = QStringLiteral("Le nom de l'immobilisation est requis.");
const QString kAcquisitionInvalid = QStringLiteral("La valeur d'acquisition doit être un nombre positif.");
const QString kDurationInvalid = QStringLiteral("La durée d'amortissement doit être un nombre entier positif de mois.");
const QString kOpeningInvalid = QStringLiteral("Le montant des amortissements déjà pratiqués est invalide.");
const QString kDisposeValueInvalid = QStringLiteral("La valeur de cession est invalide.");
const QString kSimDurationInvalid = QStringLiteral("La durée doit être un nombre entier positif de mois.");

QString idText(std::int64_t id)
{
    return QString::fromStdString(numtext::integer(id));
}

// Joins operation and id, for example "line:42", so that writes on different rows are tracked
// apart and a row can ask about its own write. The matching query must build its key with the same
// operation word.
QString writeKey(const char* operation, std::int64_t id)
{
    return QString::fromLatin1(operation) + QLatin1Char(':') + idText(id);
}

// Spaces, tabs and other blanks go; line breaks stay, as the name is sent.
QString trimBlanks(const QString& text)
{
    // Works on both ends only, so inner blanks stay. A line break stops the scan: in "  Camion \n"
    // the two leading spaces go, but the space before the break stays because the break is the
    // last character.
    const auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A whole number of months; none when empty or not a whole number.
std::optional<std::int64_t> readWhole(const QString& text)
{
    const TypedNumber typed = readTypedWhole(text);
    if (!typed.value)
        return std::nullopt;
    return std::int64_t(*typed.value);
}

// An optional field: empty text reads as `fallback`.
TypedNumber orFallback(TypedNumber typed, double fallback)
{
    // Only empty text is replaced; invalid text keeps its flag, so callers can still refuse it.
    // Once they have done so they read the value directly, relying on a field that is neither
    // empty nor invalid to carry one.
    if (typed.empty)
        typed.value = fallback;
    return typed;
}

std::string twoDecimals(double value)
{
    return numtext::twoDecimals(value);
}

} // namespace

// Combines the kind with the record's id for the two sheets that show one asset, so the disposal
// sheets of assets 7 and 8 give "dispose-7" and "dispose-8". A sheet without its record falls back
// to id 0.
QString FixedAssetSheet::id() const
{
    switch (kind) {
    case Kind::dispose: return QStringLiteral("dispose-") + idText(asset ? asset->id : 0);
    case Kind::detail: return QStringLiteral("detail-") + idText(detail ? detail->asset.id : 0);
    case Kind::form: return QStringLiteral("form");
    case Kind::inventory: return QStringLiteral("inventory");
    case Kind::taxAnnex: return QStringLiteral("taxAnnex");
    case Kind::simulator: return QStringLiteral("simulator");
    }
    return {};
}

// Checks the fields in a fixed order and stops at the first failure, returning its message and
// field key with no body. The body is set only at the end, so callers can take its presence as
// proof that the checks passed. It reads the given fields alone and changes no view model state.
AssetFormReading readAssetForm(const AssetFormFields& form)
{
    AssetFormReading out;
    const QString name = trimBlanks(form.name);
    if (name.isEmpty()) {
        out.error = kNameRequired;
        out.field = QStringLiteral("name");
        return out;
    }
    const TypedNumber acquisition = readTypedAmount(form.acquisitionValueHt);
    // Empty or unreadable text has no value and is refused here along with zero and negative
    // amounts.
    if (!acquisition.value || *acquisition.value <= 0) {
        out.error = kAcquisitionInvalid;
        out.field = QStringLiteral("acquisitionValueHt");
        return out;
    }
    std::optional<std::int64_t> months;
    // The duration counts only for a depreciable asset. Otherwise its text is not even read, so
    // leftover text in the field cannot block the save, and the body carries no months.
    if (form.isDepreciable) {
        months = fixedassettext::durationMonths(form.durationMonths);
        if (!months) {
            out.error = kDurationInvalid;
            out.field = QStringLiteral("durationMonths");
            return out;
        }
    }
    // The residual value is optional: an empty field means 0, and only unreadable text is refused.
    const TypedNumber residual = orFallback(readTypedAmount(form.residualValue), 0);
    if (residual.invalid) {
        out.error = invalidFieldMessage(QStringLiteral("Valeur résiduelle (€)"), residual);
        out.field = QStringLiteral("residualValue");
        return out;
    }
    std::optional<double> opening;
    if (form.hasOpening) {
        const TypedNumber amount = readTypedAmount(form.openingAmount);
        // Zero is accepted, unlike for the acquisition value, but an empty field is refused: once
        // the opening option is on, an amount has to be typed.
        if (!amount.value || *amount.value < 0) {
            out.error = kOpeningInvalid;
            out.field = QStringLiteral("openingAmount");
            return out;
        }
        opening = *amount.value;
    }

    FixedAssetBody body;
    body.name = stdstr(name);
    body.category = stdstr(form.category);
    if (!form.supplierName.isEmpty())
        body.supplierName = stdstr(form.supplierName);
    body.acquisitionDate = stdstr(form.acquisitionDate);
    body.putInServiceDate = stdstr(form.putInServiceDate);
    body.acquisitionValueHt = *acquisition.value;
    body.residualValue = *residual.value;
    body.durationMonths = months;
    body.method = stdstr(form.method);
    body.isDepreciable = form.isDepreciable;
    // The opening amount and its date go together. Without the option neither is set, even though
    // the form holds a prefilled opening date.
    if (opening) {
        body.openingAccumulatedDepreciation = opening;
        body.openingDate = stdstr(form.openingDate);
    }
    body.status = form.isInProgress ? "in_progress" : "in_service";
    body.parentAssetId = form.parentAssetId;
    if (!form.notes.isEmpty())
        body.notes = stdstr(form.notes);
    out.body = std::move(body);
    return out;
}

// Builds semicolon-separated text: the header, one line per category in the given order, then the
// totals, with no line break after the last line.
QString taxAnnexText(const FixedAssetTaxAnnexDto& annex)
{
    // Serves both the rows and the totals, which share these member names. The nine values must
    // keep the order of the header's columns after "Catégorie". Each brings its own leading
    // semicolon, so the caller puts the label in front without one.
    const auto amounts = [](const auto& r) {
        QString line;
        for (const double v : {r.grossValueStart, r.increases, r.decreases, r.grossValueEnd, r.depreciationStart,
                               r.dotations, r.depreciationDecreases, r.depreciationEnd, r.netValueEnd})
            line += QLatin1Char(';') + QString::fromStdString(numtext::shortest(v));
        return line;
    };
    QStringList lines;
    lines << QStringLiteral("Catégorie;VB début;Augmentations;Diminutions;VB fin;Amort. début;Dotations;"
                            "Diminutions amort.;Amort. fin;VNC fin");
    for (const auto& row : annex.rows)
        lines << qstr(row.categoryLabel) + amounts(row);
    lines << QStringLiteral("TOTAL") + amounts(annex.totals);
    return lines.join(QLatin1Char('\n'));
}

// ---- Life ------------------------------------------------------------------------------------

FixedAssetsViewModel::FixedAssetsViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_today([] { return QDate::currentDate(); })
{
    // Needs m_today, which the initialiser list has already set; calling an empty std::function
    // would throw.
    resetFormDefaults();
    m_taxAnnexYear = currentYear();
}

FixedAssetsViewModel::~FixedAssetsViewModel() = default;

void FixedAssetsViewModel::resetFormDefaults()
{
    const QString today = todayText();
    m_form.acquisitionDate = today;
    m_form.putInServiceDate = today;
    m_form.openingDate = today;
    m_dispose.date = today;
}

// Replaces the source of the current date, then computes again what was derived from the old one.
// This overwrites the dates already in the asset and disposal forms as well as the annex year, so
// call it before the user starts typing.
void FixedAssetsViewModel::setToday(Today today)
{
    m_today = std::move(today);
    resetFormDefaults();
    m_taxAnnexYear = currentYear();
    notify();
}

QString FixedAssetsViewModel::todayText() const
{
    return wireDate(m_today());
}

int FixedAssetsViewModel::currentYear() const
{
    return m_today().year();
}

// Searches depth first: an asset is compared before its components, at any nesting level. The
// pointer leads into m_assets and is valid only until load() or reload() replaces that list, so
// use it at once and do not keep it across an await.
const FixedAssetDto* FixedAssetsViewModel::findAsset(std::int64_t id) const
{
    // A std::function because the lambda calls itself by name, which an auto variable could not do
    // inside its own initialiser. The captures by reference are fine as the search ends before
    // this method returns.
    const std::function<const FixedAssetDto*(const std::vector<FixedAssetDto>&)> search =
        [&](const std::vector<FixedAssetDto>& list) -> const FixedAssetDto* {
        for (const auto& asset : list) {
            if (asset.id == id)
                return &asset;
            if (const auto* inner = search(asset.components))
                return inner;
        }
        return nullptr;
    };
    return search(m_assets);
}

void FixedAssetsViewModel::setActiveSheet(std::optional<FixedAssetSheet> sheet)
{
    m_activeSheet = std::move(sheet);
    notify();
}

// ---- Register ----------------------------------------------------------------------------------

QCoro::Task<> FixedAssetsViewModel::load()
{
    // Full load of the screen, with busy flag and error message. Unlike reload(), it also reads
    // the categories, and it reports failure in m_errorMessage instead of a toast.
    QPointer<FixedAssetsViewModel> self(this);
    const auto token = loads().begin(kRegisterLoad);
    m_isBusy = true;
    m_errorMessage.reset();
    notify();

    // The three reads start together; their answers are taken in a fixed order.
    auto categoriesRead = attempt(api().get<std::vector<FixedAssetCategoryDto>>(kCategories));
    auto assetsRead = attempt(api().get<std::vector<FixedAssetDto>>(kRegister));
    auto summaryRead = attempt(api().get<FixedAssetSummaryDto>(kSummary));
    auto categories = co_await std::move(categoriesRead);
    auto assets = co_await std::move(assetsRead);
    auto summary = co_await std::move(summaryRead);
    // The self test comes first because loads() belongs to this object. A load that is no longer
    // current leaves without clearing m_isBusy, which by then belongs to the load that took over.
    if (!self || !loads().isCurrent(token, kRegisterLoad))
        co_return;

    // A failed read is reported; what the others brought is still shown.
    QString failure;
    // One message is kept for the three reads, the first failure in the order categories,
    // register, summary. A failed read leaves its previous data in place, and the revision
    // counters move only when new data arrives.
    if (categories.ok())
        m_categories = std::move(*categories.value);
    else
        failure = categories.error;
    if (assets.ok()) {
        m_assets = std::move(*assets.value);
        ++m_assetsRevision;
    } else if (failure.isEmpty()) {
        failure = assets.error;
    }
    if (summary.ok()) {
        m_summary = std::move(*summary.value);
        ++m_summaryRevision;
    } else if (failure.isEmpty()) {
        failure = summary.error;
    }
    if (!categories.ok() || !assets.ok() || !summary.ok())
        m_errorMessage = QStringLiteral("Impossible de charger les immobilisations : ") + failure;
    m_isBusy = false;
    notify();
}

QCoro::Task<> FixedAssetsViewModel::reload()
{
    // Quiet refresh after a write: it leaves m_isBusy and m_errorMessage alone and reports failure
    // as a toast. Its token has its own key, separate from the one load() uses.
    QPointer<FixedAssetsViewModel> self(this);
    const auto token = loads().begin(kReloadLoad);
    auto assetsRead = attempt(api().get<std::vector<FixedAssetDto>>(kRegister));
    auto summaryRead = attempt(api().get<FixedAssetSummaryDto>(kSummary));
    auto assets = co_await std::move(assetsRead);
    auto summary = co_await std::move(summaryRead);
    if (!self || !loads().isCurrent(token, kReloadLoad))
        co_return;
    if (assets.ok()) {
        m_assets = std::move(*assets.value);
        ++m_assetsRevision;
    }
    if (summary.ok()) {
        m_summary = std::move(*summary.value);
        ++m_summaryRevision;
    }
    // If both reads fail, the toast shows the register's error; a single success has still been
    // stored above.
    if (!assets.ok() || !summary.ok())
        showToast(QStringLiteral("Erreur de rafraîchissement : ") + (assets.ok() ? summary.error : assets.error),
                  ToastType::error);
    notify();
}

// ---- Detail ------------------------------------------------------------------------------------

QCoro::Task<> FixedAssetsViewModel::loadDetail(std::int64_t assetId)
{
    // Fetches one asset's detail and, on success, makes the detail sheet the active one. On
    // failure the former detail and sheet stay as they were and a toast tells why.
    QPointer<FixedAssetsViewModel> self(this);
    const auto token = loads().begin(kDetailLoad);
    m_isLoadingDetail = true;
    notify();
    auto result = co_await attempt(api().get<FixedAssetDetailDto>(kAsset + idText(assetId)));
    if (!self || !loads().isCurrent(token, kDetailLoad))
        co_return;
    if (result.ok()) {
        // Copied here and moved into the sheet a few lines below. The copy must come first, since
        // after the move the result no longer holds the detail.
        m_detail = *result.value;
        ++m_detailRevision;
        FixedAssetSheet sheet = FixedAssetSheet::of(FixedAssetSheet::Kind::detail);
        sheet.detail = std::move(*result.value);
        m_activeSheet = std::move(sheet);
    } else {
        showToast(QStringLiteral("Impossible de charger le détail : ") + result.error, ToastType::error);
    }
    m_isLoadingDetail = false;
    notify();
}

void FixedAssetsViewModel::closeDetail()
{
    // Clearing m_detail as well as the sheet matters: reloadDetailOf() and postYear() take a
    // present m_detail as the sign that a detail should be loaded again, which would bring the
    // sheet back.
    m_detail.reset();
    m_activeSheet.reset();
    notify();
}

QCoro::Task<> FixedAssetsViewModel::reloadDetailOf(std::int64_t assetId)
{
    // Does nothing unless this asset's detail is the one held, so a write on another asset does
    // not open a detail sheet.
    if (m_detail && m_detail->asset.id == assetId)
        co_await loadDetail(assetId);
}

bool FixedAssetsViewModel::isPostingLine(std::int64_t lineId) const
{
    return isWriting(writeKey("line", lineId));
}

// Posts one depreciation line of the asset whose detail is held, and does nothing without a
// detail. The line is taken by value because the reload replaces m_detail, which would leave a
// reference into its lines dangling.
QCoro::Task<> FixedAssetsViewModel::postLine(FixedAssetLineDto line)
{
    if (!m_detail)
        co_return;
    // Fixed before the write, so that the path and the reload stay on the same asset even if
    // m_detail changes while the request runs.
    const std::int64_t assetId = m_detail->asset.id;
    const QString path = kAsset + idText(assetId) + QStringLiteral("/lines/") + idText(line.id) + QStringLiteral("/post");
    WriteRequest<EmptyResponse> request = [this, path] { return api().post<EmptyResponse>(path, EmptyResponse {}); };
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = kErrorPrefix;
    steps.toastBeforeReload = true;
    steps.successMessage = [year = line.fiscalYear](const EmptyResponse&) {
        return QStringLiteral("Dotation ") + idText(year) + QStringLiteral(" comptabilisée.");
    };
    steps.reload = [this, assetId]() -> QCoro::Task<> {
        // Taken before the first await, as the view model may be destroyed during it; the captured
        // this would then dangle. The detail is refreshed first, then the register and summary
        // behind it.
        QPointer<FixedAssetsViewModel> self(this);
        co_await loadDetail(assetId);
        if (self)
            co_await reload();
    };
    co_await runWrite<EmptyResponse>(writeKey("line", line.id), request, steps);
}

bool FixedAssetsViewModel::isPuttingInService(std::int64_t assetId) const
{
    return isWriting(writeKey("service", assetId));
}

// Sends the chosen date for one asset. Afterwards the register is reloaded in any case, the detail
// only if it is this asset's.
QCoro::Task<> FixedAssetsViewModel::putInService(FixedAssetDto asset, QString date)
{
    const QString path = kAsset + idText(asset.id) + QStringLiteral("/put-in-service");
    FixedAssetPutInServiceBody body {stdstr(date)};
    WriteRequest<FixedAssetDetailDto> request = [this, path, body] {
        return api().post<FixedAssetDetailDto>(path, body);
    };
    WriteSteps<FixedAssetDetailDto> steps;
    steps.failurePrefix = kErrorPrefix;
    steps.toastBeforeReload = true;
    steps.successMessage = [name = qstr(asset.name)](const FixedAssetDetailDto&) {
        return name + QStringLiteral(" mise en service.");
    };
    steps.reload = [this, id = asset.id]() -> QCoro::Task<> {
        QPointer<FixedAssetsViewModel> self(this);
        co_await reload();
        if (self)
            co_await reloadDetailOf(id);
    };
    co_await runWrite<FixedAssetDetailDto>(writeKey("service", asset.id), request, steps);
}

// ---- Asset form --------------------------------------------------------------------------------

void FixedAssetsViewModel::editForm(const std::function<void(AssetFormFields&)>& change)
{
    change(m_form);
    notify();
}

void FixedAssetsViewModel::chooseFormCategory(const QString& key)
{
    m_form.category = key;
    applyCategoryDefaults();
    // Needed even though applyCategoryDefaults() notifies: that call stays silent while editing or
    // for an unknown key, yet the category itself has changed.
    notify();
}

bool FixedAssetsViewModel::isSaving() const
{
    return isWriting(QStringLiteral("save"));
}

// Starts from a fresh set of fields, which drops any earlier editing id or parent. The first
// category supplies duration, method and depreciable flag; while no categories are loaded, the
// form starts with "autre", 60 months, linear and depreciable.
void FixedAssetsViewModel::openAddForm()
{
    const FixedAssetCategoryDto* first = m_categories.empty() ? nullptr : &m_categories.front();
    AssetFormFields form;
    form.category = first ? qstr(first->key) : QStringLiteral("autre");
    form.acquisitionDate = todayText();
    form.putInServiceDate = todayText();
    form.residualValue = QStringLiteral("0");
    form.durationMonths = first ? idText(first->defaultDurationMonths) : QStringLiteral("60");
    form.method = first ? qstr(first->defaultMethod) : QStringLiteral("linear");
    form.isDepreciable = first ? first->defaultIsDepreciable : true;
    form.openingDate = todayText();
    m_form = std::move(form);
    m_activeSheet = FixedAssetSheet::of(FixedAssetSheet::Kind::form);
    notify();
}

void FixedAssetsViewModel::openAddComponentForm(const FixedAssetDto& parent)
{
    // Must come first: it replaces the whole form, so a parent set earlier would be lost. The
    // parent's category then takes the place of the first one, together with its defaults.
    openAddForm();
    m_form.parentAssetId = parent.id;
    m_form.parentAssetName = qstr(parent.name);
    m_form.category = qstr(parent.category);
    applyCategoryDefaults();
    notify();
}

void FixedAssetsViewModel::applyCategoryDefaults()
{
    // An existing asset keeps its own duration, method and depreciable flag when its category
    // changes; the defaults are for new assets only. A key that no loaded category has leaves the
    // fields as they are.
    if (m_form.editingAssetId)
        return;
    for (const auto& category : m_categories) {
        if (qstr(category.key) != m_form.category)
            continue;
        m_form.durationMonths = idText(category.defaultDurationMonths);
        m_form.method = qstr(category.defaultMethod);
        m_form.isDepreciable = category.defaultIsDepreciable;
        notify();
        return;
    }
}

// Fills the form from the record. The editing id set here is what makes saveAsset() send a PUT to
// this asset instead of creating one, and what keeps category defaults from overwriting its
// values.
void FixedAssetsViewModel::openEditForm(const FixedAssetDto& asset)
{
    AssetFormFields form;
    form.editingAssetId = asset.id;
    form.name = qstr(asset.name);
    form.category = qstr(asset.category);
    form.supplierName = qstr(asset.supplierName.value_or(""));
    form.acquisitionDate = qstr(asset.acquisitionDate);
    form.putInServiceDate = qstr(asset.putInServiceDate);
    form.acquisitionValueHt = qstr(twoDecimals(asset.acquisitionValueHt));
    form.residualValue = qstr(twoDecimals(asset.residualValue));
    form.durationMonths = idText(asset.durationMonths);
    form.method = qstr(asset.method);
    form.isDepreciable = asset.isDepreciable;
    form.notes = qstr(asset.notes.value_or(""));
    form.hasOpening = asset.openingDate.has_value();
    form.openingDate = asset.openingDate ? qstr(*asset.openingDate) : todayText();
    form.openingAmount = asset.openingAccumulatedDepreciation
        ? qstr(twoDecimals(*asset.openingAccumulatedDepreciation)) : QString();
    form.isInProgress = asset.status == "in_progress";
    form.parentAssetId = asset.parentAssetId;
    // The record does not carry its parent's name: the register does.
    if (asset.parentAssetId)
        if (const auto* parent = findAsset(*asset.parentAssetId))
            form.parentAssetName = qstr(parent->name);
    m_form = std::move(form);
    m_activeSheet = FixedAssetSheet::of(FixedAssetSheet::Kind::form);
    notify();
}

// Creates or updates an asset from the form. A second call while a save runs is ignored, and a
// form that cannot be read is refused on its field before any request is made.
QCoro::Task<> FixedAssetsViewModel::saveAsset()
{
    if (isSaving())
        co_return;
    AssetFormReading reading = readAssetForm(m_form);
    if (!reading.body) {
        refuseField(QStringLiteral("asset"), reading.field, reading.error);
        co_return;
    }
    const std::optional<std::int64_t> editing = m_form.editingAssetId;
    const QString name = qstr(reading.body->name);
    // The editing id and the body are captured by value: fields edited while the request runs
    // change neither the target nor the data sent.
    WriteRequest<FixedAssetDetailDto> request = [this, editing, body = *reading.body] {
        if (editing)
            return api().put<FixedAssetDetailDto>(kAsset + idText(*editing), body);
        return api().post<FixedAssetDetailDto>(kRegister, body);
    };
    WriteSteps<FixedAssetDetailDto> steps;
    steps.failurePrefix = kErrorPrefix;
    steps.toastBeforeReload = true;
    steps.successMessage = [editing, name](const FixedAssetDetailDto&) {
        return editing ? QStringLiteral("Immobilisation mise à jour.") : name + QStringLiteral(" ajoutée aux immobilisations.");
    };
    steps.onSuccess = [this](const FixedAssetDetailDto&) {
        // Closes the sheet only if it is still the form, so that another sheet opened during the
        // save is not closed by its answer.
        if (m_activeSheet && m_activeSheet->kind == FixedAssetSheet::Kind::form)
            m_activeSheet.reset();
    };
    steps.reload = [this] { return reload(); };
    co_await runWrite<FixedAssetDetailDto>(QStringLiteral("save"), request, steps);
}

bool FixedAssetsViewModel::isDeleting(std::int64_t assetId) const
{
    return isWriting(writeKey("delete", assetId));
}

QCoro::Task<> FixedAssetsViewModel::deleteAsset(FixedAssetDto asset)
{
    const QString path = kAsset + idText(asset.id);
    WriteRequest<EmptyResponse> request = [this, path] { return api().del<EmptyResponse>(path); };
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = kErrorPrefix;
    steps.toastBeforeReload = true;
    steps.successMessage = [name = qstr(asset.name)](const EmptyResponse&) { return name + QStringLiteral(" supprimée."); };
    steps.reload = [this] { return reload(); };
    co_await runWrite<EmptyResponse>(writeKey("delete", asset.id), request, steps);
}

bool FixedAssetsViewModel::isChangingAsset(std::int64_t assetId) const
{
    // A disposal runs under the single key "dispose" with no asset id in it, so m_disposingAssetId
    // tells which asset it concerns; the other two writes carry the id in their key.
    return isDeleting(assetId) || isPuttingInService(assetId) || (isDisposing() && m_disposingAssetId == assetId);
}

// ---- Disposal ----------------------------------------------------------------------------------

void FixedAssetsViewModel::editDispose(const std::function<void(DisposeFields&)>& change)
{
    change(m_dispose);
    notify();
}

bool FixedAssetsViewModel::isDisposing() const
{
    return isWriting(QStringLiteral("dispose"));
}

void FixedAssetsViewModel::openDisposeForm(const FixedAssetDto& asset)
{
    // confirmDispose() acts on this copy, while the sheet gets its own. The fields restart at
    // today's date, no value and a rate of 20, so nothing is left from an earlier disposal.
    m_disposeAsset = asset;
    m_dispose = DisposeFields {todayText(), QString(), QStringLiteral("20")};
    FixedAssetSheet sheet = FixedAssetSheet::of(FixedAssetSheet::Kind::dispose);
    sheet.asset = asset;
    m_activeSheet = std::move(sheet);
    notify();
}

void FixedAssetsViewModel::cancelDispose()
{
    m_disposeAsset.reset();
    m_activeSheet.reset();
    notify();
}

// Validates the disposal fields and sends them for the asset chosen in openDisposeForm(). It does
// nothing when no asset is chosen or a disposal is already running.
QCoro::Task<> FixedAssetsViewModel::confirmDispose()
{
    if (!m_disposeAsset || isDisposing())
        co_return;
    const TypedNumber value = readTypedAmount(m_dispose.value);
    // Zero is a valid disposal value, but the field cannot stay empty. An empty tax rate, in
    // contrast, is read as 0 below.
    if (!value.value || *value.value < 0) {
        refuseField(QStringLiteral("dispose"), QStringLiteral("value"), kDisposeValueInvalid);
        co_return;
    }
    const TypedNumber rate = orFallback(readTypedRate(m_dispose.vatRate), 0);
    if (rate.invalid) {
        refuseField(QStringLiteral("dispose"), QStringLiteral("vatRate"),
                    invalidFieldMessage(QStringLiteral("Taux de TVA (%)"), rate));
        co_return;
    }
    // Copied because onSuccess resets m_disposeAsset, while the path, the message and the reload
    // still need this asset.
    const FixedAssetDto asset = *m_disposeAsset;
    FixedAssetDisposeBody body {stdstr(m_dispose.date), *value.value, *rate.value};
    const QString path = kAsset + idText(asset.id) + QStringLiteral("/dispose");
    WriteRequest<FixedAssetDisposeResultDto> request = [this, path, body] {
        return api().post<FixedAssetDisposeResultDto>(path, body);
    };
    WriteSteps<FixedAssetDisposeResultDto> steps;
    steps.failurePrefix = kErrorPrefix;
    steps.toastBeforeReload = true;
    steps.successMessage = [name = qstr(asset.name)](const FixedAssetDisposeResultDto& result) {
        // The sign picks the word and fabs() drops it from the amount: a result of -250 reads
        // "moins-value de 250.00 €". Exactly zero counts as "plus-value".
        return name + QStringLiteral(" cédée · ")
            + (result.gainLoss >= 0 ? QStringLiteral("plus-value") : QStringLiteral("moins-value"))
            + QStringLiteral(" de ") + qstr(twoDecimals(std::fabs(result.gainLoss))) + QStringLiteral(" €");
    };
    steps.onSuccess = [this](const FixedAssetDisposeResultDto&) {
        m_disposeAsset.reset();
        m_activeSheet.reset();
    };
    steps.reload = [this, id = asset.id]() -> QCoro::Task<> {
        QPointer<FixedAssetsViewModel> self(this);
        co_await reload();
        if (self)
            co_await reloadDetailOf(id);
    };
    QPointer<FixedAssetsViewModel> self(this);
    // Set before the write starts, because isChangingAsset() needs both the running write and this
    // id. It is cleared after runWrite() returns, on success or failure, provided the view model
    // still exists.
    m_disposingAssetId = asset.id;
    co_await runWrite<FixedAssetDisposeResultDto>(QStringLiteral("dispose"), request, steps);
    if (self)
        m_disposingAssetId.reset();
}

// ---- Year posting ------------------------------------------------------------------------------

bool FixedAssetsViewModel::isPostingYear() const
{
    return isWriting(QStringLiteral("year"));
}

// Posts the depreciation of a whole year in one request, tracked under one key whatever the year.
// The server's count goes into the message, for example "3 dotation(s) 2025 comptabilisée(s)."
QCoro::Task<> FixedAssetsViewModel::postYear(int year)
{
    const QString path = kPostYear + idText(year);
    WriteRequest<FixedAssetPostYearResultDto> request = [this, path] {
        return api().post<FixedAssetPostYearResultDto>(path, EmptyResponse {});
    };
    WriteSteps<FixedAssetPostYearResultDto> steps;
    steps.failurePrefix = kErrorPrefix;
    steps.toastBeforeReload = true;
    steps.successMessage = [year](const FixedAssetPostYearResultDto& result) {
        return idText(result.postedCount) + QStringLiteral(" dotation(s) ") + idText(year)
            + QStringLiteral(" comptabilisée(s).");
    };
    steps.reload = [this]() -> QCoro::Task<> {
        QPointer<FixedAssetsViewModel> self(this);
        co_await reload();
        // m_detail is tested after the register reload, not before the write, since the user may
        // have closed or changed the detail meanwhile. The detail held now is the one refreshed.
        if (self && m_detail)
            co_await loadDetail(m_detail->asset.id);
    };
    co_await runWrite<FixedAssetPostYearResultDto>(QStringLiteral("year"), request, steps);
}

// ---- Inventory ---------------------------------------------------------------------------------

QCoro::Task<> FixedAssetsViewModel::loadInventory()
{
    // Reads the inventory list without opening its sheet, so that checkInventory() can refresh the
    // list in place. On failure the earlier items stay and a toast is shown.
    QPointer<FixedAssetsViewModel> self(this);
    const auto token = loads().begin(kInventoryLoad);
    m_isLoadingInventory = true;
    notify();
    auto result = co_await attempt(api().get<std::vector<FixedAssetInventoryItemDto>>(kInventory));
    if (!self || !loads().isCurrent(token, kInventoryLoad))
        co_return;
    if (result.ok()) {
        m_inventoryItems = std::move(*result.value);
        ++m_inventoryRevision;
    }
    else
        showToast(QStringLiteral("Impossible de charger l'inventaire : ") + result.error, ToastType::error);
    m_isLoadingInventory = false;
    notify();
}

QCoro::Task<> FixedAssetsViewModel::openInventorySheet()
{
    QPointer<FixedAssetsViewModel> self(this);
    // Awaited first, so that the sheet appears with the list already read. It opens after a failed
    // read too, then showing whatever items were held before.
    co_await loadInventory();
    if (self)
        setActiveSheet(FixedAssetSheet::of(FixedAssetSheet::Kind::inventory));
}

bool FixedAssetsViewModel::isCheckingInventory(std::int64_t itemId) const
{
    return isWriting(writeKey("inventory", itemId));
}

// Records the given status for one item with today's date. The item is taken by value, since the
// reload replaces the list it may come from.
QCoro::Task<> FixedAssetsViewModel::checkInventory(FixedAssetInventoryItemDto item, QString status)
{
    const QString path = kAsset + idText(item.id) + QStringLiteral("/inventory");
    FixedAssetInventoryCheckBody body {stdstr(status), stdstr(todayText())};
    WriteRequest<EmptyResponse> request = [this, path, body] { return api().put<EmptyResponse>(path, body); };
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = kErrorPrefix;
    steps.toastBeforeReload = true;
    steps.successMessage = [name = qstr(item.name)](const EmptyResponse&) { return name + QStringLiteral(" pointée."); };
    // The register's summary counts the missing assets in its alerts: the
    // screen under the sheet follows the check too.
    steps.reload = [this]() -> QCoro::Task<> {
        QPointer<FixedAssetsViewModel> self(this);
        co_await loadInventory();
        if (self)
            co_await reload();
    };
    co_await runWrite<EmptyResponse>(writeKey("inventory", item.id), request, steps);
}

// ---- Tax annex ---------------------------------------------------------------------------------

QCoro::Task<> FixedAssetsViewModel::openTaxAnnexSheet()
{
    QPointer<FixedAssetsViewModel> self(this);
    // Starts from the last year asked for, which is the current year until another is chosen. As
    // with the inventory, the sheet opens once the read has ended, whether it succeeded or not.
    co_await loadTaxAnnex(m_taxAnnexYear);
    if (self)
        setActiveSheet(FixedAssetSheet::of(FixedAssetSheet::Kind::taxAnnex));
}

QCoro::Task<> FixedAssetsViewModel::loadTaxAnnex(int year)
{
    // Checked before a token is taken, so a year out of range neither displaces a read in progress
    // nor changes m_taxAnnexYear.
    if (year < kFirstAnnexYear || year > kLastAnnexYear) {
        showToast(QStringLiteral("Année invalide : choisissez une année entre ") + idText(kFirstAnnexYear)
                      + QStringLiteral(" et ") + idText(kLastAnnexYear) + QLatin1Char('.'),
                  ToastType::error);
        co_return;
    }
    QPointer<FixedAssetsViewModel> self(this);
    const auto token = loads().begin(kAnnexLoad);
    m_isLoadingTaxAnnex = true;
    m_taxAnnexYear = year;
    notify();
    auto result = co_await attempt(
        api().get<std::optional<FixedAssetTaxAnnexDto>>(kTaxAnnex + QStringLiteral("?year=") + idText(year)));
    if (!self || !loads().isCurrent(token, kAnnexLoad))
        co_return;
    if (result.ok()) {
        // The answer is itself optional: a successful read can bring no annex, which empties
        // m_taxAnnex and makes taxAnnexCsv() return an empty text. After a failure, an annex
        // already held for the same year is kept.
        m_taxAnnex = std::move(*result.value);
        ++m_taxAnnexRevision;
    } else {
        showToast(QStringLiteral("Impossible de charger l'annexe fiscale : ") + result.error, ToastType::error);
        // Another year's annex must not pass for this one's (nor be copied as it).
        if (m_taxAnnex && m_taxAnnex->year != year) {
            m_taxAnnex.reset();
            ++m_taxAnnexRevision;
        }
    }
    m_isLoadingTaxAnnex = false;
    notify();
}

QString FixedAssetsViewModel::taxAnnexCsv() const
{
    return m_taxAnnex ? taxAnnexText(*m_taxAnnex) : QString();
}

// ---- Simulator ---------------------------------------------------------------------------------

void FixedAssetsViewModel::editSimulator(const std::function<void(SimulatorFields&)>& change)
{
    change(m_sim);
    notify();
}

QCoro::Task<> FixedAssetsViewModel::simulate()
{
    // One simulation at a time, so no load token is needed to sort out late answers. The flag is
    // raised only after the checks below, so a refused field cannot leave it set.
    if (m_isSimulating)
        co_return;
    const TypedNumber acquisition = readTypedAmount(m_sim.acquisitionValue);
    if (!acquisition.value || *acquisition.value <= 0) {
        refuseField(QStringLiteral("simulator"), QStringLiteral("acquisitionValue"), kAcquisitionInvalid);
        co_return;
    }
    const auto months = readWhole(m_sim.durationMonths);
    // readWhole() lets zero and negative numbers through, so the lower bound is tested here.
    if (!months || *months < 1) {
        refuseField(QStringLiteral("simulator"), QStringLiteral("durationMonths"), kSimDurationInvalid);
        co_return;
    }
    const TypedNumber residual = orFallback(readTypedAmount(m_sim.residualValue), 0);
    if (residual.invalid) {
        refuseField(QStringLiteral("simulator"), QStringLiteral("residualValue"),
                    invalidFieldMessage(QStringLiteral("Valeur résiduelle (€)"), residual));
        co_return;
    }
    // An empty tax rate means 25, whereas an empty residual value means 0.
    const TypedNumber rate = orFallback(readTypedRate(m_sim.taxRate), 25);
    if (rate.invalid) {
        refuseField(QStringLiteral("simulator"), QStringLiteral("taxRate"),
                    invalidFieldMessage(QStringLiteral("Taux IS (%)"), rate));
        co_return;
    }
    QPointer<FixedAssetsViewModel> self(this);
    m_isSimulating = true;
    notify();
    FixedAssetSimulateBody body {*acquisition.value, *residual.value, *months, *rate.value};
    auto result = co_await attempt(api().post<std::optional<FixedAssetSimulateResponseDto>>(kSimulate, body));
    if (!self)
        co_return;
    // Success replaces the former result, possibly with none as the answer is optional. A failure
    // keeps the former result and shows a toast; either way the flag is then cleared so that the
    // next simulation can start.
    if (result.ok()) {
        m_simulateResult = std::move(*result.value);
        ++m_simulateRevision;
    }
    else
        showToast(kErrorPrefix + result.error, ToastType::error);
    m_isSimulating = false;
    notify();
}

} // namespace vermix
