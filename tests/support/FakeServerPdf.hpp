#pragma once

// The one-page PDFs the fake server hands out: a valid file (catalog, page,
// Helvetica in the Windows encoding as /F1, cross-reference table) around an
// uncompressed content stream.

#include <string>
#include <string_view>

namespace vermix::testing {

// A one-page A4 PDF drawing `contentStream` (PDF text operators; texts made by pdfText).
std::string onePagePdf(const std::string& contentStream);

// A UTF-8 text as the inside of a PDF literal string for /F1: its characters
// in the Windows encoding (one byte each, "?" for those it lacks), with
// parentheses and backslashes escaped.
std::string pdfText(std::string_view utf8);

} // namespace vermix::testing
