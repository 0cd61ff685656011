/*
 * Compares what a screen reader can read in a widget tree with what the widgets paint.
 * accessibleTree() copies Qt's accessibility interfaces into a flat list of nodes; the searches
 * rebuild that list on each call and filter it, so a node is a snapshot. act() goes from a node's
 * id back to the live entry. unreachableTexts() renders each shown widget into a TextRecorder and
 * looks for the recorded texts among those the nodes read out.
 */
#include "accessibility.h"

#include <QDebug>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include "widgets/icon.h"
#include "widgets/navigator.h"

namespace talvix::testing {

namespace {
// Appends the entries below `node` depth first, each parent ahead of its children; `node` itself
// is not added. An invalid child is skipped together with its subtree.
void walk(QAccessibleInterface *node, QList<AccessibleNode> &into)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid())
            continue;
        // Texts and state are copied and do not follow later changes; the id is what lets act()
        // find the live entry again.
        into << AccessibleNode{child->role(),
                               child->text(QAccessible::Name),
                               child->text(QAccessible::Description),
                               child->text(QAccessible::Value),
                               child->state(),
                               child->object(),
                               QAccessible::uniqueId(child)};
        walk(child, into);
    }
}

// A paint device that keeps the texts painted on it and draws nothing.
class TextRecorder : public QPaintDevice, public QPaintEngine
{
public:
    explicit TextRecorder(QSize size) : QPaintEngine(QPaintEngine::AllFeatures), _size(size) {}

    QStringList texts;

    // QPainter asks the device for its engine, and this object is both. The getter is const but
    // hands out a mutable engine, hence the cast.
    QPaintEngine *paintEngine() const override { return const_cast<TextRecorder *>(this); }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        // Icons are drawn as glyphs of their own font, so the font family is what tells them from
        // readable text.
        if (item.font().family() != Icon::fontFamily())
            texts << item.text();
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmWidthMM:
            // 960 pixels at 96 dots per inch are 10 inches, or 254 mm, in step with the default
            // below: a width of 480 gives 127. Multiplying first keeps the integer division from
            // rounding too early.
            return _size.width() * 254 / 960;
        case PdmHeightMM:
            return _size.height() * 254 / 960;
        default:
            return 96; // dots per inch
        }
    }

private:
    QSize _size;
};

// Whether `widget` stands on a route a dialog covers, which screen readers find off screen.
bool isCovered(const QWidget *widget)
{
    const Route *route = Navigator::routeOf(widget);
    const Navigator *navigator = Navigator::of(route);
    // True only when the widget has a route and a navigator and some other route is on top.
    return route && navigator && navigator->top() != route;
}

// One line of text as a screen reader would compare it: single spaces, any letter case, no ellipsis.
QString plain(const QString &text)
{
    QString line = text.simplified().toLower();
    if (line.endsWith(QChar(0x2026)))
        line.chop(1);
    // Removes the space an ellipsis leaves behind: "Loading …" ends up as "loading".
    return line.trimmed();
}
} // namespace

QList<AccessibleNode> accessibleTree(QObject *root)
{
    QList<AccessibleNode> nodes;
    if (QAccessibleInterface *top = QAccessible::queryAccessibleInterface(root))
        walk(top, nodes);
    return nodes;
}

// Parents come before children in the list, so of nested matches the outer one is returned.
AccessibleNode findAccessible(QObject *root, const std::function<bool(const AccessibleNode &)> &match)
{
    for (const AccessibleNode &node : accessibleTree(root)) {
        if (match(node))
            return node;
    }
    return {};
}

std::function<bool(const AccessibleNode &)> isShown(QAccessible::Role role, const QString &name)
{
    // Captures copies, so the matcher may outlive the arguments it was made from.
    return [role, name](const AccessibleNode &node) {
        return node.role == role && node.name == name && !node.state.invisible;
    };
}

bool reachesShown(QObject *root, QAccessible::Role role, const QString &name)
{
    // An id of 0 marks the empty node that findAccessible() returns when nothing matched.
    if (findAccessible(root, isShown(role, name)).id != 0)
        return true;
    QStringList lines;
    for (const AccessibleNode &node : accessibleTree(root)) {
        // The role is printed in hexadecimal, the notation of Qt's Role enum: a push button shows
        // as 2b.
        if (!node.state.invisible)
            lines << QStringLiteral("%1 \"%2\"").arg(int(node.role), 0, 16).arg(node.name);
    }
    qWarning().noquote() << "Not found:" << role << name << "\nin:\n" << lines.join(QLatin1Char('\n'));
    return false;
}

QStringList unreachableTexts(QWidget *window)
{
    QString readOut;
    for (const AccessibleNode &node : accessibleTree(window)) {
        if (node.state.invisible)
            continue;
        // plain() leaves no line breaks inside a text, so these separators keep a painted line
        // from matching across two entries.
        readOut += plain(node.name) + QLatin1Char('\n') + plain(node.value) + QLatin1Char('\n');
        if (node.state.focusable)
            readOut += plain(node.description) + QLatin1Char('\n');
    }
    QStringList unreachable;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren() leaves out the window itself, which may paint text too.
    widgets.prepend(window);
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0 || isCovered(widget))
            continue;
        TextRecorder recorder(widget->size());
        // Empty flags leave out DrawChildren, so each text is recorded once, under the widget that
        // paints it.
        widget->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
        for (const QString &text : std::as_const(recorder.texts)) {
            const QString line = plain(text);
            // A substring is enough, because painted text may be cut short: "Total bal…" becomes
            // "total bal" and is found in "total balance".
            if (!line.isEmpty() && !readOut.contains(line))
                unreachable << QStringLiteral("%1 %2: %3")
                                   .arg(QString::fromLatin1(widget->metaObject()->className()),
                                        widget->objectName(), text);
        }
    }
    unreachable.removeDuplicates();
    return unreachable;
}

QStringList captionNames(QObject *table)
{
    QStringList names;
    for (const AccessibleNode &node : accessibleTree(table)) {
        if (node.role == QAccessible::ColumnHeader)
            names << node.name;
    }
    return names;
}

bool act(const AccessibleNode &node, const QString &action)
{
    // The entry is looked up anew, as it may have gone since the node was read; an empty node has
    // id 0 and gives false.
    QAccessibleInterface *entry = node.id ? QAccessible::accessibleInterface(node.id) : nullptr;
    QAccessibleActionInterface *actions = entry ? entry->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

} // namespace talvix::testing
