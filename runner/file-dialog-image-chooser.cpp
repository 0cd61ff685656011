/*
 * Opens a window-modal file dialog in the home directory and suspends the coroutine until it
 * finishes, then gives back one path, or nothing on cancel.
 */
#include "file-dialog-image-chooser.h"

#include <QDir>
#include <QFileDialog>

#include <QCoro/QCoroSignal>

namespace talvix {

namespace {
const QString kImageFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp)");
} // namespace

FileDialogImageChooser::FileDialogImageChooser(QWidget *window) : _window(window) {}

QCoro::Task<std::optional<QString>> FileDialogImageChooser::chooseImage(QString prompt)
{
    auto *dialog = new QFileDialog(_window, prompt, QDir::homePath(), kImageFilter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->open(); // window-modal, without a nested event loop
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // Read while the dialog still exists. A cancelled dialog can still report a selection, so the
    // result code is tested below too.
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

} // namespace talvix
