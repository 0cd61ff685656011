/*
 * Stacks a page for each state in one column and swaps between them. The show methods set any
 * texts first and then go through enter(), which hides the other pages, moves the keyboard and
 * renames the view for screen readers. The Retry button and the view's own asking both emit
 * retry(), and a followed load answers through its signals, back into showLoading(), showError()
 * or showContent(). _askedByItself ties such a round together: set just before the view asks, read
 * when the load reports back, cleared by enter().
 */
#include "load-state-view.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include "services/shell/theme-controller.h"
#include "state/load.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/form-focus.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/progress-ring.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/unknown-retry.h"

namespace talvix {

namespace {
constexpr int kSkeletonRow = 56;

// Grey stand-ins for rows still loading: a circle and three bars filling 55 %, 40 % and 35 % of three
// equal shares of the row.
class SkeletonRows : public QWidget
{
public:
    explicit SkeletonRows(int rows) : _rows(rows)
    {
        setFixedHeight(rows * kSkeletonRow);
        setAccessibleName(QStringLiteral("Loading"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor grey = AppColors::of(this).text(0.06);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        // 46 px on the left are kept for the circle. At a width of 346 a share is 100, so the bars
        // start at 46, 146 and 246 and are 47, 32 and 27 wide, the 8 taken off being the gap.
        const qreal share = (width() - 46.0) / 3;
        for (int row = 0; row < _rows; ++row) {
            const qreal middle = row * kSkeletonRow + kSkeletonRow / 2.0;
            p.drawEllipse(QRectF(4, middle - 15, 30, 30));
            const qreal fills[3] = {0.55, 0.4, 0.35};
            for (int bar = 0; bar < 3; ++bar)
                drawRoundedRectInBands(p, QRectF(46 + bar * share, middle - 5, share * fills[bar] - 8, 10),
                                       5);
        }
    }

private:
    int _rows;
};

// The page has no parent until the constructor adds it to the view's layout. `column` is handed
// back through the reference, so the constructor can use one variable for its pages in turn.
QWidget *centredColumn(QVBoxLayout *&column)
{
    auto *page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(16, 28, 16, 28);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignCenter);
    return page;
}

TextView *centredText(const QFont &font, qreal opacity)
{
    auto *text = new TextView(
        {}, font, [opacity](const AppColors &c) { return c.text(opacity); }, 4);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return text;
}
} // namespace

LoadStateView::LoadStateView(QWidget *content, QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)), _content(content)
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);

    QVBoxLayout *column = nullptr;
    _loading = centredColumn(column);
    _spinner = new ProgressRing(28, 3);
    _spinner->setObjectName(QStringLiteral("loadingSpinner"));
    column->addWidget(_spinner, 0, Qt::AlignHCenter);
    _caption = centredText(TextView::font(13), 0.5);
    _caption->hide();
    column->addWidget(_caption);

    _error = centredColumn(column);
    _errorIcon = new IconView(QStringLiteral("cloud_off"), 36);
    _errorIcon->setColor(AppColors::withOpacity(AppColors::loss(), 0.8));
    column->addWidget(_errorIcon, 0, Qt::AlignHCenter);
    _errorText = centredText(TextView::font(14), 0.6);
    _errorText->setObjectName(QStringLiteral("loadError"));
    setAccessibleRole(_errorText, QAccessible::AlertMessage);
    column->addWidget(_errorText);
    _errorHint = centredText(TextView::font(12), 0.45);
    _errorHint->setObjectName(QStringLiteral("loadErrorHint"));
    _errorHint->hide();
    column->addWidget(_errorHint);
    _retry = new TextButton(QStringLiteral("Retry"), QStringLiteral("refresh"), TextButton::Style::plain);
    _retry->setObjectName(QStringLiteral("retryButton"));
    connect(_retry, &QAbstractButton::clicked, this, &LoadStateView::retry);
    column->addWidget(_retry, 0, Qt::AlignHCenter);
    // The flag has to be set before the signal: a slot connected directly runs inside the emit and
    // may call showLoading(), which reads it.
    _asking = new UnknownRetry(_error, [this] {
        _askedByItself = true;
        emit retry();
    });

    _empty = centredColumn(column);
    _emptyIcon = new IconView({}, 40);
    column->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    _emptyTitle = centredText(TextView::font(15, QFont::DemiBold), 0.8);
    _emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    column->addWidget(_emptyTitle);
    _emptyDetail = centredText(TextView::font(13), 0.5);
    _emptyDetail->setObjectName(QStringLiteral("emptyDetail"));
    column->addWidget(_emptyDetail);

    // The icon is given a finished colour, so it has to be worked out again whenever the theme
    // changes.
    const auto tintEmptyIcon = [this] { _emptyIcon->setColor(AppColors::of(this).text(0.25)); };
    connect(&ThemeController::instance(), &ThemeController::changed, this, tintEmptyIcon);
    tintEmptyIcon();

    for (QWidget *page : {_loading, _error, _empty, _content}) {
        _layout->addWidget(page);
        page->hide();
    }
    // Shown directly, without enter(): _state already starts as loading, and there is no earlier
    // state to take the keyboard from.
    _loading->show();
}

void LoadStateView::follow(LoadSlot &load)
{
    // The reference to `load` cannot outlive it here, as the connection ends with its sender. A
    // failure still held by the load means it is being tried again; drop() clears it, and then the
    // spinner shows.
    connect(&load, &LoadSlot::showLoading, this, [this, &load] {
        if (_keepsFailureUntilAnswer && _state == State::error && load.failure())
            _retry->setBusy(true);
        else
            showLoading();
    });
    connect(&load, &LoadSlot::showFailure, this, &LoadStateView::showError);
    connect(&load, &LoadSlot::showContent, this, &LoadStateView::showContent);
    connect(this, &LoadStateView::retry, &load, &LoadSlot::start);
    // An error view nobody polls would stay up after the service answers again.
    setRetriesWhileShown(true);
}

