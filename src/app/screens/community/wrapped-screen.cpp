/*
 * Turns a trade recap into gradient pages that slide sideways, with dots and a close button laid
 * over them. The history load hands its result to _show, which either shows the empty message or
 * lets _showRecap build the pager. The pager holds one fractional position: keys, the wheel and a
 * released drag start a slide, and both the slide and a moving drag go through setPosition, which
 * places the pages. When the rounded page changes it emits currentChanged, from which the screen
 * updates its page index and the dots.
 */
#include "wrapped-screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/icon-button.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/page-back-button.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
// Has to match the number of entries in WrappedScreen::pages. The dots take their number, width
// and spoken total from here, while the pager counts the list it was given.
constexpr int kPages = 9;
const QColor kWhite(Qt::white);

// fromRgb ignores the alpha byte, so a six-digit value such as 0x6C63FF gives an opaque colour.
QColor hex(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

// One recap page: its gradient from the top-left corner to the bottom-right, and its emoji, value and
// caption centred.
class RecapPage : public QWidget
{
public:
    explicit RecapPage(const WrappedScreen::Page &page) : _from(page.from), _to(page.to)
    {
        setObjectName(QStringLiteral("recapPage"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(40, 80, 40, 60);
        column->setSpacing(14);
        column->addStretch(1);
        // The text stays white in light and dark themes alike, because the gradient behind it does
        // not change with the theme either.
        const auto white = [](qreal opacity) {
            return [opacity](const AppColors &) { return AppColors::withOpacity(kWhite, opacity); };
        };
        auto *emoji = new TextView(page.emoji, TextView::font(64), white(1));
        emoji->setAlignment(Qt::AlignCenter);
        column->addWidget(emoji);
        auto *value = new TextView(page.value, TextView::font(44, QFont::Black), white(1), 3);
        value->setObjectName(QStringLiteral("recapValue"));
        value->setAlignment(Qt::AlignCenter);
        column->addWidget(value);
        QFont captionFont = TextView::font(14, QFont::DemiBold);
        captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        auto *caption = new TextView(page.caption.toUpper(), captionFont, white(0.85), 2);
        caption->setObjectName(QStringLiteral("recapCaption"));
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Made anew at each paint, so that its ends follow the corners when the page is resized.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, _from);
        gradient.setColorAt(1, _to);
        p.fillRect(rect(), gradient);
    }

private:
    QColor _from;
    QColor _to;
};
} // namespace

// Nine dots, the one of the page in view long and bright; they follow the page over 200 ms.
class RecapDots : public QWidget
{
public:
    RecapDots()
    {
        // Nine dots of 6, 12 more for the long one and eight gaps of 6 make 114 px. While the
        // length passes from one dot to another their weights add up to 1, so the row fills the
        // same width throughout.
        setFixedSize(kPages * 6 + 12 + (kPages - 1) * 6, 6);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleRole(this, QAccessible::StaticText);
        _move.setDuration(200);
        _move.setStartValue(0.0);
        _move.setEndValue(1.0);
        connect(&_move, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        // _to starts at -1, so page 0 counts as a change here: the accessible name is set and the
        // first dot grows from its short form.
        setCurrent(0);
    }

    // The last target becomes the dot that shrinks. A change in the middle of a move therefore
    // starts again from that target at full length, not from the lengths last drawn.
    void setCurrent(int page)
    {
        setAccessibleName(QStringLiteral("Page %1 of %2").arg(page + 1).arg(kPages));
        if (page == _to)
            return;
        _from = _to;
        _to = page;
        _move.stop();
        _move.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // At rest t is 1 whatever the animation last held, so the current dot is drawn at its full
        // length.
        const qreal t = _move.state() == QAbstractAnimation::Running ? _move.currentValue().toReal() : 1;
        qreal x = 0;
        for (int i = 0; i < kPages; ++i) {
            // Going from dot 2 to dot 3 at t = 0.25, dot 2 weighs 0.75 and is 15 px wide, dot 3
            // weighs 0.25 and is 9 px wide; the others stay at 6. The test for _from and _to being
            // different keeps one dot from getting both shares.
            const qreal weight = (i == _to ? t : 0) + (i == _from && _from != _to ? 1 - t : 0);
            const qreal width = 6 + 12 * weight;
            p.setBrush(AppColors::withOpacity(kWhite, 0.4 + 0.55 * weight));
            drawRoundedRectInBands(p, QRectF(x, 0, width, 6), 3);
            x += width + 6;
        }
    }

private:
    int _from = -1;
    int _to = -1;
    QVariantAnimation _move;
};

// Needs at least one page, because go and setPosition clamp between 0 and count() - 1, and the
// upper bound must not lie below the lower.
RecapPager::RecapPager(QList<QWidget *> pages, QWidget *parent)
    : QWidget(parent), _pages(std::move(pages)), _slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("recapPager"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Recap pages; the arrow keys turn them"));
    // The pager becomes the owner of the pages. No layout holds them: setPosition gives them their
    // geometry, so they have no proper place until it has run.
    for (QWidget *page : std::as_const(_pages))
        page->setParent(this);
    _slide->setDuration(260);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPosition(value.toReal()); });
}

