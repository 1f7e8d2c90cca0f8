// The tax-returns screen under the offscreen platform against the fake
// server's history: what the frame, the VAT tab, the form, the instalments,
// the chart, the corporate-tax tab and the history show for a state, and
// what a click or a typed amount sends.

#include "Views/TaxReturns/CorporateTaxTab.hpp"
#include "Views/TaxReturns/SubmissionList.hpp"
#include "Views/TaxReturns/TaxFormWidgets.hpp"
#include "Views/TaxReturns/TaxReturnsView.hpp"
#include "Views/TaxReturns/VatCreditHistoryChart.hpp"
#include "Views/TaxReturns/VatFormSections.hpp"
#include "Views/TaxReturns/VatInstalmentsSection.hpp"
#include "Views/TaxReturns/VatTab.hpp"

#include "Views/Shell/ShellView.hpp"
#include "Views/Shell/ToastOverlay.hpp"
#include "Views/Shell/ToastPresenter.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/HeldKeys.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QDialog>
#include <QLineSeries>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <utility>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::ModuleRig;
using testing::runTask;

// The answers of one route held until opened (ten seconds at most), then the
// route's own answers.
class HeldAnswers {
public:
    // The route's handler as it stands is fetched before it is replaced, so a held request ends up
    // with the answer it would have had. The wrapper stays installed when this object is gone; by
    // then it is open and lets requests straight through.
    HeldAnswers(testing::FakeServer& server, const char* method, const char* path)
    {
        const testing::FakeServer::Handler served = server.handlerFor(method, path);
        // The lambda takes copies of the old handler and of a shared future, and not `this`, so it
        // stays usable after the object's end. A shared future can be copied with the lambda and
        // waited on by several requests, which a plain std::future does not allow.
        server.handle(method, path, [served, opened = m_opened.get_future().share()](const testing::RecordedRequest& request) {
            // The time limit lets a request go on even if nobody opens the gate, so a broken test
            // fails instead of hanging.
            opened.wait_for(std::chrono::seconds(10));
            return served(request);
        });
    }
    // Opening here frees a request still waiting when a failed ASSERT leaves the scope before
    // open() was called.
    ~HeldAnswers() { open(); }
    HeldAnswers(const HeldAnswers&) = delete;
    HeldAnswers& operator=(const HeldAnswers&) = delete;
    // May be called more than once: a test opens early and the destructor opens again. A second
    // set_value() on the same promise would throw, and a throw out of the destructor would end the
    // program, hence the flag.
    void open()
    {
        if (!m_open)
            m_opened.set_value();
        m_open = true;
    }

private:
    // Carries no value; being fulfilled is the signal. Its shared state lives on in the handler's
    // future once this member is destroyed.
    std::promise<void> m_opened;
    bool m_open = false;
};

// "19 840,50" as the amount fields group thousands (a narrow no-break space).
QString shownAmount(QString text)
{
    return text.replace(QLatin1Char(' '), QChar(0x202F));
}

// Each test starts with the screen shown and June 2025 loaded from a fresh fake server. Tests act
// on the widgets, call settle() so that the view catches up with the view model, and then look at
// the widgets, at the requests the rig recorded or at what the fake server now holds.
class TaxReturnsViewTest : public ::testing::Test {
protected:
    // The day and the clipboard writer are replaced before the view model and the view exist, so
    // nothing is built or loaded under the real date. The load runs after the view is shown, and
    // the closing refresh() draws what it brought.
    void SetUp() override
    {
        testing::useAppAppearance(); // with the focus keeper, as the program runs
        // The sample's own day, 20 June 2025: June's return is a saved draft, May's is validated.
        TaxReturnsViewModel::setTodayForTesting([] { return QDate(2025, 6, 20); });
        // The lambda holds this fixture by pointer in a hook that outlives the test, which is why
        // TearDown() has to put an empty one back.
        TaxReturnsView::setClipboardWriterForTesting([this](const QString& text) { clipboard = text; });
        // The rig hands its server to this lambda, which installs the sample history and keeps a
        // handle on it, so tests can compare what was sent with what the server stored.
        rig = std::make_unique<ModuleRig<TaxReturnsViewModel>>(
            [this](testing::FakeServer& server) { fake = testing::installTaxReturns(server); });
        // The view model's copies go through the view's hook, looked up at the time of the copy,
        // so whichever of the two writes, the text lands in `clipboard`.
        rig->vm->setClipboardWriter([](const QString& text) { TaxReturnsView::clipboardWriter()(text); });
        content = std::make_unique<TaxReturnsView>(*rig->vm);
        content->resize(1100, 900);
        content->show();
        runTask(rig->vm->load());
        content->refresh();
    }
    // The view goes first because it was built on a reference to the rig's view model. The two
    // hooks are static and would otherwise carry the fixed day and a dangling fixture pointer into
    // the next test.
    void TearDown() override
    {
        content.reset();
        rig.reset();
        TaxReturnsViewModel::setTodayForTesting({});
        TaxReturnsView::setClipboardWriterForTesting({});
    }

    TaxReturnsViewModel& vm() { return *rig->vm; }
    VatTab* tab() { return content->vatTab(); }
    // Pending events run first, then the redraw, so that refresh() sees the state those events
    // changed. The waits below call it on each turn, as conditions that look at widgets would not
    // come true without a redraw.
    void settle()
    {
        QCoreApplication::processEvents();
        content->refresh();
    }
    // Replaces the whole content of the field and ends the edit with Return, which is when the
    // amount is read. Use it where the way of typing does not matter; typeKeys() leaves the edit
    // open.
    void type(AmountField* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        field->insert(text); // keyClicks knows ASCII keys only

        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }

    // Types `text` as a user does: a click in the field, all of it selected, the keys.
    static void typeKeys(QLineEdit* field, const QString& text)
    {
        // The click gives the field the keyboard and Ctrl+A selects the old amount, so the keys
        // replace it rather than add to it. No key ends the edit: the caller chooses how the field
        // is left.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    // The simplified regime chosen, its instalments loaded and shown.
    void showInstalments()
    {
        content->regimePicker()->button(QStringLiteral("annual_simplified"))->click();
        // An ASSERT in a helper returns from the helper alone, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
            settle();
            // Loaded data is not enough: the second instalment's field exists once its row is
            // drawn, and tests take that pointer right after this helper.
            return vm().acomptes().has_value() && !vm().isLoadingAcomptes() && !vm().isAnyWriteRunning()
                && tab()->instalments()->amountField(2);
        }));
        settle();
    }
    // The corporate-tax tab, its estimate and history loaded.
    void showCorporateTax()
    {
        content->tabPicker()->button(QStringLiteral("IS"))->click();
        // The estimate and the history are separate loads, so both must be over before a test
        // looks at the tab and at the list below it.
        ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
            settle();
            return vm().isEstimate() && !vm().isLoadingIs() && !vm().isLoadingSubmissions();
        }));
        settle();
    }

    // Declared before `content`, which refers to its view model; members are destroyed in reverse
    // order, so the view goes first here too.
    std::unique_ptr<ModuleRig<TaxReturnsViewModel>> rig;
    // The server's side of the story: asked directly for stored boxes and statuses, independently
    // of what the screen believes.
    std::shared_ptr<testing::FakeTaxReturns> fake;
    std::unique_ptr<TaxReturnsView> content;
    QString clipboard;
};

