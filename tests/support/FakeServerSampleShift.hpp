#pragma once

// How the sample company's fixtures move to the company's day: a fixture
// written for one day and read on another keeps each record where it stood
// before the day it was written for. Dates move by whole days; a month named
// in a text ("mars 2025", "PRLV DGFIP TVA DÉCEMBRE") by whole months; any
// other year ("FA-2025-0048", "Exercice 2025", "fiscal_year": 2025) by whole
// years, so that the fiscal year holding the written-for day is the one
// holding the company's day.

#include <QDate>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vermix::testing {

class SampleShift {
public:
    SampleShift() = default; // moves nothing
    // A fixture written for `writtenFor`, read on `day`.
    SampleShift(const QDate& writtenFor, const QDate& day);
    // Between two "yyyy-MM-dd" days; moves nothing when either does not read.
    SampleShift(std::string_view writtenFor, std::string_view day);

    int days() const { return m_days; }
    int months() const { return m_months; }
    int years() const { return m_years; }
    const QDate& writtenFor() const { return m_from; }
    const QDate& day() const { return m_to; }

    QDate date(const QDate& date) const { return date.addDays(m_days); }
    // A "yyyy-MM-dd" text moved; a text that is not a date stays as it is.
    std::string date(std::string_view text) const;
    // A month (its first day) moved by whole months.
    QDate month(const QDate& firstDay) const { return firstDay.addMonths(m_months); }

    // One text of the sample (a label, a number, a date) moved as a fixture's texts are.
    std::string text(std::string_view text) const;
    // A fixture's JSON moved: every text as text() moves it, and every whole
    // number whose key ends in "year".
    std::string json(std::string_view json) const;

private:
    QDate m_from;
    QDate m_to;
    int m_days = 0;
    int m_months = 0;
    int m_years = 0;
};

// A fixture file as the company reads it on the shift's day (JSON files moved
// by the shift, others as they are); nothing when it cannot be read.
std::optional<std::string> readSample(const std::filesystem::path& file, const SampleShift& shift);

} // namespace vermix::testing
