#pragma once

// The security centre's display texts, independent of the user's locale:
// sizes in decimal Ko/Mo with one decimal, money in whole euros, audit times
// cut to the minute.

#include "Models/AdminModels.hpp"

#include <QString>

namespace vermix::securitytext {

// 1500 → "1.5 Ko", 999999 → "1000.0 Ko", 1000000 → "1.0 Mo".
QString formatBytes(std::int64_t bytes);
// Whole euros: 12500 → "12500 €", -0.4 → "-0 €".
QString money(double amount);
// "2026-03-05T14:22:10Z" → "2026-03-05 14:22"; a shorter text whole.
QString auditTime(const std::string& createdAt);
// "kbis.pdf · 148.2 Ko · SHA-256 96230d4e54…"
QString documentCaption(const SecureDocumentDto& document);
// "auth · POST /api/v1/auth/login"
QString auditCaption(const AuditEventDto& event);
// The compliance score's colour band: 85 and up, 60 to 84, below 60.
enum class ScoreBand { good, fair, poor };
ScoreBand scoreBand(std::int64_t score);

} // namespace vermix::securitytext