TEST_F(TaxReturnsViewTest, FrameShowsHeaderNoticeAndTheVatTab)
{
    EXPECT_EQ(content->titleLabel()->text(), QStringLiteral("Déclarations"));
    EXPECT_EQ(content->noticeLabel()->text(),
              QStringLiteral("Non accrédité DGFiP — ce module prépare et comptabilise vos déclarations, mais ne les "
                             "télétransmet pas. Recopiez les montants sur impots.gouv.fr le temps de l'accréditation "
                             "\"Partenaire EDI\"."));
    // Plain text keeps Qt from reading anything in the notice as markup.
    EXPECT_EQ(content->noticeLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(content->busyRow()->isVisible());
    EXPECT_FALSE(content->errorRow()->isVisible());
    // The two tabs take turns in the frame: showing one hides the other, and VAT is the one shown
    // at the start.
    EXPECT_TRUE(tab()->isVisible());
    EXPECT_FALSE(content->corporateTaxTab()->isVisible());
    EXPECT_EQ(tab()->periodLabel()->text(), QStringLiteral("Juin 2025"));
    EXPECT_EQ(tab()->regimeCaption()->text(), QStringLiteral("Régime mensuel"));
    // Deadline on the 19th of July, 29 days ahead: orange.
    EXPECT_EQ(tab()->bannerLabel()->text(), QStringLiteral("Date limite indicative : 2025-07-19 (dans 29 jour(s))"));
    // From 20 June there are 10 days to the end of the month and 19 more in July, which makes the
    // 29 of the text. That is far from the limit at which the banner turns urgent, between four
    // and five days.
    EXPECT_EQ(static_cast<TintBox*>(tab()->bannerBox())->fill(), taxui::orange(0.08));
    // The draft declares the sales the ledger books: no warning.
    EXPECT_TRUE(tab()->warningTexts().isEmpty());
    EXPECT_EQ(tab()->statusPill()->text(), QStringLiteral("Brouillon"));
    EXPECT_FALSE(tab()->paymentPill()->isVisible());
    // For a draft the validation is offered and its cancellation is not; a validated period shows
    // the reverse.
    EXPECT_TRUE(tab()->validateButton()->isVisible());
    EXPECT_FALSE(tab()->unvalidateButton()->isVisible());
    // The instalments belong to the simplified regime, and the sample starts with the monthly one.
    EXPECT_FALSE(tab()->instalments()->isVisible());
    EXPECT_TRUE(tab()->chart()->isVisible());
    EXPECT_EQ(tab()->chart()->creditSeries()->count(), 12);
    // Twelve months ending with June 2025 begin with July 2024, so the first point is the oldest.
    EXPECT_EQ(tab()->chart()->categories().at(0), QStringLiteral("Juillet 2024"));
    EXPECT_EQ(tab()->chart()->creditSeries()->at(0).y(), 1240.0);
}

// A draft saved with another revenue than the ledger books: the period's check
// warns, with the A1 the user typed.
TEST_F(TaxReturnsViewTest, ADraftDeclaringOtherSalesThanTheLedgerIsWarnedOf)
{
    // The field accepts the amount as a French user writes or pastes it, with a space between
    // thousands, a decimal comma and the euro sign.
    type(tab()->cadreA()->rows().field(QStringLiteral("A1"))->field(), QStringLiteral("19 840,00 €"));
    QTest::mouseClick(tab()->saveButton(), Qt::LeftButton);
    // Typing alone does not raise the flag: it belongs to the period, which is reloaded after the
    // save, so the wait covers the save, the reload and the flag together.
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
        settle();
        return !vm().isSavingTva() && !vm().isLoadingTva() && vm().tvaPeriod()->revenueMismatch;
    }));
    ASSERT_EQ(tab()->warningTexts().size(), 1);
    // The sum shown equals the typed A1, as A2 adds nothing here. Warnings write amounts with a
    // point and no grouping, unlike the input fields.
    EXPECT_EQ(tab()->warningTexts()[0],
              QStringLiteral("Le CA déclaré (cases A1+A2 : 19840.00 €) diffère sensiblement du CA comptabilisé sur la "
                             "période (6610.00 €). Vérifiez les cases A1/A2."));
    // The warning follows the typed A1.
    type(tab()->cadreA()->rows().field(QStringLiteral("A1"))->field(), QStringLiteral("21 340,00 €"));
    // Nothing was saved in between, so the sentence takes its declared amount from the form as it
    // stands and not from the period last loaded.
    EXPECT_TRUE(tab()->warningTexts()[0].startsWith(QStringLiteral("Le CA déclaré (cases A1+A2 : 21340.00 €)")));
}

