#pragma once

class QHBoxLayout;

#include "widgets/painted-button.h"

namespace talvix {

class TextView;

// One row of a settings card: its icon on an accent tile, the title over the subtitle, and an optional
// trailing control. A row with an action is one button across its whole width and ends in a chevron; any
// other row is a group around its texts and control.
class SettingRow : public PaintedButton
{
    Q_OBJECT
public:
    SettingRow(const QString &icon, const QString &subtitle, const QString &title, bool action,
               QWidget *trailing = nullptr, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    // A hairline along the top, between this row and the one above it.
    void setDividerAbove(bool divider);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _action;
    bool _dividerAbove = false;
    TextView *_subtitle;
};

} // namespace talvix
