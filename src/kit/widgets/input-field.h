#pragma once

#include <QColor>
#include <QWidget>

class QLineEdit;

namespace talvix {

class IconButton;
class IconView;

// A 52 px field box: optional leading icon, the text, and for a secret an eye that shows or hides it.
class InputField : public QWidget
{
    Q_OBJECT
public:
    // An empty icon name leaves the leading icon out.
    InputField(const QString &accessibleName, const QString &iconName, const QString &placeholder,
               QWidget *parent = nullptr);

    // Masks the text with "•" and adds the eye toggle, whose tooltip names `what` ("Show password").
    void setSecret(bool secret, const QString &what = QStringLiteral("password"));
    // The field of a dialog: 46 px, sunk into the page colour, 10 px corners, 13 px text, an accent outline
    // while it has the focus.
    void setDialogLook();
    // The outline of the dialog look while the field has the focus: the accent unless set.
    void setFocusColour(const QColor &colour);
    // The dialog look's outline in the loss colour while the field has no focus: a value on the wrong side.
    void setWarning(bool warning);
    bool hasWarning() const { return _warning; }
    // A text at the start of the box, before the typed text (a currency sign).
    void addLeading(QWidget *widget);
    // A control or text at the end of the box (a paste button, a unit).
    void addTrailing(QWidget *widget);

    QLineEdit *edit() const { return _edit; }
    // The eye of a secret field; none otherwise.
    IconButton *visibilityToggle() const { return _eye; }
    QString text() const;

signals:
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    void setTextHidden(bool hidden);

    IconView *_icon = nullptr;
    QLineEdit *_edit;
    IconButton *_eye = nullptr;
    bool _hidden = false;
    QString _secretWhat;
    bool _dialogLook = false;
    QColor _focusColour;
    bool _warning = false;
};

// A field for a one-time code: centred monospace digits, "000000" as its hint, at most `length` characters.
InputField *codeField(const QString &objectName, int length);

} // namespace talvix
