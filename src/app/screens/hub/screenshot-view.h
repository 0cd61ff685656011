#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

namespace talvix {

// A picture from a web address (through RemoteImages) or a local file, cropped to fill the view, with
// rounded corners. A faint box stands in while a remote picture loads; a picture that cannot be had hides
// the view.
class ScreenshotView : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenshotView(qreal radius, QWidget *parent = nullptr);

    void setSource(const QUrl &url);
    void setFile(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showIf(bool shown);

    qreal _radius;
    QUrl _source;
    QImage _file;
};

} // namespace talvix
