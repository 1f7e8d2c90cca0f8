// The keys of the painted lists on a real list under the offscreen platform:
// Entrée, the menu key and Maj+F10 open a menu of every action (Entrée runs
// a declared open action instead) where Entrée, pressed again or held, runs
// nothing until an item is chosen; Suppr and the menu's delete item delete
// only through a question naming the record, and a menu's choice acts on the
// record it was opened for, found again by id after a reload moved or dropped
// it; after the choice, the keyboard stays on the record's row through the
// reload, and after a deletion on the list, on no row.

#include "Views/DesignSystem/GlassRowList.hpp"

#include "Views/DesignSystem/KeyPresses.hpp"
#include "support/HeldKeys.hpp"

#include <QAbstractListModel>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vermix {
namespace {

struct Record {
    qlonglong id = 0;
    QString name;
    bool locked = false; // offers no delete
};

class RecordsModel : public QAbstractListModel {
public:
    std::vector<Record> records;

    void reset(std::vector<Record> next)
    {
        beginResetModel();
        records = std::move(next);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(records.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Record& r = records[std::size_t(index.row())];
        if (role == RowRecordIdRole)
            return rowRecordId(r.id);
        if (role == Qt::DisplayRole)
            return r.name;
        return {};
    }
};

// "open" and "delete" buttons; a locked record offers "open" only; a record
// named "bin" offers nothing but its delete. "open" is Entrée's when
// `declaresOpen`; the delete asks itself when `deleteAsks`.
class RecordsDelegate : public GlassRowDelegate {
public:
    bool declaresOpen = false;
    bool deleteAsks = false;

    explicit RecordsDelegate(const RecordsModel& model)
        : GlassRowDelegate(40, 8)
        , m_model(model)
    {
    }

    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override
    {
        std::vector<RowButton> out;
        for (const RowAction& action : rowActions(index))
            out.push_back({action.id, QRect(rect.right() - 30 * int(out.size() + 1), rect.top() + 8, 24, 24), action.text});
        return out;
    }
    std::vector<RowAction> rowActions(const QModelIndex& index) const override
    {
        const Record& r = m_model.records[std::size_t(index.row())];
        std::vector<RowAction> out;
        if (r.name != QLatin1String("bin"))
            out.push_back({QStringLiteral("open"), QStringLiteral("Ouvrir ") + r.name});
        if (!r.locked)
            out.push_back({QStringLiteral("delete"), QStringLiteral("Supprimer ") + r.name});
        return out;
    }
    QString deleteActionId(const QModelIndex& index) const override
    {
        return m_model.records[std::size_t(index.row())].locked ? QString() : QStringLiteral("delete");
    }
    QString openActionId(const QModelIndex&) const override { return declaresOpen ? QStringLiteral("open") : QString(); }
    bool deleteActionAsks(const QModelIndex&) const override { return deleteAsks; }

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {}

private:
    const RecordsModel& m_model;
};

class GlassRowListTest : public ::testing::Test {
protected:
    RecordsModel model;
    GlassRowList* list = nullptr;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::vector<std::pair<qlonglong, QString>> ran;

