#pragma once

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace talvix {

class PrimaryButton;
class SubmitAttempt;
class TextView;

// What the dialogs of every area share.

// The dialog's title, read as a heading.
TextView *dialogHeading(const QString &title);
// A caption at the left and a semi-bold value at the right: a line of what is about to be sent.
QWidget *reviewRow(const QString &caption, const QString &value, const QString &objectName);
// A whole address in a box, monospaced and selectable for copying.
QLabel *addressBox(const QString &address, const QString &objectName);
// "Cancel" and the dialog's own button side by side, equally wide and 46 px high; "Cancel" runs `cancel`.
QHBoxLayout *cancelAndConfirm(QWidget *dialog, PrimaryButton *confirm, const QString &cancelName);
// Opens `panel` as a dialog over `from`: what it closed with, none when it was dismissed.
QCoro::Task<std::optional<QVariant>> openDialog(QWidget *from, QWidget *panel);
// The same for a dialog that answers yes or no: true only when it closed with true.
QCoro::Task<bool> askDialog(QWidget *from, QWidget *panel);
// The same for the confirmation an attempt at a send asks (Submit::takes): an answer other than yes ends the
// attempt as the dialog closes, so that a press right after is an attempt of its own.
QCoro::Task<bool> askDialog(QWidget *from, QWidget *panel, const SubmitAttempt &attempt);

} // namespace talvix