TEST_F(TaxReturnsViewTest, TypedFrenchAmountsFillTheRateAndTheTotals)
{
    const VatRowSet& a = tab()->cadreA()->rows();
    type(a.field(QStringLiteral("A1"))->field(), QStringLiteral("21 340,00 €"));
    EXPECT_EQ(vm().boxes().a1Ventes, 21340.0);

    const VatRowSet& b = tab()->cadreB()->rows();
    // Box 08 is the 20 % rate: a base of 21340 gives a tax of 4268, filled in without the user
    // touching the tax field.
    type(b.rateRow(QStringLiteral("08"))->baseField(), QStringLiteral("21340"));
    // Input fields group thousands with U+202F and use a decimal comma, while the computed figures
    // below read "4268.00 €". An expectation has to use the format of the widget it looks at.
    EXPECT_EQ(b.rateRow(QStringLiteral("08"))->taxField()->text(), QStringLiteral("4") + QChar(0x202F) + QStringLiteral("268,00"));
    EXPECT_EQ(b.figure(QStringLiteral("16"))->valueText(), QStringLiteral("4268.00 €"));
    const VatRowSet& t = tab()->totals()->rows();
    // The draft already holds 586.68 of deductible tax, so 4268.00 - 586.68 = 3681.32 is left to
    // pay. Nothing else changes that amount on its way to box 32.
    EXPECT_EQ(t.figure(QStringLiteral("28"))->valueText(), QStringLiteral("3681.32 €"));
    EXPECT_EQ(t.figure(QStringLiteral("32"))->valueText(), QStringLiteral("3681.32 €"));
    EXPECT_EQ(t.figure(QStringLiteral("32"))->valueColour(), taxui::red());
    // With tax to pay there is no credit, so box 27 is not set off from the other figures.
    EXPECT_FALSE(t.figure(QStringLiteral("27"))->isBold());

    // A credit: box 27 turns bold green, box 32 black.
    type(b.field(QStringLiteral("19"))->field(), QStringLiteral("5000"));
    // Box 19 adds 5000 to the 586.68 already deductible: 5586.68 - 4268.00 = 1318.68 of credit.
    // Box 27 takes it as a positive figure and box 32 loses its red.
    EXPECT_EQ(t.figure(QStringLiteral("27"))->valueText(), QStringLiteral("1318.68 €"));
    EXPECT_TRUE(t.figure(QStringLiteral("27"))->isBold());
    EXPECT_EQ(t.figure(QStringLiteral("27"))->valueColour(), taxui::green());
    EXPECT_EQ(t.figure(QStringLiteral("32"))->valueColour(), QColor(Qt::black));
}

// However the keyboard leaves box A1, and whatever lands while it is in it (a
// redraw, a toast, the ledger's figures, a save's reload), the return sent
// carries the figure the box shows, and the box shows it formatted; the
// keyboard stays in the box.
TEST_F(TaxReturnsViewTest, TheReturnSentCarriesTheFigureTheBoxShowsHoweverTheEditEnds)
{
    // QApplication::focusWidget() is null while no window of the program is active, so without
    // this the focus checks below could not hold.
    ASSERT_TRUE(testing::activateWindowOf(content.get()));
    auto* toasts = new ToastPresenter(rig->toast, *content);
    AmountField* a1 = tab()->cadreA()->rows().field(QStringLiteral("A1"))->field();
    AmountField* a2 = tab()->cadreA()->rows().field(QStringLiteral("A2"))->field();
    BusyButton* save = tab()->saveButton();
    BusyButton* validate = tab()->validateButton();
    // A click on a button that leaves the keyboard where it was (as on
    // platforms whose buttons take no focus from the mouse).
    const auto clickKeepingFocus = [](QPushButton* button) {
        // Without a focus policy the click leaves the keyboard in box A1, which then gets no
        // focus-out before the button acts; the typed text has to be read by the send itself. The
        // policy is put back because later ways click the same buttons normally.
        const Qt::FocusPolicy policy = button->focusPolicy();
        button->setFocusPolicy(Qt::NoFocus);
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocusPolicy(policy);
    };
    // The keyboard in box A1, which shows `text`.
    const auto stillTyped = [&](const QString& text) {
        EXPECT_EQ(QApplication::focusWidget(), a1);
        EXPECT_EQ(a1->text(), text);
    };

    // One row per way of leaving the box. The amounts sent all differ, so a figure left over from
    // the row before cannot pass for the one expected.
    struct Way {
        const char* name;
        // What the keys enter, in ASCII because QTest::keyClicks() takes nothing else; the space
        // stands where the box later shows U+202F.
        QString typed;
        double sent;        // the amount the box shows once read
        QString shown;      // as the box shows it
        std::function<void(const QString& typed)> enterAndLeave;
        // Also tells the loop which button was used, as a validation is checked differently from a
        // saved draft.
        QPushButton* sends; // what the way clicks to send, or null: « Enregistrer le brouillon » follows
    };
    // The rows run in this order on one screen and each starts from the state the previous one
    // left. The validations come last because they move the form on to the next period. The
    // lambdas refer to the locals above, so the table must not outlive this test.
    const std::vector<Way> ways {
        {"Tab", QStringLiteral("19 840,50"), 19840.5, shownAmount(QStringLiteral("19 840,50")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             QTest::keyClick(a1, Qt::Key_Tab);
         },
         nullptr},
        {"a click on another box", QStringLiteral("19841"), 19841.0, shownAmount(QStringLiteral("19 841,00")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             QTest::mouseClick(a2, Qt::LeftButton);
         },
         nullptr},
        {"a click on the draft button", QStringLiteral("19 842,25"), 19842.25, shownAmount(QStringLiteral("19 842,25")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             QTest::mouseClick(save, Qt::LeftButton);
         },
         save},
        {"Return", QStringLiteral("19843"), 19843.0, shownAmount(QStringLiteral("19 843,00")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             QTest::keyClick(a1, Qt::Key_Return);
         },
         nullptr},
        {"three decimals, then Tab", QStringLiteral("1 234,567"), 1234.57, shownAmount(QStringLiteral("1 234,57")),
         [&](const QString& typed) {
             // The third decimal is rounded when the box is read: 1234.567 becomes 1234.57, and
             // that rounded figure is what must be sent, not the one typed.
             typeKeys(a1, typed);
             QTest::keyClick(a1, Qt::Key_Tab);
         },
         nullptr},
        {"a click on a draft button that takes no focus", QStringLiteral("19844,1"), 19844.1,
         shownAmount(QStringLiteral("19 844,10")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             clickKeepingFocus(save);
         },
         save},
        {"the window losing the keyboard", QStringLiteral("19845"), 19845.0, shownAmount(QStringLiteral("19 845,00")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             // A second top-level window takes the activation, and with it the keyboard, from the
             // form. It is hidden before the form is activated again so that it cannot keep
             // either.
             QWidget elsewhere;
             elsewhere.resize(200, 100);
             elsewhere.show();
             ASSERT_TRUE(testing::activateWindowOf(&elsewhere));
             elsewhere.hide();
             ASSERT_TRUE(testing::activateWindowOf(content.get()));
         },
         nullptr},
        {"a sheet opening over the window", QStringLiteral("19846"), 19846.0, shownAmount(QStringLiteral("19 846,00")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             QDialog sheet(content.get());
             // Window-modal, so the sheet blocks the window it belongs to; it must be closed
             // before that window can take the keyboard back.
             sheet.setWindowModality(Qt::WindowModal);
             sheet.show();
             ASSERT_TRUE(testing::activateWindowOf(&sheet));
             sheet.close();
             ASSERT_TRUE(testing::activateWindowOf(content.get()));
         },
         nullptr},
        {"a toast while typing", QStringLiteral("19847"), 19847.0, shownAmount(QStringLiteral("19 847,00")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             rig->toast.show(QStringLiteral("Résumé copié dans le presse-papiers."), ToastType::success, 4000);
             testing::settleEvents();
             settle();
             // Makes sure the toast really came up over the form; otherwise the check after it
             // would prove nothing.
             ASSERT_TRUE(toasts->overlay() && toasts->overlay()->isVisible());
             // The raw text is expected, "19847" and not the grouped form: formatting it now would
             // mean the toast had ended the edit.
             stillTyped(typed);
         },
         nullptr},
        {"a redraw while typing", QStringLiteral("19848"), 19848.0, shownAmount(QStringLiteral("19 848,00")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             // Emits the view model's signal by hand, so that the view redraws with no change in
             // the data; the box being typed in must not be rewritten from the model.
             emit vm().changed();
             settle();
             stillTyped(typed);
         },
         nullptr},
        {"the ledger's figures landing while typing", QStringLiteral("19849"), 19849.0,
         shownAmount(QStringLiteral("19 849,00")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             // Ledger figures fill the form's boxes, so this is a redraw with new data behind it;
             // the text being typed still has to win.
             runTask(vm().recalculateFromLedger());
             settle();
             stillTyped(typed);
         },
         nullptr},
        // A figure typed while a save runs gives way to the saved one its
        // reload brings, which the box shows and the next save sends.
        {"a save's reload landing while typing", QStringLiteral("19850"), 1000.0, shownAmount(QStringLiteral("1 000,00")),
         [&](const QString& typed) {
             // Keeps the server from answering the save until open(), which gives the test time to
             // type the second figure while the save is under way.
             HeldAnswers held(*rig->server, "POST", "/api/v1/edi/tva/save");
             // The figure that gets saved is 1000; `typed` is the later one, which is expected to
             // be lost.
             typeKeys(a1, QStringLiteral("1000"));
             QTest::mouseClick(save, Qt::LeftButton);
             ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
                 settle();
                 // Waits until the keyboard is back in A1 after the click on the button; typing
                 // before that would race with the return of the focus.
                 return vm().isSavingTva() && QApplication::focusWidget() == a1;
             }));
             typeKeys(a1, typed);
             // From here the save can finish and its reload can land on the half-typed box.
             held.open();
             ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
                 settle();
                 return !vm().isAnyWriteRunning() && !vm().isLoadingTva();
             }));
             settle();
             EXPECT_EQ(vm().boxes().a1Ventes, 1000.0);
             // Besides the figure, this checks that the keyboard is still in A1 after the reload
             // has replaced its text.
             stillTyped(shownAmount(QStringLiteral("1 000,00")));
         },
         nullptr},
        {"a click on the validation button", QStringLiteral("19 851,75"), 19851.75, shownAmount(QStringLiteral("19 851,75")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             QTest::mouseClick(validate, Qt::LeftButton);
         },
         validate},
        {"a click on a validation button that takes no focus", QStringLiteral("19852"), 19852.0,
         shownAmount(QStringLiteral("19 852,00")),
         [&](const QString& typed) {
             typeKeys(a1, typed);
             clickKeepingFocus(validate);
         },
         validate},
    };

    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way needs an open period to type in. After a validation this also proves that the
        // form has moved on to one that can be edited.
        ASSERT_TRUE(vm().tvaPeriod() && !vm().isPeriodValidated());
        // Read before the way runs: a validation changes the period on screen, while the checks on
        // the server are about the one that was sent.
        const std::string period = vm().tvaPeriod()->periodStart;
        rig->server->clearRequests();
        way.enterAndLeave(way.typed);
        // Ways that click a button themselves get no second click, which would send the return
        // again or, after a validation, touch the next period.
        if (!way.sends)
            QTest::mouseClick(save, Qt::LeftButton);
        // What the box shows as the return goes.
        EXPECT_EQ(a1->text(), way.shown);
        // Validating passes through the save route too, so one condition serves both buttons; it
        // then waits for the reload that follows.
        ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
            settle();
            return !rig->server->requests("POST", "/api/v1/edi/tva/save").empty() && !vm().isAnyWriteRunning()
                && !vm().isLoadingTva();
        }));
        settle();
        // The last request counts: the way with the held save posts twice, once by itself and once
        // through the click above.
        const auto sent = testing::readBody<TvaBoxesDto>(rig->server->requests("POST", "/api/v1/edi/tva/save").back());
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->a1Ventes, way.sent);
        // The body sent and the figure stored are checked apart, the second under the period noted
        // before the send.
        EXPECT_EQ(fake->vatBoxes(period)->a1Ventes, way.sent);
        // After a validation box A1 belongs to the next period, so its text says nothing about
        // this return; the server's status is checked in its place.
        if (way.sends == validate) {
            EXPECT_EQ(fake->vatStatus(period), std::optional<std::string>("validated"));
        } else {
            EXPECT_EQ(a1->text(), way.shown);
            EXPECT_EQ(vm().boxes().a1Ventes, way.sent);
        }
    }
}