int RecapPager::current() const
{
    return _current;
}

// Slides from the position as it stands, not from a whole page, so a turn asked for during a slide
// or after a drag goes on without a jump. With nine pages, go(9) ends on page 8.
void RecapPager::go(int page)
{
    const int target = std::clamp(page, 0, count() - 1);
    _slide->stop();
    _slide->setStartValue(_position);
    _slide->setEndValue(qreal(target));
    _slide->start();
}

void RecapPager::setPosition(qreal position)
{
    _position = std::clamp(position, 0.0, qreal(count() - 1));
    for (qsizetype i = 0; i < _pages.size(); ++i)
        _pages.at(i)->setGeometry(qRound((i - _position) * width()), 0, width(), height());
    // The page in view changes halfway, as 1.5 rounds to 2, so listeners hear of it before the
    // slide has ended. _current is stored before the signal, so a listener that asks current()
    // gets the new page.
    const int rounded = int(std::lround(_position));
    if (rounded != _current) {
        _current = rounded;
        emit currentChanged(rounded);
    }
}

// The position is counted in pages, so the same page stays in view at the new size and only the
// geometry has to be worked out again.
void RecapPager::resizeEvent(QResizeEvent *)
{
    setPosition(_position);
}

// Steps count from the rounded page. A second press of the right arrow before the slide is halfway
// aims at the same page as the first.
void RecapPager::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        go(_current + 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        go(_current - 1);
        break;
    case Qt::Key_Home:
        go(0);
        break;
    case Qt::Key_End:
        go(count() - 1);
        break;
    default:
        // The base class ignores a key it has no use for, which lets it travel on to the parent
        // widgets.
        QWidget::keyPressEvent(event);
    }
}

void RecapPager::mousePressEvent(QMouseEvent *event)
{
    // Catches a running slide where it is; left running, it would pull the page away from the
    // pointer. The start of the drag may then lie between two pages.
    _slide->stop();
    _dragFrom = event->position().x();
    _dragStart = _position;
}

void RecapPager::mouseMoveEvent(QMouseEvent *event)
{
    // Pulling left brings the next page, hence the minus: 200 px to the left on a page 800 px wide
    // adds 0.25. The distance is measured from the press, not from the last move, so a drag held
    // at the first or last page retraces its way exactly.
    if (_dragFrom && width() > 0)
        setPosition(_dragStart - (event->position().x() - *_dragFrom) / width());
}

void RecapPager::mouseReleaseEvent(QMouseEvent *)
{
    if (!_dragFrom)
        return;
    _dragFrom.reset();
    // A drag of a sixth of the page turns it; a shorter one springs back.
    const qreal moved = _position - _dragStart;
    const int from = int(std::lround(_dragStart));
    // From page 2, a release at 2.2 goes on to 3, one at 1.8 goes back to 1 and one at 2.1 returns
    // to 2. If the press caught a slide and the pointer did not move, the nearest page wins: 2.6
    // ends on 3 and 2.4 on 2.
    go(moved > 1.0 / 6 ? int(std::ceil(_position)) : moved < -1.0 / 6 ? int(std::floor(_position)) : from);
}

void RecapPager::wheelEvent(QWheelEvent *event)
{
    // Touchpads send many small steps, so they are summed until they reach 120, the size of one
    // ordinary wheel notch. What goes beyond is dropped: a sum of 150 turns one page and leaves
    // nothing over. A purely vertical turn adds zero.
    _wheel += event->angleDelta().x();
    if (std::abs(_wheel) >= 120) {
        go(_current + (_wheel < 0 ? 1 : -1));
        _wheel = 0;
    }
    // Vertical turns are accepted too, so no parent scrolls behind the recap.
    event->accept();
}

// _history is built from _connectionId, so that member has to stay declared before it.
WrappedScreen::WrappedScreen(QString connectionId, QString label, QWidget *parent)
    : QWidget(parent), _connectionId(std::move(connectionId)), _label(std::move(label))
{
    setObjectName(QStringLiteral("wrappedScreen"));
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);

    // Loading, a failure and an empty history: the theme's page with the usual back arrow.
    auto *plain = new QWidget;
    auto *column = new QVBoxLayout(plain);
    column->setContentsMargins(16, 16, 16, 16);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new PageBackButton);
    bar->addStretch(1);
    column->addLayout(bar);
    // The state view wraps a blank widget because the recap gets a layer of its own in the stack.
    _state = new LoadStateView(new QWidget);
    _state->setObjectName(QStringLiteral("wrappedState"));
    column->addStretch(1);
    column->addWidget(_state);
    column->addStretch(2);
    _stack->addWidget(plain);
    _state->follow(_history);
    // Started last, because its callback runs _show, which needs _state and _stack.
    _history.start();
}

