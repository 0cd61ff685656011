/*
 * Refits the panel whenever the form's error changes, and closes the dialog through the navigator
 * it stands in.
 */
#include "form-dialog.h"

#include "widgets/navigator.h"

namespace talvix {

FormDialog::FormDialog(int maxWidth, qreal maxHeightShare, QWidget *parent)
    : DialogPanel(maxWidth, maxHeightShare, parent), _form(new FormSubmit(this))
{
    connect(_form, &FormSubmit::errorChanged, this, &DialogPanel::refit);
}

void FormDialog::closeWith(const QVariant &result)
{
    // With no navigator found, nothing closes and the result is dropped.
    if (Navigator *navigator = Navigator::of(this))
        navigator->popRoute(Navigator::routeOf(this), result);
}

} // namespace talvix