TEST_F(TaxReturnsViewTest, UnreadableAmountIsKeptReportedAndBlocksTheDraft)
{
    AmountField* field = tab()->cadreB()->rows().field(QStringLiteral("20"))->field();
    // The third character is the letter O and not a zero, a slip that is hard to see and makes the
    // text unreadable as a number.
    type(field, QStringLiteral("61O,40"));
    EXPECT_EQ(field->text(), QStringLiteral("61O,40"));
    EXPECT_TRUE(field->holdsUnreadableText());
    EXPECT_EQ(rig->lastToast(), QStringLiteral("Saisie invalide : « 61O,40 » n'est pas un nombre."));
    // The model keeps its last readable amount, so the screen and the model differ until the text
    // is corrected. That is why sending has to be stopped.
    EXPECT_EQ(vm().boxes().line20AutresBiensServices, 400.01);
    rig->server->clearRequests();
    // The click takes the focus out of the field and asks for a validation, which would save
    // first; neither request may leave.
    QTest::mouseClick(tab()->validateButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(rig->writes().empty());
    EXPECT_EQ(field->text(), QStringLiteral("61O,40")); // still what was typed once the focus left

    type(field, QStringLiteral("610,40"));
    EXPECT_FALSE(field->holdsUnreadableText());
    // One readable amount clears both marks, the field's own and the view model's, and the form
    // can be sent again.
    EXPECT_FALSE(vm().hasUnreadableBoxes());
    EXPECT_EQ(vm().boxes().line20AutresBiensServices, 610.4);
}

TEST_F(TaxReturnsViewTest, AnAmountThatIsNoNumberTakesTheKeyboardWhenTheFormIsSent)
{
    ASSERT_TRUE(testing::activateWindowOf(content.get()));
    rig->server->clearRequests();
    // The VAT return, saved or validated: the unreadable box, typed before another one.
    AmountField* line20 = tab()->cadreB()->rows().field(QStringLiteral("20"))->field();
    AmountField* a1 = tab()->cadreA()->rows().field(QStringLiteral("A1"))->field();
    // A1 is typed last and is valid, so the keyboard would naturally stay there. Finding it in box
    // 20 shows that the refused send looked for the faulty field.
    for (QPushButton* send : {static_cast<QPushButton*>(tab()->saveButton()), static_cast<QPushButton*>(tab()->validateButton())}) {
        type(line20, QStringLiteral("61O,40"));
        type(a1, QStringLiteral("19 840"));
        QTest::mouseClick(send, Qt::LeftButton);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), line20) << send->text().toStdString();
    }

    // An instalment of the simplified regime.
    ASSERT_NO_FATAL_FAILURE(showInstalments());
    QLineEdit* instalment = tab()->instalments()->amountField(2);
    // No Return follows: the text is still an open edit when the button is clicked, so the click
    // itself has to find it unreadable.
    instalment->selectAll();
    instalment->insert(QStringLiteral("trois mille"));
    QTest::mouseClick(tab()->instalments()->validateButton(2), Qt::LeftButton);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), instalment);

    // The corporate-tax amount, typed before the notes.
    ASSERT_NO_FATAL_FAILURE(showCorporateTax());
    CorporateTaxTab* is = content->corporateTaxTab();
    is->amountField()->setFocus();
    is->amountField()->selectAll();
    QTest::keyClicks(is->amountField(), QStringLiteral("quatre mille"));
    // Moving on to the notes makes them the field last worked in; the failed save must still go
    // back to the amount.
    is->notesField()->setFocus();
    QTest::keyClicks(is->notesField(), QStringLiteral(" Revu."));
    QTest::mouseClick(is->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), is->amountField());
    // Covers everything since the requests were cleared at the top: both VAT buttons, the
    // instalment and the corporate-tax save were stopped before reaching the server.
    EXPECT_TRUE(rig->writes().empty());
}

