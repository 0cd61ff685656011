#pragma once

#include <QColor>
#include <QWidget>

namespace talvix {

class IconView;
class TextView;

// A tinted box with an icon and a note: what a form wants the user to know before acting (a warning in
// amber, a hint in green). Unlike a banner it is not read out as an alert; it is read in its place.
class NoteBox : public QWidget
{
    Q_OBJECT
public:
    NoteBox(const QString &icon, const QColor &colour, const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _colour;
    TextView *_text;
};

} // namespace talvix
