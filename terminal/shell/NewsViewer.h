// The news viewer: one MDI window showing the text of one row of the server
// table "NEWS" at a time, with a tool bar to step to the first, previous,
// next and last news in the table's current sort order and to switch word
// wrap; its font and wrap are kept with the window's settings.
#pragma once
#include "terminal/core/WindowSettings.h"
#include "terminal/shell/DocumentBase.h"
#include <QPointer>
#include <optional>
#include <string>
#include <string_view>

class CTRow;
class CTRowSet;
class QPlainTextEdit;
class QToolBar;

namespace kestra::ui {
class FontDialogService;
class PrintService;
}  // namespace kestra::ui

namespace kestra::shell {

inline constexpr unsigned ID_NEWS_FIRST = 33053;  // "Перейти на первую новость"
inline constexpr unsigned ID_NEWS_PREV = 33049;   // "Предыдущая новость"
inline constexpr unsigned ID_NEWS_NEXT = 33050;   // "Следующая новость"
inline constexpr unsigned ID_NEWS_LAST = 33054;   // "Перейти на последнюю новость"
inline constexpr unsigned ID_NEWS_WRAP = 33052;   // "Включить/выключить перенос строк"
inline constexpr unsigned ID_FONT_COLOR = 32805;  // "&Шрифт/цвет..."
inline constexpr unsigned ID_FILE_PRINT = 32789;  // "&Печать...\tCtrl+P"
inline constexpr unsigned ID_FILE_PRINT_DIRECT = 57607;
inline constexpr unsigned kNewsToolBarId = 366;

// Steps of GoToNews.
enum NewsStep { kNewsFirst = -2, kNewsPrevious = -1, kNewsNext = 1, kNewsLast = 2 };

// The display position a step leads to from `position` among `count` rows;
// none when the step changes nothing. A target outside the rows is returned
// as is (it then shows nothing).
std::optional<int> NewsTargetPosition(int position, int count, int step);

// What the viewer asks of the data store.
class INewsSource {
public:
    virtual ~INewsSource() = default;
    // The rows of the open table "NEWS"; null when it is not open.
    virtual CTRowSet* FindNewsTable() = 0;
    // The text shown for a news row; called under the table's rows lock.
    virtual std::string FormatNewsText(const CTRow& row) = 0;
};

struct NewsItem {
    std::string key;
    std::string text;
};
// The news a step from the current key leads to, read under the table's
// rows lock; none when the view stays as it is.
std::optional<NewsItem> FindNewsStep(INewsSource& news, std::string_view currentKey, int step);

// All zero but face "Courier New" and the Cyrillic character set.
SLogFont DefaultNewsFont();

class CNewsEditView;

// The viewer's document ("NEWS", profile-bound): font description, word wrap
// and the shown news.
class CNewsDoc : public CDocumentBase, public INewsSettingsDocument {
public:
    CNewsDoc();

    // Nothing when unchanged; else stores it and applies it to the view.
    void SetWordWrap(bool on);
    bool GetWordWrap() const { return wordWrap_; }
    const SLogFont& GetFontDescription() const { return font_; }
    void SetFontDescription(const SLogFont& font) { font_ = font; }
    const std::string& GetCurrentNews() const { return currentNews_; }
    void SetCurrentNews(std::string key) { currentNews_ = std::move(key); }
    CNewsEditView* GetView() const { return view_; }
    void SetView(CNewsEditView* view) { view_ = view; }

    // The settings store's side.
    INewsSettingsDocument* AsNews() override { return this; }
    void ApplyNewsSettings(const SLogFont& font, bool wrap) override;
    SLogFont GetFont() const override { return font_; }
    bool GetWrap() const override { return wordWrap_; }

private:
    bool wordWrap_ = true;
    std::string currentNews_;
    SLogFont font_ = DefaultNewsFont();
    QPointer<CNewsEditView> view_;
};

class CNewsEditView : public ui::View {
    Q_OBJECT
public:
    // The services may be null (their commands then do nothing).
    CNewsEditView(INewsSource* news, ui::FontDialogService* fonts, ui::PrintService* printer,
                  QWidget* parent = nullptr);
    ~CNewsEditView() override;

    CNewsDoc* GetNewsDocument() const;
    QPlainTextEdit* Edit() const { return edit_; }
    QToolBar* ToolBar() const { return toolBar_; }

    // Titles the document "Просмотр новостей" and applies a wrap that is off.
    void OnInitialUpdate() override;
    // Makes a font from the document's description and sets it on the text.
    void ApplyFont();
    // Wraps lines at the window's edge, or scrolls them sideways.
    void ApplyWordWrap(bool on);
    // Steps through the news: -2 first, -1 previous, 1 next, 2 last.
    void GoToNews(int step);
    // Shows a news text and makes its key the current one.
    void ShowNewsText(std::string_view text, std::string_view key);
    std::string GetText() const;

private:
    void OnFont();
    void OnPrint();

    INewsSource* news_;
    ui::FontDialogService* fonts_;
    ui::PrintService* printer_;
    QPlainTextEdit* edit_ = nullptr;
    QToolBar* toolBar_ = nullptr;
};

}  // namespace kestra::shell
