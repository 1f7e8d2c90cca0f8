#pragma once

// The one-page PDFs the fake server hands out: a valid file (catalog, page,
// Helvetica as /F1, cross-reference table) around an uncompressed content stream.

#include <string>

namespace vermix::testing {

// A one-page A4 PDF drawing `contentStream` (PDF text operators, ASCII only).
std::string onePagePdf(const std::string& contentStream);

} // namespace vermix::testing
