/*
 * onePagePdf writes the objects one after the other while noting where each begins, because the
 * cross-reference table and startxref at the end need exact byte positions. pdfText prepares the
 * strings drawn by the stream: a raw parenthesis could end its literal too early.
 */
#include "support/FakeServerPdf.hpp"

#include <QString>

#include <cstdio>
#include <vector>

namespace vermix::testing {

std::string onePagePdf(const std::string& contentStream)
{
    // Object numbers come from the position here, starting at 1; references such as "4 0 R" depend
    // on this order.
    const std::vector<std::string> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(contentStream.size()) + " >>\nstream\n" + contentStream + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // One entry more than there are objects: entry 0 heads the list of free ones.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        // The format requires entries of exactly 20 bytes, the space before the newline included.
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string pdfText(std::string_view utf8)
{
    std::string out;
    for (const QChar c : QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))) {
        const char16_t code = c.unicode();
        if (code == u'(' || code == u')' || code == u'\\') {
            out += '\\';
            out += char(code);
        } else if (code == u'\u20ac') {
            out += '\x80'; // the euro sign's place in the Windows encoding
        } else if (code == u'\u202f' || code == u'\u00a0') {
            out += ' ';
        } else if ((code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff)) {
            // In these two ranges the Windows encoding has the same codes as Unicode.
            out += char(code);
        } else {
            out += '?';
        }
    }
    return out;
}

} // namespace vermix::testing
