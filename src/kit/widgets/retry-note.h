#pragma once

#include <QString>
#include <QWidget>

#include <chrono>

namespace talvix {

class Poller;
class TextButton;
class TextView;

// A line that says why something shown is not known or not whole (a figure that did not load, a sum that
// lacks parts, a list that failed), with "Retry"; read out to screen readers when it shows or its text
// changes. Hidden while it has nothing to say. After a stalled session renewal, what it tells of loads again
// by its own load or poller, once, not through the note.
class RetryNote : public QWidget
{
    Q_OBJECT
public:
    // How often a note that asks again by itself does so while it shows (30 s; tests shorten it).
    static std::chrono::milliseconds reloadInterval;

    explicit RetryNote(QWidget *parent = nullptr);

    // Empty hides it.
    void setText(const QString &text);
    QString text() const;
    // What its button reads and does: "Retry" unless set ("Check again" for a send whose outcome is unknown).
    void setAction(const QString &label);

    // For a screen without a poll of its own: while the note shows, on screen, it asks for what it tells of
    // again every reloadInterval, the first time one interval after it appeared (or at once when it is shown
    // again after a longer while), as "Retry" does.
    void setRetriesWhileShown(bool retries);

signals:
    void retry();

private:
    TextView *_text;
    TextButton *_retry;
    Poller *_poller = nullptr;
};

} // namespace talvix
