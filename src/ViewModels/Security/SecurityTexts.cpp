/*
 * Turns vault documents, audit events, amounts and scores into short display texts and a colour
 * band, through functions that share no state and depend only on their arguments.
 */
#include "ViewModels/Security/SecurityTexts.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ViewModelSupport.hpp"

namespace vermix::securitytext {

QString formatBytes(std::int64_t bytes)
{
    if (bytes > 999999)
        return qstr(numtext::fixed(double(bytes) / 1000000.0, 1)) + QStringLiteral(" Mo");
    return qstr(numtext::fixed(double(bytes) / 1000.0, 1)) + QStringLiteral(" Ko");
}

QString money(double amount)
{
    return qstr(numtext::noDecimals(amount)) + QStringLiteral(" €");
}

QString auditTime(const std::string& createdAt)
{
    // Sixteen characters are ten of date, a space and five of time. The text is only cut, with no
    // time zone conversion.
    QString text = qstr(createdAt);
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    return text.left(16);
}

QString documentCaption(const SecureDocumentDto& document)
{
    return qstr(document.fileName) + QStringLiteral(" · ") + formatBytes(document.fileSize) + QStringLiteral(" · SHA-256 ")
        + qstr(document.sha256Hex).left(10) + QStringLiteral("…");
}

QString auditCaption(const AuditEventDto& event)
{
    // A missing method or path becomes empty text, while the separators stay.
    return qstr(event.module) + QStringLiteral(" · ") + qstr(event.method.value_or(std::string())) + QLatin1Char(' ')
        + qstr(event.path.value_or(std::string()));
}

ScoreBand scoreBand(std::int64_t score)
{
    // Tested from the top down, so 84 misses the first band and lands in fair.
    if (score >= 85)
        return ScoreBand::good;
    if (score >= 60)
        return ScoreBand::fair;
    return ScoreBand::poor;
}

} // namespace vermix::securitytext
