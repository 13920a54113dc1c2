// The table headers come before any Qt header: Qt defines "slots" as a word of its own.
#include "terminal/tables/CTRowSet.h"

#include "terminal/shell/NewsViewer.h"

#include "platform/Cp1251.h"
#include "platform/ui/Services.h"
#include "terminal/shell/DialogParts.h"
#include "terminal/shell/DrawHelpers.h"
#include <QAction>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <mutex>

namespace kestra::shell {
namespace {

// Both signs of the height give a pixel size: -13 and 13 are 13 pixels, and 0 keeps Qt's default
// size. A weight above 0 is rounded down to tens and held within 100 to 900, so 455 becomes 450
// and 1000 becomes 900; 0 keeps the default. The style hint asks for a typewriter-like font when
// the face is not installed.
QFont MakeFont(const SLogFont& d)
{
    QFont font(ToQt(d.face));
    if (d.height < 0)
        font.setPixelSize(-d.height);
    else if (d.height > 0)
        font.setPixelSize(d.height);
    if (d.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight / 10 * 10, 100, 900)));
    font.setItalic(d.italic != 0);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

}  // namespace

std::optional<int> NewsTargetPosition(int position, int count, int step)
{
    // With 5 rows, "last" from position 1 gives 4 and from 4 gives none, while "next" from 4 gives
    // 5, one past the end. FindNewsStep has to cope with such a target.
    switch (step) {
    case kNewsFirst: return position == 0 ? std::nullopt : std::optional<int>(0);
    case kNewsLast: return position >= count - 1 ? std::nullopt : std::optional<int>(count - 1);
    case kNewsNext: return position + 1;
    case kNewsPrevious: return position - 1;
    default: return std::nullopt;
    }
}

std::optional<NewsItem> FindNewsStep(INewsSource& news, std::string_view currentKey, int step)
{
    // No news shown yet means there is no place to step from, so even "first" and "last" do
    // nothing until ShowNewsText has set a key.
    if (currentKey.empty()) return std::nullopt;
    CTRowSet* table = news.FindNewsTable();
    if (!table) return std::nullopt;
    // Held until the return: the row index, its sorted position and the row pointer are valid only
    // while the rows stay put. The result has its own strings, so it can be used after the lock is
    // released.
    std::lock_guard lock(table->GetRowsLock());
    int index = table->FindRowIndex(currentKey);
    if (index < 0) return std::nullopt;
    // FindRowIndex gives the row's index in the table, not its place on display; steps follow the
    // sort order, so the index is first turned into a sorted position.
    std::optional<int> target = NewsTargetPosition(table->GetSortedPosition(index), table->GetCount(), step);
    if (!target) return std::nullopt;
    CTRow* row = table->GetSortedRowPtr(*target);
    if (!row) return std::nullopt;
    return NewsItem{row->GetKey(), news.FormatNewsText(*row)};
}

SLogFont DefaultNewsFont()
{
    SLogFont font;
    font.face = "Courier New";
    // With height and weight 0, MakeFont leaves Qt's default size and weight.
    font.height = 0;
    font.italic = 0;
    font.charSet = 204;
    font.weight = 0;
    return font;
}

CNewsDoc::CNewsDoc() { SetDocumentKey(NewsDocumentKey()); }

void CNewsDoc::SetWordWrap(bool on)
{
    if (on == wordWrap_) return;
    wordWrap_ = on;
    // view_ is a QPointer: null until SetView and again once the view is deleted. Until then the
    // value is only stored, and OnInitialUpdate applies it.
    if (view_) view_->ApplyWordWrap(on);
}

void CNewsDoc::ApplyNewsSettings(const SLogFont& font, bool wrap)
{
    // Stored before ApplyFont runs, because the view reads the font back from the document.
    font_ = font;
    if (view_) view_->ApplyFont();
    SetWordWrap(wrap);
}

