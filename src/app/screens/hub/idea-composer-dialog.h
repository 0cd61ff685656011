#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "services/hub/hub-models.h"
#include "services/markets/market.service.h"
#include "state/load.h"
#include "widgets/form-dialog.h"

#include <chrono>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace talvix {

class IconButton;
class InputField;
class PrimaryButton;
class ProgressRing;
class TextArea;
class TextView;

// Writes a new idea for the board, or edits one of the user's own: title, description, optionally the coin
// it is about (searched in the market list) and one screenshot (chosen on disk and uploaded at once). Closes
// with true once the idea is posted or saved, false on "Cancel". A post or save whose reply is lost is looked
// for among the user's ideas.
class IdeaComposer : public FormDialog
{
    Q_OBJECT
public:
    explicit IdeaComposer(std::optional<Idea> editing, QWidget *parent = nullptr);

    // The pause after the last keystroke in the coin field before it is searched: 300 ms (tests shorten it).
    static std::chrono::milliseconds searchDelay;

private:
    bool _isEditing() const { return _editing.has_value(); }
    std::optional<QUrl> _existingImageUrl() const;

    QWidget *_assetPicker();
    void _refreshAssetPicker();
    void _refreshImageAttach();
    void _refresh();

    // "Post idea" or "Save changes": checks the fields, and posts once a screenshot under way is uploaded.
    QCoro::Task<> _submit();
    QCoro::Task<> _post();
    QCoro::Task<> _attachImage();
    // The upload ended; a "Post" pressed meanwhile goes out once it succeeded.
    void _uploaded(bool ok);
    void _removeImage();
    void _onAssetQueryChanged(const QString &text);
    void _showCoins(std::optional<QList<MarketAsset>> found);
    void _selectAsset(const MarketAsset &asset);
    void _clearAsset();
    void _stopSearching();

    std::optional<Idea> _editing;
    std::optional<QString> _localPath;
    std::optional<QString> _imageToken;
    bool _removed = false;
    // The screenshot goes up as soon as it is chosen; its answer is the token the idea is sent with.
    Load<QString> _upload;
    bool _postWhenUploaded = false; // "Post" was pressed during the upload
    std::optional<MarketAsset> _selectedCoin;
    bool _coinCleared = false;
    std::optional<QList<MarketAsset>> _coinResults;
    MarketService _markets;
    Load<MarketPage> _coinSearch;

    InputField *_title;
    TextArea *_description;
    InputField *_coin = nullptr;
    IconButton *_clearCoin = nullptr;
    ProgressRing *_coinSpinner = nullptr;
    QWidget *_results = nullptr;
    QVBoxLayout *_resultRows = nullptr;
    QTimer *_searchTimer;
    QWidget *_imageAttach;
    PrimaryButton *_submitButton;
};

// Opens the composer over `from`: true once an idea was posted or saved.
QCoro::Task<bool> showIdeaComposer(QWidget *from, std::optional<Idea> editing);

} // namespace talvix