TEST_F(TaxReturnsViewTest, AWriteTheServerRefusesLeavesTheKeyboardInTheFieldWorkedIn)
{
    ASSERT_TRUE(testing::activateWindowOf(content.get()));
    // Each kind of write gets the same refusal. The instalment route is named by its pattern, so
    // the answer holds for whichever year and half are sent.
    for (const char* path : {"/api/v1/edi/tva/save", "/api/v1/edi/tva/acomptes/{year}/{half}", "/api/v1/edi/is/save"})
        rig->server->reply("POST", path, FakeReply::error(422, "Période clôturée."));
    // The buttons stay enabled while their write runs: the keyboard must not stay on them.
    const auto refusedFrom = [&](QWidget* field, QPushButton* button) {
        // The list of writes grows through the test, so each step counts from where it starts;
        // exactly one more shows that the write was sent and not repeated.
        const std::size_t sent = rig->writes().size();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
            settle();
            return rig->writes().size() == sent + 1 && !vm().isAnyWriteRunning();
        }));
        settle();
        // The accessible name tells in a failure message which of the three buttons was being
        // tried.
        EXPECT_EQ(QApplication::focusWidget(), field) << button->accessibleName().toStdString();
    };

    AmountField* a1 = tab()->cadreA()->rows().field(QStringLiteral("A1"))->field();
    type(a1, QStringLiteral("19 840"));
    refusedFrom(a1, tab()->saveButton());

    ASSERT_NO_FATAL_FAILURE(showInstalments());
    QLineEdit* instalment = tab()->instalments()->amountField(2);
    instalment->setFocus();
    instalment->selectAll();
    QTest::keyClicks(instalment, QStringLiteral("3000"));
    refusedFrom(instalment, tab()->instalments()->validateButton(2));

    ASSERT_NO_FATAL_FAILURE(showCorporateTax());
    CorporateTaxTab* is = content->corporateTaxTab();
    is->notesField()->setFocus();
    QTest::keyClicks(is->notesField(), QStringLiteral(" Revu."));
    refusedFrom(is->notesField(), is->saveButton());
}

TEST_F(TaxReturnsViewTest, ValidatedPeriodLocksTheFormAndOffersCancellationAndPdf)
{
    runTask(vm().goToPreviousPeriod()); // May, validated
    settle();
    EXPECT_EQ(tab()->statusPill()->text(), QStringLiteral("Validée et comptabilisée"));
    // The deadline matters while the return is still to be done, so a validated period shows no
    // banner.
    EXPECT_FALSE(tab()->bannerBox()->isVisible());
    EXPECT_TRUE(tab()->unvalidateButton()->isVisible());
    EXPECT_TRUE(tab()->pdfButton()->isVisible());
    EXPECT_FALSE(tab()->validateButton()->isVisible());
    EXPECT_FALSE(tab()->saveButton()->isVisible());
    EXPECT_FALSE(tab()->recalculateButton()->isVisible());
    // One field from each part of the form stands for the whole: an amount, a rate's base and a
    // box among the totals.
    EXPECT_FALSE(tab()->cadreA()->rows().field(QStringLiteral("A1"))->field()->isEnabled());
    EXPECT_FALSE(tab()->cadreB()->rows().rateRow(QStringLiteral("08"))->baseField()->isEnabled());
    EXPECT_FALSE(tab()->totals()->rows().field(QStringLiteral("29"))->field()->isEnabled());

    rig->server->clearRequests();
    QTest::mouseClick(tab()->unvalidateButton(), Qt::LeftButton);
    // The wait is on the reloaded status and not on the request, so it ends once the period really
    // is a draft again.
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return vm().periodStatus() == QLatin1String("draft"); }));
    // 13 is the id of May's return; June's is 15 in the tests that validate or delete it.
    EXPECT_EQ(rig->writes().at(0).target, "/api/v1/edi/tva/13/unvalidate");
}

TEST_F(TaxReturnsViewTest, CopySummaryPutsTheTwelveLinesOnTheClipboard)
{
    QTest::mouseClick(tab()->copyButton(), Qt::LeftButton);
    // Twelve pieces also means no newline at the end, as split() would then give a thirteenth,
    // empty one.
    EXPECT_EQ(clipboard.split(QLatin1Char('\n')).size(), 12);
    // 20 % of the 6610.00 of sales the ledger books for June is 1322.00.
    EXPECT_TRUE(clipboard.startsWith(QStringLiteral("Case 08 (TVA 20%) : 1322.00 €")));
    EXPECT_EQ(rig->lastToast(), QStringLiteral("Résumé copié dans le presse-papiers."));
}

