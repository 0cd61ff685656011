#include <QAccessible>
#include <QApplication>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include "core/detach.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/paint-counter.h"
#include "fixtures/pixels.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "services/shell/theme-controller.h"
#include "state/load.h"
#include "state/session.h"
#include "trading-app.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/animated-count.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/choice-chip.h"
#include "widgets/drop-down-button.h"
#include "widgets/fade-slide-in.h"
#include "widgets/filter-chip.h"
#include "widgets/form-submit.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/keyed-rows.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/progress-ring.h"
#include "widgets/range-button.h"
#include "widgets/refresh-button.h"
#include "widgets/scroll-area.h"
#include "widgets/snack-bar.h"
#include "widgets/social-button.h"
#include "widgets/stat-card.h"
#include "widgets/switch-button.h"
#include "widgets/text-area.h"
#include "widgets/text-view.h"
#include "widgets/text-width.h"
#include "widgets/themed-shadow.h"

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace talvix;

namespace {
// Where two images of one size first differ, pixel by pixel; empty when they are the same.
QString firstDifference(const QImage &one, const QImage &other)
{
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (one.pixel(x, y) != other.pixel(x, y))
                return QStringLiteral("pixel %1,%2 differs").arg(x).arg(y);
        }
    }
    return {};
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// Bands of a colour each, 10 px tall, down the widget: any part drawn out of place shows.
class Bands : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int top = 0; top < height(); top += 10)
            p.fillRect(0, top, width(), 10, QColor::fromHsv(top / 10 * 37 % 360, 200, 230));
    }
};

// What a fade and slide looks like: the whole widget drawn off screen, then at the opacity and shift.
class WholeFadeSlide : public QGraphicsEffect
{
public:
    WholeFadeSlide(qreal opacity, qreal shift) : _opacity(opacity), _shift(shift) {}
    QRectF boundingRectFor(const QRectF &rect) const override
    {
        return rect.united(rect.translated(0, _shift));
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->setOpacity(_opacity);
        painter->drawPixmap(QPointF(offset) + QPointF(0, _shift), pixmap);
    }

private:
    qreal _opacity;
    qreal _shift;
};

// A tall band of colours in a short view scrolled to `scrolled`.
std::unique_ptr<QScrollArea> bandsInView(int scrolled, std::function<void(QWidget *)> withEffect)
{
    auto area = std::make_unique<QScrollArea>();
    area->setFrameShape(QFrame::NoFrame);
    area->resize(200, 300);
    auto *holder = new QWidget;
    holder->setFixedSize(180, 3000);
    auto *bands = new Bands;
    bands->setParent(holder);
    bands->setGeometry(0, 0, 180, 3000);
    withEffect(bands);
    area->setWidget(holder);
    area->verticalScrollBar()->setValue(scrolled);
    return area;
}

// A box with round corners and a see-through outline, as the floating cards paint themselves.
class RoundCard : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 0, 0, 90), 2));
        p.setBrush(QColor(0xFA, 0xFA, 0xFF));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }
};

// A rounded card in a window with a view inside it and one below it, where its shadow falls.
struct ShadowStage
{
    QWidget window;
    QWidget *card = nullptr;
    QWidget *inner = nullptr;
    QWidget *below = nullptr;

    explicit ShadowStage(const std::function<void(QWidget *)> &withShadow)
    {
        window.resize(260, 200);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xE8, 0xEC, 0xF2));
        window.setPalette(palette);
        below = new QWidget(&window);
        below->setGeometry(20, 110, 220, 60);
        card = new RoundCard;
        card->setParent(&window);
        card->setGeometry(30, 20, 200, 80);
        inner = new QWidget(card);
        inner->setGeometry(20, 20, 60, 40);
        inner->setAutoFillBackground(true);
        paint(inner, Qt::blue);
        withShadow(card);
    }

    static void paint(QWidget *view, const QColor &colour)
    {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, colour);
        view->setPalette(palette);
    }
};

// Holds a fetch until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
public:
    void open() { emit opened(); }
    bool passed = false; // the fetch it held answered, and what awaited it has run
signals:
    void opened();
};

QCoro::Task<ApiResult<int>> answerOnceOpen(Gate *gate, ApiResult<int> answer)
{
    co_await qCoro(gate, &Gate::opened);
    gate->passed = true;
    co_return answer;
}

QCoro::Task<> tellInto(std::optional<bool> *answered, QCoro::Task<bool> reload)
{
    *answered = co_await std::move(reload);
}

// A screen with one load shown on its body; what it was given, in order.
struct LoadingScreen : QWidget
{
    explicit LoadingScreen(QList<int> *applied) : applied(applied)
    {
        body->resize(300, 200);
        body->follow(load);
    }

    QList<int> *applied;
    QList<std::pair<Gate *, ApiResult<int>>> fetches; // the answer each fetch gives once its gate opens
    qsizetype fetched = 0;
    LoadStateView *body = new LoadStateView(new QWidget, this);
    Load<int> load{[this] {
                       const auto &[gate, answer] = fetches.at(fetched++);
                       return answerOnceOpen(gate, answer);
                   },
                   [this](const int &value) { this->applied->append(value); }};
};

// A form with one send: its button, its field, its error line, the values its sends were done with and the
// kinds of those that failed.
struct SendingForm : QWidget
{
    SendingForm()
    {
        errorLine->setParent(this);
        form->setButton(button);
        form->disableWhileSending({field});
        form->setErrorView(errorLine);
    }

    QCoro::Task<> send(Gate *gate, ApiResult<int> answer)
    {
        const auto call = [this, gate, answer] {
            ++calls;
            return answerOnceOpen(gate, answer);
        };
        const auto done = [this](const int &value) { this->done.append(value); };
        const auto failed = [this](const ApiFailure &failure) { failures.append(failure.kind); };
        co_await form->send(call, done, failed);
    }

    FormSubmit *form = new FormSubmit(this);
    PrimaryButton *button = new PrimaryButton(QStringLiteral("Save"), {}, this);
    QWidget *field = new QWidget(this);
    TextView *errorLine = FormSubmit::errorLine(QStringLiteral("formError"));
    int calls = 0;
    QList<int> done;
    QList<ApiFailureKind> failures;
};

// Makes a control of the kit.
using MakeButton = std::function<QWidget *()>;

// A choice shown as chosen.
template <typename Button> Button *chosen(Button *button)
{
    button->setChecked(true);
    return button;
}

} // namespace

Q_DECLARE_METATYPE(MakeButton)

class UikitTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // The texts of a KeyedRows' buttons in the order a screen reader and Tab go through them, when that is
    // the order they stand in on screen; else both orders.
    static QStringList rowTexts(const KeyedRows *rows)
    {
        QStringList read;
        for (const QPushButton *row : rows->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
            read << row->text();
        QStringList seen;
        for (int i = 0; i < rows->layout()->count(); ++i)
            seen << static_cast<QPushButton *>(rows->layout()->itemAt(i)->widget())->text();
        return read == seen ? read
                            : QStringList{QStringLiteral("read: ") + read.join(' '),
                                          QStringLiteral("seen: ") + seen.join(' ')};
    }
    // A window holding the root navigator with one page: a button where toasts appear.
    QPushButton *openToastPage()
    {
        openWindow({800, 600});
        _window->setPalette(AppColors::darkTheme());
        _window->setAutoFillBackground(true);
        auto *page = new QWidget;
        auto *button = new QPushButton(QStringLiteral("Under the toast"), page);
        button->setGeometry(200, 20, 400, 80);
        return showPage(page, {800, 600}) ? button : nullptr;
    }

    static QWidget *toastBox()
    {
        return AppToast::current()->findChild<QWidget *>(QStringLiteral("toastBox"));
    }

private slots:
    void initTestCase() { qRegisterMetaType<QWidget *>(); }

    void cleanup()
    {
        closeScreens();
        AppToast::lifetime = 2800ms;
        await(ThemeController::setDark(true));
    }

    // The ring around the control with the keyboard stands at least 3:1 against the page and against what the
    // control shows there without it, in both looks, also on a chosen (filled) chip and on a text to be read.
    void focusRingStandsOut_data()
    {
        QTest::addColumn<MakeButton>("make");
        QTest::addColumn<bool>("dark");
        const QList<std::pair<const char *, MakeButton>> buttons{
            {"icon button",
             [] { return new IconButton(QStringLiteral("close"), 18, QStringLiteral("Close")); }},
            {"refresh", [] { return new RefreshButton([]() -> QCoro::Task<> { co_return; }, 20); }},
            {"chosen filter chip", [] { return chosen(new FilterChip(QStringLiteral("Overview"))); }},
            {"chosen choice chip", [] { return chosen(new ChoiceChip(QStringLiteral("Technical"))); }},
            {"chosen range",
             [] {
                 return chosen(
                     new RangeButton(QStringLiteral("1W"), QStringLiteral("1W"), QStringLiteral("week")));
             }},
            {"primary", [] { return new PrimaryButton(QStringLiteral("Continue")); }},
            {"switch", [] { return new SwitchButton(QStringLiteral("Alerts")); }},
            {"text made a reading stop",
             [] {
                 TextView *note =
                     talvix::text(QStringLiteral("1 point is left out."), TextView::font(12), 0.55);
                 setReadingStop(note, note->text());
                 note->resize(note->sizeHint() + QSize(8, 8));
                 return note;
             }},
        };
        for (const auto &[name, make] : buttons) {
            QTest::addRow("%s, dark", name) << make << true;
            QTest::addRow("%s, light", name) << make << false;
        }
    }

    void focusRingStandsOut()
    {
        QFETCH(MakeButton, make);
        QFETCH(bool, dark);
        await(ThemeController::setDark(dark));
        const AppColors colors = AppColors::forMode(dark);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, colors.background());
        page.setPalette(palette);
        QWidget *button = make();
        button->setParent(&page);
        button->move(10, 10);
        if (button->width() < 60)
            button->resize(qMax(button->sizeHint().width(), button->width()), button->height());
        page.resize(button->width() + 20, button->height() + 20);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        button->clearFocus(); // the window gave it to its only control
        QTRY_VERIFY(!button->hasFocus());
        const QImage before = page.grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage after = page.grab().toImage();
        // The middle of the top edge and of the left one.
        for (const QPoint &edge : {QPoint(button->width() / 2, 1), QPoint(1, button->height() / 2)}) {
            const QPoint at = button->pos() + edge;
            const QColor ring = after.pixelColor(at);
            QVERIFY2(testing::contrastRatio(ring, colors.background()) >= 3,
                     qPrintable(QStringLiteral("%1 on the page").arg(ring.name())));
            QVERIFY2(
                testing::contrastRatio(ring, before.pixelColor(at)) >= 3,
                qPrintable(
                    QStringLiteral("%1 where it was %2").arg(ring.name(), before.pixelColor(at).name())));
        }
    }

    // Of two loads under way, only the newest applies its answer, whichever comes first; a load of records
    // that stand alone also applies an older answer while no newer one was, and tells only the newest
    // failure.
    void loadOverlap_data()
    {
        QTest::addColumn<bool>("appliesOlder");
        QTest::addColumn<int>("second"); // the newer load's answer; 0 fails
        QTest::addColumn<int>("first");  // the older load's answer; 0 fails
        QTest::addColumn<bool>("newerFirst");
        QTest::addColumn<QList<int>>("applied");
        QTest::addColumn<bool>("failureShown");
        QTest::newRow("newest, the newer first") << false << 2 << 1 << true << QList<int>{2} << false;
        QTest::newRow("newest, the older first") << false << 2 << 1 << false << QList<int>{2} << false;
        QTest::newRow("newest, the newer fails") << false << 0 << 1 << true << QList<int>{} << true;
        QTest::newRow("older too, the newer first") << true << 2 << 1 << true << QList<int>{2} << false;
        QTest::newRow("older too, in order") << true << 2 << 1 << false << QList<int>{1, 2} << false;
        QTest::newRow("older too, the newer fails") << true << 0 << 1 << true << QList<int>{1} << false;
        QTest::newRow("older too, the older fails") << true << 2 << 0 << true << QList<int>{2} << false;
    }

    void loadOverlap()
    {
        QFETCH(bool, appliesOlder);
        QFETCH(int, second);
        QFETCH(int, first);
        QFETCH(bool, newerFirst);
        const auto answer = [](int value) -> ApiResult<int> {
            if (value == 0)
                return ApiFailure{ApiFailureKind::noReply, QStringLiteral("No reply.")};
            return value;
        };
        QList<int> applied;
        Gate older, newer;
        LoadingScreen screen(&applied);
        screen.load.setAppliesOlderValues(appliesOlder);
        screen.fetches = {{&older, answer(first)}, {&newer, answer(second)}};
        screen.load.start();
        screen.load.start();
        for (Gate *gate : newerFirst ? QList<Gate *>{&newer, &older} : QList<Gate *>{&older, &newer}) {
            gate->open();
            QTRY_VERIFY(gate->passed);
            QCOMPARE(screen.load.isLoading(), !newer.passed);
        }
        QTEST(applied, "applied");
        QFETCH(bool, failureShown);
        QCOMPARE(screen.body->state(),
                 failureShown ? LoadStateView::State::error : LoadStateView::State::content);
        QCOMPARE(screen.load.failure().has_value(), failureShown);
    }

    // Once a stalled renewal of the session gets through, a load loads again, once, when it failed for want
    // of a reply or its value lacks parts: at once, or when the load then under way ends.
    void loadAfterRenewal_data()
    {
        QTest::addColumn<int>("answer"); // 0: no reply; -1: refused; 7: lacks parts; 10: whole
        QTest::addColumn<bool>("renewedWhileLoading");
        QTest::addColumn<bool>("restarts"); // the load's own choice
        QTest::addColumn<bool>("loadsAgain");
        QTest::newRow("no reply") << 0 << false << true << true;
        QTest::newRow("refused") << -1 << false << true << false;
        QTest::newRow("lacking parts") << 7 << false << true << true;
        QTest::newRow("whole") << 10 << false << true << false;
        QTest::newRow("under way, then no reply") << 0 << true << true << true;
        QTest::newRow("under way, then lacking parts") << 7 << true << true << true;
        QTest::newRow("under way, then whole") << 10 << true << true << false;
        QTest::newRow("left to its poller") << 0 << false << false << false;
        QTest::newRow("left to its poller, under way") << 7 << true << false << false;
    }

    void loadAfterRenewal()
    {
        QFETCH(int, answer);
        QFETCH(bool, renewedWhileLoading);
        QFETCH(bool, restarts);
        QFETCH(bool, loadsAgain);
        QList<int> applied;
        Gate first, second;
        LoadingScreen screen(&applied);
        screen.load.setRestartsAfterRenewal(restarts);
        screen.load.setLacking([&applied] { return !applied.isEmpty() && applied.last() == 7; });
        const ApiResult<int> result =
            answer > 0 ? ApiResult<int>(answer)
                       : ApiFailure{answer == 0 ? ApiFailureKind::noReply : ApiFailureKind::refused,
                                    QStringLiteral("Failed.")};
        screen.fetches = {{&first, result}, {&second, 10}};
        screen.load.start();
        if (!renewedWhileLoading) {
            first.open();
            QTRY_VERIFY(first.passed);
        }
        Session::instance().reportRenewed();
        Session::instance().reportRenewed(); // a second renewal meanwhile asks for nothing more
        if (renewedWhileLoading) {
            first.open();
            QTRY_VERIFY(first.passed);
        }
        QCOMPARE(screen.fetched, loadsAgain ? 2 : 1);
        if (!loadsAgain)
            return;
        QVERIFY(screen.load.isLoading());
        second.open();
        QTRY_VERIFY(second.passed);
        QCOMPARE(applied.last(), 10);
        Session::instance().reportRenewed(); // whole now: nothing to load again
        QCOMPARE(screen.fetched, 2);
    }

    // An answer that comes after its screen was closed touches nothing of it.
    void loadLeavesAClosedScreenAlone()
    {
        QList<int> applied;
        Gate gate;
        auto *screen = new LoadingScreen(&applied);
        screen->fetches = {{&gate, 1}};
        screen->load.start();
        delete screen;
        gate.open();
        QTest::qWait(50); // the answer comes
        QVERIFY(applied.isEmpty());
    }

    // A failure shows its text with "Retry", read out once; "Retry" loads again and shows what comes.
    void loadFailureOffersRetry()
    {
        QList<int> applied;
        Gate failing, working;
        LoadingScreen screen(&applied);
        screen.fetches = {
            {&failing, ApiFailure{ApiFailureKind::noReply, QStringLiteral("Connection error.")}},
            {&working, 5}};
        screen.show();
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        screen.load.start();
        QCOMPARE(screen.body->state(), LoadStateView::State::loading);
        failing.open();
        QTRY_COMPARE(screen.body->state(), LoadStateView::State::error);
        QCOMPARE(screen.body->message(), QStringLiteral("Connection error."));
        QCOMPARE(screen.load.failure()->kind, ApiFailureKind::noReply);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).at(1).toString(), QStringLiteral("Connection error."));

        auto *retry = screen.body->findChild<QAbstractButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry && retry->isVisible());
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(screen.fetched, 2);
        working.open();
        QTRY_COMPARE(applied, QList<int>{5});
        QCOMPARE(screen.body->state(), LoadStateView::State::content);
        QVERIFY(!screen.load.failure());
    }

    // A reload tells whether the service answered with what is shown: not after a failure, nor while a later
    // load is under way, nor once the screen is gone.
    void loadReloadTellsWhetherAnswered()
    {
        QList<int> applied;
        Gate answering, failing, overtaken, later, orphaned;
        auto *screen = new LoadingScreen(&applied);
        screen->fetches = {{&answering, 1},
                           {&failing, ApiFailure{ApiFailureKind::noReply, QStringLiteral("No reply.")}},
                           {&overtaken, 3},
                           {&later, 4},
                           {&orphaned, 5}};
        std::optional<bool> answered;
        const auto reload = [&answered, screen] {
            answered.reset();
            talvix::detach(tellInto(&answered, screen->load.reload()));
        };
        reload();
        answering.open();
        QTRY_COMPARE(answered, std::optional(true));
        reload();
        failing.open();
        QTRY_COMPARE(answered, std::optional(false));
        reload();
        screen->load.start();
        overtaken.open();
        QTRY_COMPARE(answered, std::optional(false));
        later.open();
        QTRY_COMPARE(applied, (QList<int>{1, 4}));
        reload();
        delete screen;
        orphaned.open();
        QTRY_COMPARE(answered, std::optional(false));
    }

    // A form sends one at a time with its button busy (for screen readers too); a failure shows its text,
    // read out, until the next send, and hands its kind on; a form closed while it sends is left alone.
    void formSendsOnceAndShowsItsFailure()
    {
        SendingForm form;
        form.show();
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        Gate refused, taken;
        talvix::detach(form.send(&refused, ApiFailure{ApiFailureKind::refused, QStringLiteral("Nope")}));
        talvix::detach(form.send(&taken, 1)); // a second click while the first is on its way
        QCOMPARE(form.calls, 1);
        QVERIFY(!form.button->isEnabled()); // busy, and read out so
        QVERIFY(QAccessible::queryAccessibleInterface(form.button)->state().busy);
        QVERIFY(form.errorLine->isHidden());
        refused.open();
        QTRY_VERIFY(form.button->isEnabled());
        QVERIFY(!QAccessible::queryAccessibleInterface(form.button)->state().busy);
        QCOMPARE(form.errorLine->text(), QStringLiteral("Nope"));
        QVERIFY(form.errorLine->isVisible());
        QCOMPARE(alerts.size(), 1);
        QVERIFY(form.done.isEmpty());
        QCOMPARE(form.failures, QList<ApiFailureKind>{ApiFailureKind::refused});

        talvix::detach(form.send(&taken, 7));
        QVERIFY(form.errorLine->isHidden());
        taken.open();
        QTRY_COMPARE(form.done, QList<int>{7});
        QCOMPARE(form.failures.size(), 1);

        Gate late;
        auto *closing = new SendingForm;
        talvix::detach(closing->send(&late, 3));
        delete closing;
        late.open();
        QTest::qWait(50); // the answer comes; nothing of the closed form is touched (sanitizers would say)
    }

    // The form's fields take no input while a send is on its way, and take it again once it failed; one
    // shows its failure through its own row and says that it failed.
    void formHoldsItsFieldsWhileSending()
    {
        SendingForm form;
        auto *row = new QWidget(&form);
        form.errorLine->setParent(row);
        form.form->setErrorView(form.errorLine, row);
        form.show();
        QSignalSpy failures(form.form, &FormSubmit::failed);
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        Gate refused;
        talvix::detach(form.send(&refused, ApiFailure{ApiFailureKind::refused, QStringLiteral("Nope")}));
        QVERIFY(!form.field->isEnabled());
        QVERIFY(row->isHidden());
        refused.open();
        QTRY_VERIFY(form.field->isEnabled());
        QVERIFY(row->isVisible());
        QCOMPARE(form.errorLine->text(), QStringLiteral("Nope"));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().first().toString(), QStringLiteral("Nope"));

        // Controls set while a send is on its way start without input.
        Gate taken;
        talvix::detach(form.send(&taken, 2));
        auto *later = new QWidget(&form);
        form.form->disableWhileSending({later});
        QVERIFY(!later->isEnabled());
        QVERIFY(row->isHidden());
        taken.open();
        QTRY_COMPARE(form.done, QList<int>{2});
        QVERIFY(later->isEnabled());
        QCOMPARE(failures.size(), 1);
    }

    // Only the newest toast is on screen, and it gets the whole lifetime.
    void toastReplacesTheOldOne()
    {
        QVERIFY(openToastPage());
        AppToast::lifetime = 1000ms;
        AppToast::success(QStringLiteral("Saved"));
        QPointer<QWidget> first = AppToast::current();
        QVERIFY(first);
        QCOMPARE(first->accessibleName(), QStringLiteral("Saved"));
        QTest::qWait(350); // past its entrance

        AppToast::error(QStringLiteral("Could not save"));
        QVERIFY(!first); // gone at once
        QPointer<QWidget> second = AppToast::current();
        QCOMPARE(second->accessibleName(), QStringLiteral("Could not save"));

        QTest::qWait(850); // past the end the first toast would have had
        QVERIFY(second);
        QTRY_VERIFY(!second);
        QVERIFY(!AppToast::current());
    }

    // Each toast in each look: whole in the window, on the look's surface, its icon in the state's colour and
    // its text in the look's.
    void toastShots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        const QString long_ =
            QStringLiteral("The withdrawal could not be sent because the network is congested and "
                           "the fee estimate expired before it was signed; try again");
        QTest::newRow("toast-success-dark") << true << true << QStringLiteral("Wallet added");
        QTest::newRow("toast-error-dark") << true << false << long_;
        QTest::newRow("toast-success-light") << false << true << QStringLiteral("Wallet added");
        QTest::newRow("toast-error-light") << false << false << long_;
    }

    void toastShots()
    {
        QFETCH(bool, dark);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QVERIFY(openToastPage());
        _window->setProperty("talvixDark", dark);
        _window->setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());
        success ? AppToast::success(message) : AppToast::error(message);
        QTRY_COMPARE(AppToast::current()->findChild<FadeSlideIn *>()->progress(), 1.0); // past its entrance
        testing::saveShot(_window.get(), QString::fromLatin1(QTest::currentDataTag()));

        const AppColors look = AppColors::forMode(dark);
        QCOMPARE(AppToast::current()->accessibleName(), message);
        const QWidget *box = toastBox();
        const QRect placed(box->mapTo(_window.get(), QPoint(0, 0)), box->size());
        QVERIFY(_window->rect().contains(placed));
        const QImage shown = _window->grab().toImage();
        QVERIFY(testing::nearColour(shown.pixelColor(placed.center().x(), placed.top() + 4), look.surface()));
        const QColor state = success ? AppColors::gain() : AppColors::loss();
        const QRect icon(placed.left() + 16, placed.center().y() - 9, 18, 18);
        const QRect text(placed.left() + 16 + 18 + 10, placed.top() + 12, placed.width() - 60,
                         placed.height() - 24);
        QVERIFY(testing::anyPixel(shown, icon, state));
        QVERIFY(testing::anyPixel(shown, text, look.text()));
    }

    // Screen readers read each toast and snack bar out as an alert, once, as it appears.
    void toastAndSnackBarAnnounceThemselves()
    {
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        QVERIFY(openToastPage());
        auto *snackBars = new SnackBarHost(_window.get());
        for (const QString &message : {QStringLiteral("Saved"), QStringLiteral("Could not save")}) {
            AppToast::success(message);
            QWidget *toast = AppToast::current();
            QCOMPARE(alerts.size(), 1);
            QCOMPARE(alerts.takeFirst().at(0).value<QWidget *>(), toast);
            const auto shown = testing::findAccessible(
                _window.get(), [toast](const testing::AccessibleNode &node) { return node.object == toast; });
            QCOMPARE(shown.role, QAccessible::AlertMessage);
            QCOMPARE(shown.name, message);
            QCOMPARE(shown.description, message);

            snackBars->showSnackBar(message, AppColors::notice());
            QLabel *bar = snackBars->current();
            QCOMPARE(alerts.size(), 1);
            QCOMPARE(alerts.takeFirst().at(0).value<QWidget *>(), bar);
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(bar);
            QCOMPARE(read->role(), QAccessible::AlertMessage);
            QCOMPARE(read->text(QAccessible::Name), message);
        }
    }

    void toastWithoutNavigatorIsDropped()
    {
        navigatorKey().attach(nullptr);
        AppToast::success(QStringLiteral("Nobody sees this"));
        QVERIFY(!AppToast::current());
    }

    void toastSize_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lines");
        QTest::newRow("short") << QStringLiteral("Copied") << 1;
        QTest::newRow("long") << QStringLiteral(
                                     "The withdrawal could not be sent because the network is congested "
                                     "and the fee estimate expired before it was signed; try again")
                              << 2;
    }

    // As narrow as the message allows, never over 420 px, at most two lines.
    void toastSize()
    {
        QFETCH(QString, message);
        QFETCH(int, lines);
        QVERIFY(openToastPage());
        AppToast::success(message);
        const QWidget *box = toastBox();
        QVERIFY(box->width() <= 420);
        QCOMPARE(box->width() == 420, lines == 2);
        const qreal line = QFontMetricsF(TextView::font(13, QFont::Medium)).height();
        QCOMPARE(box->height(), qCeil(qMax<qreal>(18, lines * line)) + 24);
        QCOMPARE(box->mapTo(_window.get(), QPoint(0, 0)).y(), 28);
        QCOMPARE(box->mapTo(_window.get(), QPoint(0, 0)).x(), (800 - box->width()) / 2);
    }

    void toastLetsClicksThrough()
    {
        QPushButton *button = openToastPage();
        QVERIFY(button);
        AppToast::success(QStringLiteral("Saved"));
        const QWidget *box = toastBox();
        QSignalSpy clicked(button, &QPushButton::clicked);
        const QPoint centre = box->mapTo(_window.get(), box->rect().center());
        QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, centre);
        QCOMPARE(clicked.count(), 1);
    }

    void animatedCount_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QColor>("flash");
        QTest::newRow("up") << 10.0 << 12.0 << AppColors::gain();
        QTest::newRow("down") << 12.0 << 10.0 << AppColors::loss();
        QTest::newRow("same") << 10.0 << 10.0 << QColor(Qt::white);
    }

    void animatedCount()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QColor, flash);
        AnimatedCount count(from, twoDecimals, QFont(), QColor(Qt::white), true, 650ms);
        QCOMPARE(count.text(), twoDecimals(from));
        count.setValue(to);
        QVERIFY(testing::nearColour(count.textColour(), flash, 11));
        QTest::qWait(300);
        if (from != to) {
            const double shown = count.shown();
            QVERIFY(shown != from && shown != to); // on its way
        }
        QTRY_COMPARE(count.text(), twoDecimals(to));
        QTRY_COMPARE(count.textColour(), QColor(Qt::white));
    }

    void fadeSlideInCurve_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<double>("progress");
        QTest::newRow("start") << 0 << 0.0;
        QTest::newRow("end of delay") << 150 << 0.0;
        QTest::newRow("half way") << 375 << 0.875; // ease-out cubic at one half
        QTest::newRow("end") << 600 << 1.0;
    }

    void fadeSlideInCurve()
    {
        QFETCH(int, elapsed);
        QFETCH(double, progress);
        QCOMPARE(FadeSlideIn::progressAt(std::chrono::milliseconds(elapsed), 150ms, 450ms), progress);
    }

    void fadeSlideDrawsThePartInView_data()
    {
        QTest::addColumn<int>("scrolled");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("shift");
        QTest::newRow("top, rising") << 0 << 0.5 << 14.0;
        QTest::newRow("middle, part way") << 1500 << 0.3 << 7.5;
        QTest::newRow("near the end, sinking") << 2700 << 0.8 << -9.25;
    }

    // Mid-entrance, a tall widget in a short view looks as if drawn whole, though only what is in view is.
    void fadeSlideDrawsThePartInView()
    {
        QFETCH(int, scrolled);
        QFETCH(qreal, opacity);
        QFETCH(qreal, shift);
        const auto shown = bandsInView(
            scrolled, [&](QWidget *bands) { (new FadeSlideEffect(bands))->setState(opacity, shift); });
        const auto whole = bandsInView(
            scrolled, [&](QWidget *bands) { bands->setGraphicsEffect(new WholeFadeSlide(opacity, shift)); });
        QCOMPARE(shown->viewport()->grab().toImage(), whole->viewport()->grab().toImage());
    }

    // Mid-entrance, frames that only move and fade the view draw what it painted last; a change inside it
    // shows within a drawing's frames all the same, and at once when the entrance starts again.
    void fadeSlideReusesItsDrawing()
    {
        QWidget window;
        window.resize(120, 120);
        auto *view = new QWidget(&window);
        view->setGeometry(0, 0, 120, 100);
        view->setAutoFillBackground(true);
        const auto paintIn = [view](const QColor &colour) {
            QPalette palette = view->palette();
            palette.setColor(QPalette::Window, colour);
            view->setPalette(palette);
        };
        paintIn(Qt::blue);
        testing::PaintCounter painted(view);
        auto *effect = new FadeSlideEffect(view);
        effect->setState(0.5, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        QVERIFY(painted.count > 0);
        int frame = 0;
        const auto frames = [&](int count) {
            for (int made = 0; made < count; ++made) {
                effect->setState(0.5, ++frame % 2 ? 9 : 10);
                window.repaint();
            }
        };
        const auto middle = [&window] { return window.grab().toImage().pixelColor(60, 60); };

        // Started again from nothing shown (a tab changed mid-transition), it draws the view as it is now.
        paintIn(Qt::red);
        effect->setState(0, 10);
        effect->setState(0.5, 10);
        window.repaint();
        const QColor restarted = middle(); // half seen on the window
        QVERIFY2(restarted.red() > restarted.blue() + 60, qPrintable(restarted.name()));

        const int drawn = painted.count;
        frames(FadeSlideEffect::kFramesPerDrawing - 1);
        QCOMPARE(painted.count, drawn);

        paintIn(Qt::blue);
        frames(FadeSlideEffect::kFramesPerDrawing);
        const QColor changed = middle();
        QVERIFY2(changed.blue() > changed.red() + 60, qPrintable(changed.name()));
    }

    // Sliding into place, a view taller than its scroll area is drawn once for a drawing's frames, though
    // the part of it in view moves with the slide.
    void fadeSlideReusesItsDrawingWhileSliding_data()
    {
        QTest::addColumn<int>("scrolled");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("top, from below") << 0 << 14.0;
        QTest::newRow("middle, from below") << 1500 << 14.0;
        QTest::newRow("middle, from above") << 1500 << -14.0;
    }

    void fadeSlideReusesItsDrawingWhileSliding()
    {
        QFETCH(int, scrolled);
        QFETCH(qreal, offset);
        FadeSlideEffect *effect = nullptr;
        QWidget *view = nullptr;
        const auto area = bandsInView(scrolled, [&](QWidget *bands) {
            view = bands;
            effect = new FadeSlideEffect(bands);
            effect->setState(0.1, offset);
        });
        testing::PaintCounter painted(view);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
        area->viewport()->repaint();
        const int drawn = painted.count;
        QVERIFY(drawn > 0);
        for (int frame = 1; frame < FadeSlideEffect::kFramesPerDrawing; ++frame) {
            const qreal left = 1 - qreal(frame) / FadeSlideEffect::kFramesPerDrawing;
            effect->setState(1 - 0.9 * left, offset * left);
            area->viewport()->repaint();
        }
        QCOMPARE(painted.count, drawn);
    }

    // The shadow looks as Qt's drop shadow draws it.
    void themedShadowLooksAsQtDraws_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<qreal>("blur");
        QTest::newRow("near, soft") << QPointF(0, 4) << 18.0;
        QTest::newRow("far, wide") << QPointF(6, 16) << 40.0;
    }

    void themedShadowLooksAsQtDraws()
    {
        QFETCH(QPointF, offset);
        QFETCH(qreal, blur);
        ThemedShadow *themed = nullptr;
        ShadowStage shown([&](QWidget *card) { themed = new ThemedShadow(card, 0.5, 0.3, offset, blur); });
        ShadowStage qts([themed](QWidget *card) {
            auto *shadow = new QGraphicsDropShadowEffect;
            shadow->setColor(themed->color());
            shadow->setOffset(themed->offset());
            shadow->setBlurRadius(themed->blurRadius());
            card->setGraphicsEffect(shadow);
        });
        const QImage ours = shown.window.grab().toImage();
        const QImage theirs = qts.window.grab().toImage();
        QCOMPARE(ours.size(), theirs.size());
        const QColor shadowed = ours.pixelColor(130, 102 + int(offset.y()) / 2);
        QVERIFY2(shadowed.lightness() < ours.pixelColor(2, 198).lightness() - 10,
                 qPrintable(shadowed.name()));
        int apart = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x)
                apart += !testing::nearColour(ours.pixelColor(x, y), theirs.pixelColor(x, y), 2);
        }
        QCOMPARE(apart, 0);
    }

    // A paint beside a card, where its shadow falls, draws nothing of what the card holds; a change inside
    // the card shows all the same.
    void themedShadowDrawsOnlyWhatIsPainted()
    {
        ShadowStage stage([](QWidget *card) { new ThemedShadow(card, 0.5, 0.3, {0, 8}, 24); });
        testing::PaintCounter inner(stage.inner);
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        stage.window.repaint();
        const int painted = inner.count;
        QVERIFY(painted > 0);

        for (int i = 0; i < 3; ++i)
            stage.below->repaint();
        QCOMPARE(inner.count, painted);

        ShadowStage::paint(stage.inner, Qt::green);
        stage.inner->repaint();
        const QColor middle = stage.window.grab().toImage().pixelColor(80, 60);
        QVERIFY2(testing::nearColour(middle, Qt::green), qPrintable(middle.name()));
    }

    // Plays when first shown, once.
    void fadeSlideInPlaysOnce()
    {
        QWidget parent;
        auto *entrance = new FadeSlideIn(new QWidget, 50ms, 100ms, 28, &parent);
        QTest::qWait(200);
        QCOMPARE(entrance->progress(), 0.0); // not shown yet
        parent.show();
        QTRY_COMPARE(entrance->progress(), 1.0);
        QVERIFY(!entrance->graphicsEffect());
        parent.hide();
        parent.show();
        QCOMPARE(entrance->progress(), 1.0);
    }

    // One made lazily makes its block only once its delay has run, shown in it, and only once.
    void fadeSlideInMakesItsBlockAsItStarts()
    {
        QWidget parent;
        (new QVBoxLayout(&parent))->setContentsMargins(0, 0, 0, 0);
        int made = 0;
        auto *entrance = new FadeSlideIn(
            [&made] {
                ++made;
                auto *block = new QWidget;
                block->setMinimumHeight(40);
                return block;
            },
            50ms, 100ms, 28);
        parent.layout()->addWidget(entrance);
        parent.show(); // no event handled yet: the delay has not run
        QCOMPARE(made, 0);
        QCOMPARE(entrance->child(), nullptr);
        QTRY_VERIFY(entrance->child());
        QVERIFY(entrance->child()->isVisible());
        QCOMPARE(entrance->child()->parentWidget(), entrance);
        QTRY_COMPARE(entrance->progress(), 1.0);
        QTRY_COMPARE(entrance->height(), 40);
        QCOMPARE(made, 1);
    }

    void refreshButtonRunsOneActionAtATime()
    {
        int runs = 0;
        RefreshButton button(
            [&runs]() -> QCoro::Task<> {
                ++runs;
                co_await QCoro::sleepFor(100ms);
            },
            18);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(button.isBusy());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QTRY_VERIFY(!button.isBusy()); // 100 ms of work, then 300 ms to rest
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 2);
    }

    // The action may outlive its button (a screen closed while refreshing): what it captured stays valid.
    void refreshButtonGoneDuringTheAction()
    {
        auto captured = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = captured;
        auto *button = new RefreshButton(
            [captured]() -> QCoro::Task<> {
                co_await QCoro::sleepFor(50ms);
                ++*captured;
            },
            18);
        captured.reset();
        auto tap = button->tap();
        delete button;
        QVERIFY(!watch.expired());
        await(std::move(tap));
        QVERIFY(watch.expired());
    }

    void refreshButtonPassesFailuresOn()
    {
        RefreshButton button(
            []() -> QCoro::Task<> {
                co_await QCoro::sleepFor(10ms);
                throw std::runtime_error("offline");
            },
            16);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(button.tap()));
        QVERIFY(!button.isBusy());
    }

    // The spinner takes the look's ink when the look or the button's place changes, never while the button
    // paints: a colour set there asks for yet another paint.
    void socialButtonSpinnerFollowsTheLook()
    {
        const QColor darkInk = AppColors::forMode(true).text(0.7);
        const QColor lightInk = AppColors::forMode(false).text(0.7);
        auto *button = new SocialButton;
        auto *spinner = button->findChild<ProgressRing *>();
        QCOMPARE(spinner->color(), darkInk);
        await(ThemeController::setDark(false));
        QCOMPARE(spinner->color(), lightInk);

        QWidget page;
        page.setProperty("talvixDark", true);
        page.resize(240, 80);
        button->setParent(&page);
        button->setGeometry(20, 16, 200, 48);
        QCOMPARE(spinner->color(), darkInk);

        button->setBusy(true);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        spinner->setColor(Qt::red);
        button->grab();
        QCOMPARE(spinner->color(), QColor(Qt::red));
    }

    void textViewReadsInFull_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::newRow("one line") << QStringLiteral("Withdrawal to 0x8f3a…c21 could not be sent") << 1;
        QTest::newRow("markup and ampersands")
            << QStringLiteral("Fees & <b>limits</b> apply: &amp; R&D <a href='x'>link</a>") << 1;
        QTest::newRow("two lines")
            << QStringLiteral("The withdrawal could not be sent because the network is congested and the fee "
                              "estimate expired before it was signed; try again")
            << 2;
    }

    // The screen cuts the text where it no longer fits; a screen reader gets all of it, as written.
    void textViewReadsInFull()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QWidget page;
        page.resize(200, 120);
        auto *view = new TextView(
            text, TextView::font(14), [](const AppColors &c) { return c.text(0.5); }, maxLines, &page);
        view->setGeometry(0, 0, 120, view->heightForWidth(120));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(view->sizeHint().width() > view->width()); // cut on screen
        QCOMPARE(view->textFormat(), Qt::PlainText);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(view);
        QCOMPARE(read->role(), QAccessible::StaticText);
        QCOMPARE(read->text(QAccessible::Name), text);
        // Drawn in its colour role of the look in force, whatever the palette says.
        QCOMPARE(view->colour(), AppColors::forMode(true).text(0.5));
        page.setProperty("talvixDark", false);
        QCOMPARE(view->colour(), AppColors::forMode(false).text(0.5));
    }

    // Widths are remembered per font and text: fonts that differ only in spacing, weight or size each get
    // their own, the first time as the second, and a cut text is the one Qt would cut.
    void rememberedWidthsMatchQt()
    {
        QFont spaced = TextView::font(11, QFont::DemiBold);
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
        QFont underlined = TextView::font(14, QFont::Medium);
        underlined.setUnderline(true);
        const QList<QFont> fonts{TextView::font(14),
                                 TextView::font(14, QFont::Bold),
                                 TextView::font(15),
                                 TextView::font(11, QFont::DemiBold),
                                 spaced,
                                 underlined,
                                 TextView::monoFont(13)};
        const QStringList texts{QStringLiteral("Remember me for 30 days"), QStringLiteral("USERNAME"),
                                QStringLiteral("$2.4B"), QString()};
        for (int round = 0; round < 2; ++round) {
            for (const QFont &font : fonts) {
                const QFontMetricsF metrics(font);
                for (const QString &text : texts) {
                    const qreal advance = metrics.horizontalAdvance(text);
                    QCOMPARE(textWidth(font, text), advance);
                    for (const qreal width : {advance - 12, std::floor(advance), advance, advance + 10})
                        QCOMPARE(elidedToWidth(font, text, width),
                                 metrics.elidedText(text, Qt::ElideRight, width));
                }
            }
        }
    }

    void statCard_data()
    {
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("formatter");
        QTest::addColumn<bool>("counts");
        QTest::newRow("text only") << false << false << false;
        QTest::newRow("number without formatter") << true << false << false;
        QTest::newRow("formatter without number") << false << true << false;
        QTest::newRow("number and formatter") << true << true << true;
    }

    void statCard()
    {
        QFETCH(bool, numeric);
        QFETCH(bool, formatter);
        QFETCH(bool, counts);
        StatCard card({.label = QStringLiteral("TOTAL VALUE"),
                       .valueText = QStringLiteral("$1,234.50"),
                       .subText = QStringLiteral("Across all wallets"),
                       .trendColour = AppColors::gain(),
                       .eye = true,
                       .numericValue = numeric ? std::optional<double>(1234.5) : std::nullopt,
                       .formatter = formatter ? std::function<QString(double)>(twoDecimals) : nullptr});
        auto *count = card.findChild<AnimatedCount *>(QStringLiteral("statCardValue"));
        QCOMPARE(count != nullptr, counts);
        if (count)
            QCOMPARE(count->text(), QStringLiteral("1234.50"));
    }

    // A tall box's straight sides, drawn in pieces, are the filled pixel columns of its border over its fill
    // at a whole scale and at another, all the way down and inside a clip; the rows between them hold the
    // fill.
    void tallBoxSides_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRect>("clip"); // empty: none
        QTest::newRow("scale 1") << 1.0 << QRect();
        QTest::newRow("scale 2") << 2.0 << QRect();
        QTest::newRow("scale 1.5") << 1.5 << QRect();
        QTest::newRow("scale 1, clipped") << 1.0 << QRect(0, 137, 240, 390);
        QTest::newRow("scale 2, clipped") << 2.0 << QRect(0, 137, 240, 390);
    }

    void tallBoxSides()
    {
        QFETCH(qreal, scale);
        QFETCH(QRect, clip);
        const QRectF bounds(10, 20, 200, 1000);
        const qreal radius = 14;
        const QColor background(13, 17, 23);
        const QColor fill(22, 27, 34, 230);
        const QColor border(255, 255, 255, 15);
        const auto canvas = [&] {
            QImage image(QSize(240, 1040) * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(background);
            return image;
        };
        QImage drawn = canvas();
        {
            QPainter painter(&drawn);
            if (!clip.isEmpty())
                painter.setClipRect(clip);
            paintBorderedBox(painter, bounds, fill, border, radius);
        }
        // The straight part as a fill and two filled columns.
        QImage expected = canvas();
        {
            QPainter painter(&expected);
            if (!clip.isEmpty())
                painter.setClipRect(clip);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            const qreal end = std::ceil(radius) + 2;
            painter.fillRect(QRectF(bounds.left(), bounds.top() + end, 1, bounds.height() - 2 * end), border);
            painter.fillRect(QRectF(bounds.right() - 1, bounds.top() + end, 1, bounds.height() - 2 * end),
                             border);
        }
        const int first = int((bounds.top() + radius + 3) * scale);
        const int last = int((bounds.bottom() - radius - 3) * scale);
        for (int y = first; y < last; ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) != expected.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
            }
        }
        // The border shows on both sides of a row inside the clip, brighter than the fill beside it.
        const int row = int((clip.isEmpty() ? 500 : clip.center().y()) * scale);
        QVERIFY(qRed(drawn.pixel(int(bounds.left() * scale), row)) >
                qRed(drawn.pixel(int(bounds.left() * scale) + 4, row)));
        QVERIFY(qRed(drawn.pixel(int(bounds.right() * scale) - 1, row)) >
                qRed(drawn.pixel(int(bounds.right() * scale) - 5, row)));
    }

    // A fill in bands gives the pixels of one fill: a gradient across many bands, a translucent column, at a
    // whole scale and at another, inside a clip.
    void bandFillIsOneFill_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("gradient");
        QTest::addColumn<QRect>("clip"); // empty: none
        QTest::newRow("gradient") << 1.0 << QRectF(0, 0, 300, 900) << true << QRect();
        QTest::newRow("gradient, scale 2") << 2.0 << QRectF(0, 0, 300, 900) << true << QRect();
        QTest::newRow("gradient, odd rows") << 1.0 << QRectF(7, 13, 290, 871) << true << QRect();
        QTest::newRow("gradient, scale 1.5") << 1.5 << QRectF(0, 0, 300, 900) << true << QRect();
        QTest::newRow("gradient, clipped")
            << 1.0 << QRectF(0, 0, 300, 900) << true << QRect(20, 500, 200, 333);
        QTest::newRow("column") << 1.0 << QRectF(150, 0, 1, 900) << false << QRect();
        QTest::newRow("column, scale 3") << 3.0 << QRectF(150, 5, 1, 890) << false << QRect();
    }

    void bandFillIsOneFill()
    {
        QFETCH(qreal, scale);
        QFETCH(QRectF, rect);
        QFETCH(bool, gradient);
        QFETCH(QRect, clip);
        QRadialGradient glow(QPointF(105, 720), 240);
        glow.setColorAt(0, QColor(0xFF1E1B4B));
        glow.setColorAt(1, QColor(0xFF0D1117));
        const QBrush brush = gradient ? QBrush(glow) : QBrush(QColor(255, 255, 255, 18));
        const auto paint = [&](const std::function<void(QPainter &)> &fill) {
            QImage image(QSize(300, 900) * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(QColor(13, 17, 23));
            QPainter painter(&image);
            if (!clip.isEmpty())
                painter.setClipRect(clip);
            fill(painter);
            return image;
        };
        const QImage banded = paint([&](QPainter &painter) { fillInBands(painter, rect, brush); });
        const QImage whole = paint([&](QPainter &painter) { painter.fillRect(rect, brush); });
        QVERIFY(banded != paint([](QPainter &) {})); // something was drawn
        const QString difference = firstDifference(banded, whole);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A rounded box drawn in bands gives the pixels of one drawing: filled, outlined or both, translucent,
    // opaque and graded, on whole and half pixels, at whole scales and others, and inside a clip.
    void roundedBandsAreOneDrawing_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<int>("outline"); // pen alpha, 0: none
        QTest::addColumn<qreal>("penWidth");
        QTest::addColumn<QBrush>("fill");
        QTest::addColumn<QRect>("clip"); // empty: none
        const auto white = [](int alpha) { return QBrush(QColor(255, 255, 255, alpha)); };
        QLinearGradient glow(QPointF(0, 20), QPointF(0, 330));
        glow.setColorAt(0, QColor(0xFF6C63FF));
        glow.setColorAt(1, QColor(0x806C63FF));
        QLinearGradient acrossTheBox(QPointF(0, 0), QPointF(0, 1));
        acrossTheBox.setCoordinateMode(QGradient::ObjectBoundingMode);
        acrossTheBox.setStops(glow.stops());
        const QRectF cell(10.5, 10.5, 193, 83);
        const QRectF square(50.5, 20.5, 300, 300);
        QTest::newRow("cell") << 1.0 << cell << 12.0 << 18 << 1.0 << white(10) << QRect();
        QTest::newRow("cell, scale 2") << 2.0 << cell << 12.0 << 18 << 1.0 << white(10) << QRect();
        QTest::newRow("cell, scale 1.5") << 1.5 << cell << 12.0 << 18 << 1.0 << white(10) << QRect();
        QTest::newRow("cell, scale 1.25") << 1.25 << cell << 12.0 << 18 << 1.0 << white(10) << QRect();
        QTest::newRow("off the pixel grid")
            << 1.0 << QRectF(10.25, 33.7, 194.7, 84.3) << 10.0 << 255 << 1.0 << white(255) << QRect();
        QTest::newRow("fill only, scale 3")
            << 3.0 << QRectF(3.5, 7.5, 100, 30) << 4.0 << 0 << 1.0 << white(255) << QRect();
        QTest::newRow("outline only")
            << 1.0 << square << 20.0 << 255 << 1.0 << QBrush(Qt::NoBrush) << QRect();
        QTest::newRow("outline only, scale 2")
            << 2.0 << square << 20.0 << 255 << 1.0 << QBrush(Qt::NoBrush) << QRect();
        QTest::newRow("thick outline, scale 1.5")
            << 1.5 << QRectF(20.25, 30.75, 250, 200) << 10.0 << 200 << 2.0 << white(40) << QRect();
        QTest::newRow("focus outline")
            << 1.0 << QRectF(12, 43, 380, 30) << 6.0 << 180 << 1.5 << QBrush(Qt::NoBrush) << QRect();
        QTest::newRow("pill") << 1.0 << QRectF(10.5, 10.5, 200, 40) << 20.0 << 255 << 1.0 << white(40)
                              << QRect();
        QTest::newRow("tall card") << 1.0 << QRectF(20.5, 10.5, 300, 640) << 14.0 << 15 << 1.0 << white(255)
                                   << QRect();
        QTest::newRow("clipped") << 1.0 << square << 20.0 << 18 << 1.0 << white(10)
                                 << QRect(60, 100, 200, 151);
        QTest::newRow("gradient") << 1.0 << square << 16.0 << 30 << 1.0 << QBrush(glow) << QRect();
        QTest::newRow("gradient across the box, scale 2")
            << 2.0 << square << 16.0 << 30 << 1.0 << QBrush(acrossTheBox) << QRect();
        QTest::newRow("the whole image")
            << 1.0 << QRectF(0.5, 0.5, 799, 699) << 12.0 << 18 << 1.0 << white(10) << QRect();
    }

    void roundedBandsAreOneDrawing()
    {
        QFETCH(qreal, scale);
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        QFETCH(int, outline);
        QFETCH(qreal, penWidth);
        QFETCH(QBrush, fill);
        QFETCH(QRect, clip);
        const auto paint = [&](const std::function<void(QPainter &)> &draw) {
            QImage image(QSize(800, 700) * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(QColor(13, 17, 23));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(outline ? QPen(QColor(255, 255, 255, outline), penWidth) : QPen(Qt::NoPen));
            painter.setBrush(fill);
            if (!clip.isEmpty())
                painter.setClipRect(clip);
            draw(painter);
            return image;
        };
        const QImage banded =
            paint([&](QPainter &painter) { drawRoundedRectInBands(painter, rect, radius); });
        const QImage whole = paint([&](QPainter &painter) { painter.drawRoundedRect(rect, radius, radius); });
        QVERIFY(banded != paint([](QPainter &) {})); // something was drawn
        const QString difference = firstDifference(banded, whole);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Drawn in bands only where a widget is being painted, a rounded box gives the pixels of one drawing
    // there: through the middle, about a rounded end, and in two parts at once.
    void roundedBandsInAPaintedRegion_data()
    {
        QTest::addColumn<QRegion>("region");
        QTest::newRow("middle") << QRegion(0, 100, 340, 31);
        QTest::newRow("bottom end") << QRegion(0, 380, 340, 40);
        QTest::newRow("top end and a side") << (QRegion(10, 0, 330, 30) + QRegion(0, 150, 40, 60));
    }

    void roundedBandsInAPaintedRegion()
    {
        QFETCH(QRegion, region);
        class Box : public QWidget
        {
        public:
            bool banded = false;

        protected:
            void paintEvent(QPaintEvent *) override
            {
                QPainter painter(this);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(QColor(255, 255, 255, 18), 1));
                painter.setBrush(QColor(255, 255, 255, 10));
                const QRectF box(20.5, 10.5, 300, 400);
                if (banded)
                    drawRoundedRectInBands(painter, box, 12);
                else
                    painter.drawRoundedRect(box, 12, 12);
            }
        };
        Box box;
        box.resize(340, 420);
        const auto render = [&](bool banded) {
            box.banded = banded;
            QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(13, 17, 23));
            box.render(&image, QPoint(), region, QWidget::RenderFlags());
            return image;
        };
        const QImage banded = render(true);
        const QImage whole = render(false);
        QImage nothing(box.size(), QImage::Format_ARGB32_Premultiplied);
        nothing.fill(QColor(13, 17, 23));
        QVERIFY(banded != nothing); // something was drawn
        const QString difference = firstDifference(banded, whole);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A card at rest is not drawn again and again.
    void statCardAtRestIsNotRedrawn()
    {
        QWidget page;
        page.resize(320, 160);
        auto *card = new StatCard(
            {.label = QStringLiteral("TOTAL VALUE"), .valueText = QStringLiteral("$1.00"), .eye = true},
            &page);
        card->setGeometry(16, 16, 288, 128);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        testing::PaintCounter paints(card);
        QTest::qWait(200);
        QCOMPARE(paints.count, 0);
    }

    void statCardSetAlikeIsNotRedrawn_data()
    {
        QTest::addColumn<bool>("counting");
        QTest::newRow("text value") << false;
        QTest::newRow("counting value") << true;
    }

    // A poll that brings the same figures draws nothing: only what changed is drawn again.
    void statCardSetAlikeIsNotRedrawn()
    {
        QFETCH(bool, counting);
        const auto fields = [counting] {
            StatCard::Fields f{.label = QStringLiteral("TOTAL VALUE"),
                               .valueText = QStringLiteral("$1.00"),
                               .valueColour = AppColors::gain(),
                               .subText = QStringLiteral("Across all wallets"),
                               .trendColour = AppColors::loss(),
                               .eye = true};
            if (counting) {
                f.numericValue = 1.0;
                f.formatter = [](double v) { return QStringLiteral("$") + twoDecimals(v); };
            }
            return f;
        };
        QWidget page;
        page.resize(320, 200);
        auto *card = new StatCard(fields(), &page);
        card->setGeometry(16, 16, 288, 128);
        auto *marker = new QWidget(&page);
        marker->setGeometry(16, 160, 20, 20);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        testing::PaintCounter markerPaints(marker);
        marker->update();
        QTRY_VERIFY(markerPaints.count > 0); // whatever was still due is drawn by now
        std::vector<std::unique_ptr<testing::PaintCounter>> counters;
        for (QWidget *part : card->findChildren<QWidget *>())
            counters.push_back(std::make_unique<testing::PaintCounter>(part));
        testing::PaintCounter cardPaints(card);
        markerPaints.count = 0;

        card->setFields(fields());
        marker->update();

        QTRY_VERIFY(markerPaints.count > 0);
        QCOMPARE(cardPaints.count, 0);
        for (const auto &counter : counters)
            QCOMPARE(counter->count, 0);
    }

    // A counting card in each look: whole on its page, on the look's surface, with its caption, value and
    // sub-line, each in its colour of the look.
    void statCardShots()
    {
        for (const bool dark : {true, false}) {
            QWidget page;
            page.setProperty("talvixDark", dark);
            page.setAutoFillBackground(true);
            page.setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());
            page.resize(320, 160);
            auto *card =
                new StatCard({.label = QStringLiteral("TOTAL BALANCE"),
                              .subText = QStringLiteral("Across all wallets"),
                              .trendColour = AppColors::gain(),
                              .eye = true,
                              .numericValue = 48213.07,
                              .formatter = [](double v) { return QStringLiteral("$") + twoDecimals(v); }},
                             &page);
            card->setGeometry(16, 16, 288, 128);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            testing::saveShot(&page,
                              dark ? QStringLiteral("stat-card-dark") : QStringLiteral("stat-card-light"));

            const AppColors look = AppColors::forMode(dark);
            auto *caption = card->findChild<TextView *>(QStringLiteral("statCardLabel"));
            auto *value = card->findChild<AnimatedCount *>(QStringLiteral("statCardValue"));
            auto *sub = card->findChild<TextView *>(QStringLiteral("statCardSub"));
            QCOMPARE(caption->text(), QStringLiteral("TOTAL BALANCE"));
            QCOMPARE(value->text(), QStringLiteral("$48213.07"));
            QCOMPARE(sub->text(), QStringLiteral("Across all wallets"));
            QCOMPARE(caption->colour(), look.text(0.45));
            QCOMPARE(value->textColour(), look.text());
            QCOMPARE(sub->colour(), look.text());
            for (const QWidget *part : {static_cast<QWidget *>(caption), static_cast<QWidget *>(value),
                                        static_cast<QWidget *>(sub)}) {
                QVERIFY(part->isVisible());
                QVERIFY(card->rect().contains(QRect(part->mapTo(card, QPoint(0, 0)), part->size())));
            }
            const QImage shown = page.grab().toImage();
            QVERIFY(testing::nearColour(shown.pixelColor(16 + 144, 16 + 6), look.surface()));
            const QRect valueArea(value->mapTo(&page, QPoint(0, 0)), value->size());
            QVERIFY(testing::anyPixel(shown, valueArea, look.text()));
        }
    }

    void chipForScreenReaders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("tab");
        for (const char *kind : {"filter", "choice", "range"}) {
            QTest::addRow("%s", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s as a tab", kind) << QString::fromLatin1(kind) << true;
        }
    }

    // A chip is one radio button of its row, or a tab where its row switches pages; whatever a screen reader
    // does with it goes through its click, which its owner acts on, and a chosen chip stays chosen.
    void chipForScreenReaders()
    {
        QFETCH(QString, kind);
        QFETCH(bool, tab);
        QWidget row;
        QAbstractButton *chip = nullptr;
        if (kind == QLatin1String("filter"))
            chip = new FilterChip(QStringLiteral("1W"), &row);
        else if (kind == QLatin1String("choice"))
            chip = new ChoiceChip(QStringLiteral("1W"), &row);
        else
            chip = new RangeButton(QStringLiteral("1w"), QStringLiteral("1W"), QStringLiteral("week"), &row);
        if (tab)
            setAccessibleRole(chip, QAccessible::PageTab);
        int clicks = 0;
        connect(chip, &QAbstractButton::clicked, chip, [&clicks] { ++clicks; });
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const auto node = [&row] {
            return testing::findAccessible(
                &row, [](const testing::AccessibleNode &n) { return n.name == QStringLiteral("1W"); });
        };
        QCOMPARE(node().role, tab ? QAccessible::PageTab : QAccessible::RadioButton);
        QVERIFY(!node().state.checked && !node().state.selected);
        QCOMPARE(testing::act(node(), QAccessibleActionInterface::toggleAction()), !tab);
        QVERIFY(testing::act(node()));
        QCOMPARE(clicks, tab ? 1 : 2);
        QVERIFY(chip->isChecked());
        QCOMPARE(node().state.checked, !tab);
        QCOMPARE(node().state.selected, tab);
    }

    // A field's placeholder is read as its hint, never as its text: an empty field has no text, a
    // field without a label is named by its placeholder.
    void placeholderIsAHint_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("area");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");

        const QString hint = QStringLiteral("Placeholder: BTC");
        QTest::newRow("empty") << "Asset symbol" << QString() << false << "Asset symbol" << hint;
        QTest::newRow("filled") << "Asset symbol"
                                << "ETH" << false << "Asset symbol" << hint;
        QTest::newRow("unlabelled") << QString() << QString() << false << "BTC" << QString();
        QTest::newRow("empty area") << "Asset symbol" << QString() << true << "Asset symbol" << hint;
    }

    void placeholderIsAHint()
    {
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(bool, area);
        QFETCH(QString, name);
        QFETCH(QString, description);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        QWidget *edit = nullptr;
        if (area) {
            auto *field = new TextArea(label, QStringLiteral("BTC"), 2, 4);
            field->edit()->setPlainText(typed);
            edit = field->edit();
            column->addWidget(field);
        } else {
            auto *field = new InputField(label, {}, QStringLiteral("BTC"));
            field->edit()->setText(typed);
            edit = field->edit();
            column->addWidget(field);
        }
        QVERIFY(showPage(page, {400, 300}));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(edit);
        QCOMPARE(read->text(QAccessible::Name), name);
        QCOMPARE(read->text(QAccessible::Value), typed);
        QAccessibleTextInterface *text = read->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), typed);
        if (!description.isEmpty())
            QCOMPARE(read->text(QAccessible::Description), description);
        else // said once, as the name
            QVERIFY(read->text(QAccessible::Description).isEmpty() ||
                    read->text(QAccessible::Description) == name);
    }

    // Records are "key=text". A refresh keeps the row of every key that stays (with the focus in it), makes
    // rows only for new keys, deletes those of keys gone, and stands them in the records' order.
    void keyedRows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("made"); // keys of the rows made by the refresh
        QTest::newRow("same records")
            << QStringList{"a=1", "b=2", "c=3"} << QStringList{"a=1", "b=2", "c=3"} << QStringList();
        QTest::newRow("one changed") << QStringList{"a=1", "b=2", "c=3"} << QStringList{"a=1", "b=9", "c=3"}
                                     << QStringList();
        QTest::newRow("one gone, one new")
            << QStringList{"a=1", "b=2", "c=3"} << QStringList{"a=1", "d=4", "c=3"} << QStringList{"d"};
        QTest::newRow("reordered") << QStringList{"a=1", "b=2", "c=3"} << QStringList{"c=3", "a=1", "b=2"}
                                   << QStringList();
        QTest::newRow("a repeated key")
            << QStringList{"a=1", "a=2"} << QStringList{"a=1", "a=5", "a=3"} << QStringList{"a"};
        QTest::newRow("emptied") << QStringList{"a=1", "b=2"} << QStringList() << QStringList();
        QTest::newRow("from none") << QStringList() << QStringList{"a=1", "b=2"} << QStringList{"a", "b"};
    }

    void keyedRows()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, made);
        auto *rows = new KeyedRows;
        const auto key = [](const QString &record) { return record.section(QLatin1Char('='), 0, 0); };
        QStringList madeFor;
        const auto make = [&](const QString &record) {
            madeFor << key(record);
            auto *row = new QPushButton;
            row->setFocusPolicy(Qt::StrongFocus);
            return row;
        };
        const auto set = [](QPushButton *row, const QString &record, qsizetype index) {
            row->setText(QString::number(index) + QLatin1Char(':') + record);
        };
        const auto texts = [rows] { return rowTexts(rows); };
        rows->setRecords(before, key, make, set);
        QVERIFY(showPage(rows, {400, 300}));
        QMap<QString, QPointer<QWidget>> held; // by record, each key's first row
        const QList<QWidget *> shown = rows->rows();
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (!held.contains(key(before.at(i))))
                held.insert(key(before.at(i)), shown.at(i));
        }
        // The focus in a row that stays.
        QPointer<QWidget> focused;
        for (const QString &record : std::as_const(after)) {
            if (held.contains(key(record)) && !focused)
                focused = held.value(key(record));
        }
        if (focused) {
            focused->setFocus();
            QTRY_VERIFY(focused->hasFocus());
        }
        madeFor.clear();

        rows->setRecords(after, key, make, set);
        QCOMPARE(madeFor, made);
        QStringList expected;
        for (qsizetype i = 0; i < after.size(); ++i)
            expected << QString::number(i) + QLatin1Char(':') + after.at(i);
        QCOMPARE(texts(), expected);
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            const bool stays = std::any_of(after.cbegin(), after.cend(),
                                           [&](const QString &record) { return key(record) == it.key(); });
            // A row that goes leaves at once, and is deleted once the event loop is back.
            QCOMPARE(bool(it.value()) && rows->isAncestorOf(it.value()), stays);
            if (stays)
                QVERIFY(rows->rows().contains(it.value().data()));
            else
                QTRY_VERIFY(!it.value());
        }
        if (focused)
            QVERIFY(focused->hasFocus());
    }

    // A long list made lazily from either edge: only the rows around what shows at first, rows of every
    // height; going to the other edge makes the rest, in order, without moving what shows; the focus on the
    // last row made makes the next ones; a record added at an edge reached gets its row, the others stay.
    // A screen reader asks for a part of a scroll area by the place it counted earlier. Once the scroll bar
    // hid meanwhile (the page grew short as it loaded), that place holds nothing, and asking for it does no
    // harm.
    void scrollAreaPartAskedForByAnOldPlace()
    {
        QWidget window;
        window.resize(300, 200);
        auto *area = new ScrollArea(&window);
        area->resize(300, 200);
        auto *content = new QWidget;
        content->setMinimumHeight(1000);
        area->setWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(area);
        QVERIFY(read);
        QTRY_COMPARE(read->childCount(), 2); // the view and the scroll bar
        QCOMPARE(read->child(0)->object(), area->viewport());
        QCOMPARE(read->indexOfChild(read->child(1)), 1);

        content->setMinimumHeight(0);
        QTRY_COMPARE(read->childCount(), 1);
        for (const int place : {1, 2, 64})
            QCOMPARE(read->child(place), nullptr);
        QCOMPARE(read->child(0)->object(), area->viewport());
    }

    void lazyKeyedRows_data()
    {
        QTest::addColumn<bool>("fromBottom");
        QTest::newRow("from the top") << false;
        QTest::newRow("from the bottom") << true;
    }

    void lazyKeyedRows()
    {
        QFETCH(bool, fromBottom);
        const int count = 1000;
        QWidget window;
        window.resize(400, 300);
        auto *area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        area->resize(400, 300);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *rows = new KeyedRows(4);
        column->addWidget(rows);
        column->addStretch(1);
        area->setWidget(content);
        rows->makeLazily(area, fromBottom ? KeyedRows::Edge::bottom : KeyedRows::Edge::top);
        QStringList records;
        for (int i = 0; i < count; ++i)
            records << QString::number(i);
        QStringList madeFor;
        const auto make = [&madeFor](const QString &record) {
            madeFor << record;
            auto *row = new QPushButton(record);
            row->setFixedHeight(20 + record.toInt() % 5 * 15);
            return row;
        };
        const auto setRecords = [&] {
            rows->setRecords(
                records, [](const QString &record) { return record; }, make,
                [](QPushButton *, const QString &, qsizetype) {});
        };
        const auto shown = [rows] { return rowTexts(rows); };
        setRecords();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *bar = area->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCoreApplication::processEvents();
        QVERIFY2(madeFor.size() <= 60, qPrintable(QString::number(madeFor.size())));
        QCOMPARE(shown().size(), madeFor.size());
        QCOMPARE(shown().first(), fromBottom ? QString::number(count - madeFor.size()) : QStringLiteral("0"));
        QCOMPARE(rows->firstMade(), fromBottom ? count - madeFor.size() : 0);
        if (fromBottom)
            bar->setValue(bar->maximum());

        // The focus on the row made last towards the other edge makes the rows past it at once.
        const QList<QWidget *> before = rows->rows();
        QWidget *edge = fromBottom ? before.first() : before.last();
        edge->setFocus(Qt::TabFocusReason);
        QVERIFY(rows->rows().size() > before.size());
        QVERIFY(edge->hasFocus());

        for (int round = 0; round < count && madeFor.size() < count; ++round) {
            const qsizetype made = madeFor.size();
            bar->setValue(fromBottom ? 0 : bar->maximum());
            const QPointer<QWidget> seen = fromBottom ? rows->rows().first() : rows->rows().last();
            const int at = seen->mapTo(area->viewport(), QPoint()).y();
            QTRY_VERIFY(madeFor.size() > made);
            QCOMPARE(seen->mapTo(area->viewport(), QPoint()).y(), at);
        }
        QCOMPARE(madeFor.size(), count);
        QCOMPARE(shown(), records);
        QCOMPARE(rows->firstMade(), 0);

        madeFor.clear();
        records << QStringLiteral("new");
        setRecords();
        QCOMPARE(madeFor, QStringList{"new"});
        QCOMPARE(shown(), records);
    }

    // A drop-down button holds its open menu for a screen reader: each choice a menu item with its name, its
    // checked state and a press action, which chooses it and closes the menu.
    void dropDownForScreenReaders()
    {
        QWidget window;
        window.resize(400, 300);
        auto *button = new DropDownButton({}, &window);
        button->setLabel(QStringLiteral("Newest"));
        button->setChoices({{QStringLiteral("Newest"), {}, 1, true}, {QStringLiteral("Oldest"), {}, 2}});
        QSignalSpy chosen(button, &DropDownButton::chosen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto find = [&window](QAccessible::Role role, const QString &name) {
            return testing::findAccessible(&window, [role, name](const testing::AccessibleNode &n) {
                return n.role == role && n.name == name && !n.state.invisible;
            });
        };
        const testing::AccessibleNode opener = find(QAccessible::ButtonMenu, QStringLiteral("Newest"));
        QVERIFY(testing::act(opener));
        QTRY_VERIFY(button->menu() && button->menu()->isVisible());
        QVERIFY(find(QAccessible::ButtonMenu, QStringLiteral("Newest")).state.expanded);
        const testing::AccessibleNode newest = find(QAccessible::MenuItem, QStringLiteral("Newest"));
        const testing::AccessibleNode oldest = find(QAccessible::MenuItem, QStringLiteral("Oldest"));
        QVERIFY(newest.state.checked);
        QVERIFY(!oldest.state.checked);
        QVERIFY(testing::act(oldest));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toInt(), 2);
        QTRY_VERIFY(!button->menu());
        QVERIFY(!find(QAccessible::MenuItem, QStringLiteral("Oldest")).object);
    }

    // Space chooses the highlighted entry of a pop-up menu as Return and Enter do, whatever the style; a
    // repeat of the space bar held down since it opened the menu chooses nothing.
    void menuChoosesByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("chooses");
        QTest::newRow("Space") << int(Qt::Key_Space) << false << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << false << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << false << true;
        QTest::newRow("Space held down") << int(Qt::Key_Space) << true << false;
    }

    void menuChoosesByKey()
    {
        QFETCH(int, key);
        QFETCH(bool, repeat);
        QFETCH(bool, chooses);
        QWidget window;
        window.resize(400, 300);
        auto *button = new DropDownButton({}, &window);
        button->setChoices({{QStringLiteral("Newest"), {}, 1, true}, {QStringLiteral("Oldest"), {}, 2}});
        QSignalSpy chosen(button, &DropDownButton::chosen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(button->menu() && button->menu()->activeAction());
        QMenu *menu = button->menu();
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("Oldest"));

        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
        QApplication::sendEvent(menu, &press);
        if (!chooses) {
            QVERIFY(menu->isVisible());
            QCOMPARE(chosen.size(), 0);
            return;
        }
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toInt(), 2);
        QTRY_VERIFY(!button->menu());
    }
};

TALVIX_TEST(UikitTest);
#include "uikit-test.moc"
