#pragma once

// Whether the fonts of the system draw a text: the characters of `text`
// that `font`, with every fallback font Qt would take, has no glyph for
// (drawn as an empty box).
//
//     EXPECT_EQ(testing::undrawable(label->text(), label->font()), QString());

#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>

namespace vermix::testing {

inline QString undrawable(const QString& text, const QFont& font)
{
    QString missing;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // Marks that only choose how the character before them looks draw nothing of their own.
        if (c < 0x80 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D)
            continue;
        QTextLayout layout(one, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes())
                if (glyph == 0 && !missing.contains(one))
                    missing += one;
    }
    return missing;
}

} // namespace vermix::testing
