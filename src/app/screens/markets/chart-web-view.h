#pragma once

#include <QWebEngineView>

namespace talvix {

// The chart provider's page in a web view held to that page: a private profile that keeps nothing on disk,
// no bridge to the app, no local files, every permission, download, pop-up and file request refused, and
// links handed to the system browser when they are https (ChartService::decide).
class ChartWebView : public QWebEngineView
{
    Q_OBJECT
public:
    // Loads the document given as text.
    explicit ChartWebView(const QString &html, QWidget *parent = nullptr);

    // Whether a web view can run in this process: the browser engine stops the whole process when it runs
    // as root with its sandbox on, so as root it runs only where the environment turned the sandbox off.
    static bool isAvailable();
    // The document has finished loading, with or without a chart.
    bool hasFinished() const;

signals:
    // The page finished loading with the provider's chart in it (not when the provider is out of reach).
    void chartLoaded();
};

// What covers a chart until it has loaded: the page's colour of its look with a spinner in the middle.
class ChartCover : public QWidget
{
    Q_OBJECT
public:
    ChartCover(int spinnerSize, QWidget *parent);

    void setDark(bool dark);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_spinner;
    bool _dark = true;
};

} // namespace talvix