CNewsEditView::CNewsEditView(INewsSource* news, ui::FontDialogService* fonts, ui::PrintService* printer,
                             QWidget* parent)
    : ui::View(parent), news_(news), fonts_(fonts), printer_(printer)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QString::number(kNewsToolBarId));
    toolBar_->setIconSize(QSize(16, 15));
    edit_ = new QPlainTextEdit(this);
    // The text can be edited in place; GetText and printing take it as edited, and the next
    // ShowNewsText replaces it.
    edit_->setReadOnly(false);
    edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusProxy(edit_);
    layout->addWidget(toolBar_);
    layout->addWidget(edit_);

    struct Button {
        unsigned id;
        const char* text;
    };
    // Id 0 stands for a separator. The other ids also become the actions' object names, by which
    // ApplyWordWrap finds the wrap button.
    const Button buttons[] = {{ID_NEWS_FIRST, "Перейти на первую новость"},
                              {0, nullptr},
                              {ID_NEWS_PREV, "Предыдущая новость"},
                              {ID_NEWS_NEXT, "Следующая новость"},
                              {0, nullptr},
                              {ID_NEWS_LAST, "Перейти на последнюю новость"},
                              {0, nullptr},
                              {ID_NEWS_WRAP, "Включить/выключить перенос строк"}};
    for (const Button& b : buttons) {
        if (b.id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* a = toolBar_->addAction(QString::fromUtf8(b.text));
        a->setObjectName(QString::number(b.id));
        a->setToolTip(QString::fromUtf8(b.text));
        a->setStatusTip(QString::fromUtf8(b.text));
        if (b.id == ID_NEWS_WRAP) a->setCheckable(true);
        // The id is copied into the lambda, since the array is gone when the button is clicked.
        // OnCmdMsg then leads to the handlers registered below.
        connect(a, &QAction::triggered, this, [this, id = b.id] { OnCmdMsg(id); });
    }
    // Pictures for the buttons, greyed ones for disabled buttons; without
    // them the buttons keep their texts.
    SetToolbarImages(toolBar_, "429", "426");

    OnCommand(ID_NEWS_FIRST, [this] { GoToNews(kNewsFirst); });
    OnCommand(ID_NEWS_PREV, [this] { GoToNews(kNewsPrevious); });
    OnCommand(ID_NEWS_NEXT, [this] { GoToNews(kNewsNext); });
    OnCommand(ID_NEWS_LAST, [this] { GoToNews(kNewsLast); });
    OnCommand(ID_NEWS_WRAP, [this] {
        // Only the document is switched; its SetWordWrap calls back ApplyWordWrap, so the stored
        // value, the edit and the button change together.
        if (CNewsDoc* doc = GetNewsDocument()) doc->SetWordWrap(!doc->GetWordWrap());
    });
    CommandTarget::OnUpdate(ID_NEWS_WRAP, [this](ui::CmdUI& ui) {
        ui.Enable();
        CNewsDoc* doc = GetNewsDocument();
        ui.SetCheck(doc && doc->GetWordWrap());
    });
    OnCommand(ID_FONT_COLOR, [this] { OnFont(); });
    OnCommand(ID_FILE_PRINT, [this] { OnPrint(); });
    OnCommand(ID_FILE_PRINT_DIRECT, [] {});
}

CNewsEditView::~CNewsEditView() = default;

// Null when there is no document or it is of another class, so callers check the result.
CNewsDoc* CNewsEditView::GetNewsDocument() const { return dynamic_cast<CNewsDoc*>(GetDocument()); }

void CNewsEditView::OnInitialUpdate()
{
    CNewsDoc* doc = GetNewsDocument();
    if (doc) {
        // From here on, changes made to the document reach this view.
        doc->SetView(this);
        doc->SetTitle(W("Просмотр новостей"));
    }
    ApplyFont();
    // The wrap button shows the document's state from the start, on or off.
    ApplyWordWrap(!doc || doc->GetWordWrap());
    ui::View::OnInitialUpdate();
}

void CNewsEditView::ApplyFont()
{
    if (CNewsDoc* doc = GetNewsDocument()) edit_->setFont(MakeFont(doc->GetFontDescription()));
}

void CNewsEditView::ApplyWordWrap(bool on)
{
    edit_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edit_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // setChecked emits toggled but not triggered, so this does not run the wrap command again.
    if (QAction* a = toolBar_->findChild<QAction*>(QString::number(ID_NEWS_WRAP))) a->setChecked(on);
}

void CNewsEditView::GoToNews(int step)
{
    CNewsDoc* doc = GetNewsDocument();
    if (!doc || !news_) return;
    // When the step leads nowhere, both the text and the current key stay as they are.
    if (std::optional<NewsItem> item = FindNewsStep(*news_, doc->GetCurrentNews(), step))
        ShowNewsText(item->text, item->key);
}

void CNewsEditView::ShowNewsText(std::string_view text, std::string_view key)
{
    edit_->setPlainText(ToQt(text));
    // The key is where the next step starts from; storing it with the text keeps the two in line.
    if (CNewsDoc* doc = GetNewsDocument()) doc->SetCurrentNews(std::string(key));
}

std::string CNewsEditView::GetText() const { return FromQt(edit_->toPlainText()); }

void CNewsEditView::OnFont()
{
    CNewsDoc* doc = GetNewsDocument();
    if (!doc || !fonts_) return;
    const SLogFont& d = doc->GetFontDescription();
    ui::LogFont current{d.face, d.height, d.weight, d.italic != 0, false, false, d.charSet};
    // The dialog offers no effects: colour, underline and strike-out are not chosen here.
    std::optional<ui::LogFont> chosen = fonts_->Choose(current, this);
    if (!chosen) return;
    // Starts from the current description, so fields the dialog does not return keep their values.
    SLogFont next = d;
    next.face = chosen->face;
    next.height = chosen->height;
    next.weight = chosen->weight;
    next.italic = chosen->italic ? 1 : 0;
    next.charSet = chosen->charSet;
    // This only stores the font; ApplyFont has to follow for the edit to show it.
    doc->SetFontDescription(next);
    ApplyFont();
}

void CNewsEditView::OnPrint()
{
    CNewsDoc* doc = GetNewsDocument();
    if (!printer_ || !doc) return;
    const SLogFont& d = doc->GetFontDescription();
    // Prints what the edit holds now, in the document's font and under its title.
    printer_->PrintText(GetText(), ui::LogFont{d.face, d.height, d.weight, d.italic != 0, false, false, d.charSet},
                        doc->GetTitle(), this);
}

}  // namespace kestra::shell
