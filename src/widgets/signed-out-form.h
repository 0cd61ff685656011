#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace talvix {

class IconButton;
class IconView;
class ProgressRing;
class TextView;

// The controls of the signed-out forms (sign-in, registration, password reset) and of the account
// dialogs that share their look.

// A 52 px field box: optional leading icon, the text, and for a secret an eye that shows or hides it.
class InputField : public QWidget
{
    Q_OBJECT
public:
    // An empty icon name leaves the leading icon out.
    InputField(const QString &accessibleName, const QString &iconName, const QString &placeholder,
               QWidget *parent = nullptr);

    // Masks the text with "•" and adds the eye toggle.
    void setSecret(bool secret);

    QLineEdit *edit() const { return _edit; }
    QString text() const;

signals:
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void setTextHidden(bool hidden);

    IconView *_icon = nullptr;
    QLineEdit *_edit;
    IconButton *_eye = nullptr;
    bool _hidden = false;
};

// A field for a one-time code: centred monospace digits, "000000" as its hint, at most `length` characters.
InputField *codeField(const QString &objectName, int length);

// The full-width accent button of a form; while busy it is disabled and shows a spinner instead of
// its label.
class PrimaryButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PrimaryButton(const QString &label, const QString &trailingIcon = {}, QWidget *parent = nullptr);

    void setBusy(bool busy);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _trailingIcon;
    ProgressRing *_spinner;
    bool _busy = false;
};

// A full-width outlined button with a leading icon.
class OutlineButton : public QAbstractButton
{
    Q_OBJECT
public:
    OutlineButton(const QString &label, const QString &leadingIcon, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _leadingIcon;
};

// The "Google" button; while its sign-in runs it shows a spinner and "Waiting…".
class SocialButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SocialButton(QWidget *parent = nullptr);

    void setBusy(bool busy);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ProgressRing *_spinner;
    bool _busy = false;
};

// A coloured message above a form: green for success, red for an error, the accent for information.
// Hidden while it has no message; `gapBelow` is the room it keeps under itself while shown.
class FormBanner : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        success,
        error,
        info
    };

    explicit FormBanner(Kind kind, int gapBelow = 0, QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour() const;

    Kind _kind;
    int _gapBelow;
    TextView *_text;
};

// A one-line accent link, cut with an ellipsis when it does not fit.
class TextLink : public QAbstractButton
{
    Q_OBJECT
public:
    TextLink(const QString &label, int pixelSize, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool _hovered = false;
};

// A check box row that toggles when clicked anywhere: an 18 px box and its label.
class CheckRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CheckRow(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "or continue with" between two hairlines.
class OrDivider : public QWidget
{
    Q_OBJECT
public:
    explicit OrDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A line of text followed by a link; the link moves to a second line when both do not fit.
class PromptRow : public QWidget
{
    Q_OBJECT
public:
    PromptRow(const QString &prompt, TextLink *link, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool fitsOnOneLine(int width) const;

    TextView *_prompt;
    TextLink *_link;
};

} // namespace talvix
