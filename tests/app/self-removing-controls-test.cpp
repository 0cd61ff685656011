/*
 * Presses buttons that disappear through their own press and checks both that the work was done
 * and that the button was destroyed. open() brings up the screen for a table row and returns the
 * button with a condition for its effect, press() acts on it by key or mouse, and the test waits
 * for the condition and then for the button to go. The table crosses five controls with three ways
 * of pressing.
 */
#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/dashboard/allocation-chart.h"
#include "screens/hub/idea-composer-dialog.h"
#include "screens/trading/trade-journal-sheet.h"
#include "stand-in.h"
#include "widgets/scroll-column.h"
#include "widgets/text-view.h"

#include <functional>

using namespace std::chrono_literals;

namespace talvix {

namespace {
// Used both to drop the replies and to count the requests, so the two have to agree.
const QString kAllocation = QStringLiteral("/api/3005/web3/wallets/allocation");
} // namespace

// Controls whose press rebuilds the part of the screen that holds them. Pressed by Return, by the space bar
// or by a click, each does its work, and nothing touches it once it is gone: the sanitized build stops at a
// write to a freed control.
class SelfRemovingControlsTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Kept as a member so that the picture exists as long as the tests run; the folder is deleted
    // with the object.
    QTemporaryDir _files;
    QString _screenshot;

    // The screen that holds `control` opened, and what its press brings about.
    struct Scene
    {
        // Stays null when the screen did not come about, which the test checks before pressing.
        QAbstractButton *control = nullptr;
        std::function<bool()> done;
    };

    // Picks the screen by the row's name. Names without a branch of their own fall through to the
    // last case of their screen: tag removal for the journal, screenshot removal for the composer.
    Scene open(const QString &control)
    {
        if (control == QLatin1String("Allocation Retry")) {
            // Dropped before the chart is made, so its first load gets no reply and the retry
            // button appears.
            _service.dropReplies("GET", kAllocation);
            auto *page = new ScrollColumn(900);
            page->column()->addWidget(new AllocationChart);
            if (!showPage(page, {1000, 900}, [this] { return shown("allocationRetry"); }))
                return {};
            // Counted after the failed load, so that only the retry's own request fulfils the
            // condition: with 1 request so far, it holds at 2.
            const qsizetype asked = _service.requestsTo(kAllocation).size();
            return {find<QAbstractButton>(QStringLiteral("allocationRetry")),
                    [this, asked] { return _service.requestsTo(kAllocation).size() > asked; }};
        }
        if (control.startsWith(QLatin1String("journal"))) {
            auto *sheet = new JournalSheet(QStringLiteral("c1"), std::nullopt, QStringLiteral("BTCUSDT"),
                                           QStringLiteral("T1"), 5);
            openDialog(sheet);
            if (control == QLatin1String("journal suggestion"))
                return {find<QAbstractButton>(QStringLiteral("suggestion-plan")),
                        [sheet] { return sheet->tags() == QStringList{QStringLiteral("plan")}; }};
            // Gives the sheet one tag to remove, so an empty list afterwards proves the removal.
            sheet->addTag(QStringLiteral("patience"));
            return {find<QAbstractButton>(QStringLiteral("removeTag")),
                    [sheet] { return sheet->tags().isEmpty(); }};
        }
        openDialog(new IdeaComposer(std::nullopt));
        if (control == QLatin1String("composer coin")) {
            auto *field = find<QLineEdit>(QStringLiteral("coinField"));
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("sola"));
            if (!testing::waitFor([this] { return shown("coinRow"); }))
                return {};
            // Choosing the row replaces the typed "sola" with the coin's symbol, which shows that
            // the press did its work.
            return {find<QAbstractButton>(QStringLiteral("coinRow")),
                    [field] { return field->text() == QLatin1String("SOL"); }};
        }
        click(QStringLiteral("attachScreenshot"));
        if (!testing::waitFor([this] { return shown("removeScreenshot"); }))
            return {};
        // With the picture gone the attach button is offered again.
        return {find<QAbstractButton>(QStringLiteral("removeScreenshot")),
                [this] { return shown("attachScreenshot"); }};
    }

    bool shown(const char *name) const
    {
        const QWidget *widget = findShown(QString::fromLatin1(name));
        return widget && widget->isVisible();
    }

    // A key goes to the control with the keyboard on it; its release goes wherever the keyboard is by then.
    static void press(QAbstractButton *control, const QString &how)
    {
        if (how == QLatin1String("click")) {
            QTest::mouseClick(control, Qt::LeftButton);
            return;
        }
        control->setFocus(Qt::TabFocusReason);
        // Sends the press alone. A full keyClick would go on to send the release to `control`,
        // which may be destroyed by then.
        QTest::keyPress(control, how == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        // Shortens the wait before a coin search, so the composer rows do not sit through the
        // normal delay.
        IdeaComposer::searchDelay = 10ms;
        QVERIFY(_files.isValid());
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        _screenshot = _files.filePath(QStringLiteral("shot.png"));
        QVERIFY(image.save(_screenshot));
    }

    void init()
    {
        // The image chooser answers with this picture when the composer asks for a screenshot.
        _platform.imageChooser->path = _screenshot;
        signInAfresh();
    }

    void cleanup() { QVERIFY(tearDown()); }

    void pressRebuildsTheControlsPlace_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("how");
        for (const char *control : {"Allocation Retry", "journal suggestion", "journal tag removal",
                                    "composer coin", "composer screenshot removal"}) {
            for (const char *how : {"Return", "Space", "click"})
                QTest::addRow("%s, %s", control, how)
                    << QString::fromLatin1(control) << QString::fromLatin1(how);
        }
    }

    void pressRebuildsTheControlsPlace()
    {
        QFETCH(QString, control);
        QFETCH(QString, how);
        const Scene scene = open(control);
        QVERIFY(scene.control);
        // Taken before the press, since the raw pointer in the scene says nothing about whether
        // the button still exists.
        const QPointer<QAbstractButton> pressed = scene.control;

        press(scene.control, how);

        QTRY_VERIFY(scene.done());
        // Waited for rather than checked at once, because a control may be deleted only when
        // control returns to the event loop.
        QTRY_VERIFY(!pressed);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SelfRemovingControlsTest);
#include "self-removing-controls-test.moc"
