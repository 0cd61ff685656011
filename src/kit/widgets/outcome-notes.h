#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace talvix {

class RetryNote;

// The sends kept from an earlier session whose outcome was not known (Submit::keptOutcomes), each in a note
// that stays until the user dismisses it: that its outcome is not known yet, with "Check again", or how it
// ended. Only those whose key starts with `under` when it is given (a wallet's sends). Hidden without one.
class OutcomeNotes : public QWidget
{
    Q_OBJECT
public:
    explicit OutcomeNotes(QString under = {}, QWidget *parent = nullptr);

private:
    void _refresh();
    RetryNote *_note(const QString &key);
    void _remove(const QString &key);

    QString _under;
    QVBoxLayout *_column;
    QHash<QString, RetryNote *> _notes; // by the key of their send
};

} // namespace talvix