TEST_F(TaxReturnsViewTest, ValidateButtonSavesValidatesAndShowsTheNextPeriod)
{
    QTest::mouseClick(tab()->validateButton(), Qt::LeftButton);
    // The second click arrives before the first one's work is over. The count below shows that it
    // starts no second validation.
    QTest::mouseClick(tab()->validateButton(), Qt::LeftButton);
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return !vm().isValidatingTva(); }));
    settle();
    EXPECT_EQ(rig->count("POST", "/api/v1/edi/tva/15/validate"), 1u);
    EXPECT_EQ(tab()->periodLabel()->text(), QStringLiteral("Juillet 2025"));
    // July has no return yet, which gives a status of its own rather than a draft.
    EXPECT_EQ(tab()->statusPill()->text(), QStringLiteral("Nouvelle période"));
}

TEST_F(TaxReturnsViewTest, InstalmentsShowForTheSimplifiedRegime)
{
    ASSERT_NO_FATAL_FAILURE(showInstalments());
    VatInstalmentsSection* section = tab()->instalments();
    EXPECT_TRUE(section->isVisible());
    EXPECT_EQ(section->rowTitles(),
              (QStringList {QStringLiteral("1er acompte (juillet)"), QStringLiteral("2ᵉ acompte (décembre)")}));
    // The lists of titles and subtitles count from 0, while the other accessors take the
    // instalment's number, 1 or 2: index 1 here and amountField(2) are the same row.
    EXPECT_EQ(section->rowSubtitles().at(1), QStringLiteral("Échéance : 2025-12-15 · suggéré : 3368.00 €"));
    EXPECT_TRUE(section->showsPaidMark(1));
    // A paid instalment has no field at all, so callers must expect null here rather than a
    // disabled widget.
    EXPECT_EQ(section->amountField(1), nullptr);
    ASSERT_NE(section->amountField(2), nullptr);
    EXPECT_EQ(section->amountField(2)->text(), QStringLiteral("3368.00"));

    // Real keys come first because they raise QLineEdit's textEdited(), which the setText() after
    // them does not. The second call then fixes the exact text to be read.
    QTest::keyClicks(section->amountField(2), QStringLiteral(",5"));
    section->amountField(2)->setText(QStringLiteral("3400,5"));
    QTest::mouseClick(section->validateButton(2), Qt::LeftButton);
    // A count of one also shows that choosing the regime sent no write of its own.
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return rig->writes().size() == 1; }));
    EXPECT_EQ(rig->writes()[0].target, "/api/v1/edi/tva/acomptes/2025/2");
    // The typed comma becomes the point JSON needs, and the amount goes as a number and not as a
    // string.
    EXPECT_EQ(rig->writes()[0].plainBody(), R"({"amount":3400.5})");
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
        settle();
        return section->showsPaidMark(2);
    }));
}

TEST_F(TaxReturnsViewTest, HistoryListsTheReturnsAndDeletesOnlyDrafts)
{
    SubmissionList* list = content->history();
    ASSERT_EQ(list->listModel()->rowCount(), 12);
    // The history runs from the newest return to the oldest: June is row 0 and May, validated, row
    // 1.
    const QModelIndex june = list->listModel()->index(0);
    EXPECT_EQ(june.data().toString(), QStringLiteral("Juin 2025"));
    EXPECT_EQ(june.data(SubmissionListModel::StatusLabelRole).toString(), QStringLiteral("Brouillon"));
    EXPECT_TRUE(june.data(SubmissionListModel::IsDraftRole).toBool());
    EXPECT_FALSE(list->listModel()->index(1).data(SubmissionListModel::IsDraftRole).toBool());

    // Delete key on a validated row sends nothing; a click on the draft's trash deletes it.
    rig->server->clearRequests();
    // The Delete key acts on the current row, so the validated one is selected first.
    list->setCurrentIndex(list->listModel()->index(1));
    QTest::keyClick(list, Qt::Key_Delete);
    // visualRect() gives coordinates of the viewport, so the click goes to the viewport and not to
    // the list itself. The row is drawn by a delegate: the bin is an area inside it and not a
    // widget that could be clicked.
    const QRect row = list->visualRect(june);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, SubmissionDelegate::trashRect(row).center());
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
        settle();
        // The row disappears when the history has been read again, so the wait follows the model
        // and not the request.
        return list->listModel()->rowCount() == 11;
    }));
    ASSERT_EQ(rig->writes().size(), 1u);
    EXPECT_EQ(rig->writes()[0].method, "DELETE");
    EXPECT_EQ(rig->writes()[0].target, "/api/v1/edi/submissions/15");
}

