#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace talvix {

class IconButton;
class IconView;
class TextButton;
class TextView;
class UnknownRetry;

// A line that says why something shown is not known or not whole (a figure that did not load, a sum that
// lacks parts, a list that failed), with "Retry"; read out to screen readers when it shows or its text
// changes. Hidden while it has nothing to say. After a stalled session renewal, what it tells of loads again
// by its own load or poller, once, not through the note.
class RetryNote : public QWidget
{
    Q_OBJECT
public:
    explicit RetryNote(QWidget *parent = nullptr);

    // Empty hides it.
    void setText(const QString &text);
    QString text() const;
    // What its button reads and does: "Retry" unless set ("Check again" for a send whose outcome is unknown),
    // named `spoken` for screen readers where several notes show it; none without a label.
    void setAction(const QString &label, const QString &spoken = {});
    // Its button waits for what it started.
    void setActionBusy(bool busy);
    // A note the user may put away, with a close button named `spoken`.
    void setDismissible(const QString &spoken);
    // The mark before the text: a warning unless set.
    void setMark(const QString &icon, const QColor &colour);
    // Reads the text out again, unchanged (a check that found nothing new).
    void announce();

    // For a screen without a poll of its own: while the note shows, it asks for what it tells of again as
    // "Retry" does, on screen every UnknownRetry::interval and at once each time it is shown again.
    void setRetriesWhileShown(bool retries);

signals:
    void retry();
    void dismissed();

private:
    IconView *_mark;
    TextView *_text;
    TextButton *_retry;
    IconButton *_dismiss = nullptr;
    QString _spokenAction;
    UnknownRetry *_asking;
};

} // namespace talvix