    void SetUp() override
    {
        keypresses::install(*qApp);
        model.records = {{11, QStringLiteral("Alpha")}, {12, QStringLiteral("Bravo")}, {13, QStringLiteral("Charlie"), true},
                         {14, QStringLiteral("bin")}};
        list = new GlassRowList(new RecordsDelegate(model), window.get());
        list->setModel(&model);
        list->resize(400, 200);
        QObject::connect(list->rowDelegate(), &GlassRowDelegate::buttonClicked, list,
                         [this](const QModelIndex& index, const QString& id, const QPoint&) {
                             ran.emplace_back(index.data(RowRecordIdRole).toLongLong(), id);
                         });
        window->resize(400, 200);
        window->show();
        QApplication::setActiveWindow(window.get());
        list->setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
            popup->close();
    }
    void press(int row, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        list->setCurrentIndex(model.index(row));
        QTest::keyClick(list, Qt::Key(key), modifiers);
    }
    QMenu* openMenu() const { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    RecordsDelegate& delegate() const { return *static_cast<RecordsDelegate*>(list->rowDelegate()); }
    // The question Suppr opened, once it shows.
    QMessageBox* question() const
    {
        (void)QTest::qWaitFor([&] { return list->deleteQuestionBox() && list->deleteQuestionBox()->isVisible(); }, 5000);
        return list->deleteQuestionBox();
    }
    static QAbstractButton* button(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    static QStringList texts(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* action : menu->actions())
            out << action->text();
        return out;
    }
};

TEST_F(GlassRowListTest, EntreeTheMenuKeyAndShiftF10OpenEveryActionOfTheRowAndRunNone)
{
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] {
        {"Entrée", Qt::Key_Return, Qt::NoModifier},
        {"the keypad's Entrée", Qt::Key_Enter, Qt::KeypadModifier},
        {"the menu key", Qt::Key_Menu, Qt::NoModifier},
        {"Maj+F10", Qt::Key_F10, Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        press(1, c.key, c.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() != nullptr; }, 5000));
        EXPECT_EQ(texts(openMenu()), (QStringList {QStringLiteral("Ouvrir Bravo"), QStringLiteral("Supprimer Bravo")}));
        // Pressed again, Entrée chooses nothing: no item is active until the user picks one.
        QTest::keyClick(openMenu(), Qt::Key_Return);
        QTest::keyClick(openMenu(), Qt::Key_Space);
        ASSERT_NE(openMenu(), nullptr);
        EXPECT_EQ(openMenu()->activeAction(), nullptr);
        openMenu()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() == nullptr; }, 5000));
    }
    // A row whose one action deletes: Entrée shows it, runs nothing.
    press(3, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() != nullptr; }, 5000));
    EXPECT_EQ(texts(openMenu()), (QStringList {QStringLiteral("Supprimer bin")}));
    openMenu()->close();
    // A right click opens the same menu for the row under the pointer.
    QContextMenuEvent click(QContextMenuEvent::Mouse, list->visualRect(model.index(2)).center(),
                            list->viewport()->mapToGlobal(list->visualRect(model.index(2)).center()));
    QApplication::sendEvent(list->viewport(), &click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() != nullptr; }, 5000));
    EXPECT_EQ(texts(openMenu()), (QStringList {QStringLiteral("Ouvrir Charlie")}));
    EXPECT_TRUE(ran.empty());
}

TEST_F(GlassRowListTest, EntreeRunsTheOpenActionARowDeclaresAndOffers)
{
    delegate().declaresOpen = true;
    press(1, Qt::Key_Return);
    press(0, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ran, (std::vector<std::pair<qlonglong, QString>> {{12, QStringLiteral("open")}, {11, QStringLiteral("open")}}));
    // A row that does not offer it opens its menu.
    press(3, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() != nullptr; }, 5000));
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(GlassRowListTest, SupprDeletesOnlyThroughAQuestionNamingTheRecord)
{
    press(2, Qt::Key_Delete); // a locked record has no delete flow
    EXPECT_EQ(list->deleteQuestionBox(), nullptr);

    press(1, Qt::Key_Delete);
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Supprimer Bravo ?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Cette action est irréversible."));
    EXPECT_EQ(box->defaultButton(), button(box, QStringLiteral("Annuler")));
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->deleteQuestionBox() == nullptr; }, 5000));
    EXPECT_TRUE(ran.empty());

    // Asked again, and confirmed: that record, once, even after a reload moved it.
    press(1, Qt::Key_Delete);
    box = question();
    ASSERT_NE(box, nullptr);
    model.reset({{10, QStringLiteral("Zoulou")}, {11, QStringLiteral("Alpha")}, {12, QStringLiteral("Bravo")}});
    button(box, QStringLiteral("Supprimer"))->click();
    EXPECT_EQ(ran, (std::vector<std::pair<qlonglong, QString>> {{12, QStringLiteral("delete")}}));
}

