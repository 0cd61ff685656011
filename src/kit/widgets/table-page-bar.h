#pragma once

#include <QWidget>

namespace talvix {

class IconButton;
class TableView;
class TextView;

// The page switcher under a table shown a page at a time: the range of rows on the page out of all ("11–20
// of 35") at the left, and at the right the previous button, the page out of the pages ("2 / 4") and the
// next button. It follows the table, and hides itself while the rows fit on one page.
class TablePageBar : public QWidget
{
    Q_OBJECT
public:
    explicit TablePageBar(TableView *table, QWidget *parent = nullptr);

    // "11–20 of 35" for the page counted from 0, its size and the rows there are.
    static QString rangeText(int page, int pageSize, int rows);
    // "Page 2 of 4", as screen readers read the page, counted from 1.
    static QString pageText(int page, int pages);

private:
    void follow();
    // Turns the page and tells screen readers so.
    void step(int by);

    TableView *_table;
    TextView *_range;
    TextView *_pages;
    IconButton *_previous;
    IconButton *_next;
};

} // namespace talvix
