#pragma once

#include <QString>
#include <QWidget>

namespace talvix {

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
    // What its button reads and does: "Retry" unless set ("Check again" for a send whose outcome is unknown).
    void setAction(const QString &label);

    // For a screen without a poll of its own: while the note shows, it asks for what it tells of again as
    // "Retry" does, on screen every UnknownRetry::interval and at once each time it is shown again.
    void setRetriesWhileShown(bool retries);

signals:
    void retry();

private:
    TextView *_text;
    TextButton *_retry;
    UnknownRetry *_asking;
};

} // namespace talvix