TEST_F(GlassRowListTest, SupprRunsADeleteActionThatAsksItself)
{
    delegate().deleteAsks = true;
    press(1, Qt::Key_Delete);
    EXPECT_EQ(list->deleteQuestionBox(), nullptr);
    EXPECT_EQ(ran, (std::vector<std::pair<qlonglong, QString>> {{12, QStringLiteral("delete")}}));
}

TEST_F(GlassRowListTest, AfterADeletionTheKeyboardStaysOnTheListOnNoRow)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    press(1, Qt::Key_Delete);
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    button(box, QStringLiteral("Supprimer"))->click();
    ASSERT_EQ(ran.size(), 1u);
    // The deletion's reload.
    model.reset({{11, QStringLiteral("Alpha")}, {13, QStringLiteral("Charlie"), true}, {14, QStringLiteral("bin")}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
    EXPECT_FALSE(list->currentIndex().isValid());
    // A second Suppr reaches nothing; an arrow chooses a row again.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->deleteQuestionBox(), nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().data(RowRecordIdRole).toLongLong(), 11);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(GlassRowListTest, AMenuChoiceActsOnItsRecordAfterAReload)
{
    press(1, Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() != nullptr; }, 5000));
    QMenu* menu = openMenu();
    // A reload while the menu is open puts another record on Bravo's row.
    model.reset({{10, QStringLiteral("Zoulou")}, {11, QStringLiteral("Alpha")}, {12, QStringLiteral("Bravo")}});
    menu->actions().at(1)->trigger();
    // The delete item asks first, naming Bravo.
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Supprimer Bravo ?"));
    EXPECT_TRUE(ran.empty());
    button(box, QStringLiteral("Supprimer"))->click();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], (std::pair<qlonglong, QString> {12, QStringLiteral("delete")}));
    EXPECT_EQ(model.records[2].name, QStringLiteral("Bravo"));
}

TEST_F(GlassRowListTest, AMenuChoiceIsDroppedWhenItsRecordIsGoneOrNoLongerOffersIt)
{
    QMenu* menu = list->makeRowMenu(model.index(0));
    ASSERT_NE(menu, nullptr);
    model.reset({{12, QStringLiteral("Bravo")}});
    for (QAction* action : menu->actions())
        action->trigger();
    EXPECT_FALSE(list->runAction(rowRecordId(11), QStringLiteral("open")));

    menu = list->makeRowMenu(model.index(0));
    model.reset({{12, QStringLiteral("Bravo"), true}}); // locked meanwhile: no delete any more
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(list->runAction(rowRecordId(12), QStringLiteral("open")));
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(GlassRowListTest, AfterAMenuChoiceTheKeyboardStaysOnItsRowThroughTheReload)
{
    struct Case {
        const char* what;
        std::vector<Record> reloaded;
        qlonglong current; // the record the keyboard is on after the reload
        qlonglong below;   // the record ↓ then reaches
    };
    const Case cases[] {
        {"moved down by a new record", {{10, QStringLiteral("Zoulou")}, {11, QStringLiteral("Alpha")}, {12, QStringLiteral("Bravo")},
                                        {13, QStringLiteral("Charlie"), true}}, 12, 13},
        {"gone: no row, ↓ reaches the first", {{11, QStringLiteral("Alpha")}, {13, QStringLiteral("Charlie"), true},
                                               {14, QStringLiteral("bin")}}, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.reset({{11, QStringLiteral("Alpha")}, {12, QStringLiteral("Bravo")}, {13, QStringLiteral("Charlie"), true},
                     {14, QStringLiteral("bin")}});
        list->setFocus();
        press(1, Qt::Key_Menu);
        ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() != nullptr; }, 5000));
        QTest::keyClick(openMenu(), Qt::Key_Down);
        QTest::keyClick(openMenu(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() == nullptr && QApplication::focusWidget() == list; }, 5000));
        ASSERT_FALSE(ran.empty());
        EXPECT_EQ(ran.back().first, 12);
        // The action's reload comes back.
        model.reset(c.reloaded);
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(list->currentIndex().data(RowRecordIdRole).toLongLong(), c.current); // 0: no row
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentIndex().data(RowRecordIdRole).toLongLong(), c.below);
    }
}

