#pragma once

#include "widgets/centred-column.h"

class QHBoxLayout;

namespace talvix {

class TextView;

// The head of a tab's page: its title over a dimmed line, the page's controls at the right end, lined up
// with the page's centred column. Below a window 700 px wide the page is compact: smaller type here and
// narrower side margins for every centred column of the page.
class PageHeader : public CentredColumn
{
    Q_OBJECT
public:
    static constexpr int kCompactWidth = 700;

    PageHeader(const QString &title, int maxWidth, QWidget *parent = nullptr);

    TextView *title() const { return _title; }
    TextView *subtitle() const { return _subtitle; }
    // Adds a control after the ones before it, at the right end.
    void addControl(QWidget *control);
    // Puts a control before the title (the back arrow of a page).
    void addLeading(QWidget *control);

    bool isCompact() const { return _compact; }
    // Follows the width of the window `page` stands in; true when the page turned compact or back.
    bool fitWindow(QWidget *page);

private:
    QHBoxLayout *_row;
    TextView *_title;
    TextView *_subtitle;
    bool _compact = false;
};

} // namespace talvix
