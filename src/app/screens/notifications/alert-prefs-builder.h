#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "services/exchange/trading-models.h"
#include "state/load.h"

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace talvix {

class FormSubmit;
class LoadStateView;

// Edits the account's alert and automation preferences, which live on the web service: loads them when
// made (a spinner, then the view, or "Could not load your settings." with "Retry"), and shows whatever its
// builder makes of them. The builder's view changes them through `save` with a whole new record, made as a
// copy of the one it was given: the change shows at once, and the records go out one at a time in the order
// they were made, so the service ends with the last. A refused or failed save says "Could not save
// settings", drops the changes still waiting and loads again.
class AlertPrefsBuilder : public QWidget
{
    Q_OBJECT
public:
    using Save = std::function<void(const AlertPrefs &prefs)>;
    // Called again for every record shown; the view it gives replaces the one before.
    using Builder = std::function<QWidget *(const AlertPrefs &prefs, const Save &save)>;

    explicit AlertPrefsBuilder(Builder builder, QWidget *parent = nullptr);

    const std::optional<AlertPrefs> &prefs() const { return _prefs; }
    bool isLoading() const { return _prefsLoad.isLoading(); }
    // Records waiting to go out, the one on its way included.
    qsizetype pendingSaves() const;

    void load();
    void save(const AlertPrefs &prefs);

private:
    void _show(const AlertPrefs &prefs);
    void _sendNext();
    void _rebuild();

    Builder _builder;
    std::optional<AlertPrefs> _prefs;
    QList<AlertPrefs> _queue;
    FormSubmit *_saves;
    LoadStateView *_body;
    QVBoxLayout *_slot;
    QWidget *_view = nullptr;
    // Draws its own failure: its text is the page's, not the call's.
    Load<AlertPrefs> _prefsLoad;
};

// A page of preferences: the title bar with the way back, and under it, centred in a scrolling column at
// most 640 wide, one `AlertPrefsBuilder` with `builder`.
class AlertPrefsPage : public QWidget
{
    Q_OBJECT
public:
    AlertPrefsPage(const QString &title, AlertPrefsBuilder::Builder builder, QWidget *parent = nullptr);

    AlertPrefsBuilder *builder() const { return _builder; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AlertPrefsBuilder *_builder;
};

// The rows the preference pages build their cards from.

// A card: the icon in the accent beside the bold title, the dimmed description under it, then `rows`.
QWidget *prefCard(const QList<QWidget *> &rows, const QString &icon, const QString &description,
                  const QString &title);
// A row: the title over a smaller dimmed subtitle, and at the right an on/off switch showing `value` that
// calls `changed` with the state asked for. The switch is read out by the title.
QWidget *prefToggle(const QString &title, const QString &subtitle, bool value,
                    std::function<void(bool)> changed);
// A small square button with the icon on a faint tint; never disabled. `accessibleName` says what it does.
QAbstractButton *prefStepBtn(const QString &icon, const QString &accessibleName,
                             std::function<void()> clicked);

} // namespace talvix