void LoadStateView::setRetriesWhileShown(bool retries)
{
    _asking->setOn(retries);
}

void LoadStateView::setSkeleton(int rows)
{
    // Deleting the old rows also takes them out of the layout; on the first call the pointer is
    // null, which delete accepts.
    delete _skeleton;
    _skeleton = new SkeletonRows(rows);
    _layout->insertWidget(0, _skeleton);
    _skeleton->setVisible(_state == State::loading);
    _loading->hide();
}

void LoadStateView::setSpinnerSize(int size)
{
    _spinner->setFixedSize(size, size);
}

void LoadStateView::setSpinnerColour(const QColor &colour)
{
    _spinner->setColor(colour);
}

void LoadStateView::setErrorIcon(const QString &icon)
{
    _errorIcon->setName(icon);
}

void LoadStateView::setErrorHint(const QString &hint)
{
    _errorHint->setText(hint);
    // Hidden when empty, so that the column leaves neither a line nor spacing for it.
    _errorHint->setVisible(!hint.isEmpty());
}

void LoadStateView::setFixedStateHeight(int height)
{
    // The skeleton is not among these: it keeps the height its row count gives.
    for (QWidget *page : {_loading, _error, _empty})
        page->setFixedHeight(height);
}

void LoadStateView::enter(State state, QWidget *page)
{
    // Set first, because message() and handFocusBack() below go by the new state.
    _state = state;
    // What has the keyboard in a state that goes stays in the view meanwhile, never thrown to whatever comes
    // next in the window, and comes back once the new state shows: to the same control where it shows again,
    // else to the state's first control (the list, "Retry").
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != this && isAncestorOf(focused) && !page->isAncestorOf(focused)) {
        // Not overwritten while the view itself holds the keyboard. From a list through loading to
        // content, the list is stored on the first step, the second finds the focus on the view,
        // and the list gets it back.
        _focusBefore = focused;
        setFocus(Qt::OtherFocusReason);
    }
    // A failure kept on screen during a new try never passes through here, so its button stays
    // busy until the answer.
    _retry->setBusy(false);
    for (QWidget *other : {_loading, _skeleton, _error, _empty, _content}) {
        if (other && other != page)
            other->hide();
    }
    page->show();
    // Cleared only now, after showError() has compared the new failure with the old one.
    _askedByItself = false;
    _asking->setActive(state == State::error);
    // message() reads the labels, so callers must fill them in before they call enter().
    setAccessibleName(state == State::loading ? QStringLiteral("Loading") : message());
    // True only while the keyboard waits on the view itself; if the user has moved it elsewhere,
    // it is left there.
    if (hasFocus())
        handFocusBack(page);
}

void LoadStateView::handFocusBack(QWidget *page)
{
    QWidget *before = _focusBefore;
    if (before && page->isAncestorOf(before) && takesTabFocus(before)) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QList<QWidget *> controls = tabOrder(page);
    if (!controls.isEmpty()) {
        controls.first()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A state with nothing to act on (no rows left): the keyboard goes to the control nearest to the view,
    // where its ring shows. While loading it waits here for what comes.
    Route *route = Navigator::routeOf(this);
    // Outside a route there is nowhere to search, so the keyboard stays on the view then too.
    QWidget *nearest = _state == State::loading || !route ? nullptr : nearestControl(this, route);
    if (nearest)
        nearest->setFocus(Qt::OtherFocusReason);
}

void LoadStateView::showLoading(const QString &caption)
{
    // What the view asks for again by itself keeps its failure shown until the answer.
    if (_askedByItself && _state == State::error) {
        // Returning before enter() leaves the text, the keyboard and _askedByItself as they are
        // for showError() to judge the answer by.
        _retry->setBusy(true);
        return;
    }
    _caption->setText(caption);
    _caption->setVisible(!caption.isEmpty());
    // A caption calls for the spinner page even where a skeleton is set, since the label for it is
    // on that page.
    enter(State::loading, _skeleton && caption.isEmpty() ? _skeleton : _loading);
}

void LoadStateView::showError(const QString &text)
{
    // What the view asked for by itself and that failed as before is no news.
    const bool told = _askedByItself && _state == State::error && _errorText->text() == text;
    // Overwritten only after the comparison above, which needs the old text.
    _errorText->setText(text);
    _retry->setAccessibleDescription(text); // what is tried again, for one who tabs to it
    enter(State::error, _error);
    // The same text after the view's own try stays silent; a changed text, or a failure after a
    // tap on "Retry", is read out.
    if (isVisible() && !told)
        AccessibleAlerts::announce(_errorText, text);
}

void LoadStateView::showEmpty(const QString &icon, const QString &title, const QString &detail)
{
    _emptyIcon->setName(icon);
    _emptyIcon->setVisible(!icon.isEmpty());
    _emptyTitle->setText(title);
    _emptyDetail->setText(detail);
    _emptyDetail->setVisible(!detail.isEmpty());
    enter(State::empty, _empty);
}

void LoadStateView::showContent()
{
    enter(State::content, _content);
}

QString LoadStateView::message() const
{
    // A title "No orders" with the detail "Try another day" gives both, on two lines; without a
    // detail it is the title alone.
    switch (_state) {
    case State::error:
        return _errorText->text();
    case State::empty:
        return _emptyDetail->text().isEmpty()
                   ? _emptyTitle->text()
                   : _emptyTitle->text() + QLatin1Char('\n') + _emptyDetail->text();
    case State::loading:
    case State::content:
        break;
    }
    return {};
}

} // namespace talvix
