#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace talvix {

// A picture from a web address or a local file, cropped to fill the view, with rounded corners. A faint box
// stands in while a remote picture loads; a picture that cannot be had hides the view.
class ScreenshotView : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenshotView(qreal radius, QWidget *parent = nullptr);

    // Fetched without the bearer header.
    void setSource(const QUrl &url);
    void setFile(const QString &path);
    bool hasPicture() const { return !_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _load(QUrl url);

    qreal _radius;
    QUrl _source;
    QImage _picture;
};

} // namespace talvix
