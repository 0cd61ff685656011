#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/image-chooser.h"

namespace talvix {

// Qt's file dialog over the main window, showing only the image files the file service takes.
class FileDialogImageChooser : public ImageChooser
{
public:
    explicit FileDialogImageChooser(QWidget *window);

    QCoro::Task<std::optional<QString>> chooseImage(QString prompt) override;

private:
    QPointer<QWidget> _window;
};

} // namespace talvix
