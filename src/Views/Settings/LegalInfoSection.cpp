/*
 * Builds the legal group of the settings, a fixed hosting line followed by one clickable row per
 * document, and the sheet that shows a document's text. A click hands the row's document to
 * open(), which creates a sheet over the window unless one still exists. A closed sheet deletes
 * itself, which clears m_sheet and lets the next document open.
 */
#include "Views/Settings/LegalInfoSection.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

namespace {

// A plain button: the title, a flexible space, a chevron.
QPushButton* linkRowButton(const QString& title)
{
    auto* button = new QPushButton;
    // The button has no text of its own, since the visible title is a child label, so assistive
    // tools need the name set here.
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // The border is removed, so the tinted background is what shows keyboard focus.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; text-align: left; }"
                                         "QPushButton:focus { background: rgba(0,0,0,12); border-radius: 6px; }"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(theme::makeLabel(title, theme::font(TextStyle::Callout), theme::black(0.8)));
    row->addStretch(1);
    row->addWidget(theme::makeSymbolLabel(QStringLiteral("chevron.right"), theme::black(0.3), 10));
    // QPushButton works out its size from its own text and icon, not from the layout inside it.
    // The height is thus set by hand: a 16-pixel font gives 22, the text plus the two 2-pixel
    // margins and 2 spare.
    button->setMinimumHeight(QFontMetrics(theme::font(TextStyle::Callout)).height() + 6);
    return button;
}

} // namespace

LegalDocSheet::LegalDocSheet(LegalDoc doc, QWidget* parent)
    : QDialog(parent)
    , m_doc(doc)
{
    sheetframe::dress(*this, legalDocTitle(doc));
    setFixedSize(520, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->addWidget(theme::makeLabel(legalDocTitle(doc), theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.9)), 1);
    m_close = plainButton(QStringLiteral("Fermer"), theme::font(TextStyle::Body), theme::accent());
    header->addWidget(m_close);
    column->addLayout(header);
    auto* text = theme::makeLabel(legalDocText(doc), theme::font(TextStyle::Callout), theme::black(0.75));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* scroll = new QScrollArea;
    // The label takes the viewport's width, so its text wraps there and only the height overflows
    // into scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    // The label takes no interaction, so the scroll area itself accepts focus, and the arrow and
    // page keys can move the text.
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setAccessibleName(legalDocTitle(doc));
    column->addWidget(scroll, 1);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

LegalInfoSection::LegalInfoSection(QWidget* parent)
    : SettingsSection(QStringLiteral("Informations légales & hébergement"), parent)
{
    auto* hosting = new QHBoxLayout;
    hosting->setSpacing(8);
    hosting->addWidget(theme::makeSymbolLabel(QStringLiteral("server.rack"), theme::black(0.7), 14));
    hosting->addWidget(theme::makeLabel(QStringLiteral("Données hébergées en France/UE (OVHcloud)"),
                                        theme::font(TextStyle::Callout), theme::black(0.7)));
    hosting->addStretch(1);
    addRow(hosting);
    for (const LegalDoc doc : allLegalDocs()) {
        addDivider();
        QPushButton* link = linkRowButton(legalDocTitle(doc));
        // Appended in allLegalDocs() order, which linkRow() relies on.
        m_links.push_back(link);
        addRow(link);
        // doc is captured by value because the loop variable is gone by the time of the click.
        connect(link, &QPushButton::clicked, this, [this, doc] { open(doc); });
    }
}

QPushButton* LegalInfoSection::linkRow(LegalDoc doc) const
{
    // Uses the enumerator's number as the index: cgu is 1, the second button. at() throws for a
    // number past the end.
    return m_links.at(std::size_t(doc));
}

void LegalInfoSection::open(LegalDoc doc)
{
    if (m_sheet)
        return; // one document at a time
    m_sheet = new LegalDocSheet(doc, window());
    // Closing or accepting the sheet deletes it, and the QPointer then becomes null; without this
    // the test above would block every later document.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once and leaves the sheet modal to its window, so the sheet has to live on the
    // heap.
    m_sheet->open();
}

} // namespace vermix
