#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace talvix {

class IconView;
class LoadSlot;
class ProgressRing;
class TextButton;
class TextView;
class UnknownRetry;

// The body of anything loaded: a spinner (or skeleton rows) while loading, the error with "Retry", a text
// when there is nothing to show, and the content. Each state takes only the height it needs. An error is
// read out to screen readers when it shows. A control of a state that goes (the list, its pager) keeps the
// keyboard in the view until the next state shows, which hands it back, or, when that has nothing to act on,
// hands it to the control nearest to the view.
class LoadStateView : public QWidget
{
    Q_OBJECT
public:
    enum class State
    {
        loading,
        error,
        empty,
        content,
    };

    // `content` is shown in the content state.
    explicit LoadStateView(QWidget *content, QWidget *parent = nullptr);

    // Shows the states of `load` from now on; "Retry" starts it again, and so does the view by itself while
    // the failure shows (setRetriesWhileShown).
    void follow(LoadSlot &load);

    // Skeleton rows instead of the spinner: a circle and three bars each, `rows` of them.
    void setSkeleton(int rows);
    void setSpinnerSize(int size);
    // The accent unless set.
    void setSpinnerColour(const QColor &colour);
    // The icon over an error text; "cloud_off" unless set.
    void setErrorIcon(const QString &icon);
    // A smaller line under every error text: what the user can check.
    void setErrorHint(const QString &hint);
    // Gives every state but the content this height (a chart's body).
    void setFixedStateHeight(int height);
    // A load followed that starts again while its failure shows ("Retry") keeps the failure's text, its
    // "Retry" busy, until the answer comes. A load dropped first (another range, say) shows the spinner.
    void setKeepsFailureUntilAnswer(bool keeps) { _keepsFailureUntilAnswer = keeps; }
    // While its failure shows, it asks again as "Retry" does, on screen every UnknownRetry::interval and at
    // once each time it is shown again. The failure stays shown until the answer, and is read out again only
    // when it changed. On once it follows a load; a view whose screen polls anyway turns it off.
    void setRetriesWhileShown(bool retries);

    // `caption` shows under the spinner (the skeleton shows none).
    void showLoading(const QString &caption = {});
    void showError(const QString &text);
    // No icon when `icon` is empty; `detail` is a smaller line under the title.
    void showEmpty(const QString &icon, const QString &title, const QString &detail = {});
    void showContent();

    State state() const { return _state; }
    QWidget *content() const { return _content; }
    // The text shown by the error or empty state.
    QString message() const;

signals:
    void retry();

private:
    void enter(State state, QWidget *page);
    void handFocusBack(QWidget *page);

    State _state = State::loading;
    bool _keepsFailureUntilAnswer = false;
    UnknownRetry *_asking;
    bool _askedByItself = false; // since the failure showed
    QVBoxLayout *_layout;
    QWidget *_loading;
    ProgressRing *_spinner;
    TextView *_caption;
    QWidget *_skeleton = nullptr;
    QWidget *_error;
    IconView *_errorIcon;
    TextView *_errorText;
    TextView *_errorHint;
    TextButton *_retry;
    QWidget *_empty;
    IconView *_emptyIcon;
    TextView *_emptyTitle;
    TextView *_emptyDetail;
    QWidget *_content;
    QPointer<QWidget> _focusBefore; // what had the keyboard in the state before
};

} // namespace talvix
