#pragma once

#include <QWidget>

namespace talvix {

class TextLink;
class TextView;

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