// The recap is kept even when it counts no trades, so recap() then has a value although no pager
// exists.
void WrappedScreen::_show(const TradeRecap &recap)
{
    _recap = recap;
    if (recap.trades == 0)
        _state->showEmpty({}, QStringLiteral("No closed trades to wrap up yet."));
    else
        _showRecap();
    // The background depends on whether _pageView is set, which may just have changed.
    update();
}

void WrappedScreen::_showRecap()
{
    QList<QWidget *> pages;
    // The class name is needed here, since the local list `pages` hides the function of that name.
    for (const Page &page : WrappedScreen::pages(*_recap, _label))
        pages << new RecapPage(page);
    _pageView = new QWidget;
    auto *grid = new QGridLayout(_pageView);
    grid->setContentsMargins(0, 0, 0, 0);
    _pager = new RecapPager(pages);
    grid->addWidget(_pager, 0, 0);

    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(16, 16, 16, 0);
    auto *close = new IconButton(QStringLiteral("close"), 22, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("wrappedClose"));
    close->setColourRole([](const AppColors &) { return kWhite; });
    // The navigator is looked up at the click, when the screen sits in its route, and it is told
    // to pop this screen's own route.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    row->addWidget(close);
    row->addStretch(1);
    _dots = new RecapDots;
    _dots->setObjectName(QStringLiteral("recapDots"));
    row->addWidget(_dots, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Balances the close button on the left, so that the two equal stretches leave the dots in the
    // middle of the window.
    row->addSpacing(close->sizeHint().width());
    // Shares the grid cell with the pager and so lies over it. Without the top alignment the row
    // would fill the cell and take the presses meant for the pages.
    grid->addWidget(top, 0, 0, Qt::AlignTop);
    top->raise();
    // The pager, _page and the dots all begin at page 0, so nothing has to be passed on before the
    // first change.
    connect(_pager, &RecapPager::currentChanged, this, [this](int page) {
        _page = page;
        _dots->setCurrent(page);
    });
    _stack->addWidget(_pageView);
    _stack->setCurrentWidget(_pageView);
    // Lets the arrow keys turn the pages at once, without a click first.
    _pager->setFocus();
}

void WrappedScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _pageView ? QColor(Qt::black) : AppColors::of(this).background());
}

QList<WrappedScreen::Page> WrappedScreen::pages(const TradeRecap &r, const QString &label)
{
    const QColor purple = hex(0x6C63FF);
    const QColor green = hex(0x00E5A0);
    const QColor deepGreen = hex(0x00B37E);
    // A rate of exactly one half counts as winning. With neither wins nor losses the page takes
    // the warm colours.
    const bool winning = r.wins + r.losses > 0 && r.winRate() >= 0.5;
    const bool net = r.totalPnl >= 0;
    QString best = QStringLiteral("best trade");
    if (!r.bestSymbol.isEmpty())
        best += QStringLiteral(" · ") + r.bestSymbol;
    // The order here is the order on screen. A new entry also needs kPages raised, or the dots
    // fall short of the pages.
    return {
        {QStringLiteral("✨"), QStringLiteral("Talvix\nWrapped"), label, purple, hex(0x9B5CFF)},
        {QStringLiteral("📊"), QString::number(r.trades), QStringLiteral("trades closed"), hex(0x3A7BD5),
         hex(0x00A8E8)},
        {QStringLiteral("🎯"), r.winRateText(),
         QStringLiteral("win rate · %1W / %2L").arg(r.wins).arg(r.losses), winning ? green : hex(0xFF8A5C),
         winning ? deepGreen : hex(0xFF5C5C)},
        {QStringLiteral("🏆"), TradeRecap::signedMoney(r.bestPnl), best, hex(0x11998E), hex(0x2FBF71)},
        {QStringLiteral("❤️"), r.mostTradedSymbol.isEmpty() ? QStringLiteral("—") : r.mostTradedSymbol,
         QStringLiteral("most traded · %1×").arg(r.mostTradedCount), hex(0xF7971E), hex(0xE8B700)},
        {QStringLiteral("💸"), TradeRecap::money(r.volume), QStringLiteral("total volume traded"),
         hex(0x5B6478), hex(0x353B48)},
        {net ? QStringLiteral("🤑") : QStringLiteral("😅"), TradeRecap::signedMoney(r.totalPnl),
         QStringLiteral("net realized P&L"), net ? green : hex(0xFF5C5C), net ? deepGreen : hex(0xB33939)},
        {QStringLiteral("🔥"), QString::number(r.longestWinStreak), QStringLiteral("longest win streak"),
         hex(0xF12711), hex(0xF5AF19)},
        {QStringLiteral("🏅"), QString::number(r.unlockedCount()),
         QStringLiteral("achievements unlocked · swipe to share your year"), hex(0x8E2DE2), hex(0x4A00E0)},
    };
}

} // namespace talvix