TEST_F(GlassRowListTest, EntreeHeldOpensTheMenuOnceAndRunsNothingThenTheArrowsAndOneEntreeRunTheItemOnce)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list->setCurrentIndex(model.index(1));
    testing::holdKey(Qt::Key_Return);
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(openMenu()->activeAction(), nullptr);
    EXPECT_TRUE(ran.empty());
    // ↓ reaches "Ouvrir Bravo"; Entrée, even held, runs it once.
    testing::pressKey(Qt::Key_Down);
    ASSERT_EQ(openMenu()->activeAction(), openMenu()->actions().at(0));
    testing::holdKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() == nullptr; }, 5000));
    EXPECT_EQ(ran, (std::vector<std::pair<qlonglong, QString>> {{12, QStringLiteral("open")}}));
}

TEST_F(GlassRowListTest, TheMenusDeleteItemAsksFirstAsSupprDoes)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list->setCurrentIndex(model.index(3));
    testing::pressKey(Qt::Key_Menu);
    ASSERT_NE(openMenu(), nullptr);
    testing::pressKey(Qt::Key_Down);
    testing::pressKey(Qt::Key_Return);
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Supprimer bin ?"));
    EXPECT_TRUE(ran.empty());
    // Held in the question, Entrée answers its default, "Annuler", once; the row's menu does not open again.
    testing::holdKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->deleteQuestionBox() == nullptr; }, 5000));
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_TRUE(ran.empty());
}

TEST_F(GlassRowListTest, SupprHeldAsksOnce)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list->setCurrentIndex(model.index(1));
    testing::holdKey(Qt::Key_Delete);
    ASSERT_NE(question(), nullptr);
    int questions = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        questions += qobject_cast<QMessageBox*>(w) && w->isVisible() ? 1 : 0;
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(ran.empty());
}

// Each row as tall as its record's id says, as a screen whose rows differ in
// height would measure them: from the row's record, which an index outside
// the rows does not have.
class RecordHeightDelegate : public GlassRowDelegate {
public:
    RecordHeightDelegate()
        : GlassRowDelegate(40, 8, 0)
    {
    }

    mutable int outsideAsked = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() >= index.model()->rowCount()) {
            ++outsideAsked;
            return GlassRowDelegate::sizeHint(option, index);
        }
        return QSize(option.rect.width(), int(index.data(RowRecordIdRole).toLongLong()));
    }

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {}
};

TEST(GlassRowListHeightTest, AGrowingListIsAsTallAsItsRowsAndMeasuresOnlyRealOnes)
{
    struct Case {
        std::vector<Record> records;
        bool uniform;
        int height;
    };
    const std::vector<Case> cases {
        {{}, false, 0},
        {{{30, QStringLiteral("a")}, {70, QStringLiteral("b")}, {50, QStringLiteral("c")}}, false, 150},
        {{{30, QStringLiteral("a")}, {30, QStringLiteral("b")}, {30, QStringLiteral("c")}}, true, 90},
        {{{64, QStringLiteral("a")}}, true, 64},
    };
    for (const Case& c : cases) {
        RecordsModel model;
        auto* delegate = new RecordHeightDelegate;
        GlassRowList list(delegate);
        list.setModel(&model);
        model.reset(c.records);
        list.setUniformItemSizes(c.uniform);
        EXPECT_EQ(list.sizeHint().height(), c.height) << c.records.size() << " rows";
        EXPECT_EQ(list.minimumSizeHint().height(), c.height);
        EXPECT_EQ(delegate->outsideAsked, 0);
    }
}

} // namespace
} // namespace vermix
