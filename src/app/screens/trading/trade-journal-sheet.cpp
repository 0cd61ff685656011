/*
 * Shows a bottom sheet for the note and tags of one trade and saves them through the journal
 * service. The note is capped as it is typed by a handler on the document's change signal. The
 * tags live in one list: each accepted change to it goes through _rebuildTags(), which redraws
 * both the chosen chips and the remaining suggestions. A successful save closes the sheet with the
 * stored entry, which showTradeJournalSheet() unpacks for its caller; other ways of closing give
 * it none.
 */
#include "trade-journal-sheet.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/flow-layout.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/painted-button.h"
#include "widgets/primary-button.h"
#include "widgets/text-area.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
constexpr int kDismissDrag = 60; // px the handle must be pulled down to close the sheet

TextView *sectionLabel(const QString &text)
{
    QFont font = TextView::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return new TextView(text, font, [](const AppColors &c) { return c.text(0.5); });
}

// The grip at the sheet's top: pulling it down far enough closes the sheet.
class DragHandle : public QWidget
{
public:
    DragHandle()
    {
        setFixedHeight(18);
        setCursor(Qt::OpenHandCursor);
        setAccessibleName(QStringLiteral("Drag down to close"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::of(this).text(0.2));
        drawRoundedRectInBands(p, QRectF(width() / 2.0 - 20, 4, 40, 4), 2);
    }
    // Global coordinates keep the distance independent of where the handle itself sits. The event
    // stays accepted, as the base class isn't called, so the release arrives here even when the
    // pointer has left the handle.
    void mousePressEvent(QMouseEvent *event) override { _from = event->globalPosition().y(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The pull is judged on release, so dragging back up before letting go keeps the sheet
        // open. An upward pull gives a negative distance and does nothing.
        if (_from && event->globalPosition().y() - *_from >= kDismissDrag) {
            // Names the sheet's own route instead of popping whichever one is on top.
            if (Navigator *navigator = Navigator::of(this))
                navigator->popRoute(Navigator::routeOf(this));
        }
        // Cleared after each release, so that a release without a press of its own can't be
        // measured from an old start.
        _from.reset();
    }

private:
    std::optional<qreal> _from;
};

// A chosen tag: its text and a control that takes it out.
class TagChip : public QWidget
{
public:
    // The chip doesn't touch the tag list itself: a click on the cross runs `remove`, and the
    // sheet then rebuilds the whole row, this chip included.
    TagChip(const QString &tag, std::function<void()> remove)
    {
        setObjectName(QStringLiteral("tagChip"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 2, 4, 2);
        row->setSpacing(2);
        row->addWidget(new TextView(tag, TextView::font(12, QFont::DemiBold),
                                    [](const AppColors &) { return AppColors::accent(); }));
        auto *close = new IconButton(QStringLiteral("close"), 14, QStringLiteral("Remove tag ") + tag);
        close->setObjectName(QStringLiteral("removeTag"));
        close->setColourRole([](const AppColors &) { return AppColors::accent(); });
        connect(close, &QAbstractButton::clicked, this, std::move(remove));
        row->addWidget(close);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBorderedBox(p, rect(), AppColors::withOpacity(AppColors::accent(), 0.12), Qt::transparent,
                         height() / 2.0);
    }
};

// A suggested tag: "+ breakout" in a small pill.
class SuggestionPill : public PaintedButton
{
public:
    explicit SuggestionPill(const QString &tag) : _tag(tag)
    {
        setObjectName(QStringLiteral("suggestion-") + tag);
        setText(QStringLiteral("+ ") + tag);
        setAccessibleName(QStringLiteral("Add tag ") + tag);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        const QFontMetricsF metrics(TextView::font(12));
        // The width is the text's, rounded up, plus 10 px on each side. The font measured here has
        // to match the one set in paintEvent(), or the text would no longer fit its pill.
        setFixedSize(qCeil(metrics.horizontalAdvance(text())) + 20, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintBorderedBox(p, rect(), underMouse() || hasFocus() ? colors.text(0.08) : colors.text(0.04),
                         colors.text(0.1), height() / 2.0);
        p.setFont(TextView::font(12));
        p.setPen(colors.text(0.65));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString _tag;
};
} // namespace

// Keep these in lower case. addTag() lowers what it is given and _rebuildTags() compares exactly,
// so a "Breakout" here would be added as "breakout" while its pill stayed on offer.
const QStringList JournalSheet::kSuggestedTags{
    QStringLiteral("breakout"), QStringLiteral("reversal"), QStringLiteral("trend"), QStringLiteral("scalp"),
    QStringLiteral("swing"),    QStringLiteral("news"),     QStringLiteral("plan"),  QStringLiteral("fomo"),
    QStringLiteral("revenge"),  QStringLiteral("early"),    QStringLiteral("late")};

// Without an existing entry the sheet starts with an empty note and no tags. The order of the
// steps below matters for the note, which is filled before its change signal is connected, and for
// the tags, which are laid out once both flow layouts exist.
JournalSheet::JournalSheet(QString connectionId, std::optional<JournalEntry> existing, QString symbol,
                           QString tradeId, double pnl, QWidget *parent)
    : FormDialog(640, 1.0, parent), _connectionId(std::move(connectionId)), _tradeId(std::move(tradeId)),
      _tags(existing ? existing->tags : QStringList())
{
    setObjectName(QStringLiteral("journalSheet"));
    setBottomSheet(true);
    setPadding(QMargins(24, 8, 24, 24));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DragHandle);
    column->addSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *title = new TextView(QStringLiteral("Journal · ") + symbol, TextView::font(17, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    title->setObjectName(QStringLiteral("journalTitle"));
    setAccessibleRole(title, QAccessible::Heading);
    header->addWidget(title, 1);
    // A result of exactly 0 takes the gain colour.
    const QColor pnlColour = pnl >= 0 ? AppColors::gain() : AppColors::loss();
    auto *result = new TextView(signedDollarText(pnl), TextView::font(15, QFont::Bold),
                                [pnlColour](const AppColors &) { return pnlColour; });
    result->setObjectName(QStringLiteral("journalPnl"));
    header->addWidget(result);
    column->addLayout(header);
    column->addSpacing(18);

    column->addWidget(sectionLabel(QStringLiteral("NOTE")));
    column->addSpacing(8);
    // Four lines in view; a longer note scrolls inside.
    auto *noteBox =
        new TextArea(QStringLiteral("Note"), QStringLiteral("What was the setup? What did you learn?"), 4, 4);
    _note = noteBox->edit();
    _note->setObjectName(QStringLiteral("journalNote"));
    focusWhenShown(_note);
    _note->setPlainText(existing ? existing->note : QString());
    // Records the stored length before _capNote() first runs, since that length raises the cap for
    // a note already over the limit. Left at a smaller value, it would let the first edit cut into
    // such a note.
    _noteLength = int(_note->toPlainText().size());
    column->addWidget(noteBox);
    column->addSpacing(6);
    _counter = new TextView({}, TextView::font(11), [](const AppColors &c) { return c.text(0.45); });
    _counter->setObjectName(QStringLiteral("journalCounter"));
    _counter->setAlignment(Qt::AlignRight);
    column->addWidget(_counter);
    connect(_note->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { _capNote(position, added); });
    // Called once by hand to fill the counter, as the signal was connected after the text was set.
    // With nothing added and the length just recorded, there is no excess to cut.
    _capNote(0, 0);
    column->addSpacing(14);

    column->addWidget(sectionLabel(QStringLiteral("TAGS")));
    column->addSpacing(8);
    _chips = new QWidget;
    _chipFlow = new FlowLayout(6, 6, _chips);
    column->addWidget(_chips);
    column->addSpacing(8);
    _tagField = new InputField(QStringLiteral("Tag"), {}, QStringLiteral("Add a tag and press enter…"));
    _tagField->setDialogLook();
    _tagField->edit()->setObjectName(QStringLiteral("journalTag"));
    auto *add = new IconButton(QStringLiteral("add"), 20, QStringLiteral("Add tag"));
    add->setObjectName(QStringLiteral("addTag"));
    add->setColourRole([](const AppColors &) { return AppColors::accent(); });
    _tagField->addTrailing(add);
    // Enter and the add button share addTag(), so both apply the same checks.
    connect(_tagField, &InputField::submitted, this, [this] { addTag(_tagField->text()); });
    connect(add, &QAbstractButton::clicked, this, [this] { addTag(_tagField->text()); });
    column->addWidget(_tagField);
    column->addSpacing(10);
    auto *suggestions = new QWidget;
    _suggestionFlow = new FlowLayout(6, 6, suggestions);
    column->addWidget(suggestions);
    column->addSpacing(20);

    auto *saveButton = new PrimaryButton(QStringLiteral("Save"));
    saveButton->setObjectName(QStringLiteral("journalSave"));
    saveButton->setCompact(46);
    form().setButton(saveButton);
    // This sheet sets no error line on its form, so a failed save is reported by a toast, and the
    // sheet stays open with its text.
    connect(&form(), &FormSubmit::failed, this,
            [] { AppToast::error(QStringLiteral("Could not save the journal entry.")); });
    connect(saveButton, &QAbstractButton::clicked, this, [this] { detach(save()); });
    column->addWidget(saveButton);
    setBody(body);
    // Comes last because it fills both flow layouts and ends by refitting the dialog, which needs
    // its body in place.
    _rebuildTags();
}

// Runs after each change of the document, with the place of the change and the number of
// characters added. The text is already in, so the cap works by removing the surplus again.
// Suppose the limit is 10 and the note has 8 characters: pasting 5 at position 3 makes 13, an
// excess of 3. The inserted part ends at 8, so positions 5 to 7 go and the first two pasted
// characters stay. The text after the insertion is left alone.
void JournalSheet::_capNote(int position, int added)
{
    const QString text = _note->toPlainText();
    // A stored note longer than the limit stays whole, and may be shortened; it only takes no more text.
    const int excess = int(text.size()) - std::max(kNoteLimit, _noteLength);
    if (excess > 0) {
        // What went over the limit is cut from the end of what was just typed or pasted, never half a
        // character.
        const int insertedEnd = std::min(int(text.size()), position + added);
        int cutFrom = std::max(position, insertedEnd - excess);
        // A low surrogate at the cut means its high half sits just before it. Moving back by one
        // removes the pair together and leaves the note one unit under the cap. The test against
        // `position` keeps this from reaching into text that was there before.
        if (cutFrom > position && cutFrom < text.size() && text.at(cutFrom).isLowSurrogate())
            --cutFrom;
        QTextCursor cursor(_note->document());
        // The first call places the cursor and its anchor, the second moves the cursor alone,
        // which selects the surplus.
        cursor.setPosition(cutFrom);
        cursor.setPosition(insertedEnd, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return; // the removal reports the change again
    }
    // Follows the note down as well, so an oversized note can't grow back: with a limit of 10, a
    // stored note of 15 cut to 12 may hold 12 from then on. Once it is under 10, the normal limit
    // applies.
    _noteLength = int(text.size());
    // Counts UTF-16 units, the same measure as the cap, and may show more than the limit for a
    // long stored note.
    _counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kNoteLimit));
}

// Trims and lowers the text first, so " Breakout " and "breakout" are one tag. Empty, overlong and
// repeated tags, and those beyond the maximum number, are ignored without a message. The field is
// cleared on success alone, which leaves refused text there to be corrected.
void JournalSheet::addTag(const QString &text)
{
    const QString tag = text.trimmed().toLower();
    if (tag.isEmpty() || tag.size() > kTagLimit || _tags.contains(tag) || _tags.size() >= kMaxTags)
        return;
    _tags.append(tag);
    _tagField->edit()->clear();
    _rebuildTags();
}

// Rebuilds both rows from `_tags` instead of patching them, so a tag taken out returns to the
// suggestions in its usual place. Call it after each change to the list.
void JournalSheet::_rebuildTags()
{
    _chipFlow->clear();
    for (const QString &tag : std::as_const(_tags)) {
        // The tag is captured by value, as the click comes long after the loop's reference is
        // gone.
        _chipFlow->addWidget(new TagChip(tag, [this, tag] {
            _tags.removeOne(tag);
            _rebuildTags();
        }));
    }
    // Hides the row when it has no chips, so that it takes no space above the tag field.
    _chips->setVisible(!_tags.isEmpty());
    _suggestionFlow->clear();
    for (const QString &tag : kSuggestedTags) {
        if (_tags.contains(tag))
            continue;
        auto *pill = new SuggestionPill(tag);
        connect(pill, &QAbstractButton::clicked, this, [this, tag] { addTag(tag); });
        _suggestionFlow->addWidget(pill);
    }
    // The rows may have gained or lost a line, so the sheet has to be sized again.
    refit();
}

// Takes copies of the note and tags as they are at the click; edits made while the send is running
// aren't part of it. The note is trimmed, and an empty note without tags is sent like any other.
QCoro::Task<> JournalSheet::save()
{
    const QString connectionId = _connectionId;
    const QString tradeId = _tradeId;
    const QString note = _note->toPlainText().trimmed();
    const QStringList tags = _tags;
    const auto store = [this, connectionId, tradeId, note, tags] {
        return _service.save(connectionId, tradeId, note, tags);
    };
    const auto stored = [this](const JournalEntry &entry) {
        AppToast::success(QStringLiteral("Journal saved."));
        // Wrapped in a QVariant because the result travels through the navigator, which hands it
        // to showTradeJournalSheet().
        closeWith(QVariant::fromValue(entry));
    };
    co_await form().send(store, stored); // closed meanwhile: whoever opened it already has none
}

// Gives the saved entry, or none when `from` has no navigator or the sheet closes without a
// result, as when it is pulled down.
QCoro::Task<std::optional<JournalEntry>> showTradeJournalSheet(QWidget *from, QString connectionId,
                                                               std::optional<JournalEntry> existing,
                                                               QString symbol, QString tradeId, double pnl)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return std::nullopt;
    auto *route = new DialogRoute(new JournalSheet(std::move(connectionId), std::move(existing),
                                                   std::move(symbol), std::move(tradeId), pnl));
    const std::optional<QVariant> result = co_await navigator->push(route);
    // Checks the type as well as the presence, since value() would turn a result of another kind
    // into a default-made entry that looks saved.
    if (!result || !result->canConvert<JournalEntry>())
        co_return std::nullopt;
    co_return result->value<JournalEntry>();
}

} // namespace talvix
