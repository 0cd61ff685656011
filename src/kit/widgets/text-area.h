#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace talvix {

// A multi-line field of a form, in the dialog look of InputField (sunk into the page colour, 10 px corners,
// an accent outline while it has the focus). It grows with its text from `minLines` to `maxLines` lines
// and scrolls beyond. Tab moves the focus on.
class TextArea : public QWidget
{
    Q_OBJECT
public:
    TextArea(const QString &accessibleName, const QString &placeholder, int minLines, int maxLines,
             QWidget *parent = nullptr);

    // Enter then emits `submitted` instead of starting a new line; Shift+Enter still starts one.
    void setSubmitOnEnter(bool submit) { _submitOnEnter = submit; }
    QPlainTextEdit *edit() const { return _edit; }
    QString text() const;
    void setText(const QString &text);

signals:
    void submitted();
    // The user changed the text; setText does not count.
    void textEdited();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    void fitLines();

    QPlainTextEdit *_edit;
    int _minLines;
    int _maxLines;
    bool _submitOnEnter = false;
    bool _settingText = false;
};

} // namespace talvix
