#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "services/trading/journal.service.h"
#include "widgets/dialog-panel.h"

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace talvix {

class FlowLayout;
class InputField;
class PrimaryButton;
class TextView;

// The journal of one trade as a sheet on the window's bottom edge: a note of at most 2,000 characters (a
// longer stored note shows whole and takes no more) and up to twelve tags (typed, or picked from
// suggestions). Saving stores the entry and closes the sheet with it; a click outside, Escape or dragging
// the handle down closes it without saving.
class JournalSheet : public DialogPanel
{
    Q_OBJECT
public:
    static constexpr int kNoteLimit = 2000;
    static constexpr int kTagLimit = 24;
    static constexpr int kMaxTags = 12;
    static const QStringList kSuggestedTags;

    JournalSheet(QString connectionId, std::optional<JournalEntry> existing, QString symbol, QString tradeId,
                 double pnl, QWidget *parent = nullptr);

    const QStringList &tags() const { return _tags; }
    QPlainTextEdit *noteEdit() const { return _note; }
    bool isSaving() const { return _saving; }

    // Adds a tag when it passes the rules (1 to 24 characters once trimmed and lower-cased, not chosen yet,
    // fewer than twelve chosen); the tag field is emptied only then.
    void addTag(const QString &text);
    QCoro::Task<> save();

private:
    void _rebuildTags();
    void _capNote(int position, int added);

    QString _connectionId;
    QString _tradeId;
    QStringList _tags;
    bool _saving = false;
    QPlainTextEdit *_note;
    int _noteLength = 0; // after the last change let through
    TextView *_counter;
    InputField *_tagField;
    QWidget *_chips;
    FlowLayout *_chipFlow;
    FlowLayout *_suggestionFlow;
    PrimaryButton *_saveButton;
};

// Opens the journal of one trade over `from`'s page: the entry saved, or none when the sheet was closed
// without a successful save.
QCoro::Task<std::optional<JournalEntry>> showTradeJournalSheet(QWidget *from, QString connectionId,
                                                               std::optional<JournalEntry> existing,
                                                               QString symbol, QString tradeId, double pnl);

} // namespace talvix