// The history says what the server holds as soon as a return's status moves:
// after « Valider la déclaration » its row says « Validée » and offers no bin,
// after « Annuler la validation » it says « Brouillon » with its bin, on both tabs.
TEST_F(TaxReturnsViewTest, TheHistoryRowFollowsAValidationAndItsCancellation)
{
    SubmissionList* list = content->history();
    // Looks the row up by its label at each check, because a reload may rebuild the rows and old
    // positions or indexes would not be reliable.
    const auto rowOf = [list](const QString& label) {
        for (int row = 0; row < list->listModel()->rowCount(); ++row)
            if (list->listModel()->index(row).data().toString() == label)
                return row;
        return -1;
    };
    const auto expectRow = [&](const QString& label, const QString& status, bool bin) {
        const int row = rowOf(label);
        // Stops before a missing row's -1 is used as an index below.
        ASSERT_GE(row, 0);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->listModel()->index(row).data(SubmissionListModel::StatusLabelRole).toString(), status);
        // An empty rectangle is how the list says that a row has no such button.
        EXPECT_EQ(!list->buttonRect(row, QStringLiteral("delete")).isEmpty(), bin);
    };
    // The flags alone could read idle before a click has taken effect, so `done` names the result
    // awaited; the flags then make sure that the reloads, the history's among them, are over.
    const auto waitIdle = [&](const std::function<bool()>& done) {
        ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
            settle();
            return done() && !vm().isAnyWriteRunning() && !vm().isLoadingSubmissions() && !vm().isLoadingTva()
                && !vm().isLoadingIs();
        }));
        settle();
    };

    {
        SCOPED_TRACE("VAT");
        ASSERT_NO_FATAL_FAILURE(expectRow(QStringLiteral("Juin 2025"), QStringLiteral("Brouillon"), true));
        QTest::mouseClick(tab()->validateButton(), Qt::LeftButton);
        // The move to 1 July marks the end of the validation, as the form goes on to the next
        // period by itself.
        ASSERT_NO_FATAL_FAILURE(waitIdle([&] { return vm().referenceDate() == QDate(2025, 7, 1); }));
        ASSERT_NO_FATAL_FAILURE(expectRow(QStringLiteral("Juin 2025"), QStringLiteral("Validée"), false));
        // The cancellation is offered on the validated period, so the form has to go back to June
        // first.
        QTest::mouseClick(tab()->previousButton(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(waitIdle([&] { return vm().isPeriodValidated(); }));
        QTest::mouseClick(tab()->unvalidateButton(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(waitIdle([&] { return vm().periodStatus() == QLatin1String("draft"); }));
        ASSERT_NO_FATAL_FAILURE(expectRow(QStringLiteral("Juin 2025"), QStringLiteral("Brouillon"), true));
    }
    {
        SCOPED_TRACE("corporate tax");
        ASSERT_NO_FATAL_FAILURE(showCorporateTax());
        CorporateTaxTab* is = content->corporateTaxTab();
        ASSERT_NO_FATAL_FAILURE(expectRow(QStringLiteral("Exercice 2025"), QStringLiteral("Brouillon"), true));
        QTest::mouseClick(is->validateButton(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(waitIdle([&] { return vm().isEstimate()->status == "validated"; }));
        ASSERT_NO_FATAL_FAILURE(expectRow(QStringLiteral("Exercice 2025"), QStringLiteral("Validée"), false));
        QTest::mouseClick(is->unvalidateButton(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(waitIdle([&] { return vm().isEstimate()->status == "draft"; }));
        ASSERT_NO_FATAL_FAILURE(expectRow(QStringLiteral("Exercice 2025"), QStringLiteral("Brouillon"), true));
    }
}

// Once the server has validated the return, the history is read again; until
// it is in, the row drawn as a draft offers no bin and its bin deletes nothing.
TEST_F(TaxReturnsViewTest, NoBinDeletesWhileTheHistoryIsReadAgainAfterAValidation)
{
    ASSERT_NO_FATAL_FAILURE(showCorporateTax());
    SubmissionList* list = content->history();
    // The test means nothing unless the row starts as a draft with a bin.
    ASSERT_TRUE(list->listModel()->index(0).data(SubmissionListModel::IsDraftRole).toBool());
    // The history's answers wait once the server holds the return as validated.
    std::promise<void> gate;
    bool opened = false;
    const auto open = [&] {
        // exchange() returns the old value while setting the flag, so the promise is fulfilled
        // once even though open() runs both in the test and at scope end.
        if (!std::exchange(opened, true))
            gate.set_value();
    };
    // Opens the gate on early exits too, so a failed ASSERT does not leave the server waiting.
    // Declared after the promise and the flag, it is destroyed before them.
    struct Opener {
        std::function<void()> open;
        ~Opener() { open(); }
    } opener {open};
    const testing::FakeServer::Handler served = rig->server->handlerFor("GET", "/api/v1/edi/submissions");
    rig->server->handle("GET", "/api/v1/edi/submissions",
                        [served, fake = fake, held = gate.get_future().share()](const testing::RecordedRequest& request) {
                            // The condition looks at the server's own state, so history reads from
                            // before the validation pass freely and those after it wait. 3 is the
                            // id of the 2025 fiscal year.
                            if (fake->isStatus(3) == std::optional<std::string>("validated"))
                                held.wait_for(std::chrono::seconds(10));
                            // Called after the wait, so the answer describes the history at the
                            // moment it is let go.
                            return served(request);
                        });

    QTest::mouseClick(content->corporateTaxTab()->validateButton(), Qt::LeftButton);
    // Catches the moment in between: the estimate already says validated while the history is
    // still on its way.
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
        settle();
        return vm().isLoadingSubmissions() && vm().isEstimate() && vm().isEstimate()->status == "validated";
    }));
    settle();
    EXPECT_FALSE(list->isVisible());
    // Called directly because the list is hidden and cannot be clicked; the refusal has to come
    // from the request itself and not from the missing button.
    list->requestDelete(0); // the row as last drawn, a draft
    // 31 is the id of the 2025 return in the history; a delete that had started would show as a
    // running write.
    EXPECT_FALSE(vm().isWriting(TaxReturnsViewModel::deleteOperation(31)));

    open();
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
        settle();
        // Also waits for open exchanges to end, so that a late DELETE would be counted below.
        return !vm().isLoadingSubmissions() && !vm().isAnyWriteRunning() && testing::exchangesDone(*rig->api);
    }));
    settle();
    EXPECT_EQ(rig->count("DELETE", "/api/v1/edi/submissions/31"), 0u);
    EXPECT_EQ(list->listModel()->index(0).data(SubmissionListModel::StatusLabelRole).toString(), QStringLiteral("Validée"));
    EXPECT_TRUE(list->buttonRect(0, QStringLiteral("delete")).isEmpty());
}

TEST_F(TaxReturnsViewTest, EntreePressedAgainOrHeldOnTheDraftDeletesNothingAndItsMenuAsksFirst)
{
    SubmissionList* list = content->history();
    ASSERT_TRUE(list->listModel()->index(0).data(SubmissionListModel::IsDraftRole).toBool());
    // Describes the case to the shared keyboard check: how to put the keyboard on the row, how to
    // count the writes, how to know that requests have ended, and the menu entry expected to ask
    // before deleting.
    const testing::RowKeysCase draft {
        "a VAT draft",
        [&] { return testing::keyboardOnRow(list); },
        [&] { return rig->writes().size(); }, [&] { return testing::exchangesDone(*rig->api); }, {}, {},
        QStringLiteral("Supprimer le brouillon Juin 2025")};
    testing::checkRowKeys(draft);
    EXPECT_EQ(list->listModel()->rowCount(), 12);
}

TEST_F(TaxReturnsViewTest, StatusLabelsOfTheHistory)
{
    EXPECT_EQ(submissionStatusLabel(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(submissionStatusLabel(std::string("validated")), QStringLiteral("Validée"));
    EXPECT_EQ(submissionStatusLabel(std::string("transmitted")), QStringLiteral("Transmis"));
    EXPECT_EQ(submissionStatusLabel(std::string("acknowledged")), QStringLiteral("Accusé reçu"));
    EXPECT_EQ(submissionStatusLabel(std::string("rejected")), QStringLiteral("Rejeté"));
    // Statuses are matched with their exact case: "draft" reads « Brouillon » in the history,
    // while "Draft" is unknown and is shown as received.
    EXPECT_EQ(submissionStatusLabel(std::string("Draft")), QStringLiteral("Draft"));
}

TEST_F(TaxReturnsViewTest, DeadlineBannerCountsCalendarDays)
{
    TvaPeriodDto p;
    p.status = "draft";
    p.deadline = "2025-11-19";
    // A copy, so the later changes to `p` leave the checks on `period` alone.
    const std::optional<TvaPeriodDto> period = p;
    EXPECT_EQ(deadlineBanner(period, QDate(2025, 11, 15))->text,
              QStringLiteral("Date limite indicative : 2025-11-19 (dans 4 jour(s))"));
    // The urgent stretch starts between five and four days ahead: the 14th is not in it, the 15th
    // is.
    EXPECT_TRUE(deadlineBanner(period, QDate(2025, 11, 15))->urgent);
    EXPECT_FALSE(deadlineBanner(period, QDate(2025, 11, 14))->urgent);
    EXPECT_EQ(deadlineBanner(period, QDate(2025, 11, 18))->text,
              QStringLiteral("Date limite indicative : 2025-11-19 (dans 1 jour(s))"));
    // The last day still counts as within the limit, with 0 days left; the text changes to overdue
    // on the day after.
    EXPECT_EQ(deadlineBanner(period, QDate(2025, 11, 19))->text,
              QStringLiteral("Date limite indicative : 2025-11-19 (dans 0 jour(s))"));
    EXPECT_EQ(deadlineBanner(period, QDate(2025, 11, 20))->text,
              QStringLiteral("Date limite indicative dépassée : 2025-11-19"));
    // A date that is not written year-month-day gives no banner rather than a wrong count.
    p.deadline = "19/11/2025";
    EXPECT_FALSE(deadlineBanner(p, QDate(2025, 11, 14)));
    // The valid date is put back so that the status alone explains the missing banner.
    p.deadline = "2025-11-19";
    p.status = "validated";
    EXPECT_FALSE(deadlineBanner(p, QDate(2025, 11, 14)));
    EXPECT_FALSE(deadlineBanner(std::nullopt, QDate(2025, 11, 14)));
}

TEST_F(TaxReturnsViewTest, CorporateTaxTabShowsTheEstimateAndSavesTheTypedAmount)
{
    ASSERT_NO_FATAL_FAILURE(showCorporateTax());
    CorporateTaxTab* is = content->corporateTaxTab();
    EXPECT_TRUE(is->isVisible());
    EXPECT_FALSE(tab()->isVisible());
    EXPECT_EQ(is->yearPicker()->count(), 2);
    EXPECT_EQ(is->yearPicker()->currentText(), QStringLiteral("Exercice 2025"));
    EXPECT_EQ(is->statusBadge()->text(), QStringLiteral("Estimation, pas encore validée"));
    // The year's books: revenue and result of the ledger's income statement, a profit.
    EXPECT_EQ(is->tile(0)->valueText(), QStringLiteral("80910.00 €"));
    EXPECT_EQ(is->tile(2)->valueText(), QStringLiteral("21119.35 €"));
    EXPECT_EQ(is->tile(2)->valueColour(), taxui::green());
    EXPECT_EQ(is->tile(0)->valueColour(), theme::black(0.85));
    // The amount starts from the estimate, written with a point and without grouping, unlike the
    // VAT boxes.
    EXPECT_EQ(is->amountField()->text(), QStringLiteral("9581.05"));
    EXPECT_EQ(content->history()->listModel()->index(0).data().toString(), QStringLiteral("Exercice 2025"));

    rig->server->clearRequests();
    // The suggested amount is removed first, since the keys would otherwise be added to it.
    is->amountField()->clear();
    QTest::keyClicks(is->amountField(), QStringLiteral("4300,25"));
    QTest::mouseClick(is->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return !rig->writes().empty() && !vm().isSavingIs(); }));
    // The whole body is compared, so this also shows that the notes go along unchanged when only
    // the amount was edited.
    EXPECT_EQ(rig->writes()[0].plainBody(), R"({"fiscal_year_id":3,"validated_amount":4300.25,"notes":"Estimation à revoir après l'inventaire de clôture."})");

    // The closed year: validated, only the cancellation.
    is->yearPicker()->setCurrentIndex(1);
    // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the test
    // emits it to have the year loaded.
    emit is->yearPicker()->activated(1);
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] {
        settle();
        // The 2025 estimate may still be in place when the wait begins, so the year's id is
        // checked and not just the presence of an estimate.
        return vm().isEstimate() && vm().isEstimate()->fiscalYearId == 2 && !vm().isLoadingIs();
    }));
    settle();
    EXPECT_EQ(is->statusBadge()->text(), QStringLiteral("Validée et comptabilisée"));
    EXPECT_FALSE(is->notesField()->isEnabled());
    EXPECT_FALSE(is->saveButton()->isVisible());
    EXPECT_TRUE(is->unvalidateButton()->isVisible());
}

