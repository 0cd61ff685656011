#pragma once

#include <QWidget>

class QLineEdit;

namespace talvix {

class IconButton;
class IconView;

// The compact search box above a table: a search icon, the text, and while there is text a button that
// clears it (unless the field has none). Reports the whole text after every edit, and "" when cleared.
class TableSearchField : public QWidget
{
    Q_OBJECT
public:
    TableSearchField(const QString &hint, int width, QWidget *parent = nullptr);

    QString text() const;
    // Shows a search kept from before (the field made anew); reports nothing.
    void setText(const QString &text);
    QLineEdit *edit() const { return _edit; }
    // Whether it offers the button that clears it; it does unless set.
    void setClearable(bool clearable);

signals:
    void changed(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    void showClear();

    bool _clearable = true;
    IconView *_icon;
    QLineEdit *_edit;
    IconButton *_clear;
};

} // namespace talvix