TEST_F(TaxReturnsViewTest, ConfigurationPanelEditsTheFormAndSaves)
{
    content->configToggle()->click();
    settle();
    EXPECT_TRUE(vm().isConfigOpen());
    EXPECT_TRUE(content->configBody()->isVisible());
    EXPECT_TRUE(content->regimePicker()->button(QStringLiteral("monthly"))->isChecked());
    content->regimePicker()->button(QStringLiteral("quarterly"))->click();
    QTest::keyClicks(content->partnerField(), QStringLiteral("EDI-7"));
    settle();
    // The caption follows the choice at once, before anything has been saved.
    EXPECT_EQ(tab()->regimeCaption()->text(), QStringLiteral("Régime trimestriel"));
    rig->server->clearRequests();
    QTest::mouseClick(content->configSaveButton(), Qt::LeftButton);
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return !vm().isSavingConfig() && !rig->writes().empty(); }));
    // Looks for the two edited fields rather than the whole body, which leaves the other settings
    // free to change.
    EXPECT_NE(rig->writes()[0].plainBody().find(R"("partner_reference":"EDI-7")"), std::string::npos);
    EXPECT_NE(rig->writes()[0].plainBody().find(R"("tva_regime":"quarterly")"), std::string::npos);

    // A value the picker does not know selects no segment.
    vm().setTvaRegime(QStringLiteral("weekly"));
    settle();
    EXPECT_EQ(content->regimePicker()->value(), QString());
}

// Needs neither server nor view, so it does without the fixture: it asks the shell whether the
// entry named "edi" has a screen behind it.
TEST(TaxReturnsShell, EdiEntryOpensTheTaxReturnsScreen)
{
    EXPECT_TRUE(isEntryViewBuilt(QStringLiteral("edi")));
}

} // namespace
} // namespace vermix
